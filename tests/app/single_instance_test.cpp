/*
 * Checks how instances of the program meet through a named socket and a lock in one folder:
 * detecting each other, and passing on raise, quit and import commands. Objects find each other
 * when given the same folder and name, so a test usually builds a listening instance and then a
 * second one that asks. A listening instance answers from the event loop of its own thread. A test
 * therefore pumps events while it waits, and puts one side on a second thread when the asker
 * blocks. Most tests share one private temporary folder and stay apart by random names.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <memory>

#include "platform/local_user.h"
#include "test_support.h"

using namespace orvane;

namespace {

// A name of its own per test, so no test meets a real instance or another test.
QString UniqueName() {
    // Id128 yields bare hex digits without braces or dashes, which suit a file name. Twelve of
    // them make a name of 24 characters, short enough to leave room for the folder in a socket
    // path.
    return QStringLiteral("orvane-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The folder the tests' instances live in: the user's alone, as the program's is.
QString Folder() {
    // Made on first use and then shared by the whole run. The initialisation of a local static is
    // thread-safe, which matters because tests also call this from their second threads.
    static const QString folder = [] {
        const QString dir = test::NewTempDir(QStringLiteral("instance"));
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return dir;
    }();
    return folder;
}

// Holds as long as the instance names its socket file after itself directly in its folder; the
// tests that plant, remove or inspect that file depend on it.
QString SocketPath(const QString& name) { return Folder() + u'/' + name; }

// Sets environment values for one test and puts the old ones back.
class TEnvironment {
  public:
    // A null value removes the variable, while an empty but non-null one sets it to an empty
    // string. The name is kept as a bare pointer until the destructor runs, so pass a literal.
    void Set(const char* name, const QByteArray& value) {
        Saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Undoes the changes last to first, so a variable set twice ends at its oldest value: with X
    // going from "a" to "b" to "c", the saved values are "a" and "b", and they are put back as
    // "b", then "a".
    ~TEnvironment() {
        for (auto it = Saved.rbegin(); it != Saved.rend(); ++it) {
            if (it->Was)
                qputenv(it->Name, it->Value);
            else
                qunsetenv(it->Name);
        }
    }

  private:
    struct TSaved {
        const char* Name;
        QByteArray Value;
        // Tells a variable that was unset from one that was set but empty, since the saved value
        // is empty in both cases.
        bool Was;
    };
    QList<TSaved> Saved;
};

// Runs the calling thread's events between checks, so sockets, timers and instances living on this
// thread make progress while it waits. The condition is tested before the clock, so it runs at
// least once even with a timeout of 0.
template <typename F>
bool WaitFor(F condition, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        // The limit of 20 ms ends a pass over a busy queue, so the condition and the timeout are
        // looked at again soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(SingleInstance, SocketLivesInAFolderOnlyTheUserReaches) {
    // The user id keeps users apart, and the extra "demo-" keeps a demo run from meeting the same
    // user's real one.
    EXPECT_EQ(TSingleInstance::InstanceName(false),
              QStringLiteral("orvane-") + QString::number(getuid()));
    EXPECT_EQ(TSingleInstance::InstanceName(true),
              QStringLiteral("orvane-demo-") + QString::number(getuid()));
    const QFileInfo folder(TSingleInstance::InstanceFolder());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.ownerId(), getuid());
    // Masks out the owner's bits and compares the rest with nothing, so a single bit granted to
    // group or others fails the test.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(SingleInstance, NobodyAnsweringMeansNoOtherInstance) {
    const QString name = UniqueName();
    TSingleInstance client(Folder(), name);
    EXPECT_FALSE(client.OtherInstanceRunning());
    EXPECT_FALSE(client.SendRaise());
    // False here means there was nobody to ask, so a caller can't read it as an instance that has
    // gone.
    EXPECT_FALSE(client.SendQuitAndWait());
}

TEST(SingleInstance, RaiseReachesTheRunningInstance) {
    const QString name = UniqueName();
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening)
        << running.ErrorText().toStdString();
    // Only the user may reach the socket file.
    EXPECT_EQ(QFileInfo(SocketPath(name)).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    int raised = 0, quits = 0;
    QObject::connect(&running, &TSingleInstance::RaiseRequested, [&] { ++raised; });
    QObject::connect(&running, &TSingleInstance::QuitRequested, [&] { ++quits; });

    // Both objects live on this thread, and the test pumps no events between these calls; the
    // running instance's signal is waited for further down.
    TSingleInstance second(Folder(), name);
    EXPECT_TRUE(second.OtherInstanceRunning());
    // A start that raced past the first check still does not take the name.
    EXPECT_EQ(second.Listen(), TSingleInstance::TListenResult::OtherInstance);
    EXPECT_TRUE(second.SendRaise());
    // A true result from SendRaise says nothing yet about the signal, which may come only once
    // this thread's events have run.
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
    EXPECT_EQ(quits, 0);
}

TEST(SingleInstance, UnknownAndOverlongCommandsAreDropped) {
    const QString name = UniqueName();
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    int commands = 0;
    QObject::connect(&running, &TSingleInstance::RaiseRequested, [&] { ++commands; });
    QObject::connect(&running, &TSingleInstance::QuitRequested, [&] { ++commands; });

    QLocalSocket socket;
    socket.connectToServer(SocketPath(name));
    ASSERT_TRUE(socket.waitForConnected(1000));
    // Two cases in one write: a complete line with an unknown word, then 4096 bytes with no line
    // end, which a reader without a limit would go on collecting.
    socket.write("hello\n" + QByteArray(4096, 'q'));
    socket.flush();
    // The test never closes its own end, so reaching this state shows that the instance hung up.
    // Client and server share this thread, and the wait serves both.
    EXPECT_TRUE(WaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(commands, 0);
}

TEST(SingleInstance, StaleSocketFileOfACrashedRunIsReplaced) {
    const QString name = UniqueName();
    const QByteArray path = SocketPath(name).toLocal8Bit();
    // A socket file that nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    // Binding creates the file, and closing the descriptor doesn't remove it. Without a call to
    // listen, a connection to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SocketPath(name)));

    TSingleInstance instance(Folder(), name);
    // The file's presence alone must not count as a running instance, or one crash would block
    // later starts.
    EXPECT_FALSE(instance.OtherInstanceRunning());
    // Binding to a path that exists fails, so success here means the leftover file was cleared
    // first.
    ASSERT_EQ(instance.Listen(), TSingleInstance::TListenResult::Listening)
        << instance.ErrorText().toStdString();
    TSingleInstance second(Folder(), name);
    EXPECT_TRUE(second.OtherInstanceRunning());
}

TEST(SingleInstance, QuitWaitsUntilTheInstanceHasGone) {
    const QString name = UniqueName();
    std::atomic<bool> listening{false};
    // The running instance lives on a thread of its own, since the sender blocks;
    // it takes 300 ms to close after "quit".
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QEventLoop loop;
        // Created inside the thread so that its events are delivered to the loop above. The
        // pointer lets the timer destroy it at a chosen moment, before the loop ends.
        auto running = std::make_unique<TSingleInstance>(Folder(), name);
        listening = running->Listen() == TSingleInstance::TListenResult::Listening;
        // With the loop as context, the slot runs on the loop's thread and the connection ends
        // with the loop.
        QObject::connect(running.get(), &TSingleInstance::QuitRequested, &loop, [&] {
            QTimer::singleShot(300, &loop, [&] {
                running.reset();
                loop.quit();
            });
        });
        // If listening failed, no quit request could ever end the loop, so it isn't entered; the
        // thread finishes and the wait below sees that.
        if (listening) loop.exec();
    }));
    thread->start();
    ASSERT_TRUE(WaitFor([&] { return listening.load() || thread->isFinished(); }));
    ASSERT_TRUE(listening);

    TSingleInstance uninstaller(Folder(), name);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(uninstaller.SendQuitAndWait());
    // The instance stays up for 300 ms after the request, so returning earlier would mean the
    // sender hadn't waited. The 50 ms of slack allow for timing differences between the threads.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_TRUE(thread->wait(3000));
    EXPECT_FALSE(uninstaller.OtherInstanceRunning());
}

// Whatever becomes of the socket, the lock keeps a second tracker out.
TEST(SingleInstance, TheLockAloneKeepsASecondInstanceOut) {
    const QString name = UniqueName();
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    QFile::remove(SocketPath(name));  // gone, as a clean-up of the temporary folder leaves it
    TSingleInstance second(Folder(), name);
    // With the socket file gone there is nothing to connect to, so this answer has to come from
    // the lock.
    EXPECT_TRUE(second.OtherInstanceRunning());
    EXPECT_EQ(second.Listen(), TSingleInstance::TListenResult::OtherInstance);
}

// Another user made our folder below the shared temporary folder first: it is
// passed over for one in the user's cache folder.
TEST(SingleInstance, AFolderAnotherUserCouldReachIsPassedOver) {
    const QString temp = test::NewTempDir(QStringLiteral("tmp"));
    const QString cache = test::NewTempDir(QStringLiteral("cache"));
    const QString taken = temp + QStringLiteral("/orvane-") + QString::number(getuid());
    ASSERT_TRUE(QDir().mkpath(taken));
    // These are Qt's flags, not an octal mode: the four hex digits stand for owner, user, group
    // and other, and 7 grants read, write and execute to each.
    QFile::setPermissions(taken, QFile::Permissions(0x7777));
    TEnvironment env;
    // Unset, so that a runtime folder of the real session can't be chosen before the two prepared
    // places are tried.
    env.Set("XDG_RUNTIME_DIR", QByteArray());
    env.Set("TMPDIR", QFile::encodeName(temp));
    env.Set("XDG_CACHE_HOME", QFile::encodeName(cache));
    EXPECT_EQ(TSingleInstance::InstanceFolder(), cache + QStringLiteral("/orvane"));

    // And with no folder of the user's own at all, there is no instance to be.
    ASSERT_TRUE(QDir(cache + QStringLiteral("/orvane")).removeRecursively());
    // A plain file occupies the path, so the fallback folder can't be created there, while the
    // first candidate is still open to others.
    test::WriteFile(cache + QStringLiteral("/orvane"), "a file, not a folder");
    QString why;
    EXPECT_EQ(TSingleInstance::InstanceFolder(&why), QString());
    EXPECT_TRUE(why.contains(taken)) << why.toStdString();
}

// A folder whose socket path is longer than a socket name allows still gives
// a reachable instance.
TEST(SingleInstance, AFolderTooDeepForASocketPathStillWorks) {
    // Grows by 7 characters a turn to at least 120. On Linux a socket address holds 108 bytes of
    // path, so this folder is too long even before the name is added.
    QString deep = Folder();
    while (deep.size() < 120) deep += QStringLiteral("/deeper");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString name = UniqueName();
    TSingleInstance running(deep, name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening)
        << running.ErrorText().toStdString();
    int raised = 0;
    QObject::connect(&running, &TSingleInstance::RaiseRequested, [&] { ++raised; });
    TSingleInstance second(deep, name);
    // Getting through shows that both sides arrive independently at the same address from the same
    // folder and name.
    EXPECT_TRUE(second.SendRaise());
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
}

// The asker's half on a thread of its own, since it blocks; this thread serves.
TSingleInstance::TImportReply SendImportFromAnotherThread(const QString& name,
                                                          const QString& fileName,
                                                          int readyTimeoutMs = 3000,
                                                          const QString& intoLog = QString()) {
    // Written by the second thread and read here after that thread has been joined, so it needs no
    // lock of its own.
    TSingleInstance::TImportReply reply;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        TSingleInstance asker(Folder(), name);
        reply = asker.SendImport(fileName, readyTimeoutMs, intoLog);
        done = true;
    }));
    thread->start();
    // The wait is what serves the request: the instance lives on the calling thread and answers
    // while its events are pumped.
    WaitFor([&] { return done.load(); }, 15000);
    // Joins without a limit, even if the wait above timed out, because the thread holds references
    // to this function's locals.
    thread->wait();
    return reply;
}

TEST(SingleInstance, AnImportIsRunByTheInstanceAndAnswered) {
    const QString name = UniqueName();
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    // No handler: refused.
    TSingleInstance::TImportReply reply = SendImportFromAnotherThread(name, QStringLiteral("/x"));
    // A refusal is still an answer: the asker gets Failed with a reason, not NoAnswer.
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Failed);
    EXPECT_EQ(reply.Problem, QStringLiteral("this Orvane takes no imports"));

    QStringList asked;
    TSingleInstance::TImportAnswer answer{true, 12, QString()};
    // Captures the answer by reference, so assigning to it below changes what the next import
    // returns.
    running.SetImportHandler([&](const QString& file) {
        asked << file;
        return answer;
    });
    // Any name, and any text back, cross as they are.
    const QString odd = QStringLiteral("/tmp/a b\n%41 Пётр/export.txt");
    reply = SendImportFromAnotherThread(name, odd);
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Imported);
    EXPECT_EQ(reply.Count, 12);
    EXPECT_TRUE(reply.Problem.isEmpty());
    EXPECT_EQ(asked, QStringList{odd});

    // Success and a problem can come together: the three records count as imported, and the text
    // still reaches the asker.
    answer = {true, 3, QStringLiteral("read failed part-way: 100% \"odd\"")};
    reply = SendImportFromAnotherThread(name, odd);
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Imported);
    EXPECT_EQ(reply.Count, 3);
    EXPECT_EQ(reply.Problem, answer.Problem);

    answer = {false, 0, QStringLiteral("TZuLog.Save IO Error: no space")};
    reply = SendImportFromAnotherThread(name, odd);
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Failed);
    EXPECT_EQ(reply.Problem, answer.Problem);
    // Other commands still work on the same socket afterwards.
    int raised = 0;
    QObject::connect(&running, &TSingleInstance::RaiseRequested, [&] { ++raised; });
    TSingleInstance second(Folder(), name);
    EXPECT_TRUE(second.SendRaise());
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
}

// An asker that means another log (a tool run with another ORVANE_HOME) is
// refused; its own log under another name of the same file is taken.
TEST(SingleInstance, AnImportMeantForAnotherLogIsRefused) {
    const QString name = UniqueName();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("orvane.txt"));
    QFile(own).open(QIODevice::WriteOnly);
    // The link makes alias/orvane.txt a second path to the same file, so comparing the paths as
    // text would wrongly refuse it.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("alias"))));
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    int imports = 0;
    // The empty second argument leaves out the readiness check, and the third names the log this
    // instance owns, against which an asker's log is compared.
    running.SetImportHandler(
        [&](const QString&) {
            ++imports;
            return TSingleInstance::TImportAnswer{true, 1, QString()};
        },
        {}, own);
    const QString other = dir.filePath(QStringLiteral("other/orvane.txt"));
    TSingleInstance::TImportReply reply =
        SendImportFromAnotherThread(name, QStringLiteral("/x"), 3000, other);
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Failed);
    EXPECT_TRUE(reply.Problem.contains(other)) << reply.Problem.toStdString();
    EXPECT_EQ(imports, 0);

    reply = SendImportFromAnotherThread(name, QStringLiteral("/x"), 3000,
                                        dir.filePath(QStringLiteral("alias/orvane.txt")));
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::Imported);
    EXPECT_EQ(imports, 1);
}

// An asker that gave up waiting gets nothing imported, not even once the
// instance could.
TEST(SingleInstance, AnImportNotTakenInTimeIsNeverRun) {
    const QString name = UniqueName();
    TSingleInstance running(Folder(), name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    bool ready = false;
    int imports = 0;
    // The second function is the readiness check; while it returns false, a request is held back
    // and the import handler isn't run.
    running.SetImportHandler(
        [&](const QString&) {
            ++imports;
            return TSingleInstance::TImportAnswer{true, 1, QString()};
        },
        [&] { return ready; });
    const TSingleInstance::TImportReply reply =
        SendImportFromAnotherThread(name, QStringLiteral("/x"), 300);
    // Differs from NoInstance below: here an instance was reached but didn't take the import
    // within 300 ms.
    EXPECT_EQ(reply.Result, TSingleInstance::TImportResult::NoAnswer);
    ready = true;
    QElapsedTimer t;
    // Pumps events for 400 ms after readiness turns true, giving a request that was wrongly kept
    // the chance to run and be counted.
    t.start();
    while (t.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(imports, 0);
    // Nobody listening at all.
    TSingleInstance nobody(Folder(), UniqueName());
    EXPECT_EQ(nobody.SendImport(QStringLiteral("/x")).Result,
              TSingleInstance::TImportResult::NoInstance);
}

TEST(SingleInstance, SameUserCheckOnAConnectedPair) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends were made by this process, so the peer's user is necessarily the caller's own.
    EXPECT_TRUE(PeerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // With an invalid descriptor the peer can't be determined, and that has to count as a
    // different user.
    EXPECT_FALSE(PeerIsSameUser(-1));
}

}  // namespace
