#include "app/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "platform/local_user.h"

namespace orvane {

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 2000;
// After its socket closed, the instance still ends its run; its lock goes last.
constexpr int ReleaseTimeoutMs = 10000;
// A command is one short word; anything longer is not one of ours, but for
// an import, which carries a file name.
constexpr int MaxCommandLength = 64;
constexpr int MaxImportLength = 16384;
const QByteArray ImportCommand = QByteArrayLiteral("import ");
// Told that the instance is ready, the asker confirms at once; until it does
// the instance waits with everything else held, so it stays ready.
constexpr int ConfirmTimeoutMs = 2000;
// However long an asker waits for the instance to become ready, no longer.
constexpr int MaxReadyWaitMs = 60000;
// An import of a large file into a large log takes a while: the asker waits.
constexpr int ImportTimeoutMs = 600000;

QByteArray Encoded(const QString& text) { return text.toUtf8().toPercentEncoding(); }

QString Decoded(const QByteArray& bytes) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// The next line without its line end, waiting up to timeoutMs; empty when none
// came (also when the other end closed).
QByteArray ReadLineWithin(QLocalSocket& socket, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine()) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState) break;
        socket.waitForReadyRead(int(left));
    }
    if (!socket.canReadLine()) return QByteArray();
    return socket.readLine(MaxImportLength + 2).trimmed();
}
// Both names lead to one file (or would, for a file not made yet).
bool SameFile(const QString& a, const QString& b) {
    const auto real = [](const QString& name) {
        const QFileInfo info(name);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    return real(a) == real(b);
}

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

TSingleInstance::TOtherInstance TSingleInstance::RaiseOrWaitForLock(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (SendRaise()) return TOtherInstance::Raised;
        if (!TRunLock::HeldByAnother(LockFile)) return TOtherInstance::LockFree;
        if (waited.elapsed() >= timeoutMs) return TOtherInstance::NoAnswer;
        QThread::msleep(100);
    }
}

TSingleInstance::TImportReply TSingleInstance::SendImport(const QString& fileName,
                                                          int readyTimeoutMs,
                                                          const QString& intoLog) {
    TImportReply reply;
    QLocalSocket socket;
    QByteArray request = ImportCommand + Encoded(fileName);
    if (!intoLog.isEmpty()) request += ' ' + Encoded(intoLog);
    if (!Send(request, &socket)) return reply;
    QByteArray line = ReadLineWithin(socket, readyTimeoutMs);
    const auto failed = [&](const QByteArray& answer) {
        reply.Result = TImportResult::Failed;
        reply.Problem = Decoded(answer.mid(6));
        return reply;
    };
    if (line.startsWith("error ")) return failed(line);
    if (line != "ready") {
        // Gone without the confirmation, the instance imports nothing.
        socket.abort();
        reply.Result = TImportResult::NoAnswer;
        return reply;
    }
    socket.write("go\n");
    if (!socket.waitForBytesWritten(WriteTimeoutMs) && socket.bytesToWrite() > 0) {
        socket.abort();
        reply.Result = TImportResult::Lost;
        return reply;
    }
    line = ReadLineWithin(socket, ImportTimeoutMs);
    socket.abort();
    if (line.startsWith("error ")) return failed(line);
    if (!line.startsWith("imported ")) {
        reply.Result = TImportResult::Lost;
        return reply;
    }
    const QList<QByteArray> parts = line.mid(9).split(' ');
    reply.Result = TImportResult::Imported;
    reply.Count = parts.value(0).toInt();
    if (parts.size() > 1) reply.Problem = Decoded(parts.value(1));
    return reply;
}

