// The program as a user meets it: real processes, each with a private home,
// config, data and socket folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <memory>
#include <vector>

#include "file_faults.h"
#include "platform/run_lock.h"
#include "test_support.h"

using namespace orvane::test;

namespace {

constexpr int DeadlineMs = 15000;

class AppRun : public testing::Test {
  protected:
    void SetUp() override {
        Root = NewTempDir(QStringLiteral("e2e"));
        QDir().mkpath(Root + QStringLiteral("/tmp"));
    }
    void TearDown() override {
        for (auto& process : Processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    QString Home() const { return Root + QStringLiteral("/orvane"); }
    QString ErrLog() const { return Home() + QStringLiteral("/errlog.txt"); }
    // The settings file, found by its folder rather than by its exact name.
    QString SettingsFolder() const { return Root + QStringLiteral("/config/ZuSoft"); }
    QString SettingsFile() const {
        const QStringList files =
            QDir(SettingsFolder()).entryList({QStringLiteral("Orvane.*")}, QDir::Files);
        return SettingsFolder() + u'/' + (files.isEmpty() ? QStringLiteral("none") : files[0]);
    }
    bool SettingsGone() const {
        return QDir(SettingsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    }
    QString AutostartFile() const {
        return Root + QStringLiteral("/config/autostart/orvane.desktop");
    }

    // Values for one start on top of the test's own environment; a null value unsets.
    using TEnvironment = QList<QPair<QString, QString>>;

    QProcess* Start(const QStringList& arguments,
                    const QString& program = QStringLiteral(ORVANE_EXECUTABLE),
                    const TEnvironment& extra = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Root + QStringLiteral("/data"));
        env.insert(QStringLiteral("ORVANE_HOME"), Home());
        // The single-instance socket lives in the temporary folder: one per test.
        env.insert(QStringLiteral("TMPDIR"), Root + QStringLiteral("/tmp"));
        // The instance lock and socket go below it, never beside a real running Orvane.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        for (const auto& [name, value] : extra) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process->setProcessEnvironment(env);
        if (FileSizeLimit != RLIM_INFINITY) {
            const rlim_t bytes = FileSizeLimit;
            process->setChildProcessModifier([bytes] {
                struct rlimit limit {};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = bytes;
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        Processes.push_back(std::move(process));
        return Processes.back().get();
    }

    struct TResult {
        int ExitCode = -1;
        QString Out;
        QString Err;
        qint64 Ms = 0;
    };
    TResult Run(const QStringList& arguments, const TEnvironment& extra = {},
                const QString& program = QStringLiteral(ORVANE_EXECUTABLE)) {
        QElapsedTimer t;
        t.start();
        QProcess* p = Start(arguments, program, extra);
        TResult r;
        EXPECT_TRUE(p->waitForFinished(DeadlineMs)) << arguments.join(u' ').toStdString();
        r.ExitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.Out = QString::fromUtf8(p->readAllStandardOutput());
        r.Err = QString::fromUtf8(p->readAllStandardError());
        r.Ms = t.elapsed();
        return r;
    }
    // A folder of the user's alone, as $XDG_RUNTIME_DIR is.
    QString PrivateFolder(const QString& name) const {
        const QString folder = Root + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }

    QString Log(const QString& file = {}) const {
        return QString::fromUtf8(ReadFile(file.isEmpty() ? ErrLog() : file));
    }
    bool WaitForLog(const QString& text, int times = 1, const QString& file = {}) const {
        QElapsedTimer t;
        t.start();
        while (Log(file).count(text) < times) {
            if (t.elapsed() > DeadlineMs) return false;
            QThread::msleep(20);
        }
        return true;
    }
    bool WaitForSettings(const QByteArray& content) const {
        QElapsedTimer t;
        t.start();
        while (!ReadFile(SettingsFile()).contains(content)) {
            if (t.elapsed() > DeadlineMs) return false;
            QThread::msleep(20);
        }
        return true;
    }
    // A normal start, up and polling, with its settings on disk: the language
    // its first tick chose is stored at once.
    QProcess* StartInstance(const QStringList& arguments = {QStringLiteral("/L")},
                            const TEnvironment& extra = {}) {
        QProcess* p = Start(arguments, QStringLiteral(ORVANE_EXECUTABLE), extra);
        if (arguments.contains(QStringLiteral("/L"))) {
            EXPECT_TRUE(WaitForLog(QStringLiteral(" Create main form: 10\r\n"), ++Created));
        }
        EXPECT_TRUE(WaitForSettings("Language="));
        return p;
    }

    // Reads the process's standard error into *err until it holds the text.
    static bool WaitForError(QProcess* p, const QString& text, QString* err) {
        QElapsedTimer t;
        t.start();
        while (!err->contains(text) && t.elapsed() < DeadlineMs) {
            p->waitForReadyRead(100);
            *err += QString::fromUtf8(p->readAllStandardError());
        }
        return err->contains(text);
    }

    QString Root;
    int Created = 0;
    // For the processes started from now on (ulimit -f).
    rlim_t FileSizeLimit = RLIM_INFINITY;
    std::vector<std::unique_ptr<QProcess>> Processes;
};

TEST_F(AppRun, LongOptionsAndTheKeyListEndAtOnce) {
    struct TCase {
        QStringList Arguments;
        QString Expected;
        int Times;
    };
    const QString keys = QStringLiteral("  /L - logging turn on (diagnostic mode)\n");
    const TCase cases[] = {
        {{"--help"}, keys, 1},
        {{"--version"}, QStringLiteral("orvane " ORVANE_VERSION "\n"), 1},
        // No one could see a box on the offscreen platform: the list goes to standard output.
        {{"/?", "/L"}, keys, 1},
        {{"/?", "-?x"}, keys, 2},
        {{"--demo", "/?"}, keys, 1},
    };
    for (const TCase& c : cases) {
        const TResult r = Run(c.Arguments);
        EXPECT_EQ(r.ExitCode, 0) << c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(r.Out.count(c.Expected), c.Times) << r.Out.toStdString();
    }
    // Nothing was written or created: no diagnostic log, no home folder, no settings.
    EXPECT_FALSE(QFileInfo::exists(Home()));
    EXPECT_FALSE(QFileInfo::exists(SettingsFolder()));
}

TEST_F(AppRun, SecondStartRaisesAndUninstallClosesTheInstanceInOrder) {
    WriteFile(AutostartFile(), "[Desktop Entry]\nExec=orvane\n");
    QProcess* first = StartInstance();
    const QByteArray settings = ReadFile(SettingsFile());

    // A second normal start ends at once, without a window of its own.
    const TResult second = Run({QStringLiteral("/L")});
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(Log().count(QStringLiteral("Create main form")), 1);
    EXPECT_EQ(ReadFile(SettingsFile()), settings);

    const TResult uninstall = Run({QStringLiteral("/U"), QStringLiteral("/L")});
    EXPECT_EQ(uninstall.ExitCode, 0);
    EXPECT_GE(uninstall.Ms, 1000);
    ASSERT_TRUE(first->waitForFinished(DeadlineMs));
    EXPECT_EQ(first->exitCode(), 0);

    const QString log = Log();
    const int destroyed = log.indexOf(QStringLiteral(" Destroy main form: 0\r\n"));
    const int cleared = log.indexOf(QStringLiteral(" Clear registry data: 0\r\n"));
    EXPECT_GE(destroyed, 0) << log.toStdString();
    EXPECT_GT(cleared, destroyed) << log.toStdString();
    // Three runs, each opened by an empty line and "Start".
    EXPECT_EQ(log.count(QRegularExpression(QStringLiteral("(^|\r\n)\r\n[^\r\n]+ Start\r\n"))), 3);
    EXPECT_TRUE(SettingsGone());
    EXPECT_FALSE(QFileInfo::exists(AutostartFile()));
}

// The socket of the running instance is gone (a clean-up of the temporary
// folder, a folder another user made): the next start still does not run a
// second tracker, which would log every call twice.
TEST_F(AppRun, WithoutItsSocketTheInstanceStillKeepsASecondOneOut) {
    QProcess* first = StartInstance();
    const QString socket = Root + QStringLiteral("/tmp/orvane-") + QString::number(getuid()) +
                           QStringLiteral("/orvane-") + QString::number(getuid());
    ASSERT_TRUE(QFileInfo::exists(socket));
    ASSERT_TRUE(QFile::remove(socket));
    const TResult second = Run({QStringLiteral("/L")});
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(Log().count(QStringLiteral("Create main form")), 1);
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(DeadlineMs));
}

TEST_F(AppRun, UninstallWithoutAnInstanceWaitsThenClears) {
    // A run without /L leaves its settings and no diagnostic log.
    QProcess* earlier = StartInstance({});
    earlier->terminate();
    ASSERT_TRUE(earlier->waitForFinished(DeadlineMs));
    ASSERT_FALSE(SettingsGone());
    WriteFile(AutostartFile(), "[Desktop Entry]\nExec=orvane\n");

    const TResult r = Run({QStringLiteral("-u")});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_GE(r.Ms, 1000);
    EXPECT_TRUE(SettingsGone());
    EXPECT_FALSE(QFileInfo::exists(AutostartFile()));
    // Without /L no diagnostic log exists.
    EXPECT_FALSE(QFileInfo::exists(ErrLog()));
}

TEST_F(AppRun, TerminationSignalClosesInOrder) {
    QProcess* p = StartInstance();
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(DeadlineMs));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(Log().contains(QStringLiteral(" Destroy main form: 0\r\n")));
    EXPECT_TRUE(ReadFile(SettingsFile()).contains("Placement="));
}

TEST_F(AppRun, CrashedInstanceDoesNotBlockTheNextStart) {
    QProcess* crashed = StartInstance();
    ::kill(pid_t(crashed->processId()), SIGKILL);
    ASSERT_TRUE(crashed->waitForFinished(DeadlineMs));

    // Its socket file is still there; the next start takes the name over.
    QProcess* next = StartInstance();
    EXPECT_EQ(Run({}).ExitCode, 0);
    EXPECT_EQ(next->state(), QProcess::Running);
    EXPECT_EQ(Log().count(QStringLiteral("Create main form")), 2);
    next->terminate();
    EXPECT_TRUE(next->waitForFinished(DeadlineMs));
}

TEST_F(AppRun, AFifoInPlaceOfTheLogOrTheStateFileIsRefusedAndUninstallStillCloses) {
    struct TCase {
        const char* File;
        const char* Box;  // as the box reads on standard error without a display
    } cases[] = {{"orvane.txt", "TLog error: TZuLog.Load IO Error:\n"},
                 {"orvane.sav", "Orvane: LoadState IO Error:\n"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        QDir().mkpath(Home());
        const QString fifo = Home() + u'/' + QString::fromLatin1(c.File);
        ASSERT_TRUE(MakeOddFile(TOddFile::Fifo, fifo));
        QProcess* p = StartInstance();

        // The first tick tells of it at once instead of waiting for a writer for ever.
        QString err;
        EXPECT_TRUE(WaitForError(p, QString::fromLatin1(c.Box) + fifo + u'\n', &err))
            << err.toStdString();

        const TResult uninstall = Run({QStringLiteral("/U"), QStringLiteral("/L")});
        EXPECT_EQ(uninstall.ExitCode, 0);
        ASSERT_TRUE(p->waitForFinished(DeadlineMs));
        EXPECT_EQ(p->exitCode(), 0);
        EXPECT_TRUE(WaitForLog(QStringLiteral(" Destroy main form: 0\r\n"), Created));
        // Left as it was: neither written through, replaced nor removed.
        const QFileInfo info(fifo);
        EXPECT_TRUE(info.exists() && !info.isFile() && !info.isSymLink());
        QFile::remove(fifo);
    }
}

// Started from another session (another $XDG_RUNTIME_DIR, or none, as from
// ssh, su or cron), a start cannot see the running instance's socket or lock;
// the home folder's lock still keeps a second tracker off the log.
TEST_F(AppRun, StartsFromOtherSessionsNeverWriteTheSameLog) {
    const QString logFile = Home() + QStringLiteral("/orvane.txt");
    const TEnvironment session = {{QStringLiteral("XDG_RUNTIME_DIR"), PrivateFolder("run-a")}};
    QProcess* first = StartInstance({QStringLiteral("/L")}, session);
    ASSERT_TRUE(QFileInfo::exists(logFile));
    const QByteArray log = ReadFile(logFile);

    const struct {
        const char* Name;
        TEnvironment Environment;
    } others[] = {
        {"another runtime folder", {{QStringLiteral("XDG_RUNTIME_DIR"), PrivateFolder("run-b")}}},
        {"no runtime folder", {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}}},
    };
    const QString refusal =
        QStringLiteral("orvane: Another Orvane uses the folder ") + Home() + u' ';
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        const TResult second = Run({QStringLiteral("/L")}, other.Environment);
        EXPECT_EQ(second.ExitCode, 1);
        EXPECT_TRUE(second.Err.contains(refusal)) << second.Err.toStdString();

        // orvanectl, finding no instance there either, imports nothing.
        const QString file = WriteFile(Root + QStringLiteral("/in.txt"),
                                       "eve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,tty\r\n");
        const TResult import = Run({QStringLiteral("import"), file}, other.Environment,
                                   QStringLiteral(ORVANECTL_EXECUTABLE));
        EXPECT_EQ(import.ExitCode, 1);
        EXPECT_TRUE(import.Err.contains(QStringLiteral("another Orvane uses the folder ") + Home()))
            << import.Err.toStdString();
    }
    EXPECT_EQ(Log().count(QStringLiteral("Create main form")), 1);
    EXPECT_EQ(ReadFile(logFile), log);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The uninstall of the first one's session still closes it.
    EXPECT_EQ(Run({QStringLiteral("/U")}, session).ExitCode, 0);
    ASSERT_TRUE(first->waitForFinished(DeadlineMs));
    EXPECT_EQ(first->exitCode(), 0);
}

// Two demos share the demo folder of the temporary folder, whatever their
// runtime folders: the second one ends.
TEST_F(AppRun, ASecondDemoOnTheSameFolderEnds) {
    const QString demo = Root + QStringLiteral("/tmp/orvane-demo-") + QString::number(getuid());
    const QString errlog = demo + QStringLiteral("/errlog.txt");
    QProcess* first =
        Start({QStringLiteral("--demo"), QStringLiteral("/L")}, QStringLiteral(ORVANE_EXECUTABLE),
              {{QStringLiteral("XDG_RUNTIME_DIR"), PrivateFolder("run-a")}});
    ASSERT_TRUE(WaitForLog(QStringLiteral(" Create main form: 10\r\n"), 1, errlog));

    const TResult second = Run({QStringLiteral("--demo"), QStringLiteral("/L")},
                               {{QStringLiteral("XDG_RUNTIME_DIR"), PrivateFolder("run-b")}});
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_TRUE(second.Err.contains(QStringLiteral("orvane: Another Orvane uses the folder ") +
                                    demo + u' '))
        << second.Err.toStdString();
    EXPECT_EQ(Log(errlog).count(QStringLiteral("Create main form")), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(DeadlineMs));
}

// A home folder's lock that cannot be had keeps the start and an import off the log.
TEST_F(AppRun, AHomeLockThatIsNotAFileIsRefused) {
    const QString outside = WriteFile(Root + QStringLiteral("/outside"), "not ours");
    const QString lock = Home() + QStringLiteral("/orvane.lock");
    const QString file = WriteFile(Root + QStringLiteral("/in.txt"),
                                   "eve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,tty\r\n");
    for (const TOddFile kind : {TOddFile::SymLink, TOddFile::Fifo}) {
        SCOPED_TRACE(OddFileName(kind));
        QDir().mkpath(Home());
        ASSERT_TRUE(MakeOddFile(kind, lock, outside));
        const QString refusal =
            QStringLiteral("cannot take the lock ") + lock + QStringLiteral(": it is a ");
        const TResult r = Run({QStringLiteral("/L")});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.contains(refusal)) << r.Err.toStdString();
        const TResult import =
            Run({QStringLiteral("import"), file}, {}, QStringLiteral(ORVANECTL_EXECUTABLE));
        EXPECT_EQ(import.ExitCode, 1);
        EXPECT_TRUE(import.Err.contains(refusal)) << import.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/orvane.txt")));
        EXPECT_EQ(ReadFile(outside), "not ours");
        QFile::remove(lock);
    }
}

// orvanectl import hands its file to the running program, which imports it
// into the log it writes itself.
TEST_F(AppRun, OrvanectlImportIsHandedToTheRunningInstance) {
    QProcess* first = StartInstance();
    const QString file = WriteFile(
        Root + QStringLiteral("/in.txt"),
        "[*Exported 2024-03-13 10:00:00*]\r\neve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,tty"
        "\r\neve,Mobile,2024-03-02 08:00:00,10,5,100,200,modem,tty");
    QProcess* ctl = Start({QStringLiteral("import"), file}, QStringLiteral(ORVANECTL_EXECUTABLE));
    ASSERT_TRUE(ctl->waitForFinished(DeadlineMs));
    EXPECT_EQ(ctl->exitCode(), 0) << ctl->readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(ctl->readAllStandardOutput()),
              QStringLiteral("2 records imported from ") + file +
                  QStringLiteral(" by the running Orvane\n"));
    EXPECT_EQ(ReadFile(Home() + QStringLiteral("/orvane.txt")).count("eve,Mobile,"), 2);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    EXPECT_TRUE(first->waitForFinished(DeadlineMs));
}

// While orvanectl holds the run lock for an import, a start waits for it and
// then runs.
TEST_F(AppRun, AStartWaitsForTheLockOfAnImport) {
    const QString folder = Root + QStringLiteral("/tmp/orvane-") + QString::number(getuid());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto lock = std::make_unique<orvane::TRunLock>();
    ASSERT_EQ(lock->Take(folder + QStringLiteral("/orvane-") + QString::number(getuid()) +
                         QStringLiteral(".lock")),
              orvane::TRunLock::TResult::Taken);
    QProcess* p = Start({QStringLiteral("/L")});
    QThread::msleep(1000);
    EXPECT_EQ(p->state(), QProcess::Running);
    EXPECT_EQ(Log().count(QStringLiteral(" Create main form: 10\r\n")), 0);
    lock.reset();
    EXPECT_TRUE(WaitForLog(QStringLiteral(" Create main form: 10\r\n")));
    p->terminate();
    EXPECT_TRUE(p->waitForFinished(DeadlineMs));
}

// A state file this Orvane cannot read (one of a newer Orvane, after a
// downgrade) holds the seconds of a call not yet logged: it is kept aside,
// and the start goes on and tells of it.
TEST_F(AppRun, AStateFileOfANewerOrvaneIsKeptAsideAndToldAfterTheStart) {
    QDir().mkpath(Home());
    const QString state = Home() + QStringLiteral("/orvane.sav");
    const QByteArray newer("ORVNSAV\0\x63\0\0\0 a layout of later days", 32);
    WriteFile(state, newer);
    QProcess* p =
        StartInstance({QStringLiteral("/L")}, {{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    QString err;
    EXPECT_TRUE(WaitForError(p,
                             QStringLiteral("Orvane: The file of the calls in progress could not "
                                            "be read whole"),
                             &err))
        << err.toStdString();
    EXPECT_TRUE(
        WaitForError(p, state + QStringLiteral(".bad\nit was written by a newer Orvane"), &err))
        << err.toStdString();
    EXPECT_TRUE(WaitForLog(QStringLiteral(" State file ") + state));
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(DeadlineMs));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(ReadFile(state + QStringLiteral(".bad")), newer);
    EXPECT_FALSE(QFileInfo::exists(state));
}

// Under a file size limit a write fails and is told; the program goes on
// (SIGXFSZ would otherwise end it with the write half done).
TEST_F(AppRun, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
    QDir().mkpath(Home());
    const QByteArray trace(64 * 1024, 'x');
    WriteFile(ErrLog(), trace);
    const QString log = Home() + QStringLiteral("/orvane.txt");
    const QByteArray records = "eve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,tty\r\n";
    WriteFile(log, records);
    QByteArray many;
    for (int i = 0; i < 2000; ++i) many += records;
    const QString file = WriteFile(Root + QStringLiteral("/in.txt"), many);
    FileSizeLimit = rlim_t(trace.size());

    // The import's new log would pass the limit: nothing is imported.
    const TResult import =
        Run({QStringLiteral("import"), file}, {}, QStringLiteral(ORVANECTL_EXECUTABLE));
    EXPECT_EQ(import.ExitCode, 1);
    EXPECT_TRUE(import.Err.contains(QStringLiteral("nothing was imported from ") + file))
        << import.Err.toStdString();
    EXPECT_EQ(ReadFile(log), records);

    // The trace is full from its first line on; the run goes on without it.
    QProcess* p = Start({QStringLiteral("/L")});
    QString err;
    EXPECT_TRUE(WaitForError(p,
                             QStringLiteral("orvane: the diagnostic log ") + ErrLog() +
                                 QStringLiteral(" is not written: File too large\n"),
                             &err))
        << err.toStdString();
    EXPECT_TRUE(WaitForSettings("Language="));
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(DeadlineMs));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    err += QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("diagnostic log")), 1) << err.toStdString();
    EXPECT_EQ(ReadFile(ErrLog()), trace);
}

// A diagnostic log that is a symlink is not written through, and that is said once.
TEST_F(AppRun, ADiagnosticLogThatIsASymlinkIsRefusedAndToldOnce) {
    QDir().mkpath(Home());
    const QString outside = WriteFile(Root + QStringLiteral("/outside"), "not ours");
    ASSERT_TRUE(QFile::link(outside, ErrLog()));
    QProcess* p = Start({QStringLiteral("/L")});
    EXPECT_TRUE(WaitForSettings("Language="));
    p->terminate();
    ASSERT_TRUE(p->waitForFinished(DeadlineMs));
    EXPECT_EQ(p->exitCode(), 0);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("orvane: the diagnostic log ") + ErrLog() +
                        QStringLiteral(" is not written: it is a symbolic link")),
              1)
        << err.toStdString();
    EXPECT_EQ(ReadFile(outside), "not ours");
    EXPECT_TRUE(QFileInfo(ErrLog()).isSymLink());
}

}  // namespace
