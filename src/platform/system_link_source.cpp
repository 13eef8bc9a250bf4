#include "platform/system_link_source.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/diagnostic_log.h"

namespace orvane {

namespace {

constexpr unsigned IffUp = 0x1;
constexpr unsigned IffTap = 0x0002;  // in tun_flags
constexpr int ArphrdEther = 1;
constexpr int ArphrdPpp = 512;
constexpr int ArphrdLoopback = 772;
constexpr qint64 MaxFileBytes = 256 * 1024;

// Reads a small regular file. Opened without blocking and checked to be a
// regular file first, so a FIFO named in a pppd options file cannot stall the
// poll. /proc and /sys files are regular files.
bool ReadBytes(const QByteArray& path, QByteArray* out) {
    out->clear();
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[4096];
    bool ok = true;
    while (out->size() < MaxFileBytes) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;  // e.g. the carrier of a down interface: EINVAL
            break;
        }
        if (n == 0) break;
        out->append(buffer, int(n));
    }
    ::close(fd);
    return ok;
}

bool ReadFirstLine(const QByteArray& path, QString* out) {
    QByteArray bytes;
    if (!ReadBytes(path, &bytes)) return false;
    int end = bytes.indexOf('\n');
    *out = QString::fromUtf8(end < 0 ? bytes : bytes.left(end)).trimmed();
    return true;
}

bool ListDir(const QByteArray& path, QList<QByteArray>* names) {
    names->clear();
    DIR* dir = ::opendir(path.constData());
    if (!dir) return false;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names->append(QByteArray(e->d_name));
    }
    ::closedir(dir);
    return true;
}