void TSingleInstance::SetImportHandler(TImportHandler handler, std::function<bool()> ready,
                                       const QString& ownLog) {
    ImportHandler = std::move(handler);
    ImportReady = std::move(ready);
    OwnLog = ownLog;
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

QString TSingleInstance::HomeLockFileName(const QString& homeFolder) {
    return homeFolder + QStringLiteral("/orvane.lock");
}

TRunLock::TResult TSingleInstance::LockHomeFolder(const QString& homeFolder, int timeoutMs) {
    if (HomeLock.Held()) return TRunLock::TResult::Taken;
    const QString name = HomeLockFileName(homeFolder);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QString why;
        const TRunLock::TResult result = HomeLock.Take(name, &why);
        if (result == TRunLock::TResult::Failed)
            Error = QStringLiteral("cannot take the lock %1: %2").arg(name, why);
        if (result != TRunLock::TResult::HeldByAnother || waited.elapsed() >= timeoutMs)
            return result;
        QThread::msleep(100);
    }
}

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
    // An import owns its connection from its request on.
    if (socket->property("importing").toBool()) return;
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(MaxImportLength + 2);
        if (!line.endsWith('\n')) {  // longer than any command
            socket->abort();
            return;
        }
        const QByteArray command = line.trimmed();
        if (command == "raise") {
            emit RaiseRequested();
        } else if (command == "quit") {
            // This socket stays open: its closing tells the sender we are gone.
            emit QuitRequested();
        } else if (command.startsWith(ImportCommand)) {
            // The file, and the log the asker means (percent-encoded: no blanks).
            const QList<QByteArray> words = command.mid(ImportCommand.size()).split(' ');
            StartImport(socket, Decoded(words.value(0)), Decoded(words.value(1)));
            return;
        }
    }
    const bool import = socket->peek(ImportCommand.size()) == ImportCommand;
    if (socket->bytesAvailable() > (import ? MaxImportLength : MaxCommandLength)) socket->abort();
}

void TSingleInstance::StartImport(QLocalSocket* socket, const QString& fileName,
                                  const QString& intoLog) {
    socket->setProperty("importing", true);
    QString refusal;
    if (!ImportHandler)
        refusal = QStringLiteral("this Orvane takes no imports");
    else if (!intoLog.isEmpty() && !OwnLog.isEmpty() && !SameFile(intoLog, OwnLog))
        refusal =
            QStringLiteral("the running Orvane writes the log %1, not %2").arg(OwnLog, intoLog);
    if (!refusal.isEmpty()) {
        socket->write("error " + Encoded(refusal) + '\n');
        socket->flush();
        socket->disconnectFromServer();
        return;
    }
    TryImport(socket, fileName, QDeadlineTimer(MaxReadyWaitMs));
}

void TSingleInstance::TryImport(QLocalSocket* socket, const QString& fileName,
                                const QDeadlineTimer& giveUp) {
    if (socket->state() != QLocalSocket::ConnectedState) return;
    if (ImportReady && !ImportReady()) {
        // The asker has long given up by then.
        if (giveUp.hasExpired()) {
            socket->abort();
            return;
        }
        QTimer::singleShot(ImportRetryMs, socket, [this, socket, fileName, giveUp] {
            TryImport(socket, fileName, giveUp);
        });
        return;
    }
    RunImport(socket, fileName);
}

void TSingleInstance::RunImport(QLocalSocket* socket, const QString& fileName) {
    socket->write("ready\n");
    socket->flush();
    // Nothing else runs until the asker confirms: the instance stays as ready
    // as it said. An asker that gave up in between gets nothing imported.
    const QByteArray confirmation = ReadLineWithin(*socket, ConfirmTimeoutMs);
    if (confirmation != "go") {
        socket->abort();
        return;
    }
    const TImportAnswer answer = ImportHandler(fileName);
    QByteArray reply;
    if (answer.Ok) {
        reply = "imported " + QByteArray::number(answer.Count);
        if (!answer.Problem.isEmpty()) reply += ' ' + Encoded(answer.Problem);
    } else {
        reply = "error " + Encoded(answer.Problem);
    }
    socket->write(reply + '\n');
    socket->waitForBytesWritten(WriteTimeoutMs);
    socket->disconnectFromServer();
}

}  // namespace orvane
