// The whole program on the real kernel: a veth link of its own in a private
// network namespace, traffic to its peer only, and the record Orvane writes
// when the link goes down. The demo run in folders of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>
#include <memory>

#include "log/log_record.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs the built program as a child process and judges it by the files it leaves behind. The first
// test makes a veth pair with its far end in a network namespace, lets the program watch the near
// end, sends datagrams across and compares the kernel's counters with the one record written; it
// needs root and is skipped otherwise. The second runs the demo and checks that it keeps to its
// own folder. Progress shows only in files and counters, so the tests poll for it, up to this
// deadline.
constexpr int DeadlineMs = 15000;

// Both output streams end up in Out, so a failed step can show its message whichever stream the
// tool used.
TRun RunTool(const QString& program, const QStringList& arguments) {
    TRun r = RunProgram(program, arguments, {}, 10000);
    r.Out = QString(r.Out + r.Err).trimmed();
    return r;
}

TRun Ip(const QStringList& arguments) { return RunTool(QStringLiteral("ip"), arguments); }

// The condition is tried before the clock is looked at, so one that holds already returns at once.
// It is called again about every 25 ms and may keep state between calls, as the wait for steady
// counters does.
template <typename F>
bool WaitFor(F done, int ms = DeadlineMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(25);
    }
    return true;
}

// Orvane started as a user starts it, with every folder it writes in Root.
class TOrvaneProcess {
  public:
    // The folders exist before the first start, so the settings can be written ahead of it.
    explicit TOrvaneProcess(const QString& root) : Root(root) {
        for (const char* sub : {"home", "config/ZuSoft", "data", "orvane", "tmp"})
            QDir().mkpath(Root + u'/' + QLatin1String(sub));
    }
    // Reached with a live process when a test returned early or Stop timed out; it must be gone
    // before its QProcess is destroyed.
    ~TOrvaneProcess() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(3000);
        }
    }
    void WriteSettings(const QByteArray& options) {
        WriteFile(Root + QStringLiteral("/config/ZuSoft/Orvane.conf"), "[Options]\n" + options);
    }
    // True means only that the process exists, not that it is polling yet; callers wait for its
    // log file for that. Without withHome the variable is removed, so a value inherited from the
    // tester's shell cannot get in.
    bool Start(const QStringList& arguments, bool withHome = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Root + QStringLiteral("/data"));
        if (withHome)
            env.insert(QStringLiteral("ORVANE_HOME"), Home());
        else
            env.remove(QStringLiteral("ORVANE_HOME"));
        env.insert(QStringLiteral("TMPDIR"), Root + QStringLiteral("/tmp"));
        // The instance lock and socket go below it, never beside a real running Orvane.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Process.setProcessEnvironment(env);
        Process.start(QStringLiteral(ORVANE_EXECUTABLE), arguments);
        return Process.waitForStarted(5000);
    }
    // The orderly end, as a desktop session's logout sends it.
    bool Stop() {
        ::kill(pid_t(Process.processId()), SIGTERM);
        return Process.waitForFinished(DeadlineMs) && Process.exitCode() == 0;
    }
    QString Home() const { return Root + QStringLiteral("/orvane"); }
    QString Root;
    QProcess Process;
};

// Lines that do not parse as a record are dropped, among them the empty piece after the last line
// end, so the size of the list is the number of records.
QList<TLogRecord> Records(const QString& logFile) {
    QList<TLogRecord> records;
    const QStringList lines = QString::fromUtf8(ReadFile(logFile)).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        TLogRecord r;
        r.ReadLine(line, false);
        if (r.Valid) records.append(r);
    }
    return records;
}

// The kernel's file holds one number and a line end; text that is no number gives 0.
qint64 Statistic(const QString& dev, const char* name) {
    return ReadFile(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(dev, QLatin1String(name)))
        .trimmed()
        .toLongLong();
}

// The namespace and the links go in every case, also when a step failed.
struct TLinkGuard {
    // An empty name means there is nothing to remove.
    QString Namespace;
    QString Device;
    // A failed ASSERT returns from the test, which still runs this. Deleting one end of a veth
    // pair takes the other with it.
    ~TLinkGuard() {
        if (!Device.isEmpty()) Ip({QStringLiteral("link"), QStringLiteral("del"), Device});
        if (!Namespace.isEmpty()) Ip({QStringLiteral("netns"), QStringLiteral("del"), Namespace});
    }
};