bool IsDirPath(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString ReadLinkText(const QByteArray& path) {
    char buffer[4096];
    ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromUtf8(buffer, int(n)) : QString();
}

bool AllDigits(const QByteArray& s) {
    if (s.isEmpty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// pppd options that take one argument: their value is never a device name.
bool TakesArgument(const QString& option) {
    static const QStringList options = {
        QStringLiteral("active-filter"),
        QStringLiteral("allow-ip"),
        QStringLiteral("allow-number"),
        QStringLiteral("asyncmap"),
        QStringLiteral("bsdcomp"),
        QStringLiteral("call"),
        QStringLiteral("chap-interval"),
        QStringLiteral("chap-max-challenge"),
        QStringLiteral("chap-restart"),
        QStringLiteral("chap-timeout"),
        QStringLiteral("child-timeout"),
        QStringLiteral("connect"),
        QStringLiteral("connect-delay"),
        QStringLiteral("deflate"),
        QStringLiteral("defaultroute-metric"),
        QStringLiteral("disconnect"),
        QStringLiteral("domain"),
        QStringLiteral("eap-interval"),
        QStringLiteral("eap-max-rreq"),
        QStringLiteral("eap-max-sreq"),
        QStringLiteral("eap-restart"),
        QStringLiteral("eap-timeout"),
        QStringLiteral("escape"),
        QStringLiteral("file"),
        QStringLiteral("holdoff"),
        QStringLiteral("host-uniq"),
        QStringLiteral("idle"),
        QStringLiteral("ifname"),
        QStringLiteral("init"),
        QStringLiteral("ip-down-script"),
        QStringLiteral("ip-up-script"),
        QStringLiteral("ipcp-max-configure"),
        QStringLiteral("ipcp-max-failure"),
        QStringLiteral("ipcp-max-terminate"),
        QStringLiteral("ipcp-restart"),
        QStringLiteral("ipparam"),
        QStringLiteral("ipv6"),
        QStringLiteral("ipv6-down-script"),
        QStringLiteral("ipv6-up-script"),
        QStringLiteral("ipv6cp-max-configure"),
        QStringLiteral("ipv6cp-max-failure"),
        QStringLiteral("ipv6cp-max-terminate"),
        QStringLiteral("ipv6cp-restart"),
        QStringLiteral("kdebug"),
        QStringLiteral("lcp-echo-failure"),
        QStringLiteral("lcp-echo-interval"),
        QStringLiteral("lcp-max-configure"),
        QStringLiteral("lcp-max-failure"),
        QStringLiteral("lcp-max-terminate"),
        QStringLiteral("lcp-restart"),
        QStringLiteral("lcp-rtt-file"),
        QStringLiteral("linkname"),
        QStringLiteral("logfd"),
        QStringLiteral("logfile"),
        QStringLiteral("maxconnect"),
        QStringLiteral("maxfail"),
        QStringLiteral("mo-timeout"),
        QStringLiteral("mrru"),
        QStringLiteral("mru"),
        QStringLiteral("ms-dns"),
        QStringLiteral("ms-wins"),
        QStringLiteral("mtu"),
        QStringLiteral("name"),
        QStringLiteral("netmask"),
        QStringLiteral("pap-max-authreq"),
        QStringLiteral("pap-restart"),
        QStringLiteral("pap-timeout"),
        QStringLiteral("pass-filter"),
        QStringLiteral("password"),
        QStringLiteral("pidfile"),
        QStringLiteral("plugin"),
        QStringLiteral("pppoe-ac"),
        QStringLiteral("pppoe-host-uniq"),
        QStringLiteral("pppoe-mac"),
        QStringLiteral("pppoe-mru"),
        QStringLiteral("pppoe-mtu"),
        QStringLiteral("pppoe-padi-attempts"),
        QStringLiteral("pppoe-padi-timeout"),
        QStringLiteral("pppoe-service"),
        QStringLiteral("pppoe-sess"),
        QStringLiteral("privgroup"),
        QStringLiteral("pty"),
        QStringLiteral("radius-config-file"),
        QStringLiteral("record"),
        QStringLiteral("remotename"),
        QStringLiteral("remotenumber"),
        QStringLiteral("rp_pppoe_ac"),
        QStringLiteral("rp_pppoe_mac"),
        QStringLiteral("rp_pppoe_service"),
        QStringLiteral("rp_pppoe_sess"),
        QStringLiteral("set"),
        QStringLiteral("socket"),
        QStringLiteral("unit"),
        QStringLiteral("unset"),
        QStringLiteral("user"),
        QStringLiteral("vj-max-slots"),
        QStringLiteral("welcome"),
    };
    return options.contains(option);
}

// Words of a pppd options file: '#' to the end of a line is a comment, quotes
// group words, a backslash escapes the next character.
QStringList OptionFileWords(const QByteArray& bytes) {
    QStringList words;
    const QString text = QString::fromUtf8(bytes);
    QString word;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == u'\\' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == u'#' && !inWord) {
            while (i < text.size() && text[i] != u'\n') ++i;
            continue;
        }
        if (c.isSpace()) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.append(word);
    return words;
}

bool LooksLikeTty(const QString& word) {
    if (word.contains(u'/')) return false;
    static const char* prefixes[] = {"tty", "rfcomm", "ircomm"};
    for (const char* p : prefixes) {
        QLatin1String prefix(p);
        if (word.size() > prefix.size() && word.startsWith(prefix)) return true;
    }
    return false;
}

// What a pppd command line (with the options files it names) tells about the link.
struct TPppdOptions {
    QString Call;
    QString LinkName;
    QString Unit;
    QString IfName;
    QString Tty;
    QString Nic;
    QStringList Words;  // bare words, in order
    bool Pppoe = false;
    bool Pty = false;
    bool Updetach = false;
};

// The interface kind the kernel gives through rtnetlink (veth, tun, wireguard,
// ...), which /sys does not show. Empty when there is none or on any failure.
QString NetlinkKind(int index) {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return QString();
    struct timeval timeout = {0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        struct nlmsghdr Header;
        struct ifinfomsg Info;
    } request = {};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(struct ifinfomsg));
    request.Header.nlmsg_type = RTM_GETLINK;
    request.Header.nlmsg_flags = NLM_F_REQUEST;
    request.Header.nlmsg_seq = 1;
    request.Info.ifi_family = AF_UNSPEC;
    request.Info.ifi_index = index;
    QString kind;
    if (::send(fd, &request, request.Header.nlmsg_len, 0) < 0) {
        ::close(fd);
        return kind;
    }
    QByteArray buffer(64 * 1024, '\0');
    ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
    ::close(fd);
    if (n <= 0) return kind;
    int length = int(n);
    for (auto* h = reinterpret_cast<struct nlmsghdr*>(buffer.data()); NLMSG_OK(h, length);
         h = NLMSG_NEXT(h, length)) {
        if (h->nlmsg_type != RTM_NEWLINK) continue;
        auto* info = reinterpret_cast<struct ifinfomsg*>(reinterpret_cast<char*>(h) + NLMSG_HDRLEN);
        int attrLength = int(IFLA_PAYLOAD(h));
        for (struct rtattr* a = IFLA_RTA(info); RTA_OK(a, attrLength);
             a = RTA_NEXT(a, attrLength)) {
            if (a->rta_type != IFLA_LINKINFO) continue;
            int innerLength = int(RTA_PAYLOAD(a));
            for (auto* b = static_cast<struct rtattr*>(RTA_DATA(a)); RTA_OK(b, innerLength);
                 b = RTA_NEXT(b, innerLength)) {
                if (b->rta_type == IFLA_INFO_KIND)
                    kind = QString::fromUtf8(
                        static_cast<const char*>(RTA_DATA(b)),
                        int(qstrnlen(static_cast<const char*>(RTA_DATA(b)), RTA_PAYLOAD(b))));
            }
        }
    }
    return kind;
}

int DefaultSignal(qint64 pid, int signal, const std::function<bool()>& stillPppd) {
    // A pidfd pins the process, so the check and the signal are about the same
    // process even if the pid were reused in between.
    int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0 && errno == ESRCH) return LinkErrNoSuchLink;
    if (!stillPppd()) {
        if (fd >= 0) ::close(fd);
        return LinkErrNotPppd;
    }
    int rc;
    if (fd >= 0) {
        rc = int(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
        ::close(fd);
    } else {
        rc = ::kill(pid_t(pid), signal);
    }
    if (rc == 0) return LinkOk;
    return errno == ESRCH   ? LinkErrNoSuchLink
           : errno == EPERM ? LinkErrNotPermitted
                            : LinkErrSignalFailed;
}

// Starts a hang-up tool; false when it cannot start. When it starts but ends
// with an error, failed runs from the event loop.
bool StartTool(QObject* parent, const QString& program, const QStringList& args,
               std::function<void()> failed) {
    auto* process = new QProcess(parent);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(
        process, &QProcess::finished, process,
        [process, program, args, failed](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            if (status == QProcess::NormalExit && code == 0) return;
            WriteDiagnosticLine(QStringLiteral("Hang-up: %1 %2 %3")
                                    .arg(program, args.join(u' '),
                                         status == QProcess::NormalExit
                                             ? QStringLiteral("exited with %1").arg(code)
                                             : QStringLiteral("crashed")));
            if (failed) failed();
        });
    process->start(program, args, QIODevice::ReadOnly);
    if (process->waitForStarted(3000)) return true;
    process->disconnect();
    delete process;
    return false;
}

}  // namespace

