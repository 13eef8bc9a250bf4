// The system link source on fixture /proc, /run and /sys trees.
#include "platform/system_link_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>
#include <functional>

#include "test_support.h"

using namespace orvane;
using orvane::test::NewTempDir;
using orvane::test::ReadFile;
using orvane::test::WriteFile;

namespace {

// The fixture's boot clock: /proc/uptime says 100000 s since boot.
constexpr qint64 FixtureUptimeTicks = 100000 * 100;

// What a process shows in its folder: comm, the NUL-separated command line and
// a stat line with its state, parent and start time (clock ticks since boot).
void fake_proc_files(const QString& root, qint64 pid, const QStringList& args, const QString& comm,
                     char state, qint64 parent, qint64 start) {
    const QString dir = root + QStringLiteral("/proc/") + QString::number(pid);
    WriteFile(dir + QStringLiteral("/comm"), comm.toUtf8() + '\n');
    QByteArray cmdline;
    for (const QString& a : args) cmdline += a.toUtf8() + '\0';
    WriteFile(dir + QStringLiteral("/cmdline"), cmdline);
    WriteFile(dir + QStringLiteral("/status"),
              "Name:\t" + comm.toUtf8() + "\nUmask:\t0022\nState:\tS\nTgid:\t" +
                  QByteArray::number(pid) + "\nPid:\t" + QByteArray::number(pid) + '\n');
    WriteFile(dir + QStringLiteral("/stat"), QByteArray::number(pid) + " (" + comm.toUtf8() + ") " +
                                                 state + ' ' + QByteArray::number(parent) +
                                                 " 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                                 QByteArray::number(start) + " 0 0\n");
}

// A process starts: the kernel's last pid in /proc/loadavg is its pid.
void fake_proc_pid(const QString& root, qint64 pid, const QStringList& args,
                   const QString& comm = QStringLiteral("pppd"), char state = 'S',
                   qint64 parent = 1, qint64 start = 5000) {
    fake_proc_files(root, pid, args, comm, state, parent, start);
    WriteFile(root + QStringLiteral("/proc/loadavg"),
              "0.08 0.03 0.01 1/180 " + QByteArray::number(pid) + '\n');
}

// The process runs exec: same pid, same folder, same start time, no new pid given out.
void fake_exec(const QString& root, qint64 pid, const QStringList& args, const QString& comm,
               qint64 start) {
    fake_proc_files(root, pid, args, comm, 'S', 1, start);
}

// The pid is taken by another process: a new folder, as the kernel makes one.
void fake_reused_pid(const QString& root, qint64 pid, const QStringList& args, const QString& comm,
                     qint64 start) {
    const QString dir = root + QStringLiteral("/proc/") + QString::number(pid);
    const QString aside = root + QStringLiteral("/proc/new-") + QString::number(pid);
    fake_proc_pid(root, pid, args, comm, 'S', 1, start);
    // Made while the old one still exists, so it cannot get the old inode number.
    QDir().rename(dir, aside + QStringLiteral("-old"));
    QDir().mkpath(aside);
    for (const char* file : {"comm", "cmdline", "stat"})
        QFile::copy(aside + QStringLiteral("-old/") + QLatin1String(file),
                    aside + u'/' + QLatin1String(file));
    QDir(aside + QStringLiteral("-old")).removeRecursively();
    QDir().rename(aside, dir);
}

struct TFakeNet {
    QString Name;
    int Index = 1;
    bool Up = true;
    QString Carrier = QStringLiteral("1");  // empty: the file cannot be read
    QString Alias;
    QString DevType;
    qint64 Tx = 0;
    qint64 Rx = 0;
};

// As the kernel shows it, the carrier of a down interface cannot be read.
void fake_sys_net(const QString& root, const TFakeNet& n) {
    const QString dir = root + QStringLiteral("/sys/class/net/") + n.Name;
    WriteFile(dir + QStringLiteral("/ifindex"), QByteArray::number(n.Index) + '\n');
    WriteFile(dir + QStringLiteral("/flags"), n.Up ? "0x1091\n" : "0x1090\n");
    if (n.Up && !n.Carrier.isEmpty())
        WriteFile(dir + QStringLiteral("/carrier"), n.Carrier.toUtf8() + '\n');
    else
        QFile::remove(dir + QStringLiteral("/carrier"));
    WriteFile(dir + QStringLiteral("/ifalias"), n.Alias.toUtf8() + '\n');
    WriteFile(dir + QStringLiteral("/type"),
              n.Name.startsWith(QStringLiteral("ppp")) ? "512\n" : "1\n");
    QByteArray uevent =
        "INTERFACE=" + n.Name.toUtf8() + "\nIFINDEX=" + QByteArray::number(n.Index) + '\n';
    if (!n.DevType.isEmpty()) uevent += "DEVTYPE=" + n.DevType.toUtf8() + '\n';
    WriteFile(dir + QStringLiteral("/uevent"), uevent);
    WriteFile(dir + QStringLiteral("/statistics/tx_bytes"), QByteArray::number(n.Tx) + '\n');
    WriteFile(dir + QStringLiteral("/statistics/rx_bytes"), QByteArray::number(n.Rx) + '\n');
}

// wwan0 with ifindex 5, up with a carrier; answers its link's handle.
TLinkHandle fake_wwan0(const QString& root) {
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    fake_sys_net(root, wwan0);
    return LinkInterfaceHandleBase + 5;
}

// A tool in dir that writes its name and arguments as a line to dir/calls and
// exits with exitCode.
void fake_tool(const QString& dir, const char* name, int exitCode) {
    const QString path = dir + u'/' + QString::fromUtf8(name);
    WriteFile(path, "#!/bin/sh\necho \"" + QByteArray(name) + " $*\" >> \"" + dir.toUtf8() +
                        "/calls\"\nexit " + QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void fake_run_file(const QString& root, const QString& name, const QByteArray& content) {
    WriteFile(root + QStringLiteral("/run/") + name, content);
}

void fake_boot_id(const QString& root, const QByteArray& id) {
    WriteFile(root + QStringLiteral("/proc/sys/kernel/random/boot_id"), id + '\n');
}

// A root with an empty process table, a boot id and clock, /run and the loopback interface.
QString NewRoot() {
    QString root = NewTempDir(QStringLiteral("root"));
    fake_boot_id(root, "0f5c3d61-8d0e-4b5e-9a3c-6f1d2e7a8b90");
    WriteFile(root + QStringLiteral("/proc/loadavg"), "0.08 0.03 0.01 1/180 1\n");
    WriteFile(root + QStringLiteral("/proc/uptime"),
              QByteArray::number(FixtureUptimeTicks / 100) + ".00 12345.67\n");
    QDir().mkpath(root + QStringLiteral("/run"));
    TFakeNet lo;
    lo.Name = QStringLiteral("lo");
    fake_sys_net(root, lo);
    return root;
}

QList<TLinkEntry> Links(TSystemLinkSource& source) {
    QList<TLinkEntry> out;
    EXPECT_EQ(source.Enumerate(&out), LinkOk);
    return out;
}

int StateOf(TSystemLinkSource& source, TLinkHandle handle) {
    int state = -1, error = -1;
    EXPECT_EQ(source.State(handle, &state, &error), LinkOk);
    EXPECT_EQ(error, 0);
    return state;
}

// Counts every file and folder the source opens.
class TCountingReader : public TRootReader {
  public:
    using TRootReader::TRootReader;
    bool ReadFile(const QByteArray& relative, QByteArray* out) override {
        Opened.append(QString::fromUtf8(relative));
        return TRootReader::ReadFile(relative, out);
    }
    bool ListDir(const QByteArray& relative, const TDirVisitor& visit) override {
        Opened.append(QString::fromUtf8(relative) + u'/');
        return TRootReader::ListDir(relative, visit);
    }
    int OpenFile(const QByteArray& relative) override {
        Opened.append(QString::fromUtf8(relative));
        const int fd = TRootReader::OpenFile(relative);
        if (fd >= 0) ++OpenNow;
        return fd;
    }
    int OpenDir(const QByteArray& relative) override {
        Opened.append(QString::fromUtf8(relative) + u'/');
        const int fd = TRootReader::OpenDir(relative);
        if (fd >= 0) ++OpenNow;
        return fd;
    }
    void CloseFile(int fd) override {
        if (fd >= 0) --OpenNow;
        TRootReader::CloseFile(fd);
    }
    QStringList Opened;
    int OpenNow = 0;  // files and folders kept open
};

// One tick as the tracker makes it: the table, then the state and the
// counters of each listed link.
QStringList Poll(TLinkSource& source) {
    QList<TLinkEntry> links;
    EXPECT_EQ(source.Enumerate(&links), LinkOk);
    QStringList seen;
    for (const TLinkEntry& e : links) {
        int state = -1, error = -1;
        EXPECT_EQ(source.State(e.Handle, &state, &error), LinkOk);
        qint64 tx = -1, rx = -1;
        source.Counters(e.Handle, &tx, &rx);
        seen << QStringLiteral("%1 %2 %3/%4 %5 %6 %7")
                    .arg(e.Handle)
                    .arg(e.EntryName, e.DeviceType, e.DeviceName)
                    .arg(state)
                    .arg(tx)
                    .arg(rx);
    }
    return seen;
}

// Records signals instead of sending them.
struct TSignalRecorder {
    QList<QPair<qint64, int>> Sent;
    TSystemLinkSource::TSignalSender Sender() {
        return [this](qint64 pid, int sig) {
            Sent.append({pid, sig});
            return 0;
        };
    }
};

}  // namespace

TEST(SystemLinkSource, PppdGoesFromDiallingToLineHeldToConnected) {
    const QString root = NewRoot();
    fake_proc_pid(root, 4242,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("isp"),
                   QStringLiteral("/dev/ttyUSB0")});
    TSystemLinkSource source(root);

    // Dialling: no pid file, no interface.
    QList<TLinkEntry> links = Links(source);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].Handle, 4242u);
    EXPECT_EQ(StateOf(source, 4242), LsConnectDevice);