// A macro and not a function, because ASSERT_EQ returns from the function it stands in and must
// leave the test itself. The variable arguments are needed since the commas of a braced list split
// it into several macro arguments.
#define IP_OK(...)                                                                        \
    do {                                                                                  \
        const TRun r = Ip(__VA_ARGS__);                                                   \
        ASSERT_EQ(r.Code, 0) << QStringList(__VA_ARGS__).join(u' ').toStdString() << ": " \
                             << r.Out.toStdString();                                      \
    } while (0)

TEST(RealLink, AWatchedLinkIsLoggedWithTheKernelsByteCounts) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes a network namespace and a veth pair";
    // At most five digits, so a device name such as orvt99999 has 9 characters, within the 15
    // Linux allows.
    const QString tag = QString::number(getpid() % 100000);
    TLinkGuard guard;
    guard.Namespace = QStringLiteral("orvane-e2e-") + tag;
    const TRun netns = Ip({QStringLiteral("netns"), QStringLiteral("add"), guard.Namespace});
    if (netns.Code != 0) {
        // The guard must not delete a namespace this run did not make.
        guard.Namespace.clear();
        GTEST_SKIP() << "ip netns is not available here: " << netns.Out.toStdString();
    }
    const QString dev = QStringLiteral("orvt") + tag;
    const QString peer = QStringLiteral("orvp") + tag;
    // Runs in other checkouts at the same time get links and addresses of their own.
    const QString net = QStringLiteral("169.254.%1.").arg(1 + getpid() % 250);
    const QString local = net + u'1', remote = net + u'2';
    IP_OK({QStringLiteral("link"), QStringLiteral("add"), dev, QStringLiteral("type"),
           QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer,
           QStringLiteral("netns"), guard.Namespace});
    // Set only now that the link exists.
    guard.Device = dev;
    // Without IPv6 the kernel sends nothing of its own (router solicitations,
    // duplicate address probes), so the counters move only with our traffic.
    WriteFile(QStringLiteral("/proc/sys/net/ipv6/conf/%1/disable_ipv6").arg(dev), "1");
    // The peer's settings are visible only inside its namespace, so the command has to run there.
    const TRun peerIpv6 = RunTool(
        QStringLiteral("ip"),
        {QStringLiteral("netns"), QStringLiteral("exec"), guard.Namespace, QStringLiteral("sysctl"),
         QStringLiteral("-qw"), QStringLiteral("net.ipv6.conf.%1.disable_ipv6=1").arg(peer)});
    ASSERT_EQ(peerIpv6.Code, 0) << peerIpv6.Out.toStdString();
    // The alias is what the record must carry as its connection name.
    IP_OK({QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("alias"),
           QStringLiteral("E2E Link")});
    IP_OK({QStringLiteral("addr"), QStringLiteral("add"), local + QStringLiteral("/30"),
           QStringLiteral("dev"), dev});
    IP_OK({QStringLiteral("-n"), guard.Namespace, QStringLiteral("addr"), QStringLiteral("add"),
           remote + QStringLiteral("/30"), QStringLiteral("dev"), peer});
    IP_OK({QStringLiteral("-n"), guard.Namespace, QStringLiteral("link"), QStringLiteral("set"),
           peer, QStringLiteral("up")});

    // Declared after the guard and so destroyed before it: the program ends before its link is
    // taken away.
    TOrvaneProcess orvane(NewTempDir(QStringLiteral("link")));
    orvane.WriteSettings(QByteArray("QuickPolling=1\nShowSplash=0\nWatchInterfaces=") +
                         dev.toUtf8() + "\n");
    // Our end is still down here. The program has to be running before the link comes up, so that
    // the record covers all of its traffic.
    ASSERT_TRUE(orvane.Start({}));
    const QString logFile = orvane.Home() + QStringLiteral("/orvane.txt");
    const QString stateFile = orvane.Home() + QStringLiteral("/orvane.sav");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(logFile); })) << "no first tick";

    IP_OK({QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("up")});
    // The state file is written within ten ticks once a connection is tracked.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(stateFile); })) << "the link was not seen";
    // From zero, the kernel's totals can be compared directly with the record's.
    EXPECT_EQ(Statistic(dev, "tx_bytes"), 0) << "the link moved bytes before it was seen";

    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(local), 0));
    const QByteArray payload(300, 'o');
    for (int i = 0; i < 8; ++i) {
        // Nothing listens in the new namespace, so the peer's kernel answers with port
        // unreachable, and that makes the received count move.
        socket.writeDatagram(payload, QHostAddress(remote), 9);
        QThread::msleep(20);
    }
    // The last values, once the peer's answers (port unreachable) are in.
    qint64 tx = -1, rx = -1;
    ASSERT_TRUE(WaitFor([&] {
        QThread::msleep(400);
        const qint64 t = Statistic(dev, "tx_bytes"), r = Statistic(dev, "rx_bytes");
        // Two equal readings at least 400 ms apart are needed; the start value of -1 keeps the
        // first reading from matching.
        const bool still = t == tx && r == rx;
        tx = t;
        rx = r;
        return still;
    }));
    // The payload alone is 2400 bytes and the headers come on top, hence strictly more.
    ASSERT_GT(tx, 8 * 300);
    ASSERT_GT(rx, 0);
    // Two more polls see the final values before the link goes.
    QThread::msleep(600);
    IP_OK({QStringLiteral("link"), QStringLiteral("set"), dev, QStringLiteral("down")});
    ASSERT_TRUE(WaitFor([&] { return !Records(logFile).isEmpty(); })) << "no record written";
    IP_OK({QStringLiteral("link"), QStringLiteral("del"), dev});
    // The link is deleted already, so the guard has only the namespace left to remove.
    guard.Device.clear();

    EXPECT_TRUE(orvane.Stop());
    const QList<TLogRecord> records = Records(logFile);
    // Neither deleting the link nor stopping the program may add a second record.
    ASSERT_EQ(records.size(), 1);
    const TLogRecord& r = records[0];
    EXPECT_EQ(r.ConnName, QStringLiteral("E2E Link"));
    EXPECT_EQ(r.DevName, dev);
    EXPECT_EQ(r.DevType, QStringLiteral("veth"));
    EXPECT_EQ(r.TxBytes, tx);
    EXPECT_EQ(r.RxBytes, rx);
    EXPECT_GE(r.RasSeconds, 1);
    EXPECT_EQ(r.PhoneSeconds, r.RasSeconds);
    // With the call logged, no state of a call in progress may remain.
    EXPECT_FALSE(QFile::exists(stateFile));
}