TSystemLinkSource::TSystemLinkSource(const QString& root, const QString& watchInterfaces)
    : RootPath(root.isEmpty() ? QStringLiteral("/") : root) {
    LiveSystem = QDir(RootPath).canonicalPath() == QStringLiteral("/");
    SetWatchInterfaces(watchInterfaces);
}

TSystemLinkSource::~TSystemLinkSource() {
    // A hang-up command still running is ended with the source; its fallback
    // must not start while the source goes away.
    for (QProcess* p : Helpers.findChildren<QProcess*>()) p->disconnect();
}

void TSystemLinkSource::SetWatchInterfaces(const QString& patterns) {
    Patterns.clear();
    for (const QString& p : patterns.split(u',')) {
        QString t = p.trimmed();
        if (!t.isEmpty()) Patterns.append(t);
    }
}

bool TSystemLinkSource::MatchesAny(const QStringList& patterns, const QString& name) {
    const QByteArray n = name.toUtf8();
    for (const QString& p : patterns)
        if (::fnmatch(p.toUtf8().constData(), n.constData(), 0) == 0) return true;
    return false;
}

bool TSystemLinkSource::IsValidInterfaceName(const QString& name) {
    // IFNAMSIZ is 16 bytes with the terminating zero.
    const QByteArray n = name.toUtf8();
    if (n.isEmpty() || n.size() > 15 || n == "." || n == "..") return false;
    if (n.startsWith('-')) return false;
    for (char c : n) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || u <= 32 || u == 127) return false;
    }
    return true;
}

