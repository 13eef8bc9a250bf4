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
#include <time.h>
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

// A process that was there before the first scan and started less than this
// long before it (clock ticks) may still run exec.
constexpr qint64 YoungTicks = 1000;
// Scans between two full listings of /proc while few processes start.
constexpr quint32 FullScanEvery = 60;
// New pids looked at one by one; more are found by listing /proc.
constexpr qint64 MaxProbedPids = 200;

qint64 TicksPerSecond() {
    static const qint64 ticks = [] {
        long t = ::sysconf(_SC_CLK_TCK);
        return t > 0 ? qint64(t) : qint64(100);
    }();
    return ticks;
}

qint64 RealBootClockNs() {
    struct timespec ts;
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return -1;
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A decimal number at the start of s, or -1.
qint64 LeadingNumber(const char* s, const char* end) {
    if (s >= end || *s < '0' || *s > '9') return -1;
    qint64 v = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s) {
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10) return -1;
        v = v * 10 + (*s - '0');
    }
    return v;
}

}  // namespace

TRootReader::TRootReader(const QString& root)
    : RootPath(root.isEmpty() ? QStringLiteral("/") : root) {
    Prefix = QFile::encodeName(QDir::cleanPath(RootPath));
    if (Prefix.endsWith('/')) Prefix.chop(1);
    LiveSystem = QDir(RootPath).canonicalPath() == QStringLiteral("/");
}

TRootReader::~TRootReader() = default;

QByteArray TRootReader::Path(const QByteArray& relative) const {
    QByteArray path;
    path.reserve(Prefix.size() + 1 + relative.size());
    path += Prefix;
    if (!relative.startsWith('/')) path += '/';
    path += relative;
    return path;
}

// Opened without blocking and checked to be a regular file first, so a FIFO
// named in a pppd options file cannot stall the poll. /proc and /sys files are
// regular files.
bool TRootReader::ReadFile(const QByteArray& relative, QByteArray* out) {
    out->clear();
    int fd = ::open(Path(relative).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
        out->append(buffer, int(n));
        // A short read is the end: for files on disk, and for the one text
        // each file of /proc and /sys that we read makes at a time.
        if (size_t(n) < sizeof buffer) break;
    }
    ::close(fd);
    return ok;
}

bool TRootReader::ListDir(const QByteArray& relative, const TDirVisitor& visit) {
    DIR* dir = ::opendir(Path(relative).constData());
    if (!dir) return false;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        visit(e->d_name, quint64(e->d_ino));
    }
    ::closedir(dir);
    return true;
}