TEST(Demo, RunsInAFolderOfItsOwnAndWritesTheCallAtTheEnd) {
    TOrvaneProcess orvane(NewTempDir(QStringLiteral("demo")));
    // The user's own settings and home, which the demo must leave alone.
    orvane.WriteSettings("QuickPolling=1\nShowSplash=0\n");
    const QByteArray settings =
        ReadFile(orvane.Root + QStringLiteral("/config/ZuSoft/Orvane.conf"));
    ASSERT_TRUE(orvane.Start({QStringLiteral("--demo")}, false));
    const QString demo =
        orvane.Root + QStringLiteral("/tmp/orvane-demo-") + QString::number(getuid());
    const QString logFile = demo + QStringLiteral("/orvane.txt");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(logFile); }))
        << "no first tick in " << demo.toStdString();
    // Gives the demo's call some time to run, so that Stop finds one in progress.
    QThread::msleep(1500);
    EXPECT_TRUE(orvane.Stop());

    // Closing writes the call in progress, to the demo's log only.
    const QList<TLogRecord> records = Records(logFile);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].ConnName, QStringLiteral("Demo Dial-Up"));
    EXPECT_EQ(records[0].DevName, QStringLiteral("ttyS0"));
    EXPECT_TRUE(QFileInfo::exists(demo + QStringLiteral("/config/ZuSoft/Orvane.conf")));
    EXPECT_EQ(ReadFile(orvane.Root + QStringLiteral("/config/ZuSoft/Orvane.conf")), settings);
    // The constructor made this folder empty, so anything in it would come from the program.
    EXPECT_TRUE(QDir(orvane.Root + QStringLiteral("/data")).isEmpty());
    EXPECT_FALSE(QFile::exists(orvane.Home() + QStringLiteral("/orvane.txt")));
    // Only the read and write bits of group and others are compared: mode 0700 passes, 0750 does
    // not.
    EXPECT_EQ(QFileInfo(demo).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                               QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

}  // namespace