QByteArray TSystemLinkSource::Path(const QString& relative) const {
    return QFile::encodeName(QDir::cleanPath(RootPath + u'/' + relative));
}

bool TSystemLinkSource::ListProcesses(QList<qint64>* pids) const {
    pids->clear();
    QList<QByteArray> names;
    if (!ListDir(Path(QStringLiteral("proc")), &names)) return false;
    for (const QByteArray& name : names)
        if (AllDigits(name)) pids->append(name.toLongLong());
    std::sort(pids->begin(), pids->end());
    return true;
}

bool TSystemLinkSource::IsPppdProcess(qint64 pid, qint64* parent) const {
    const QString dir = QStringLiteral("proc/") + QString::number(pid);
    QString comm;
    bool named = false;
    if (ReadFirstLine(Path(dir + QStringLiteral("/comm")), &comm)) {
        named = comm == QStringLiteral("pppd");
    } else {
        QByteArray cmdline;
        if (ReadBytes(Path(dir + QStringLiteral("/cmdline")), &cmdline)) {
            QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
            named = argv0.mid(argv0.lastIndexOf('/') + 1) == "pppd";
        }
    }
    if (!named) return false;
    // A zombie pppd has ended its link already.
    if (parent) *parent = 0;
    QByteArray stat;
    if (ReadBytes(Path(dir + QStringLiteral("/stat")), &stat)) {
        int close = stat.lastIndexOf(')');
        if (close >= 0) {
            QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
            if (!fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X")) return false;
            if (parent && fields.size() > 1) *parent = fields[1].toLongLong();
        }
    }
    return true;
}

QString TSystemLinkSource::FindPppdInterface(qint64 pid, const QString& linkName,
                                             const QString& unit, const QString& ifName) const {
    auto interfaceExists = [this](const QString& name) {
        return IsValidInterfaceName(name) &&
               IsDirPath(Path(QStringLiteral("sys/class/net/") + name));
    };
    // A pid file of this process: its second line names the interface
    // (ppp-LINKNAME.pid), or its own name does (IFNAME.pid).
    auto fromFile = [&](const QString& dir, const QString& file) -> QString {
        if (file.contains(u'/')) return QString();
        QByteArray bytes;
        if (!ReadBytes(Path(dir + u'/' + file), &bytes)) return QString();
        QList<QByteArray> lines = bytes.split('\n');
        bool ok = false;
        if (lines.isEmpty() || lines[0].trimmed().toLongLong(&ok) != pid || !ok) return QString();
        QString second = lines.size() > 1 ? QString::fromUtf8(lines[1]).trimmed() : QString();
        if (!second.isEmpty()) return interfaceExists(second) ? second : QString();
        QString base = file.chopped(4);
        if (!base.startsWith(QStringLiteral("ppp-")) && interfaceExists(base)) return base;
        return QString();
    };
    const QStringList dirs = {QStringLiteral("run"), QStringLiteral("run/pppd")};
    for (const QString& dir : dirs) {
        QStringList direct;
        if (!linkName.isEmpty())
            direct << QStringLiteral("ppp-") + linkName + QStringLiteral(".pid");
        if (!ifName.isEmpty()) direct << ifName + QStringLiteral(".pid");
        if (!unit.isEmpty()) direct << QStringLiteral("ppp") + unit + QStringLiteral(".pid");
        for (const QString& f : direct) {
            QString found = fromFile(dir, f);
            if (!found.isEmpty()) return found;
        }
    }
    for (const QString& dir : dirs) {
        QList<QByteArray> names;
        if (!ListDir(Path(dir), &names)) continue;
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            if (!name.endsWith(".pid")) continue;
            QString found = fromFile(dir, QString::fromUtf8(name));
            if (!found.isEmpty()) return found;
        }
    }
    return QString();
}