    // The line is held: pppd has made ppp0 and written its pid file; not up yet.
    TFakeNet ppp0;
    ppp0.Name = QStringLiteral("ppp0");
    ppp0.Index = 7;
    ppp0.Up = false;
    ppp0.Carrier.clear();
    fake_sys_net(root, ppp0);
    fake_run_file(root, QStringLiteral("ppp0.pid"), "4242\n");
    EXPECT_EQ(StateOf(source, 4242), LsAuthenticate);

    // IPCP is up: the interface is up with its carrier.
    ppp0.Up = true;
    ppp0.Carrier = QStringLiteral("1");
    fake_sys_net(root, ppp0);
    EXPECT_EQ(StateOf(source, 4242), LsConnected);

    // The default patterns match ppp0, but it belongs to the pppd link.
    EXPECT_EQ(Links(source).size(), 1);

    // pppd has ended and its interface with it: the handle names no link.
    QDir(root + QStringLiteral("/proc/4242")).removeRecursively();
    QDir(root + QStringLiteral("/sys/class/net/ppp0")).removeRecursively();
    EXPECT_TRUE(Links(source).isEmpty());
    int state = 0, error = 0;
    EXPECT_EQ(source.State(4242, &state, &error), LinkErrNoSuchLink);
}

TEST(SystemLinkSource, PppdInterfaceFromTheLinkPidFile) {
    const QString root = NewRoot();
    fake_proc_pid(root, 300,
                  {QStringLiteral("pppd"), QStringLiteral("ttyS0"), QStringLiteral("linkname"),
                   QStringLiteral("office"), QStringLiteral("ifname"), QStringLiteral("dsl0")});
    TFakeNet dsl0;
    dsl0.Name = QStringLiteral("dsl0");
    dsl0.Index = 9;
    fake_sys_net(root, dsl0);
    TSystemLinkSource source(root);

    // Written at start with no interface yet: still dialling.
    fake_run_file(root, QStringLiteral("ppp-office.pid"), "300\n\n");
    EXPECT_EQ(StateOf(source, 300), LsConnectDevice);

    fake_run_file(root, QStringLiteral("ppp-office.pid"), "300\ndsl0\n");
    EXPECT_EQ(StateOf(source, 300), LsConnected);

    // A stale pid file of another process does not count.
    fake_run_file(root, QStringLiteral("ppp-office.pid"), "299\ndsl0\n");
    EXPECT_EQ(StateOf(source, 300), LsConnectDevice);
}

