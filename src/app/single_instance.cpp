#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/local_user.h"

namespace orvane {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 2000;
// A command is one short word; anything longer is not one of ours.
constexpr int MaxCommandLength = 64;

QString SocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return runtime;
    // The shared temporary folder is anybody's: a socket there could be another
    // user's stand-in. Our own 0700 folder below it cannot.
    const QString own = QDir::tempPath() + QStringLiteral("/orvane-") + QString::number(UserId());
    if (MakePrivateFolder(own)) return own;
    return QString();
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), Name(name) {}

TSingleInstance::~TSingleInstance() {
    // The accepted sockets are children of the server and close with it: an
    // uninstall waiting on its "quit" sees that as the end of this instance.
    delete Server;
}

QString TSingleInstance::ServerName(bool demo) {
    const QString name = (demo ? QStringLiteral("orvane-demo-") : QStringLiteral("orvane-")) +
                         QString::number(UserId());
    const QString folder = SocketFolder();
    // Without a private folder there is no safe place; the bare name still
    // works, guarded by the peer checks on both ends.
    return folder.isEmpty() ? name : folder + u'/' + name;
}

bool TSingleInstance::Connect(QLocalSocket* socket) {
    socket->connectToServer(Name);
    if (!socket->waitForConnected(ConnectTimeoutMs)) return false;
    // Whoever answers must be us: another user's socket is no instance of ours.
    if (!PeerIsSameUser(socket->socketDescriptor())) {
        socket->abort();
        return false;
    }
    return true;
}

bool TSingleInstance::OtherInstanceRunning() {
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
    const QString path = socket.fullServerName();
    // The instance keeps this connection open until it has shut down, saving
    // what it saves on every orderly close; like the original synchronous
    // send, this waits as long as that takes.
    while (socket.state() == QLocalSocket::ConnectedState) {
        if (socket.waitForDisconnected(200)) break;
        if (!path.isEmpty() && !QFileInfo::exists(path)) break;
    }
    return true;
}

TSingleInstance::TListenResult TSingleInstance::Listen() {
    if (Server) return Server->isListening() ? TListenResult::Listening : TListenResult::Failed;
    const QString lockName =
        Name.contains(u'/') ? QString(Name + QStringLiteral(".lock"))
                            : QString(QDir::tempPath() + u'/' + Name + QStringLiteral(".lock"));
    QLockFile lock(lockName);
    // A lock that cannot be had (a folder we may not write) leaves the race
    // open but must not keep the program from starting.
    lock.tryLock(3 * ConnectTimeoutMs);
    if (OtherInstanceRunning()) return TListenResult::OtherInstance;
    Server = new QLocalServer(this);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    // Nobody answered on the name, so a socket file there is what a crashed
    // run left behind.
    QLocalServer::removeServer(Name);
    if (Server->listen(Name)) return TListenResult::Listening;
    Error = Server->errorString();
    delete Server;
    Server = nullptr;
    return TListenResult::Failed;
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
