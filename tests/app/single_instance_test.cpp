#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <memory>

#include "platform/local_user.h"

using namespace orvane;

namespace {

// A name of its own per test, so no test meets a real instance or another test.
QString UniqueName() {
    return QStringLiteral("orvane-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString SocketPath(const QString& name) { return QDir::tempPath() + u'/' + name; }

template <typename F>
bool WaitFor(F condition, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(SingleInstance, SocketLivesInAFolderOnlyTheUserReaches) {
    const QString name = TSingleInstance::ServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("/orvane-") + QString::number(getuid())));
    const QFileInfo folder(QFileInfo(name).absolutePath());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.ownerId(), getuid());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(SingleInstance, NobodyAnsweringMeansNoOtherInstance) {
    const QString name = UniqueName();
    TSingleInstance client(name);
    EXPECT_FALSE(client.OtherInstanceRunning());
    EXPECT_FALSE(client.SendRaise());
    EXPECT_FALSE(client.SendQuitAndWait());
}

TEST(SingleInstance, RaiseReachesTheRunningInstance) {
    const QString name = UniqueName();
    TSingleInstance running(name);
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

    TSingleInstance second(name);
    EXPECT_TRUE(second.OtherInstanceRunning());
    // A start that raced past the first check still does not take the name.
    EXPECT_EQ(second.Listen(), TSingleInstance::TListenResult::OtherInstance);
    EXPECT_TRUE(second.SendRaise());
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
    EXPECT_EQ(quits, 0);
}

TEST(SingleInstance, UnknownAndOverlongCommandsAreDropped) {
    const QString name = UniqueName();
    TSingleInstance running(name);
    ASSERT_EQ(running.Listen(), TSingleInstance::TListenResult::Listening);
    int commands = 0;
    QObject::connect(&running, &TSingleInstance::RaiseRequested, [&] { ++commands; });
    QObject::connect(&running, &TSingleInstance::QuitRequested, [&] { ++commands; });

    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("hello\n" + QByteArray(4096, 'q'));
    socket.flush();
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
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SocketPath(name)));

    TSingleInstance instance(name);
    EXPECT_FALSE(instance.OtherInstanceRunning());
    ASSERT_EQ(instance.Listen(), TSingleInstance::TListenResult::Listening)
        << instance.ErrorText().toStdString();
    TSingleInstance second(name);
    EXPECT_TRUE(second.OtherInstanceRunning());
}

TEST(SingleInstance, QuitWaitsUntilTheInstanceHasGone) {
    const QString name = UniqueName();
    std::atomic<bool> listening{false};
    // The running instance lives on a thread of its own, since the sender blocks;
    // it takes 300 ms to close after "quit".
    std::unique_ptr<QThread> thread(QThread::create([&] {
        QEventLoop loop;
        auto running = std::make_unique<TSingleInstance>(name);
        listening = running->Listen() == TSingleInstance::TListenResult::Listening;
        QObject::connect(running.get(), &TSingleInstance::QuitRequested, &loop, [&] {
            QTimer::singleShot(300, &loop, [&] {
                running.reset();
                loop.quit();
            });
        });
        if (listening) loop.exec();
    }));
    thread->start();
    ASSERT_TRUE(WaitFor([&] { return listening.load() || thread->isFinished(); }));
    ASSERT_TRUE(listening);

    TSingleInstance uninstaller(name);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(uninstaller.SendQuitAndWait());
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_TRUE(thread->wait(3000));
    EXPECT_FALSE(uninstaller.OtherInstanceRunning());
}

TEST(SingleInstance, SameUserCheckOnAConnectedPair) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsSameUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(PeerIsSameUser(-1));
}

}  // namespace