TEST(SystemLinkSource, PppdEntryAndDeviceNames) {
    struct TCase {
        const char* Why;
        QStringList Args;
        QByteArray PeerFile;  // /etc/ppp/peers/isp
        const char* Entry;
        const char* DeviceType;
        const char* DeviceName;
    };
    const QList<TCase> cases = {
        {"call names the peer, whose file names the tty",
         {QStringLiteral("call"), QStringLiteral("isp")},
         "# Provider\n/dev/ttyUSB0 115200\nconnect \"/usr/sbin/chat -v -f /etc/chatscripts/isp\"\n",
         "isp",
         "modem",
         "ttyUSB0"},
        {"linkname; an option value /dev/null is no device",
         {QStringLiteral("logfile"), QStringLiteral("/dev/null"), QStringLiteral("/dev/ttyS1"),
          QStringLiteral("115200"), QStringLiteral("linkname"), QStringLiteral("work")},
         "",
         "work",
         "modem",
         "ttyS1"},
        {"call wins over linkname",
         {QStringLiteral("call"), QStringLiteral("isp"), QStringLiteral("linkname"),
          QStringLiteral("other"), QStringLiteral("ttyACM0")},
         "",
         "isp",
         "modem",
         "ttyACM0"},
        {"no name: the device is the entry",
         {QStringLiteral("ttyACM0"), QStringLiteral("connect"), QStringLiteral("chat -f x")},
         "",
         "ttyACM0",
         "modem",
         "ttyACM0"},
        {"PPPoE with a bare interface name",
         {QStringLiteral("plugin"), QStringLiteral("rp-pppoe.so"), QStringLiteral("eth0"),
          QStringLiteral("user"), QStringLiteral("bob"), QStringLiteral("linkname"),
          QStringLiteral("dsl")},
         "",
         "dsl",
         "pppoe",
         "eth0"},
        {"PPPoE with nic- from the peer file",
         {QStringLiteral("call"), QStringLiteral("isp")},
         "plugin pppoe.so\nnic-enp3s0\nuser \"bob\"\n",
         "isp",
         "pppoe",
         "enp3s0"},
        {"a pty link",
         {QStringLiteral("pty"), QStringLiteral("ssh host pppd notty")},
         "",
         "pty",
         "ppp",
         "pty"},
        {"a peer file longer than one read",
         {QStringLiteral("call"), QStringLiteral("isp")},
         "# " + QByteArray(6000, 'x') + "\n/dev/ttyUSB3\n",
         "isp",
         "modem",
         "ttyUSB3"},
        {"nothing at all", {}, "", "Unknow", "ppp", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const QString root = NewRoot();
        TFakeNet eth0;
        eth0.Name = QStringLiteral("eth0");
        eth0.Index = 2;
        fake_sys_net(root, eth0);
        if (!c.PeerFile.isEmpty())
            WriteFile(root + QStringLiteral("/etc/ppp/peers/isp"), c.PeerFile);
        fake_proc_pid(root, 500, QStringList{QStringLiteral("/usr/sbin/pppd")} + c.Args);
        TSystemLinkSource source(root);
        QList<TLinkEntry> links = Links(source);
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0].EntryName, QString::fromUtf8(c.Entry));
        EXPECT_EQ(links[0].DeviceType, QString::fromUtf8(c.DeviceType));
        EXPECT_EQ(links[0].DeviceName, QString::fromUtf8(c.DeviceName));
    }
}

TEST(SystemLinkSource, PppdTtyFromItsOpenFiles) {
    // Started with the tty as standard input and no device named.
    const QString root = NewRoot();
    fake_proc_pid(root, 610, {QStringLiteral("pppd"), QStringLiteral("noauth")});
    QDir().mkpath(root + QStringLiteral("/proc/610/fd"));
    QFile::link(QStringLiteral("/dev/null"), root + QStringLiteral("/proc/610/fd/1"));
    QFile::link(QStringLiteral("/dev/ttyUSB2"), root + QStringLiteral("/proc/610/fd/3"));
    TSystemLinkSource source(root);
    QList<TLinkEntry> links = Links(source);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].DeviceType, QStringLiteral("modem"));
    EXPECT_EQ(links[0].DeviceName, QStringLiteral("ttyUSB2"));
}

TEST(SystemLinkSource, OnlyLivingPppdProcessesAreLinks) {
    const QString root = NewRoot();
    fake_proc_pid(root, 100,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("a")});
    fake_proc_pid(root, 101,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("b")},
                  QStringLiteral("pppd"), 'Z');
    fake_proc_pid(root, 102, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"));
    // The pty relay: a forked copy of pppd 100.
    fake_proc_pid(root, 103,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("a")},
                  QStringLiteral("pppd"), 'S', 100);
    // updetach: the parent waits while its child runs the link.
    fake_proc_pid(root, 200,
                  {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("c"),
                   QStringLiteral("updetach")});
    fake_proc_pid(root, 201,
                  {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("c"),
                   QStringLiteral("updetach")},
                  QStringLiteral("pppd"), 'S', 200);
    // No comm file: the command line names pppd.
    fake_proc_pid(root, 300,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("d")});
    QFile::remove(root + QStringLiteral("/proc/300/comm"));
    WriteFile(root + QStringLiteral("/proc/self/comm"), "orvane\n");  // not a pid

    TSystemLinkSource source(root);
    QStringList seen;
    for (const TLinkEntry& e : Links(source))
        seen << QStringLiteral("%1 %2").arg(e.Handle).arg(e.EntryName);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("100 a"), QStringLiteral("201 c"),
                                 QStringLiteral("300 d")}));
}

TEST(SystemLinkSource, WatchedInterfaces) {
    const QString root = NewRoot();
    auto net = [&](const char* name, int index, bool up, const char* carrier, const char* alias,
                   const char* devtype) {
        TFakeNet n;
        n.Name = QString::fromUtf8(name);
        n.Index = index;
        n.Up = up;
        n.Carrier = QString::fromUtf8(carrier);
        n.Alias = QString::fromUtf8(alias);
        n.DevType = QString::fromUtf8(devtype);
        fake_sys_net(root, n);
    };
    net("wwan0", 5, true, "1", "Mobile Office", "wwan");
    net("wwan1", 6, true, "0", "", "wwan");
    net("wwan2", 8, true, "", "", "wwan");   // carrier unreadable
    net("wwan3", 9, false, "", "", "wwan");  // down: no link
    net("eth0", 2, true, "1", "", "");       // not watched
    net("ppp1", 11, true, "1", "", "ppp");
    net("tun0", 12, true, "1", "", "");
    WriteFile(root + QStringLiteral("/sys/class/net/tun0/tun_flags"), "0x1001\n");

    TSystemLinkSource source(root, QStringLiteral("ppp*, wwan*,tun?"));
    QStringList seen;
    for (const TLinkEntry& e : Links(source))
        seen << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(e.Handle - LinkInterfaceHandleBase)
                    .arg(e.EntryName, e.DeviceType, e.DeviceName)
                    .arg(StateOf(source, e.Handle));
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("5|Mobile Office|wwan|wwan0|8192"),
                        QStringLiteral("6|wwan1|wwan|wwan1|2"),
                        QStringLiteral("8|wwan2|wwan|wwan2|2"),
                        QStringLiteral("11|ppp1|ppp|ppp1|8192"),
                        QStringLiteral("12|tun0|tun|tun0|8192"),
                    }));

    // The interface goes down between two polls.
    net("wwan0", 5, false, "", "", "wwan");
    EXPECT_EQ(StateOf(source, LinkInterfaceHandleBase + 5), LsDisconnected);
    EXPECT_EQ(Links(source).size(), 4);

    // No patterns: nothing is watched.
    source.SetWatchInterfaces(QStringLiteral(" , "));
    EXPECT_TRUE(Links(source).isEmpty());
    int state, error;
    EXPECT_EQ(source.State(LinkInterfaceHandleBase + 77, &state, &error), LinkErrNoSuchLink);
}

