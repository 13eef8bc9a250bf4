// The system link source on fixture /proc, /run and /sys trees.
#include "platform/system_link_source.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "test_support.h"

using namespace orvane;
using orvane::test::NewTempDir;
using orvane::test::ReadFile;
using orvane::test::WriteFile;

namespace {

// A process in the fixture: comm, the NUL-separated command line and a stat
// line with its state and parent.
void fake_proc_pid(const QString& root, qint64 pid, const QStringList& args,
                   const QString& comm = QStringLiteral("pppd"), char state = 'S',
                   qint64 parent = 1) {
    const QString dir = root + QStringLiteral("/proc/") + QString::number(pid);
    WriteFile(dir + QStringLiteral("/comm"), comm.toUtf8() + '\n');
    QByteArray cmdline;
    for (const QString& a : args) cmdline += a.toUtf8() + '\0';
    WriteFile(dir + QStringLiteral("/cmdline"), cmdline);
    WriteFile(dir + QStringLiteral("/stat"), QByteArray::number(pid) + " (" + comm.toUtf8() + ") " +
                                                 state + ' ' + QByteArray::number(parent) +
                                                 " 1 1 0 -1\n");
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

void fake_sys_net(const QString& root, const TFakeNet& n) {
    const QString dir = root + QStringLiteral("/sys/class/net/") + n.Name;
    WriteFile(dir + QStringLiteral("/ifindex"), QByteArray::number(n.Index) + '\n');
    WriteFile(dir + QStringLiteral("/flags"), n.Up ? "0x1091\n" : "0x1090\n");
    if (!n.Carrier.isEmpty())
        WriteFile(dir + QStringLiteral("/carrier"), n.Carrier.toUtf8() + '\n');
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

void fake_run_file(const QString& root, const QString& name, const QByteArray& content) {
    WriteFile(root + QStringLiteral("/run/") + name, content);
}

// A root with an empty process table, /run and the loopback interface.
QString NewRoot() {
    QString root = NewTempDir(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/proc"));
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
    int state = 0, error = 0;
    EXPECT_EQ(source.State(4242, &state, &error), LinkErrNoSuchLink);
    EXPECT_TRUE(Links(source).isEmpty());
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
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    fake_sys_net(root, wwan0);
    const TLinkHandle handle = LinkInterfaceHandleBase + 5;

    // Fake tools write their arguments to a log; nmcli's exit code is chosen per case.
    auto tools = [](bool withNmcli, int nmcliExit, bool withIp) {
        QString dir = NewTempDir(QStringLiteral("tools"));
        auto tool = [&](const char* name, int exitCode) {
            QString path = dir + u'/' + QString::fromUtf8(name);
            WriteFile(path, "#!/bin/sh\necho \"" + QByteArray(name) + " $*\" >> \"" + dir.toUtf8() +
                                "/calls\"\nexit " + QByteArray::number(exitCode) + "\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        if (withNmcli) tool("nmcli", nmcliExit);
        if (withIp) tool("ip", 0);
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
    TFakeNet wwan0;
    wwan0.Name = QStringLiteral("wwan0");
    wwan0.Index = 5;
    fake_sys_net(root, wwan0);
    const TLinkHandle handle = LinkInterfaceHandleBase + 5;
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
            const QString path = dir + u'/' + QString::fromUtf8(name);
            WriteFile(path, "#!/bin/sh\necho " + QByteArray(name) + " >> \"" + calls.toUtf8() +
                                "\"\nexit " + QByteArray::number(code) + "\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