bool TSystemLinkSource::ReadPppd(qint64 pid, TPppd* out) const {
    const QString dir = QStringLiteral("proc/") + QString::number(pid);
    QByteArray cmdline;
    if (!ReadBytes(Path(dir + QStringLiteral("/cmdline")), &cmdline)) return false;
    QStringList args;
    for (const QByteArray& a : cmdline.split('\0')) args.append(QString::fromUtf8(a));
    while (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    if (!args.isEmpty()) args.removeFirst();

    TPppdOptions o;
    QString fileLinkName;
    // Options files (the peer file of "call", and "file") are read as pppd
    // reads them, nested a few levels at most.
    std::function<void(const QStringList&, int, bool)> parse = [&](const QStringList& words,
                                                                   int depth, bool commandLine) {
        for (int i = 0; i < words.size(); ++i) {
            const QString& w = words[i];
            if (TakesArgument(w)) {
                if (i + 1 >= words.size()) break;
                const QString& v = words[++i];
                if (w == QStringLiteral("call")) {
                    if (o.Call.isEmpty() && commandLine) o.Call = v;
                    if (depth < 4 && !v.contains(u'/') && v != QStringLiteral("..")) {
                        QByteArray bytes;
                        if (ReadBytes(Path(QStringLiteral("etc/ppp/peers/") + v), &bytes))
                            parse(OptionFileWords(bytes), depth + 1, false);
                    }
                } else if (w == QStringLiteral("file")) {
                    QByteArray bytes;
                    if (depth < 4 && ReadBytes(Path(v), &bytes))
                        parse(OptionFileWords(bytes), depth + 1, false);
                } else if (w == QStringLiteral("linkname")) {
                    QString& target = commandLine ? o.LinkName : fileLinkName;
                    if (target.isEmpty()) target = v;
                } else if (w == QStringLiteral("unit")) {
                    o.Unit = v;
                } else if (w == QStringLiteral("ifname")) {
                    o.IfName = v;
                } else if (w == QStringLiteral("plugin")) {
                    if (v.contains(QStringLiteral("pppoe"))) o.Pppoe = true;
                } else if (w == QStringLiteral("pty")) {
                    o.Pty = true;
                }
                continue;
            }
            if (w == QStringLiteral("updetach")) {
                o.Updetach = true;
            } else if (w.startsWith(QStringLiteral("nic-")) && w.size() > 4) {
                if (o.Nic.isEmpty()) o.Nic = w.mid(4);
            } else if (w.startsWith(QStringLiteral("/dev/"))) {
                if (o.Tty.isEmpty()) o.Tty = w.mid(5);
            } else if (LooksLikeTty(w)) {
                if (o.Tty.isEmpty()) o.Tty = w;
            } else {
                o.Words.append(w);
            }
        }
    };
    parse(args, 0, true);
    if (o.LinkName.isEmpty()) o.LinkName = fileLinkName;

    if (o.Pppoe && o.Nic.isEmpty()) {
        // The PPPoE plugin takes a bare word that names an existing interface.
        for (const QString& w : o.Words)
            if (IsValidInterfaceName(w) && IsDirPath(Path(QStringLiteral("sys/class/net/") + w))) {
                o.Nic = w;
                break;
            }
    }
    if (!o.Pppoe && o.Tty.isEmpty() && !o.Pty) {
        // No device named: pppd then works on the tty it was given as a file;
        // its open files show it (readable for root or pppd's own user only).
        QList<QByteArray> fds;
        if (ListDir(Path(dir + QStringLiteral("/fd")), &fds)) {
            std::sort(fds.begin(), fds.end(), [](const QByteArray& a, const QByteArray& b) {
                return a.toInt() < b.toInt();
            });
            for (const QByteArray& fd : fds) {
                QString target = ReadLinkText(Path(dir + QStringLiteral("/fd/")) + '/' + fd);
                QString name =
                    target.startsWith(QStringLiteral("/dev/")) ? target.mid(5) : QString();
                if (LooksLikeTty(name)) {
                    o.Tty = name;
                    break;
                }
            }
        }
    }

    out->Pid = pid;
    out->Interface = FindPppdInterface(pid, o.LinkName, o.Unit, o.IfName);
    if (o.Pppoe) {
        out->DeviceType = QStringLiteral("pppoe");
        out->DeviceName = o.Nic;
    } else if (!o.Tty.isEmpty()) {
        out->DeviceType = QStringLiteral("modem");
        out->DeviceName = o.Tty;
    } else {
        out->DeviceType = QStringLiteral("ppp");
        out->DeviceName = o.Pty ? QStringLiteral("pty") : out->Interface;
    }
    if (!o.Call.isEmpty())
        out->EntryName = o.Call;
    else if (!o.LinkName.isEmpty())
        out->EntryName = o.LinkName;
    else if (!out->DeviceName.isEmpty())
        out->EntryName = out->DeviceName;
    else
        out->EntryName = QStringLiteral("Unknow");
    // Remembered for the choice between a pppd and its forked copy.
    out->Updetach = o.Updetach;
    return true;
}

bool TSystemLinkSource::ReadInterface(const QString& name, TInterface* out) const {
    if (!IsValidInterfaceName(name)) return false;
    const QString dir = QStringLiteral("sys/class/net/") + name;
    QString text;
    if (!ReadFirstLine(Path(dir + QStringLiteral("/ifindex")), &text)) return false;
    bool ok = false;
    out->Name = name;
    out->Index = text.toInt(&ok);
    if (!ok || out->Index <= 0) return false;
    out->Up = ReadFirstLine(Path(dir + QStringLiteral("/flags")), &text) &&
              (text.toUInt(&ok, 16) & IffUp) && ok;
    out->Carrier =
        ReadFirstLine(Path(dir + QStringLiteral("/carrier")), &text) && text == QStringLiteral("1");
    return true;
}

bool TSystemLinkSource::ListInterfaces(QList<TInterface>* out) const {
    out->clear();
    QList<QByteArray> names;
    if (!ListDir(Path(QStringLiteral("sys/class/net")), &names)) return false;
    for (const QByteArray& name : names) {
        TInterface itf;
        if (ReadInterface(QString::fromUtf8(name), &itf)) out->append(itf);
    }
    std::sort(out->begin(), out->end(),
              [](const TInterface& a, const TInterface& b) { return a.Index < b.Index; });
    return true;
}

bool TSystemLinkSource::FindInterface(int index, TInterface* out) const {
    QList<TInterface> all;
    if (!ListInterfaces(&all)) return false;
    for (const TInterface& itf : all)
        if (itf.Index == index) {
            *out = itf;
            return true;
        }
    return false;
}

QString TSystemLinkSource::InterfaceKind(const TInterface& itf) const {
    const QString dir = QStringLiteral("sys/class/net/") + itf.Name;
    QByteArray uevent;
    if (ReadBytes(Path(dir + QStringLiteral("/uevent")), &uevent)) {
        for (const QByteArray& line : uevent.split('\n'))
            if (line.startsWith("DEVTYPE=") && line.size() > 8)
                return QString::fromUtf8(line.mid(8)).trimmed();
    }
    if (LiveSystem) {
        const QString key = itf.Name + u'#' + QString::number(itf.Index);
        auto it = KindCache.find(key);
        if (it == KindCache.end()) it = KindCache.insert(key, NetlinkKind(itf.Index));
        if (!it->isEmpty()) return *it;
    }
    QString text;
    bool ok = false;
    if (ReadFirstLine(Path(dir + QStringLiteral("/tun_flags")), &text))
        return (text.toUInt(&ok, 16) & IffTap) && ok ? QStringLiteral("tap")
                                                     : QStringLiteral("tun");
    int type = ReadFirstLine(Path(dir + QStringLiteral("/type")), &text) ? text.toInt() : -1;
    if (type == ArphrdPpp || itf.Name.startsWith(QStringLiteral("ppp")))
        return QStringLiteral("ppp");
    if (type == ArphrdEther) return QStringLiteral("ethernet");
    if (type == ArphrdLoopback) return QStringLiteral("loopback");
    return QStringLiteral("net");
}

int TSystemLinkSource::PppdState(const TPppd& pppd) const {
    if (pppd.Interface.isEmpty()) return LsConnectDevice;
    TInterface itf;
    if (!ReadInterface(pppd.Interface, &itf)) return LsConnectDevice;
    return itf.Up && itf.Carrier ? LsConnected : LsAuthenticate;
}

int TSystemLinkSource::Enumerate(QList<TLinkEntry>* out) {
    out->clear();
    QList<qint64> pids;
    if (!ListProcesses(&pids)) return LinkErrProcUnreadable;
    QList<TInterface> interfaces;
    if (!ListInterfaces(&interfaces)) return LinkErrNetUnreadable;

    QHash<qint64, qint64> parentOf;  // pppd pid -> parent pid
    QHash<qint64, TPppd> pppds;
    for (qint64 pid : pids) {
        qint64 parent = 0;
        TPppd p;
        if (IsPppdProcess(pid, &parent) && ReadPppd(pid, &p)) {
            parentOf.insert(pid, parent);
            pppds.insert(pid, p);
        }
    }
    // pppd forks copies of itself: with updetach the parent only waits while its
    // child runs the link; otherwise a pppd child is a helper (the pty relay)
    // of the pppd that runs the link.
    auto isTop = [&](qint64 pid) { return !pppds.contains(parentOf.value(pid)); };
    auto waitingParent = [&](qint64 pid) { return isTop(pid) && pppds.value(pid).Updetach; };
    QSet<QString> claimed;
    for (qint64 pid : pids) {
        if (!pppds.contains(pid)) continue;
        const TPppd& p = pppds[pid];
        if (!p.Interface.isEmpty()) claimed.insert(p.Interface);
        if (isTop(pid)) {
            bool hasChild = false;
            for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
                if (it.value() == pid) hasChild = true;
            if (hasChild && p.Updetach) continue;
        } else if (!waitingParent(parentOf.value(pid))) {
            continue;
        }
        out->append({TLinkHandle(pid), p.EntryName, p.DeviceType, p.DeviceName});
    }
    for (const TInterface& itf : interfaces) {
        if (!itf.Up || claimed.contains(itf.Name) || !MatchesAny(Patterns, itf.Name)) continue;
        QString alias;
        ReadFirstLine(
            Path(QStringLiteral("sys/class/net/") + itf.Name + QStringLiteral("/ifalias")), &alias);
        out->append({LinkInterfaceHandleBase + TLinkHandle(itf.Index),
                     alias.isEmpty() ? itf.Name : alias, InterfaceKind(itf), itf.Name});
    }
    return LinkOk;
}

int TSystemLinkSource::State(TLinkHandle handle, int* state, int* error) {
    *state = LsDisconnected;
    *error = 0;
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return LinkErrNoSuchLink;
        *state = !itf.Up ? LsDisconnected : itf.Carrier ? LsConnected : LsConnectDevice;
        return LinkOk;
    }
    TPppd p;
    if (!IsPppdProcess(handle) || !ReadPppd(handle, &p)) return LinkErrNoSuchLink;
    *state = PppdState(p);
    return LinkOk;
}