TEST(SystemLinkSource, PatternsAndInterfaceNames) {
    const QStringList patterns = {QStringLiteral("ppp*"), QStringLiteral("usb?"),
                                  QStringLiteral("wwan[0-1]")};
    EXPECT_TRUE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("ppp0")));
    EXPECT_TRUE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("usb0")));
    EXPECT_FALSE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("usb10")));
    EXPECT_TRUE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("wwan1")));
    EXPECT_FALSE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("wwan2")));
    EXPECT_FALSE(TSystemLinkSource::MatchesAny(patterns, QStringLiteral("PPP0")));
    EXPECT_FALSE(TSystemLinkSource::MatchesAny({}, QStringLiteral("ppp0")));

    for (const char* good : {"wwan0", "enp0s31f6", "a", "x.y-z_1", "fifteen_chars_x"})
        EXPECT_TRUE(TSystemLinkSource::IsValidInterfaceName(QString::fromUtf8(good))) << good;
    for (const char* bad :
         {"", ".", "..", "a/b", "a:1", "a b", "tab\tx", "-down", "sixteen_chars_xx"})
        EXPECT_FALSE(TSystemLinkSource::IsValidInterfaceName(QString::fromUtf8(bad))) << bad;
}

TEST(SystemLinkSource, UnreadableTablesGiveAnError) {
    const QString root = NewTempDir(QStringLiteral("root"));
    TSystemLinkSource source(root);
    QList<TLinkEntry> out = {TLinkEntry{}};
    EXPECT_EQ(source.Enumerate(&out), LinkErrProcUnreadable);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(source.ErrorText(LinkErrProcUnreadable),
              QStringLiteral("The process table (/proc) cannot be read."));

    // A file where the folder should be.
    WriteFile(root + QStringLiteral("/proc"), "not a folder");
    EXPECT_EQ(source.Enumerate(&out), LinkErrProcUnreadable);

    QFile::remove(root + QStringLiteral("/proc"));
    QDir().mkpath(root + QStringLiteral("/proc"));
    EXPECT_EQ(source.Enumerate(&out), LinkErrNetUnreadable);
    EXPECT_FALSE(source.ErrorText(LinkErrNetUnreadable).isEmpty());
    EXPECT_EQ(source.ErrorText(12345), QStringLiteral("Unknown error 12345."));
}

TEST(SystemLinkSource, CountersOfPppdAndInterfaceLinks) {
    const QString root = NewRoot();
    fake_proc_pid(root, 4242, {QStringLiteral("pppd"), QStringLiteral("ttyS0")});
    TFakeNet ppp0;
    ppp0.Name = QStringLiteral("ppp0");
    ppp0.Index = 7;
    ppp0.Tx = 1234;
    ppp0.Rx = 5000000000LL;  // past 4 GiB
    fake_sys_net(root, ppp0);
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 3;
    wwan0.Tx = 10;
    wwan0.Rx = 20;
    fake_sys_net(root, wwan0);
    TSystemLinkSource source(root);
    qint64 tx = -1, rx = -1;

    // Dialling: no interface, no counters.
    EXPECT_FALSE(source.Counters(4242, &tx, &rx));
    EXPECT_EQ(tx, 0);
    EXPECT_EQ(rx, 0);

    fake_run_file(root, QStringLiteral("ppp0.pid"), "4242\n");
    EXPECT_TRUE(source.Counters(4242, &tx, &rx));
    EXPECT_EQ(tx, 1234);
    EXPECT_EQ(rx, 5000000000LL);
    EXPECT_TRUE(source.Counters(LinkInterfaceHandleBase + 3, &tx, &rx));
    EXPECT_EQ(tx, 10);
    EXPECT_EQ(rx, 20);
    EXPECT_FALSE(source.Counters(LinkInterfaceHandleBase + 99, &tx, &rx));

    source.SetCheckPerf(false);
    EXPECT_FALSE(source.Counters(4242, &tx, &rx));
    EXPECT_EQ(tx, 0);
    EXPECT_EQ(rx, 0);
}

TEST(SystemLinkSource, HangUpSignalsOnlyPppd) {
    const QString root = NewRoot();
    fake_proc_pid(root, 4242,
                  {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("x")});
    fake_proc_pid(root, 4243, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"));
    fake_proc_pid(root, 1, {QStringLiteral("pppd")});
    TSystemLinkSource source(root);
    TSignalRecorder recorder;
    source.SetSignalSender(recorder.Sender());

    EXPECT_EQ(source.HangUp(4242), LinkOk);
    EXPECT_EQ(source.HangUp(4243), LinkErrNotPppd);
    EXPECT_EQ(source.HangUp(1), LinkErrNoSuchLink);
    EXPECT_EQ(source.HangUp(0), LinkErrNoSuchLink);
    EXPECT_EQ(source.HangUp(9999), LinkErrNoSuchLink);
    ASSERT_EQ(recorder.Sent.size(), 1);
    EXPECT_EQ(recorder.Sent[0], (QPair<qint64, int>(4242, SIGTERM)));
}

TEST(SystemLinkSource, HangUpSendsSigtermToTheRealProcess) {
    // A sleeping child stands in for pppd; the fixture holds it and nothing else.
    char sleepPath[] = "/bin/sleep";
    char arg[] = "30";
    char* argv[] = {sleepPath, arg, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, sleepPath, nullptr, nullptr, argv, environ), 0);
    // Whatever fails below, the child is ended and reaped.
    struct TReaper {
        pid_t Pid;
        int Status = 0;
        bool Reaped = false;
        void Reap() { Reaped = waitpid(Pid, &Status, 0) == Pid; }
        ~TReaper() {
            if (Reaped) return;
            kill(Pid, SIGKILL);
            Reap();
        }
    } reaper{child};
    const QString root = NewRoot();
    fake_proc_pid(
        root, child,
        {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("isp")});
    TSystemLinkSource source(root);
    QList<TLinkEntry> links = Links(source);
    ASSERT_EQ(links.size(), 1);
    ASSERT_EQ(links[0].Handle, TLinkHandle(child));

    ASSERT_EQ(source.HangUp(links[0].Handle), LinkOk);
    reaper.Reap();
    ASSERT_TRUE(reaper.Reaped);
    EXPECT_EQ(WIFSIGNALED(reaper.Status) ? WTERMSIG(reaper.Status) : 0, SIGTERM);

    // Above the kernel's highest pid: no process can be there, so nothing is signalled.
    fake_proc_pid(root, 4194305, {QStringLiteral("pppd")});
    EXPECT_EQ(source.HangUp(4194305), LinkErrNoSuchLink);
}