bool TRootReader::IsDir(const QByteArray& relative) {
    struct stat st;
    return ::stat(Path(relative).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QByteArray TRootReader::ReadLink(const QByteArray& relative) {
    char buffer[4096];
    ssize_t n = ::readlink(Path(relative).constData(), buffer, sizeof buffer - 1);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

int TRootReader::OpenFile(const QByteArray& relative) {
    int fd = ::open(Path(relative).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool TRootReader::ReadAgain(int fd, QByteArray* out) {
    out->clear();
    if (!LiveSystem) {
        // A fixture's file deleted or replaced stays readable through the
        // descriptor; the kernel's files fail to read once they are gone.
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
    }
    char buffer[4096];
    while (out->size() < MaxFileBytes) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(out->size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out->append(buffer, int(n));
        // A short read is the end: these files hold one short text.
        if (size_t(n) < sizeof buffer) break;
    }
    return true;
}

int TRootReader::OpenDir(const QByteArray& relative) {
    return ::open(Path(relative).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
}

bool TRootReader::ListAgain(int fd, const TDirVisitor& visit) {
    if (!LiveSystem) {
        // A fixture's folder removed stays listable (and empty) through the descriptor.
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    alignas(8) char buffer[8192];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            visit(e->d_name, quint64(e->d_ino));
        }
    }
}

void TRootReader::CloseFile(int fd) {
    if (fd >= 0) ::close(fd);
}

qint64 TRootReader::BootClockTicks() {
    const qint64 real = RealBootClockNs();
    if (LiveSystem) return real < 0 ? -1 : real / (1000000000 / TicksPerSecond());
    if (!UptimeRead) {
        UptimeRead = true;
        QByteArray text;
        if (ReadFile("proc/uptime", &text)) {
            // "SECONDS.FRACTION IDLE"
            const char* s = text.constData();
            const char* end = s + text.size();
            const qint64 seconds = LeadingNumber(s, end);
            const char* dot = static_cast<const char*>(std::memchr(s, '.', size_t(text.size())));
            qint64 hundredths = 0;
            if (dot && dot + 2 < end && dot[1] >= '0' && dot[1] <= '9' && dot[2] >= '0' &&
                dot[2] <= '9')
                hundredths = (dot[1] - '0') * 10 + (dot[2] - '0');
            if (seconds >= 0 && real >= 0) {
                UptimeTicks = seconds * TicksPerSecond() + hundredths * TicksPerSecond() / 100;
                UptimeReadAt = real;
            }
        }
    }
    if (UptimeTicks < 0 || real < 0) return -1;
    return UptimeTicks + (real - UptimeReadAt) / (1000000000 / TicksPerSecond());
}

namespace {

QByteArray Enc(const QString& relative) { return QFile::encodeName(relative); }

QByteArray ProcDir(qint64 pid) { return "proc/" + QByteArray::number(pid); }

QByteArray NetDir(const QString& name) { return "sys/class/net/" + QFile::encodeName(name); }

bool ReadFirstLine(TRootReader& reader, const QByteArray& path, QString* out) {
    QByteArray bytes;
    if (!reader.ReadFile(path, &bytes)) return false;
    int end = bytes.indexOf('\n');
    *out = QString::fromUtf8(end < 0 ? bytes : bytes.left(end)).trimmed();
    return true;
}

// A process folder's name as its pid; -1 for any other name.
qint64 ParsePid(const char* name) {
    const char* end = name + std::strlen(name);
    const qint64 pid = LeadingNumber(name, end);
    return pid > 0 && QByteArray::number(pid).size() == end - name ? pid : -1;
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

// A routing socket that has asked the kernel for one link (index), or for
// all of them (0); its answers come within 200 ms. -1 on any failure.
int AskForLinks(int index) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    struct timeval timeout = {0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        struct nlmsghdr Header;
        struct ifinfomsg Info;
    } request = {};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(struct ifinfomsg));
    request.Header.nlmsg_type = RTM_GETLINK;
    request.Header.nlmsg_flags = NLM_F_REQUEST | (index == 0 ? NLM_F_DUMP : 0);
    request.Header.nlmsg_seq = 1;
    request.Info.ifi_family = AF_UNSPEC;
    request.Info.ifi_index = index;
    if (::send(fd, &request, request.Header.nlmsg_len, 0) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Calls visit with the top-level attributes of each link in a reply to
// AskForLinks; 1 at the end of a dump, -1 at an error, else 0.
int WalkLinks(char* reply, unsigned length, const std::function<void(struct rtattr*)>& visit) {
    for (auto* h = reinterpret_cast<struct nlmsghdr*>(reply); NLMSG_OK(h, length);
         h = NLMSG_NEXT(h, length)) {
        if (h->nlmsg_type == NLMSG_DONE) return 1;
        if (h->nlmsg_type == NLMSG_ERROR) return -1;
        if (h->nlmsg_type != RTM_NEWLINK) continue;
        auto* info = reinterpret_cast<struct ifinfomsg*>(reinterpret_cast<char*>(h) + NLMSG_HDRLEN);
        unsigned attrLength = unsigned(IFLA_PAYLOAD(h));
        for (struct rtattr* a = IFLA_RTA(info); RTA_OK(a, attrLength); a = RTA_NEXT(a, attrLength))
            visit(a);
    }
    return 0;
}

// An attribute's text, without the terminating zero.
QByteArray AttributeText(struct rtattr* a) {
    const char* text = static_cast<const char*>(RTA_DATA(a));
    return QByteArray(text, int(qstrnlen(text, RTA_PAYLOAD(a))));
}

// The interface kind the kernel gives through rtnetlink (veth, tun, wireguard,
// ...), which /sys does not show. Empty when there is none or on any failure.
QString NetlinkKind(int index) {
    QString kind;
    const int fd = index > 0 ? AskForLinks(index) : -1;
    if (fd < 0) return kind;
    QByteArray buffer(64 * 1024, '\0');
    ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
    ::close(fd);
    if (n <= 0) return kind;
    WalkLinks(buffer.data(), unsigned(n), [&kind](struct rtattr* a) {
        if (a->rta_type != IFLA_LINKINFO) return;
        unsigned innerLength = unsigned(RTA_PAYLOAD(a));
        for (auto* b = static_cast<struct rtattr*>(RTA_DATA(a)); RTA_OK(b, innerLength);
             b = RTA_NEXT(b, innerLength))
            if (b->rta_type == IFLA_INFO_KIND) kind = QString::fromUtf8(AttributeText(b));
    });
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
    : TSystemLinkSource(std::make_unique<TRootReader>(root), watchInterfaces) {}

TSystemLinkSource::TSystemLinkSource(std::unique_ptr<TRootReader> reader,
                                     const QString& watchInterfaces)
    : Reader(std::move(reader)) {
    LiveSystem = Reader->IsLiveSystem();
    SetWatchInterfaces(watchInterfaces);
}

TSystemLinkSource::~TSystemLinkSource() {
    // A hang-up command still running is ended with the source; its fallback
    // must not start while the source goes away.
    for (QProcess* p : Helpers.findChildren<QProcess*>()) p->disconnect();
    for (const TKeptFile& f : std::as_const(Kept)) Reader->CloseFile(f.Fd);
    Reader->CloseFile(NetDirFd);
    if (NewsFd >= 0) ::close(NewsFd);
}

bool TSystemLinkSource::ListInterfaces(QList<QByteArray>* names, QList<quint64>* inodes) {
    names->clear();
    inodes->clear();
    auto visit = [names, inodes](const char* name, quint64 inode) {
        names->append(name);
        inodes->append(inode);
    };
    if (NetDirFd >= 0 && Reader->ListAgain(NetDirFd, visit)) return true;
    // Not open yet, or gone: opened anew.
    Reader->CloseFile(NetDirFd);
    names->clear();
    inodes->clear();
    NetDirFd = Reader->OpenDir("sys/class/net");
    if (NetDirFd >= 0 && Reader->ListAgain(NetDirFd, visit)) return true;
    Reader->CloseFile(NetDirFd);
    NetDirFd = -1;
    return false;
}

void TSystemLinkSource::SetWatchInterfaces(const QString& patterns) {
    Patterns.clear();
    PatternBytes.clear();
    Quiet.Valid = false;
    for (const QString& p : patterns.split(u',')) {
        QString t = p.trimmed();
        if (t.isEmpty()) continue;
        Patterns.append(t);
        PatternBytes.append(t.toUtf8());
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

QString TSystemLinkSource::BootId() {
    // Read once: it changes only with a reboot, and a reboot ends this program.
    if (!BootIdRead) {
        BootIdRead = true;
        ReadFirstLine(*Reader, "proc/sys/kernel/random/boot_id", &BootIdText);
    }
    return BootIdText;
}

bool TSystemLinkSource::ReadKept(const QByteArray& relative, QByteArray* out) {
    // Enough for a handful of watched interfaces; past it, files are opened each time.
    constexpr int MaxKeptFiles = 64;
    auto it = Kept.find(relative);
    if (it != Kept.end()) {
        if (Reader->ReadAgain(it->Fd, out)) {
            it->Used = ScanNumber;
            it->Text = *out;
            return true;
        }
        // Gone (an interface made anew under its name), or unreadable for now
        // (the carrier of a down interface): opened again below.
        Reader->CloseFile(it->Fd);
        Kept.erase(it);
    }
    if (Kept.size() >= MaxKeptFiles) return Reader->ReadFile(relative, out);
    const int fd = Reader->OpenFile(relative);
    if (fd < 0) {
        out->clear();
        return false;
    }
    if (!Reader->ReadAgain(fd, out)) {
        Reader->CloseFile(fd);
        return false;
    }
    Kept.insert(relative, TKeptFile{fd, ScanNumber, *out});
    return true;
}

// A kept file of a device that went fails to read, so a carrier that reads as
// before belongs to the same interface, under the same ifindex.
bool TSystemLinkSource::QuietAsBefore(const QList<QByteArray>& netNames,
                                      const QList<quint64>& inodes) {
    if (!Quiet.Valid || netNames != Quiet.Names || inodes != Quiet.Inodes) return false;
    QByteArray now;
    // Against what the links were made of, not the last read (a State call may read between).
    for (qsizetype i = 0; i < Quiet.Reread.size(); ++i) {
        auto it = Kept.find(Quiet.Reread[i]);
        if (it == Kept.end() || !Reader->ReadAgain(it->Fd, &now)) return false;
        it->Text = now;
        it->Used = ScanNumber;
        if (now != Quiet.Texts[i]) return false;
    }
    return KeepQuietFiles();
}

void TSystemLinkSource::ForgetMovedNames(const QList<QByteArray>& names,
                                         const QList<quint64>& inodes) {
    if (names == LastNames && inodes == LastInodes) return;
    QHash<QByteArray, quint64> before;
    for (qsizetype i = 0; i < LastNames.size(); ++i) before.insert(LastNames[i], LastInodes[i]);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto was = before.constFind(names[i]);
        if (was == before.cend() || *was == inodes[i]) continue;
        const QByteArray prefix = "sys/class/net/" + names[i] + '/';
        for (auto it = Kept.begin(); it != Kept.end();) {
            if (!it.key().startsWith(prefix)) {
                ++it;
                continue;
            }
            Reader->CloseFile(it->Fd);
            it = Kept.erase(it);
        }
    }
    LastNames = names;
    LastInodes = inodes;
}

bool TSystemLinkSource::SameLinksAsSys() {
    QList<QByteArray> listed;
    if (!Reader->ListDir("sys/class/net",
                         [&listed](const char* name, quint64) { listed.append(name); }))
        return false;
    const int fd = AskForLinks(0);
    if (fd < 0) return false;
    QList<QByteArray> known;
    QByteArray buffer(64 * 1024, '\0');
    int walked = 0;
    while (walked == 0) {
        struct sockaddr_nl from = {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0,
                                     reinterpret_cast<struct sockaddr*>(&from), &fromLength);
        if (n <= 0 || from.nl_pid != 0) break;
        walked = WalkLinks(buffer.data(), unsigned(n), [&known](struct rtattr* a) {
            if (a->rta_type == IFLA_IFNAME) known.append(AttributeText(a));
        });
    }
    ::close(fd);
    if (walked != 1) return false;
    // /sys may list a file or two beside the links (bonding_masters).
    for (const QByteArray& name : std::as_const(known))
        if (!listed.contains(name)) return false;
    for (const QByteArray& name : std::as_const(listed))
        if (!known.contains(name) && Reader->IsDir("sys/class/net/" + name)) return false;
    return true;
}

// The files a quiet poll did not read stay open for the next.
bool TSystemLinkSource::KeepQuietFiles() {
    for (const QList<QByteArray>* files : {&Quiet.Reread, &Quiet.Unread})
        for (const QByteArray& relative : *files) {
            auto it = Kept.find(relative);
            if (it == Kept.end()) return false;
            it->Used = ScanNumber;
        }
    return true;
}

bool TSystemLinkSource::LinkNews() {
    if (!LiveSystem) return true;
    if (NewsFd < 0) {
        if (NewsTried) return true;
        NewsTried = true;
        NewsFd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (NewsFd < 0) return true;
        struct sockaddr_nl local = {};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK;
        if (::bind(NewsFd, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0 ||
            !SameLinksAsSys()) {
            ::close(NewsFd);
            NewsFd = -1;
        }
        return true;  // what came before the socket is not in it
    }
    bool news = false;
    char buffer[8192];
    // A storm of news is not read to its end: one is enough.
    for (int read = 0; read < 64; ++read) {
        struct sockaddr_nl from = {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(NewsFd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<struct sockaddr*>(&from), &fromLength);
        if (n >= 0) {
            // Only the kernel's word counts.
            if (from.nl_pid == 0) news = true;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return news;
        // Lost news (ENOBUFS) are news too; any other failure opens the socket anew.
        if (errno == ENOBUFS) return true;
        ::close(NewsFd);
        NewsFd = -1;
        NewsTried = false;
        return true;
    }
    return true;
}

bool TSystemLinkSource::ReadKeptLine(const QByteArray& relative, QString* out) {
    QByteArray bytes;
    if (!ReadKept(relative, &bytes)) return false;
    const int end = bytes.indexOf('\n');
    *out = QString::fromUtf8(end < 0 ? bytes : bytes.left(end)).trimmed();
    return true;
}

// Files of links that went, or of interfaces no longer watched.
void TSystemLinkSource::CloseUnusedFiles() {
    for (auto it = Kept.begin(); it != Kept.end();) {
        if (it->Used == ScanNumber) {
            ++it;
            continue;
        }
        Reader->CloseFile(it->Fd);
        it = Kept.erase(it);
    }
}

bool TSystemLinkSource::ReadProcStat(qint64 pid, TProcStat* out) const {
    QByteArray stat;
    if (!Reader->ReadFile(ProcDir(pid) + "/stat", &stat)) return false;
    // "PID (NAME) STATE PARENT ...": the name may hold blanks and parentheses.
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return false;
    out->Name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    out->State = fields.isEmpty() || fields[0].isEmpty() ? '?' : fields[0][0];
    out->Parent = fields.size() > 1 ? fields[1].toLongLong() : 0;
    // Field 22 of the line, the 20th after the name.
    bool ok = false;
    out->Start = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    if (!ok) out->Start = -1;
    return true;
}

// comm, or where that cannot be read, the command line's program.
bool TSystemLinkSource::ReadProcName(qint64 pid, QString* name) const {
    if (ReadFirstLine(*Reader, ProcDir(pid) + "/comm", name)) return true;
    QByteArray cmdline;
    if (!Reader->ReadFile(ProcDir(pid) + "/cmdline", &cmdline)) return false;
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    *name = QFile::decodeName(argv0.mid(argv0.lastIndexOf('/') + 1));
    return true;
}

// A living pppd; a zombie has ended its link already. False with an empty
// name when the process is gone.
bool TSystemLinkSource::ReadPppdStat(qint64 pid, TProcStat* stat) const {
    const bool haveStat = ReadProcStat(pid, stat);
    if (!haveStat && !ReadProcName(pid, &stat->Name)) stat->Name.clear();
    if (stat->Name != QStringLiteral("pppd")) return false;
    return !haveStat || (stat->State != 'Z' && stat->State != 'X');
}

qint64 TSystemLinkSource::ReadLastPid() {
    // "0.00 0.01 0.05 1/123 LASTPID"
    QByteArray text;
    if (!ReadKept("proc/loadavg", &text)) return -1;
    const QByteArrayView last = QByteArrayView(text).trimmed();
    const qsizetype blank = last.lastIndexOf(' ');
    bool ok = false;
    const qint64 pid = last.sliced(blank + 1).toLongLong(&ok);
    return ok && blank > 0 ? pid : -1;
}

bool TSystemLinkSource::IsThreadGroupLeader(qint64 pid) const {
    QByteArray status;
    if (!Reader->ReadFile(ProcDir(pid) + "/status", &status)) return false;
    const int at = status.indexOf("\nTgid:");
    if (at < 0) return false;
    const int end = status.indexOf('\n', at + 1);
    return status.mid(at + 6, end < 0 ? -1 : end - at - 6).trimmed().toLongLong() == pid;
}

bool TSystemLinkSource::SamePidView() {
    if (PidView == 0) {
        // /proc/self names this process by the pid that the last pid counts in.
        const QByteArray self = Reader->ReadLink("proc/self");
        PidView = !self.isEmpty() && self == QByteArray::number(qint64(::getpid())) ? 1 : -1;
    }
    return PidView > 0;
}

bool TSystemLinkSource::ScanProcesses(QList<qint64>* pppds, QHash<qint64, TProcStat>* stats) {
    pppds->clear();
    const quint32 scan = ++ScanNumber;
    // A process may run exec and become pppd under its pid (pon and other
    // scripts do), so a young one's name is read again after 1, 2, 4, ... scans.
    auto schedule = [scan](TProcess& p, bool young) {
        p.Step = young && !p.Pppd ? (p.Step == 0 ? 1 : p.Step * 2) : 0;
        p.NextCheck = p.Step == 0 ? 0 : scan + p.Step;
    };
    // A pid not met in a listing of /proc may be a thread's: /proc/TID is there
    // too, unlisted. Only one named pppd is worth asking.
    auto setName = [&](qint64 pid, TProcess& p, const QString& name) {
        p.Pppd = name == QStringLiteral("pppd") && (p.Listed || IsThreadGroupLeader(pid));
    };
    // False when the process is gone.
    auto recheck = [&](qint64 pid, TProcess& p) {
        QString name;
        if (!ReadFirstLine(*Reader, ProcDir(pid) + "/comm", &name)) return false;
        setName(pid, p, name);
        schedule(p, true);
        return true;
    };
    auto due = [scan](const TProcess& p) { return p.NextCheck != 0 && scan >= p.NextCheck; };
    auto setKnownPppd = [this](qint64 pid, bool pppd) {
        auto at = std::lower_bound(KnownPppds.begin(), KnownPppds.end(), pid);
        const bool there = at != KnownPppds.end() && *at == pid;
        if (pppd && !there) KnownPppds.insert(at, pid);
        if (!pppd && there) KnownPppds.erase(at);
    };
    auto recheckKnown = [&] {
        if (KnownChanged) {
            // The table changed as a whole: its pppds and dues are worked out again.
            DueChecks = {};
            KnownPppds.clear();
            for (auto it = Processes.begin(); it != Processes.end();) {
                if (due(*it) && !recheck(it.key(), *it)) {
                    it = Processes.erase(it);
                    continue;
                }
                if (it->NextCheck != 0) DueChecks.push({it->NextCheck, it.key()});
                if (it->Pppd) KnownPppds.append(it.key());
                ++it;
            }
            std::sort(KnownPppds.begin(), KnownPppds.end());
            KnownChanged = false;
        }
        // Only the processes due for a look are looked at: where processes
        // keep starting, a few are due on most ticks, out of hundreds.
        while (!DueChecks.empty() && DueChecks.top().first <= scan) {
            const auto [at, pid] = DueChecks.top();
            DueChecks.pop();
            auto it = Processes.find(pid);
            if (it == Processes.end() || it->NextCheck != at) continue;  // looked at since
            const bool wasPppd = it->Pppd;
            if (!recheck(pid, *it)) {
                Processes.erase(it);
                setKnownPppd(pid, false);
                continue;
            }
            if (it->Pppd != wasPppd) setKnownPppd(pid, it->Pppd);
            if (it->NextCheck != 0) DueChecks.push({it->NextCheck, pid});
        }
        *pppds = KnownPppds;
    };

    // The kernel gives out pids in rising order until it wraps: while the
    // last one stays, no process has started and the known table stands; when
    // it has moved a little, the new pids are those in between. /proc is listed
    // otherwise, and now and then all the same.
    const qint64 lastPid = ReadLastPid();
    const qint64 before = LastPid;
    LastPid = lastPid;
    const bool known =
        FullScan != 0 && lastPid >= 0 && before >= 0 && scan - FullScan < FullScanEvery;
    if (known && lastPid == before) {
        recheckKnown();
    } else if (known && lastPid > before && lastPid - before <= MaxProbedPids && SamePidView()) {
        for (qint64 pid = before + 1; pid <= lastPid; ++pid) {
            QString name;
            if (!ReadFirstLine(*Reader, ProcDir(pid) + "/comm", &name)) continue;  // ended already
            // New: whatever had this pid before has ended.
            TProcess p;
            setName(pid, p, name);
            schedule(p, true);
            Processes.insert(pid, p);
            setKnownPppd(pid, p.Pppd);
            if (p.NextCheck != 0) DueChecks.push({p.NextCheck, pid});
        }
        recheckKnown();
    } else {
        const bool first = FullScan == 0;
        FullScan = scan;
        const qint64 now = first ? Reader->BootClockTicks() : -1;
        const bool listed = Reader->ListDir("proc", [&](const char* name, quint64 inode) {
            const qint64 pid = ParsePid(name);
            if (pid < 0) return;
            auto it = Processes.find(pid);
            if (it == Processes.end() || (it->Listed && it->Inode != inode)) {
                // New, or the pid was taken by another process: the kernel made a new folder.
                TProcess p;
                p.Inode = inode;
                p.Listed = true;
                QString comm;
                bool young = true;
                if (first) {
                    // Those that were there before us: young only by their start time.
                    TProcStat stat;
                    if (ReadProcStat(pid, &stat)) {
                        comm = stat.Name;
                        stats->insert(pid, stat);
                        young = now >= 0 && stat.Start >= 0 && now - stat.Start < YoungTicks;
                    } else if (!ReadProcName(pid, &comm)) {
                        return;
                    }
                } else if (!ReadProcName(pid, &comm)) {
                    return;
                }
                setName(pid, p, comm);
                schedule(p, young);
                it = Processes.insert(pid, p);
            } else {
                if (!it->Listed) {
                    // Met first among the new pids: now known to be a process.
                    it->Listed = true;
                    it->Inode = inode;
                }
                if (due(*it) && !recheck(pid, *it)) {
                    Processes.erase(it);
                    return;
                }
            }
            it->Seen = scan;
            if (it->Pppd) pppds->append(pid);
        });
        KnownChanged = true;
        if (!listed) {
            FullScan = 0;
            Processes.clear();
            return false;
        }
        for (auto it = Processes.begin(); it != Processes.end();)
            it = it->Seen == scan ? std::next(it) : Processes.erase(it);
    }
    for (auto it = PppdConfigs.begin(); it != PppdConfigs.end();) {
        auto p = Processes.constFind(it.key());
        it = p != Processes.cend() && p->Pppd ? std::next(it) : PppdConfigs.erase(it);
    }
    std::sort(pppds->begin(), pppds->end());
    return true;
}

void TSystemLinkSource::ParsePppdConfig(qint64 pid, TPppdConfig* out) const {
    const QByteArray dir = ProcDir(pid);
    QByteArray cmdline;
    Reader->ReadFile(dir + "/cmdline", &cmdline);
    QStringList args;
    for (const QByteArray& a : cmdline.split('\0')) args.append(QString::fromUtf8(a));
    while (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    if (!args.isEmpty()) args.removeFirst();

    TPppdConfig& o = *out;
    QStringList words;  // bare words, in order
    QString fileLinkName;
    // Options files (the peer file of "call", and "file") are read as pppd
    // reads them, nested a few levels at most.
    std::function<void(const QStringList&, int, bool)> parse = [&](const QStringList& list,
                                                                   int depth, bool commandLine) {
        for (int i = 0; i < list.size(); ++i) {
            const QString& w = list[i];
            if (TakesArgument(w)) {
                if (i + 1 >= list.size()) break;
                const QString& v = list[++i];
                if (w == QStringLiteral("call")) {
                    if (o.Call.isEmpty() && commandLine) o.Call = v;
                    if (depth < 4 && !v.contains(u'/') && v != QStringLiteral("..")) {
                        QByteArray bytes;
                        if (Reader->ReadFile("etc/ppp/peers/" + Enc(v), &bytes))
                            parse(OptionFileWords(bytes), depth + 1, false);
                    }
                } else if (w == QStringLiteral("file")) {
                    QByteArray bytes;
                    if (depth < 4 && Reader->ReadFile(Enc(QDir::cleanPath(v)), &bytes))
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
                words.append(w);
            }
        }
    };
    parse(args, 0, true);
    if (o.LinkName.isEmpty()) o.LinkName = fileLinkName;

    if (o.Pppoe && o.Nic.isEmpty()) {
        // The PPPoE plugin takes a bare word that names an existing interface.
        for (const QString& w : words)
            if (IsValidInterfaceName(w) && Reader->IsDir(NetDir(w))) {
                o.Nic = w;
                break;
            }
    }
    if (!o.Pppoe && o.Tty.isEmpty() && !o.Pty) {
        // No device named: pppd then works on the tty it was given as a file;
        // its open files show it (readable for root or pppd's own user only).
        QList<QByteArray> fds;
        if (Reader->ListDir(dir + "/fd", [&fds](const char* name, quint64) { fds.append(name); })) {
            std::sort(fds.begin(), fds.end(), [](const QByteArray& a, const QByteArray& b) {
                return a.toInt() < b.toInt();
            });
            for (const QByteArray& fd : fds) {
                const QString target = QFile::decodeName(Reader->ReadLink(dir + "/fd/" + fd));
                const QString name =
                    target.startsWith(QStringLiteral("/dev/")) ? target.mid(5) : QString();
                if (LooksLikeTty(name)) {
                    o.Tty = name;
                    break;
                }
            }
        }
    }
}

QString TSystemLinkSource::FindPppdInterface(qint64 pid, TPppdConfig& config,
                                             const TExists& exists) const {
    // A pid file of this process: its second line names the interface
    // (ppp-LINKNAME.pid), or its own name does (IFNAME.pid).
    auto fromFile = [&](const QString& dir, const QString& file) -> QString {
        if (file.contains(u'/')) return QString();
        QByteArray bytes;
        if (!Reader->ReadFile(Enc(dir + u'/' + file), &bytes)) return QString();
        QList<QByteArray> lines = bytes.split('\n');
        bool ok = false;
        if (lines.isEmpty() || lines[0].trimmed().toLongLong(&ok) != pid || !ok) return QString();
        QString second = lines.size() > 1 ? QString::fromUtf8(lines[1]).trimmed() : QString();
        if (!second.isEmpty()) return exists(second) ? second : QString();
        QString base = file.chopped(4);
        if (!base.startsWith(QStringLiteral("ppp-")) && exists(base)) return base;
        return QString();
    };
    // The file that told last time is asked first: a connected pppd then costs one read.
    if (!config.PidFile.isEmpty()) {
        const int slash = config.PidFile.lastIndexOf(u'/');
        QString found = fromFile(config.PidFile.left(slash), config.PidFile.mid(slash + 1));
        if (!found.isEmpty()) return found;
    }
    const QStringList dirs = {QStringLiteral("run"), QStringLiteral("run/pppd")};
    auto found = [&](const QString& dir, const QString& file) {
        QString name = fromFile(dir, file);
        if (!name.isEmpty()) config.PidFile = dir + u'/' + file;
        return name;
    };
    for (const QString& dir : dirs) {
        QStringList direct;
        if (!config.LinkName.isEmpty())
            direct << QStringLiteral("ppp-") + config.LinkName + QStringLiteral(".pid");
        if (!config.IfName.isEmpty()) direct << config.IfName + QStringLiteral(".pid");
        if (!config.Unit.isEmpty())
            direct << QStringLiteral("ppp") + config.Unit + QStringLiteral(".pid");
        for (const QString& f : direct) {
            QString name = found(dir, f);
            if (!name.isEmpty()) return name;
        }
    }
    for (const QString& dir : dirs) {
        QList<QByteArray> names;
        if (!Reader->ListDir(Enc(dir), [&names](const char* name, quint64) { names.append(name); }))
            continue;
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            if (!name.endsWith(".pid")) continue;
            QString itf = found(dir, QFile::decodeName(name));
            if (!itf.isEmpty()) return itf;
        }
    }
    return QString();
}

bool TSystemLinkSource::ReadPppd(qint64 pid, const TProcStat& stat, const TExists& exists,
                                 TPppd* out) {
    TPppdConfig& o = PppdConfigs[pid];
    if (o.Start != stat.Start || stat.Start < 0) {
        o = TPppdConfig();
        ParsePppdConfig(pid, &o);
        o.Start = stat.Start;
    }
    out->Pid = pid;
    out->Parent = stat.Parent;
    out->Start = stat.Start;
    out->Interface = FindPppdInterface(pid, o, exists);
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

// A running interface has a readable carrier; flags are read only when it has
// none, to tell an interface that is up without one from one that is down.
bool TSystemLinkSource::ReadInterface(const QString& name, TInterface* out) {
    if (!IsValidInterfaceName(name)) return false;
    const QByteArray dir = NetDir(name);
    QString text;
    if (!ReadKeptLine(dir + "/ifindex", &text)) return false;
    bool ok = false;
    out->Name = name;
    out->Index = text.toInt(&ok);
    if (!ok || out->Index <= 0) return false;
    if (ReadKeptLine(dir + "/carrier", &text) &&
        (text == QStringLiteral("1") || text == QStringLiteral("0"))) {
        out->Up = true;
        out->Carrier = text == QStringLiteral("1");
        return true;
    }
    out->Carrier = false;
    out->Up = ReadKeptLine(dir + "/flags", &text) && (text.toUInt(&ok, 16) & IffUp) && ok;
    return true;
}

bool TSystemLinkSource::FindInterface(int index, TInterface* out) {
    QList<QByteArray> names;
    if (!Reader->ListDir("sys/class/net",
                         [&names](const char* name, quint64) { names.append(name); }))
        return false;
    for (const QByteArray& name : names) {
        QString text;
        if (!ReadFirstLine(*Reader, "sys/class/net/" + name + "/ifindex", &text) ||
            text.toInt() != index)
            continue;
        return ReadInterface(QFile::decodeName(name), out);
    }
    return false;
}

// The kind of an interface never changes while it lives: worked out once per name and ifindex.
QString TSystemLinkSource::InterfaceKind(const TInterface& itf) {
    const QString key = itf.Name + u'#' + QString::number(itf.Index);
    auto it = KindCache.constFind(key);
    if (it != KindCache.cend()) return *it;
    const QByteArray dir = NetDir(itf.Name);
    QString kind;
    QByteArray uevent;
    if (Reader->ReadFile(dir + "/uevent", &uevent)) {
        for (const QByteArray& line : uevent.split('\n'))
            if (line.startsWith("DEVTYPE=") && line.size() > 8) {
                kind = QString::fromUtf8(line.mid(8)).trimmed();
                break;
            }
    }
    if (kind.isEmpty() && LiveSystem) kind = NetlinkKind(itf.Index);
    if (kind.isEmpty()) {
        QString text;
        bool ok = false;
        const int type = ReadFirstLine(*Reader, dir + "/type", &text) ? text.toInt() : -1;
        if (ReadFirstLine(*Reader, dir + "/tun_flags", &text))
            kind = (text.toUInt(&ok, 16) & IffTap) && ok ? QStringLiteral("tap")
                                                         : QStringLiteral("tun");
        else if (type == ArphrdPpp || itf.Name.startsWith(QStringLiteral("ppp")))
            kind = QStringLiteral("ppp");
        else if (type == ArphrdEther)
            kind = QStringLiteral("ethernet");
        else if (type == ArphrdLoopback)
            kind = QStringLiteral("loopback");
        else
            kind = QStringLiteral("net");
    }
    KindCache.insert(key, kind);
    return kind;
}

int TSystemLinkSource::PppdState(const TPppd& pppd,
                                 const std::function<bool(const QString&, TInterface*)>& read) {
    if (pppd.Interface.isEmpty()) return LsConnectDevice;
    TInterface itf;
    if (!read(pppd.Interface, &itf)) return LsConnectDevice;
    return itf.Up && itf.Carrier ? LsConnected : LsAuthenticate;
}

void TSystemLinkSource::TScanned::SetInterface(const QString& name) {
    Interface = name;
    TxFile.clear();
    RxFile.clear();
    if (!IsValidInterfaceName(name)) return;
    const QByteArray statistics = NetDir(name) + "/statistics/";
    TxFile = statistics + "tx_bytes";
    RxFile = statistics + "rx_bytes";
}

int TSystemLinkSource::Enumerate(QList<TLinkEntry>* out) {
    out->clear();
    CloseUnusedFiles();
    QList<qint64> pids;
    QHash<qint64, TProcStat> stats;  // read in this scan already
    // The last poll's links again: their state and counters serve one call each anew.
    auto asBefore = [&] {
        *out = Quiet.Links;
        for (TScanned& s : Scanned) s.StateTaken = s.CountersTaken = false;
        return LinkOk;
    };
    const bool processesRead = ScanProcesses(&pids, &stats);
    // Now and then the files are looked at all the same, should the news ever miss a change.
    constexpr int LookEvery = 10;
    const bool news = !processesRead || LinkNews();
    if (!news && pids.isEmpty() && Quiet.Valid && ++QuietOnNews < LookEvery && KeepQuietFiles())
        return asBefore();
    QuietOnNews = 0;
    QList<QByteArray> netNames;
    QList<quint64> netInodes;
    const int listed = !processesRead                           ? LinkErrProcUnreadable
                       : !ListInterfaces(&netNames, &netInodes) ? LinkErrNetUnreadable
                                                                : LinkOk;
    if (listed == LinkOk) ForgetMovedNames(netNames, netInodes);
    if (listed == LinkOk && pids.isEmpty() && QuietAsBefore(netNames, netInodes)) return asBefore();
    Quiet.Valid = false;
    Scanned.clear();
    if (listed != LinkOk) return listed;
    QSet<QString> existing;
    for (const QByteArray& name : std::as_const(netNames)) existing.insert(QFile::decodeName(name));

    // Each interface is read once in this scan, whoever asks.
    QHash<QString, TInterface> read;
    QSet<QString> unreadable;
    auto readOnce = [&](const QString& name, TInterface* itf) {
        auto it = read.constFind(name);
        if (it != read.cend()) {
            *itf = *it;
            return true;
        }
        if (unreadable.contains(name) || !existing.contains(name) || !ReadInterface(name, itf)) {
            unreadable.insert(name);
            return false;
        }
        read.insert(name, *itf);
        return true;
    };
    const TExists exists = [&existing](const QString& name) {
        return IsValidInterfaceName(name) && existing.contains(name);
    };

    QHash<qint64, TPppd> pppds;
    for (qint64 pid : std::as_const(pids)) {
        TProcStat stat;
        auto fresh = stats.constFind(pid);
        if (fresh != stats.cend()) {
            stat = *fresh;
            if (stat.State == 'Z' || stat.State == 'X') continue;
        } else if (!ReadPppdStat(pid, &stat)) {
            if (stat.Name.isEmpty())
                Processes.remove(pid);  // ended
            else if (stat.Name != QStringLiteral("pppd"))
                Processes[pid].Pppd = false;  // it ran exec and is something else now
            KnownChanged = true;
            continue;
        }
        TPppd p;
        if (ReadPppd(pid, stat, exists, &p)) pppds.insert(pid, p);
    }
    // pppd forks copies of itself: with updetach the parent only waits while its
    // child runs the link; otherwise a pppd child is a helper (the pty relay)
    // of the pppd that runs the link.
    auto isTop = [&](qint64 pid) { return !pppds.contains(pppds.value(pid).Parent); };
    auto waitingParent = [&](qint64 pid) { return isTop(pid) && pppds.value(pid).Updetach; };
    QSet<QString> claimed;
    const QString bootId = BootId();
    for (qint64 pid : std::as_const(pids)) {
        if (!pppds.contains(pid)) continue;
        const TPppd& p = pppds[pid];
        if (!p.Interface.isEmpty()) claimed.insert(p.Interface);
        TScanned& scanned = Scanned[TLinkHandle(pid)];
        scanned.State = PppdState(p, readOnce);
        scanned.SetInterface(p.Interface);
        if (isTop(pid)) {
            bool hasChild = false;
            for (const TPppd& other : std::as_const(pppds))
                if (other.Parent == pid) hasChild = true;
            if (hasChild && p.Updetach) continue;
        } else if (!waitingParent(p.Parent)) {
            continue;
        }
        TLinkEntry entry;
        entry.Handle = TLinkHandle(pid);
        entry.EntryName = p.EntryName;
        entry.DeviceType = p.DeviceType;
        entry.DeviceName = p.DeviceName;
        entry.Instance = bootId + QStringLiteral(" pppd ") + QString::number(pid) + u' ' +
                         (p.Start >= 0 ? QString::number(p.Start) : QString());
        out->append(entry);
    }

    QList<TInterface> watched;
    // The next poll may take this one's links when nothing they were made of changed.
    bool quiet = pids.isEmpty();
    Quiet.Reread.clear();
    Quiet.Unread.clear();
    for (const QByteArray& name : std::as_const(netNames)) {
        bool matches = false;
        for (const QByteArray& pattern : std::as_const(PatternBytes))
            if (::fnmatch(pattern.constData(), name.constData(), 0) == 0) matches = true;
        if (!matches) continue;
        TInterface itf;
        if (readOnce(QFile::decodeName(name), &itf)) watched.append(itf);
        // A down interface's carrier cannot be read: its flags tell, read anew each poll.
        if (!itf.Up) quiet = false;
        const QByteArray dir = NetDir(QFile::decodeName(name));
        Quiet.Reread << dir + "/carrier" << dir + "/ifalias";
        Quiet.Unread << dir + "/ifindex";
    }
    std::sort(watched.begin(), watched.end(),
              [](const TInterface& a, const TInterface& b) { return a.Index < b.Index; });
    QSet<QString> kinds;
    for (const TInterface& itf : std::as_const(watched)) {
        if (claimed.contains(itf.Name)) continue;
        const TLinkHandle handle = LinkInterfaceHandleBase + TLinkHandle(itf.Index);
        TScanned& scanned = Scanned[handle];
        scanned.State = !itf.Up ? LsDisconnected : itf.Carrier ? LsConnected : LsConnectDevice;
        scanned.SetInterface(itf.Name);
        if (!itf.Up) continue;
        QString alias;
        ReadKeptLine(NetDir(itf.Name) + "/ifalias", &alias);
        TLinkEntry entry;
        entry.Handle = handle;
        entry.EntryName = alias.isEmpty() ? itf.Name : alias;
        entry.DeviceType = InterfaceKind(itf);
        entry.DeviceName = itf.Name;
        entry.Instance =
            bootId + QStringLiteral(" if ") + itf.Name + u' ' + QString::number(itf.Index);
        kinds.insert(itf.Name + u'#' + QString::number(itf.Index));
        out->append(entry);
    }
    for (auto it = KindCache.begin(); it != KindCache.end();)
        it = kinds.contains(it.key()) ? std::next(it) : KindCache.erase(it);
    for (const QList<QByteArray>* files : {&Quiet.Reread, &Quiet.Unread})
        for (const QByteArray& relative : *files)
            if (!Kept.contains(relative)) quiet = false;
    if (quiet) {
        Quiet.Valid = true;
        Quiet.Names = netNames;
        Quiet.Inodes = netInodes;
        Quiet.Links = *out;
        Quiet.Texts.clear();
        for (const QByteArray& relative : std::as_const(Quiet.Reread))
            Quiet.Texts.append(Kept.value(relative).Text);
    }
    return LinkOk;
}

int TSystemLinkSource::State(TLinkHandle handle, int* state, int* error) {
    *state = LsDisconnected;
    *error = 0;
    auto scanned = Scanned.find(handle);
    if (scanned != Scanned.end() && !scanned->StateTaken) {
        scanned->StateTaken = true;
        *state = scanned->State;
        return LinkOk;
    }
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return LinkErrNoSuchLink;
        *state = !itf.Up ? LsDisconnected : itf.Carrier ? LsConnected : LsConnectDevice;
        return LinkOk;
    }
    const qint64 pid = handle;
    TProcStat stat;
    TPppd p;
    const TExists exists = [this](const QString& name) {
        return IsValidInterfaceName(name) && Reader->IsDir(NetDir(name));
    };
    if (!ReadPppdStat(pid, &stat) || !ReadPppd(pid, stat, exists, &p)) return LinkErrNoSuchLink;
    *state = PppdState(
        p, [this](const QString& name, TInterface* itf) { return ReadInterface(name, itf); });
    return LinkOk;
}

bool TSystemLinkSource::ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) {
    auto read = [&](const QByteArray& file, qint64* value) {
        QByteArray text;
        if (!ReadKept(file, &text)) return false;
        const qsizetype end = text.indexOf('\n');
        bool ok = false;
        const quint64 v =
            QByteArrayView(text).first(end < 0 ? text.size() : end).trimmed().toULongLong(&ok);
        *value = qint64(std::min<quint64>(v, quint64(std::numeric_limits<qint64>::max())));
        return ok;
    };
    auto scanned = Scanned.find(handle);
    if (scanned != Scanned.end() && !scanned->CountersTaken) {
        scanned->CountersTaken = true;
        return !scanned->TxFile.isEmpty() && read(scanned->TxFile, tx) && read(scanned->RxFile, rx);
    }
    QString name;
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return false;
        name = itf.Name;
    } else {
        TProcStat stat;
        TPppd p;
        const TExists exists = [this](const QString& itf) {
            return IsValidInterfaceName(itf) && Reader->IsDir(NetDir(itf));
        };
        if (!ReadPppdStat(handle, &stat) || !ReadPppd(handle, stat, exists, &p)) return false;
        name = p.Interface;
    }
    TScanned files;
    files.SetInterface(name);
    return !files.TxFile.isEmpty() && read(files.TxFile, tx) && read(files.RxFile, rx);
}

int TSystemLinkSource::HangUp(TLinkHandle handle) {
    if (handle >= LinkInterfaceHandleBase) {
        TInterface itf;
        if (!FindInterface(int(handle - LinkInterfaceHandleBase), &itf)) return LinkErrNoSuchLink;
        return HangUpInterface(itf.Name, handle);
    }
    // Pids 0 and 1 are never a link: signalling them would hit a process group or init.
    const qint64 pid = handle;
    if (pid <= 1 || !Reader->IsDir(ProcDir(pid))) return LinkErrNoSuchLink;
    auto stillPppd = [this, pid] {
        TProcStat stat;
        return ReadPppdStat(pid, &stat);
    };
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