bool TSystemLinkSource::ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) {
    QString name;
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return false;
        name = itf.Name;
    } else {
        TPppd p;
        if (!IsPppdProcess(handle) || !ReadPppd(handle, &p)) return false;
        name = p.Interface;
    }
    if (!IsValidInterfaceName(name)) return false;
    auto read = [&](const char* file, qint64* value) {
        QString text;
        bool ok = false;
        if (!ReadFirstLine(Path(QStringLiteral("sys/class/net/") + name +
                                QStringLiteral("/statistics/") + QLatin1String(file)),
                           &text))
            return false;
        quint64 v = text.toULongLong(&ok);
        *value = qint64(std::min<quint64>(v, quint64(std::numeric_limits<qint64>::max())));
        return ok;
    };
    return read("tx_bytes", tx) && read("rx_bytes", rx);
}

int TSystemLinkSource::HangUp(TLinkHandle handle) {
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return LinkErrNoSuchLink;
        return HangUpInterface(itf.Name, handle);
    }
    // Pids 0 and 1 are never a link: signalling them would hit a process group or init.
    const qint64 pid = handle;
    if (pid <= 1 || !IsDirPath(Path(QStringLiteral("proc/") + QString::number(pid))))
        return LinkErrNoSuchLink;
    auto stillPppd = [this, pid] { return IsPppdProcess(pid); };
    if (SignalSender) {
        if (!stillPppd()) return LinkErrNotPppd;
        int err = SignalSender(pid, SIGTERM);
        if (err == 0) return LinkOk;
        return err == ESRCH   ? LinkErrNoSuchLink
               : err == EPERM ? LinkErrNotPermitted
                              : LinkErrSignalFailed;
    }
    return DefaultSignal(pid, SIGTERM, stillPppd);
}