TEST(SystemLinkSource, HangUpOfAnInterfaceRunsNmcliOrIp) {
    const QString root = NewRoot();
    const TLinkHandle handle = fake_wwan0(root);

    // Fake tools write their arguments to a log; nmcli's exit code is chosen per case.
    auto tools = [](bool withNmcli, int nmcliExit, bool withIp) {
        QString dir = NewTempDir(QStringLiteral("tools"));
        if (withNmcli) fake_tool(dir, "nmcli", nmcliExit);
        if (withIp) fake_tool(dir, "ip", 0);
        return dir;
    };
    struct TCase {
        const char* Why;
        bool Nmcli;
        int NmcliExit;
        bool Ip;
        QByteArray Calls;
    };
    const QList<TCase> cases = {
        {"nmcli disconnects", true, 0, true, "nmcli device disconnect wwan0\n"},
        {"nmcli fails, ip follows", true, 10, true,
         "nmcli device disconnect wwan0\nip link set dev wwan0 down\n"},
        {"no nmcli", false, 0, true, "ip link set dev wwan0 down\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const QString dir = tools(c.Nmcli, c.NmcliExit, c.Ip);
        TSystemLinkSource source(root);
        source.SetToolSearchPath({dir});
        EXPECT_EQ(source.HangUp(handle), LinkOk);
        const QString calls = dir + QStringLiteral("/calls");
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(calls) == c.Calls; }, 10000))
            << ReadFile(calls).constData();
    }

    TSystemLinkSource bare(root);
    bare.SetToolSearchPath({NewTempDir(QStringLiteral("empty"))});
    EXPECT_EQ(bare.HangUp(handle), LinkErrNoHangUpTool);
    EXPECT_EQ(bare.HangUp(LinkInterfaceHandleBase + 6), LinkErrNoSuchLink);
}

// A pppd of another user (root, say) cannot be signalled: the hang-up says why.
TEST(SystemLinkSource, APppdThatMayNotBeSignalledIsNotPermitted) {
    const QString root = NewRoot();
    fake_proc_pid(root, 4242,
                  {QStringLiteral("pppd"), QStringLiteral("call"), QStringLiteral("x")});
    TSystemLinkSource source(root);
    source.SetSignalSender([](qint64, int) { return EPERM; });
    EXPECT_EQ(source.HangUp(4242), LinkErrNotPermitted);
}

// The tools run after HangUp has returned: a failure of the last one is told
// from the event loop.
TEST(SystemLinkSource, AnInterfaceHangUpThatFailsLaterIsTold) {
    const QString root = NewRoot();
    const TLinkHandle handle = fake_wwan0(root);
    struct TCase {
        const char* Why;
        int Nmcli;  // exit code; -1: no such tool
        int Ip;
        bool Failed;
    };
    const TCase cases[] = {
        {"nmcli fails, then ip", 10, 2, true}, {"nmcli fails, no ip", 10, -1, true},
        {"no nmcli, ip fails", -1, 2, true},   {"nmcli fails, ip takes it down", 10, 0, false},
        {"nmcli disconnects", 0, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Why);
        const QString dir = NewTempDir(QStringLiteral("tools"));
        const QString calls = dir + QStringLiteral("/calls");
        int expected = 0;
        for (const auto& [name, code] : {std::pair<const char*, int>{"nmcli", c.Nmcli},
                                         std::pair<const char*, int>{"ip", c.Ip}}) {
            if (code < 0) continue;
            fake_tool(dir, name, code);
            ++expected;
            if (code == 0) break;  // nothing runs after a tool that worked
        }
        TSystemLinkSource source(root);
        source.SetToolSearchPath({dir});
        QList<QPair<TLinkHandle, int>> told;
        source.SetHangUpFailedHook([&](TLinkHandle h, int error) { told.append({h, error}); });
        ASSERT_EQ(source.HangUp(handle), LinkOk);
        EXPECT_TRUE(told.isEmpty());  // never inside HangUp
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return ReadFile(calls).count('\n') == expected; }, 10000));
        if (c.Failed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 10000));
            EXPECT_EQ(told, (QList<QPair<TLinkHandle, int>>{{handle, LinkErrHangUpFailed}}));
        } else {
            QTest::qWait(200);
            EXPECT_TRUE(told.isEmpty());
        }
    }
}

TEST(SystemLinkSource, TheLiveSystemCanBeRead) {
    // Whatever runs here, the real /proc and /sys read without an error.
    TSystemLinkSource source;
    QList<TLinkEntry> links;
    EXPECT_EQ(source.Enumerate(&links), LinkOk);
    for (const TLinkEntry& e : links) {
        int state = 0, error = 0;
        source.State(e.Handle, &state, &error);
        EXPECT_FALSE(e.DeviceType.isEmpty());
    }
}

// What a quiet poll compares with is what its links were made of: neither a
// read between two polls nor a name that moved to another device fools it.
TEST(SystemLinkSource, AQuietPollIsNotFooledByReadsBetweenPollsOrMovedNames) {
    const QString root = NewRoot();
    TFakeNet wwan0, wwan1;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    wwan1.Name = QStringLiteral("wwan1");
    wwan1.Index = 6;
    fake_sys_net(root, wwan0);
    fake_sys_net(root, wwan1);
    TSystemLinkSource source(root, QStringLiteral("wwan*"));
    const QStringList both = {QStringLiteral("1073741829 wwan0 ethernet/wwan0 8192 0 0"),
                              QStringLiteral("1073741830 wwan1 ethernet/wwan1 8192 0 0")};
    EXPECT_EQ(Poll(source), both);
    EXPECT_EQ(Poll(source), both);

    // The carrier drops and a second look at the link reads it before the next poll.
    wwan0.Carrier = QStringLiteral("0");
    fake_sys_net(root, wwan0);
    int state = -1, error = -1;
    EXPECT_EQ(source.State(LinkInterfaceHandleBase + 5, &state, &error), LinkOk);
    EXPECT_EQ(state, LsConnectDevice);
    const QStringList dropped = {QStringLiteral("1073741829 wwan0 ethernet/wwan0 2 0 0"),
                                 QStringLiteral("1073741830 wwan1 ethernet/wwan1 8192 0 0")};
    EXPECT_EQ(Poll(source), dropped);
    EXPECT_EQ(Poll(source), dropped);

    // The two swap names: each name is now the other device.
    const QString net = root + QStringLiteral("/sys/class/net/");
    ASSERT_TRUE(QDir().rename(net + QStringLiteral("wwan0"), net + QStringLiteral("swap")));
    ASSERT_TRUE(QDir().rename(net + QStringLiteral("wwan1"), net + QStringLiteral("wwan0")));
    ASSERT_TRUE(QDir().rename(net + QStringLiteral("swap"), net + QStringLiteral("wwan1")));
    const QStringList swapped = {QStringLiteral("1073741829 wwan1 ethernet/wwan1 2 0 0"),
                                 QStringLiteral("1073741830 wwan0 ethernet/wwan0 8192 0 0")};
    EXPECT_EQ(Poll(source), swapped);
    EXPECT_EQ(Poll(source), swapped);
}

