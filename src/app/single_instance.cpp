#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/local_user.h"

namespace orvane {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 2000;
// After its socket closed, the instance still ends its run; its lock goes last.
constexpr int ReleaseTimeoutMs = 10000;
// A command is one short word; anything longer is not one of ours.
constexpr int MaxCommandLength = 64;
// sun_path holds 108 bytes with the closing zero.
constexpr int MaxSocketPath = 107;

}  // namespace

TSingleInstance::TSingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), LockFile(folder + u'/' + name + QStringLiteral(".lock")) {
    const QString path = folder + u'/' + name;
    Abstract = QFile::encodeName(path).size() > MaxSocketPath;
    // The abstract name has no file rights: the peer checks on both ends keep
    // other users out.
    Socket = Abstract ? name : path;
}

TSingleInstance::~TSingleInstance() {
    // The accepted sockets are children of the server and close with it: an
    // uninstall waiting on its "quit" sees that as the end of this instance.
    delete Server;
}

QString TSingleInstance::InstanceFolder(QString* why) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return runtime;
    // The shared temporary folder is anybody's: our own 0700 folder below it
    // is not, unless another user made it first.
    const QString own = QDir::tempPath() + QStringLiteral("/orvane-") + QString::number(UserId());
    if (MakePrivateFolder(own)) return own;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/orvane");
    QDir().mkpath(QFileInfo(cache).absolutePath());
    if (MakePrivateFolder(cache)) return cache;
    if (why)
        *why =
            QStringLiteral("none of %1, %2 and %3 is a folder only this user can reach")
                .arg(runtime.isEmpty() ? QStringLiteral("$XDG_RUNTIME_DIR") : runtime, own, cache);
    return QString();
}

QString TSingleInstance::InstanceName(bool demo) {
    return (demo ? QStringLiteral("orvane-demo-") : QStringLiteral("orvane-")) +
           QString::number(UserId());
}

bool TSingleInstance::Connect(QLocalSocket* socket) {
    if (Abstract) socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket->connectToServer(Socket);
    if (!socket->waitForConnected(ConnectTimeoutMs)) return false;
    // Whoever answers must be us: another user's socket is no instance of ours.
    if (!PeerIsSameUser(socket->socketDescriptor())) {
        socket->abort();
        return false;
    }
    return true;
}

bool TSingleInstance::OtherInstanceRunning() {
    if (TRunLock::HeldByAnother(LockFile)) return true;
    QLocalSocket socket;
    const bool running = Connect(&socket);
    socket.abort();
    return running;
}

bool TSingleInstance::Send(const QByteArray& command, QLocalSocket* socket) {
    if (!Connect(socket)) return false;
    socket->write(command + '\n');
    return socket->waitForBytesWritten(WriteTimeoutMs) || socket->bytesToWrite() == 0;
}

bool TSingleInstance::SendRaise() {
    QLocalSocket socket;
    const bool sent = Send(QByteArrayLiteral("raise"), &socket);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(WriteTimeoutMs);
    return sent;
}

bool TSingleInstance::SendQuitAndWait() {
    QLocalSocket socket;
    if (!Send(QByteArrayLiteral("quit"), &socket)) return false;
    const QString path = Abstract ? QString() : socket.fullServerName();
    // The instance keeps this connection open until it has shut down, saving
    // what it saves on every orderly close; like the original synchronous
    // send, this waits as long as that takes.
    while (socket.state() == QLocalSocket::ConnectedState) {
        if (socket.waitForDisconnected(200)) break;
        if (!path.isEmpty() && !QFileInfo::exists(path)) break;
    }
    QElapsedTimer waited;
    waited.start();
    while (TRunLock::HeldByAnother(LockFile) && waited.elapsed() < ReleaseTimeoutMs)
        QThread::msleep(20);
    return true;
}

TSingleInstance::TListenResult TSingleInstance::Listen() {
    if (Server) return Server->isListening() ? TListenResult::Listening : TListenResult::NoSocket;
    if (!Lock.Held()) {
        switch (Lock.Take(LockFile, &Error)) {
            case TRunLock::TResult::Taken:
                break;
            case TRunLock::TResult::HeldByAnother:
                return TListenResult::OtherInstance;
            case TRunLock::TResult::Failed:
                Error = QStringLiteral("cannot take the lock %1: %2").arg(LockFile, Error);
                return TListenResult::Failed;
        }
    }
    Server = new QLocalServer(this);
    Server->setSocketOptions(Abstract ? QLocalServer::AbstractNamespaceOption
                                      : QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    // The lock is ours, so a socket file there is what a crashed run left behind.
    if (!Abstract) QLocalServer::removeServer(Socket);
    if (Server->listen(Socket)) return TListenResult::Listening;
    Error = Server->errorString();
    return TListenResult::NoSocket;
}

bool TSingleInstance::Listening() const { return Server && Server->isListening(); }

QString TSingleInstance::ErrorText() const { return Error; }

void TSingleInstance::Accept() {
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        // The socket file is the user's own, but a second check on the peer
        // costs nothing and keeps other users out whatever the file's mode.
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

void TSingleInstance::Read(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray command = socket->readLine(MaxCommandLength + 2).trimmed();
        if (command == "raise") {
            emit RaiseRequested();
        } else if (command == "quit") {
            // This socket stays open: its closing tells the sender we are gone.
            emit QuitRequested();
        }
    }
    if (socket->bytesAvailable() > MaxCommandLength) socket->abort();
}

}  // namespace orvane