int TSystemLinkSource::HangUpInterface(const QString& name, TLinkHandle handle) {
    if (!IsValidInterfaceName(name)) return LinkErrBadInterfaceName;
    auto find = [this](const QString& tool) {
        return ToolDirs.isEmpty() ? QStandardPaths::findExecutable(tool)
                                  : QStandardPaths::findExecutable(tool, ToolDirs);
    };
    const QString nmcli = find(QStringLiteral("nmcli"));
    const QString ip = find(QStringLiteral("ip"));
    // "dev" before the name keeps ip from reading a name like "down" as a keyword.
    const QStringList ipArgs = {QStringLiteral("link"), QStringLiteral("set"),
                                QStringLiteral("dev"), name, QStringLiteral("down")};
    QObject* parent = &Helpers;
    // The last tool failed as well: told from the event loop, never inside HangUp.
    const std::function<void()> failed = [this, parent, handle] {
        QMetaObject::invokeMethod(
            parent, [this, handle] { ReportHangUpFailed(handle, LinkErrHangUpFailed); },
            Qt::QueuedConnection);
    };
    if (!nmcli.isEmpty()) {
        // A device that NetworkManager does not manage makes nmcli fail; ip
        // then takes it down directly.
        std::function<void()> afterNmcli = failed;
        if (!ip.isEmpty())
            afterNmcli = [parent, ip, ipArgs, failed] {
                if (!StartTool(parent, ip, ipArgs, failed)) failed();
            };
        if (StartTool(parent, nmcli, {QStringLiteral("device"), QStringLiteral("disconnect"), name},
                      afterNmcli))
            return LinkOk;
        if (ip.isEmpty()) return LinkErrHangUpStart;
    }
    if (ip.isEmpty()) return LinkErrNoHangUpTool;
    return StartTool(parent, ip, ipArgs, failed) ? LinkOk : LinkErrHangUpStart;
}

}  // namespace orvane