// The loopback's alias belongs to the whole machine: the tests that set it,
// run side by side, take turns, each from reading it to putting it back.
class TLoopbackAliasTurn {
  public:
    TLoopbackAliasTurn()
        : Fd(::open(
              QFile::encodeName(QDir::tempPath() + QStringLiteral("/orvane-test-lo-alias.lock"))
                  .constData(),
              O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (Fd >= 0) ::flock(Fd, LOCK_EX);
    }
    ~TLoopbackAliasTurn() {
        if (Fd >= 0) ::close(Fd);
    }
    TLoopbackAliasTurn(const TLoopbackAliasTurn&) = delete;
    TLoopbackAliasTurn& operator=(const TLoopbackAliasTurn&) = delete;

  private:
    int Fd;
};

// The live system's quiet polls look at nothing while the kernel tells of no
// change: a change it tells of is seen on the next poll.
TEST(SystemLinkSource, OnTheLiveSystemAChangeTheKernelTellsOfIsSeen) {
    const QByteArray aliasFile = "/sys/class/net/lo/ifalias";
    if (::access(aliasFile.constData(), W_OK) != 0)
        GTEST_SKIP() << "the loopback's alias cannot be set by this process";
    const TLoopbackAliasTurn turn;
    const QByteArray before = ReadFile(QString::fromLatin1(aliasFile)).trimmed();
    auto setAlias = [&](const QByteArray& alias) {
        QFile file(QString::fromLatin1(aliasFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        file.write(alias + '\n');
    };
    struct TRestore {
        std::function<void()> Undo;
        ~TRestore() { Undo(); }
    } restore{[&] { setAlias(before); }};
    TSystemLinkSource source(QStringLiteral("/"), QStringLiteral("lo"));
    auto name = [&] {
        QList<TLinkEntry> links;
        EXPECT_EQ(source.Enumerate(&links), LinkOk);
        return links.size() == 1 ? links[0].EntryName : QString();
    };
    const QString first = before.isEmpty() ? QStringLiteral("lo") : QString::fromUtf8(before);
    EXPECT_EQ(name(), first);
    EXPECT_EQ(name(), first);
    setAlias("Orvane's loopback");
    EXPECT_EQ(name(), QStringLiteral("Orvane's loopback"));
    EXPECT_EQ(name(), QStringLiteral("Orvane's loopback"));
    setAlias(before);
    EXPECT_EQ(name(), first);
}

// In a network namespace of its own under the host's /sys (a sandbox that
// binds /sys), the kernel's news are of other links than /sys lists: the
// files are read all the same.
TEST(SystemLinkSource, InAnotherNetworkNamespaceThanSysTheFilesAreRead) {
    const QByteArray aliasFile = "/sys/class/net/lo/ifalias";
    if (::geteuid() != 0 || ::access(aliasFile.constData(), W_OK) != 0)
        GTEST_SKIP() << "needs root to make a network namespace and set the loopback's alias";
    const TLoopbackAliasTurn turn;
    const QByteArray before = ReadFile(QString::fromLatin1(aliasFile)).trimmed();
    auto setAlias = [&](const QByteArray& alias) {
        const int fd = ::open(aliasFile.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const QByteArray line = alias + '\n';
        if (::write(fd, line.constData(), size_t(line.size())) < 0) {
            // Restored below by the parent all the same.
        }
        ::close(fd);
    };
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(2);
        int code = 0;
        {
            TSystemLinkSource source(QStringLiteral("/"), QStringLiteral("lo"));
            auto name = [&] {
                QList<TLinkEntry> links;
                source.Enumerate(&links);
                return links.size() == 1 ? links[0].EntryName : QString();
            };
            name();
            name();
            setAlias("Orvane's other namespace");
            if (name() != QStringLiteral("Orvane's other namespace")) code = 1;
        }
        setAlias(before);
        ::_exit(code);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    setAlias(before);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the alias set meanwhile was not seen";
}

TEST(SystemLinkSource, ASteadyPollOpensOnlyWhatChanges) {
    const QString root = NewRoot();
    for (qint64 pid = 1000; pid < 1300; ++pid)
        fake_proc_pid(root, pid, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"));
    TFakeNet eth0;  // not watched
    eth0.Name = QStringLiteral("eth0");
    eth0.Index = 2;
    fake_sys_net(root, eth0);
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    wwan0.DevType = QStringLiteral("wwan");
    wwan0.Tx = 100;
    wwan0.Rx = 2000;
    fake_sys_net(root, wwan0);
    TFakeNet wwp;
    wwp.Name = QStringLiteral("wwp0s20f0u6i12");
    wwp.Index = 6;
    wwp.DevType = QStringLiteral("wwan");
    wwp.Carrier = QStringLiteral("0");
    fake_sys_net(root, wwp);
    auto reader = std::make_unique<TCountingReader>(root);
    TCountingReader* counted = reader.get();
    TSystemLinkSource source(std::move(reader), QStringLiteral("ppp*,wwan*,wwp*"));

    const QStringList first = Poll(source);
    EXPECT_EQ(first, (QStringList{
                         QStringLiteral("1073741829 wwan0 wwan/wwan0 8192 100 2000"),
                         QStringLiteral("1073741830 wwp0s20f0u6i12 wwan/wwp0s20f0u6i12 2 0 0"),
                     }));
    counted->Opened.clear();
    EXPECT_EQ(Poll(source), first);
    EXPECT_LT(counted->Opened.size(), 15) << counted->Opened.join(u' ').toStdString();
    EXPECT_FALSE(counted->Opened.contains(QStringLiteral("sys/class/net/")));

    // What changed between two ticks is seen on the next one.
    wwan0.Tx = 150;
    wwan0.Carrier = QStringLiteral("0");
    fake_sys_net(root, wwan0);
    wwp.Up = false;
    fake_sys_net(root, wwp);
    EXPECT_EQ(Poll(source),
              (QStringList{QStringLiteral("1073741829 wwan0 wwan/wwan0 2 150 2000")}));

    // An interface made anew under its name is read anew; the files of one
    // that went are closed.
    QDir(root + QStringLiteral("/sys/class/net/wwan0")).removeRecursively();
    wwan0.Index = 9;
    wwan0.Carrier = QStringLiteral("1");
    fake_sys_net(root, wwan0);
    EXPECT_EQ(Poll(source),
              (QStringList{QStringLiteral("1073741833 wwan0 wwan/wwan0 8192 150 2000")}));
    QDir(root + QStringLiteral("/sys/class/net/wwan0")).removeRecursively();
    QDir(root + QStringLiteral("/sys/class/net/wwp0s20f0u6i12")).removeRecursively();
    EXPECT_TRUE(Poll(source).isEmpty());
    EXPECT_TRUE(Poll(source).isEmpty());
    EXPECT_EQ(counted->OpenNow, 2);  // /proc/loadavg and sys/class/net

    // The folder of all interfaces made anew: the one kept open lists nothing
    // any more, and the new one is opened.
    QDir(root + QStringLiteral("/sys/class/net")).removeRecursively();
    fake_sys_net(root, wwan0);
    EXPECT_EQ(Poll(source),
              (QStringList{QStringLiteral("1073741833 wwan0 wwan/wwan0 8192 150 2000")}));
    EXPECT_EQ(counted->OpenNow, 2 + 5);  // and wwan0's ifindex, carrier, ifalias and counters
}

// A poll that finds what the last one found takes its links again: whatever
// they were made of that changes in between is seen on the next poll all the same.
TEST(SystemLinkSource, AQuietPollSeesEveryChange) {
    const QString root = NewRoot();
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    wwan0.DevType = QStringLiteral("wwan");
    fake_sys_net(root, wwan0);
    TSystemLinkSource source(root, QStringLiteral("wwan*"));
    const QString steady = QStringLiteral("1073741829 wwan0 wwan/wwan0 8192 0 0");
    EXPECT_EQ(Poll(source), QStringList{steady});
    EXPECT_EQ(Poll(source), QStringList{steady});

    struct TCase {
        const char* What;
        std::function<void()> Change;
        QStringList Then;
    };
    const TCase cases[] = {
        {"the counters",
         [&] {
             wwan0.Tx = 7;
             wwan0.Rx = 9;
             fake_sys_net(root, wwan0);
         },
         {QStringLiteral("1073741829 wwan0 wwan/wwan0 8192 7 9")}},
        {"the alias",
         [&] {
             wwan0.Alias = QStringLiteral("Mobile Office");
             fake_sys_net(root, wwan0);
         },
         {QStringLiteral("1073741829 Mobile Office wwan/wwan0 8192 7 9")}},
        {"the carrier",
         [&] {
             wwan0.Carrier = QStringLiteral("0");
             fake_sys_net(root, wwan0);
         },
         {QStringLiteral("1073741829 Mobile Office wwan/wwan0 2 7 9")}},
        {"the interface made anew under its name",
         [&] {
             QDir(root + QStringLiteral("/sys/class/net/wwan0")).removeRecursively();
             wwan0.Index = 6;
             wwan0.Alias.clear();
             wwan0.Carrier = QStringLiteral("1");
             fake_sys_net(root, wwan0);
         },
         {QStringLiteral("1073741830 wwan0 wwan/wwan0 8192 7 9")}},
        {"another interface",
         [&] {
             TFakeNet wwan1 = wwan0;
             wwan1.Name = QStringLiteral("wwan1");
             wwan1.Index = 7;
             fake_sys_net(root, wwan1);
         },
         {QStringLiteral("1073741830 wwan0 wwan/wwan0 8192 7 9"),
          QStringLiteral("1073741831 wwan1 wwan/wwan1 8192 7 9")}},
        {"the watch patterns",
         [&] { source.SetWatchInterfaces(QStringLiteral("wwan1")); },
         {QStringLiteral("1073741831 wwan1 wwan/wwan1 8192 7 9")}},
        {"a pppd",
         [&] {
             fake_proc_pid(
                 root, 4242,
                 {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("isp")});
         },
         {QStringLiteral("4242 isp ppp/ 2 0 0"),
          QStringLiteral("1073741831 wwan1 wwan/wwan1 8192 7 9")}},
    };
    for (const TCase& c : cases) {
        c.Change();
        EXPECT_EQ(Poll(source), c.Then) << c.What;
        EXPECT_EQ(Poll(source), c.Then) << c.What << ", polled again";
    }
}

TEST(SystemLinkSource, APppdUnderThePidOfAnotherProcessIsSeen) {
    const QString root = NewRoot();
    const QStringList pon = {QStringLiteral("/bin/sh"), QStringLiteral("/usr/bin/pon")};
    auto pppd = [](const char* peer) {
        return QStringList{QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"),
                           QString::fromUtf8(peer)};
    };
    auto seen = [](TSystemLinkSource& source) {
        QStringList out;
        for (const TLinkEntry& e : Links(source))
            out << QStringLiteral("%1 %2").arg(e.Handle).arg(e.EntryName);
        return out;
    };
    // pon and its kind exec pppd a moment after they started, under their own pid.
    fake_proc_pid(root, 700, pon, QStringLiteral("pon"), 'S', 1, FixtureUptimeTicks - 50);
    fake_proc_pid(root, 701, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"));
    TSystemLinkSource source(root);
    EXPECT_TRUE(seen(source).isEmpty());
    fake_exec(root, 700, pppd("isp"), QStringLiteral("pppd"), FixtureUptimeTicks - 50);
    EXPECT_EQ(seen(source), QStringList{QStringLiteral("700 isp")});

    // Started after the first poll, it runs exec a few polls later.
    fake_proc_pid(root, 702, pon, QStringLiteral("pon"), 'S', 1, FixtureUptimeTicks);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen(source).size(), 1);
    fake_exec(root, 702, pppd("work"), QStringLiteral("pppd"), FixtureUptimeTicks);
    int polls = 1;
    while (seen(source).size() < 2 && polls < 20) ++polls;
    EXPECT_LE(polls, 6);

    // An old process has ended and a pppd got its pid; then a shell got it.
    fake_reused_pid(root, 701, pppd("home"), QStringLiteral("pppd"), FixtureUptimeTicks + 10);
    EXPECT_EQ(seen(source), (QStringList{QStringLiteral("700 isp"), QStringLiteral("701 home"),
                                         QStringLiteral("702 work")}));
    fake_reused_pid(root, 701, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"),
                    FixtureUptimeTicks + 20);
    EXPECT_EQ(seen(source).size(), 2);
    // pppd has ended: its folder is gone, and no new pid was given out.
    QDir(root + QStringLiteral("/proc/700")).removeRecursively();
    EXPECT_EQ(seen(source), QStringList{QStringLiteral("702 work")});
}

TEST(SystemLinkSource, NewPidsAreLookedAtOneByOne) {
    const QString root = NewRoot();
    // This /proc counts pids as the kernel's last pid does.
    QFile::link(QString::number(getpid()), root + QStringLiteral("/proc/self"));
    fake_proc_pid(root, 500, {QStringLiteral("/bin/bash")}, QStringLiteral("bash"));
    fake_proc_pid(root, 501, {QStringLiteral("/usr/bin/app")}, QStringLiteral("app"));
    auto reader = std::make_unique<TCountingReader>(root);
    TCountingReader* counted = reader.get();
    TSystemLinkSource source(std::move(reader), QStringLiteral("ppp*"));
    EXPECT_TRUE(Poll(source).isEmpty());

    // 502 came and went between two polls; 503 is a pppd.
    fake_proc_pid(root, 503,
                  {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("isp"),
                   QStringLiteral("ttyUSB0")});
    counted->Opened.clear();
    EXPECT_EQ(Poll(source), QStringList{QStringLiteral("503 isp modem/ttyUSB0 2 0 0")});
    EXPECT_FALSE(counted->Opened.contains(QStringLiteral("proc/")));

    // A thread of 501 that names itself pppd: its /proc/TID is there, but it is no process.
    fake_proc_pid(root, 504, {QStringLiteral("/usr/bin/app")}, QStringLiteral("pppd"));
    WriteFile(root + QStringLiteral("/proc/504/status"), "Name:\tpppd\nTgid:\t501\nPid:\t504\n");
    EXPECT_EQ(Poll(source), QStringList{QStringLiteral("503 isp modem/ttyUSB0 2 0 0")});

    // Young processes are looked at again now and then, and only they: one
    // may run exec and become pppd.
    fake_proc_pid(root, 505, {QStringLiteral("/bin/sh"), QStringLiteral("/usr/bin/pon")},
                  QStringLiteral("pon"));
    QStringList looked;
    for (int i = 0; i < 8; ++i) {
        counted->Opened.clear();
        EXPECT_EQ(Poll(source).size(), 1);
        for (const QString& path : std::as_const(counted->Opened))
            if (path.endsWith(QStringLiteral("/comm"))) looked << path;
    }
    EXPECT_GE(looked.filter(QStringLiteral("proc/505/comm")).size(), 3);
    for (const QString& path : std::as_const(looked))
        EXPECT_TRUE(path == QStringLiteral("proc/504/comm") ||
                    path == QStringLiteral("proc/505/comm"))
            << path.toStdString();
    fake_exec(root, 505,
              {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"), QStringLiteral("work"),
               QStringLiteral("ttyUSB1")},
              QStringLiteral("pppd"), 5000);
    int polls = 1;
    while (Poll(source).size() < 2 && polls < 40) ++polls;
    EXPECT_LE(polls, 16);
    // It ended, and no pid was given out since.
    QDir(root + QStringLiteral("/proc/505")).removeRecursively();
    EXPECT_EQ(Poll(source), QStringList{QStringLiteral("503 isp modem/ttyUSB0 2 0 0")});
}

TEST(SystemLinkSource, EachLinkInstanceHasAnIdentityOfItsOwn) {
    const QString root = NewRoot();
    const QStringList pppd = {QStringLiteral("/usr/sbin/pppd"), QStringLiteral("call"),
                              QStringLiteral("isp"), QStringLiteral("ttyS0")};
    fake_proc_pid(root, 4242, pppd, QStringLiteral("pppd"), 'S', 1, 7000);
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    fake_sys_net(root, wwan0);
    auto instances = [](TSystemLinkSource& source) {
        QStringList out;
        for (const TLinkEntry& e : Links(source))
            out << QStringLiteral("%1 %2").arg(e.Handle).arg(e.Instance);
        return out;
    };
    const QString boot = QStringLiteral("0f5c3d61-8d0e-4b5e-9a3c-6f1d2e7a8b90");
    TSystemLinkSource source(root);
    const QStringList first = instances(source);
    EXPECT_EQ(first,
              (QStringList{QStringLiteral("4242 ") + boot + QStringLiteral(" pppd 4242 7000"),
                           QStringLiteral("1073741829 ") + boot + QStringLiteral(" if wwan0 5")}));
    // The same links, poll after poll, whatever their state does.
    wwan0.Carrier = QStringLiteral("0");
    fake_sys_net(root, wwan0);
    EXPECT_EQ(instances(source), first);

    // A new pppd under the same pid is another call.
    fake_reused_pid(root, 4242, pppd, QStringLiteral("pppd"), 9100);
    QStringList next = instances(source);
    ASSERT_EQ(next.size(), 2);
    EXPECT_NE(next[0], first[0]);
    EXPECT_EQ(next[1], first[1]);

    // After a reboot the same pid, start time, name and ifindex are other links.
    fake_reused_pid(root, 4242, pppd, QStringLiteral("pppd"), 7000);
    fake_boot_id(root, "5d2e9c10-3b7a-4f61-8e0d-2a9c4b6f1e37");
    TSystemLinkSource rebooted(root);
    const QStringList after = instances(rebooted);
    ASSERT_EQ(after.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after[i].section(u' ', 0, 0), first[i].section(u' ', 0, 0));
        EXPECT_NE(after[i], first[i]);
    }
}

TEST(SystemLinkSource, TheDefaultWatchesModemInterfaces) {
    EXPECT_EQ(
        TSystemLinkSource().WatchPatterns(),
        (QStringList{QStringLiteral("ppp*"), QStringLiteral("wwan*"), QStringLiteral("wwp*")}));
    const QString root = NewRoot();
    for (const char* name : {"eth0", "wwp0s20f0u6i12", "wlan0"}) {
        TFakeNet n;
        n.Name = QString::fromUtf8(name);
        n.Index = 3 + int(std::strlen(name));
        fake_sys_net(root, n);
    }
    TSystemLinkSource source(root);
    const QList<TLinkEntry> links = Links(source);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].DeviceName, QStringLiteral("wwp0s20f0u6i12"));
}
