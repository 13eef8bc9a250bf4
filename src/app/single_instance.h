// One normal instance per user. The instance holds an exclusive lock for its
// whole run in a folder only the user can write; a later start that finds the
// lock held sends "raise" over the instance's local socket, an uninstall sends
// "quit" and waits until the instance has closed; orvanectl hands it a file to
// import, so that only the instance writes the log. The lock, not the socket,
// guarantees that no second tracker runs: when no lock can be had, the program
// says so and does not start. Where the lock and socket live depends on the
// start's environment ($XDG_RUNTIME_DIR, the temporary folder), so a second
// lock, in the home folder beside the log, keeps out a run started from
// another session that cannot see the first one's socket.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/run_lock.h"

class QLocalServer;
class QLocalSocket;

namespace orvane {

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // The lock "<name>.lock" and the socket "<name>" in the folder. A socket
    // path too long for a socket name becomes a name in the abstract namespace.
    TSingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Where the program's instance lives: $XDG_RUNTIME_DIR when only the user
    // can reach it, else a 0700 folder of ours below the temporary folder, else
    // one in the user's cache folder. Empty, with the reason, when none is the
    // user's alone.
    static QString InstanceFolder(QString* why = nullptr);
    // "orvane-<uid>", and "orvane-demo-<uid>" for the demo, which is an
    // instance of its own.
    static QString InstanceName(bool demo);

    // Another process holds the lock, or answers on the socket.
    bool OtherInstanceRunning();
    // Asks the running instance to come to the front. False when none answered.
    bool SendRaise();
    // Asks the running instance to close and waits until it has (its socket
    // has closed and its lock is free). False when none answered.
    bool SendQuitAndWait();

    // A start that found the lock held: raises the instance when one answers,
    // else waits for the lock to come free (orvanectl holds it for the moment
    // of an import) and for an instance that is still starting to answer.
    enum class TOtherInstance { Raised, LockFree, NoAnswer };
    TOtherInstance RaiseOrWaitForLock(int timeoutMs);

    // An import run by the instance for another process. The asker and the
    // instance shake hands: the instance says "ready" only when it can import
    // at once, and imports only when the asker confirms, so an asker that gave
    // up waiting knows that nothing was imported.
    struct TImportAnswer {
        bool Ok = false;
        int Count = 0;    // records imported
        QString Problem;  // why it failed, or what went wrong on the way; one line
    };
    using TImportHandler = std::function<TImportAnswer(const QString& fileName)>;
    // ready: whether the instance can import now (its log open, no dialog up);
    // asked again every ImportRetryMs while the asker waits. No handler: every
    // import is answered with an error. ownLog: the log this instance writes;
    // an asker that names another log is refused, so no file lands in the
    // wrong log.
    void SetImportHandler(TImportHandler handler, std::function<bool()> ready = {},
                          const QString& ownLog = QString());

    enum class TImportResult {
        Imported,    // Count records are in the instance's log
        Failed,      // the instance could not import (Problem)
        NoInstance,  // nobody answered on the socket
        NoAnswer,    // the instance did not take the file in time: nothing was imported
        Lost,        // the connection ended after the file was handed over
    };
    struct TImportReply {
        TImportResult Result = TImportResult::NoInstance;
        int Count = 0;
        QString Problem;
    };
    // Hands the file (an absolute name) to the running instance and waits up
    // to readyTimeoutMs for it to take it, then for as long as the import takes.
    // intoLog: the log the asker means; an instance that writes another refuses.
    TImportReply SendImport(const QString& fileName, int readyTimeoutMs = DefaultImportWaitMs,
                            const QString& intoLog = QString());
    static constexpr int DefaultImportWaitMs = 5000;
    static constexpr int ImportRetryMs = 100;

    enum class TListenResult {
        Listening,      // the lock and the socket are ours
        NoSocket,       // the lock is ours, the socket could not be had (ErrorText)
        OtherInstance,  // another start holds the lock
        Failed,         // no lock could be had (ErrorText): no single instance
    };
    // Becomes the instance: takes the lock for as long as this object lives,
    // then the socket, clearing a socket file left by a crashed run.
    TListenResult Listen();
    bool Listening() const;

    // "orvane.lock" in the home folder whose log a run writes.
    static QString HomeLockFileName(const QString& homeFolder);
    // Takes the home folder's lock for as long as this object lives, before
    // the log is opened; a holder that lets go within timeoutMs (an import)
    // is waited for. Failed gives ErrorText; HeldByAnother means another run
    // writes that log.
    TRunLock::TResult LockHomeFolder(const QString& homeFolder, int timeoutMs = 0);

    QString ErrorText() const;
    QString SocketName() const { return Socket; }
    QString LockFileName() const { return LockFile; }

  signals:
    void RaiseRequested();
    void QuitRequested();

  private:
    void Accept();
    void Read(QLocalSocket* socket);
    void StartImport(QLocalSocket* socket, const QString& fileName, const QString& intoLog);
    void TryImport(QLocalSocket* socket, const QString& fileName, const QDeadlineTimer& giveUp);
    void RunImport(QLocalSocket* socket, const QString& fileName);
    bool Connect(QLocalSocket* socket);
    bool Send(const QByteArray& command, QLocalSocket* socket);

    QString LockFile;
    QString Socket;
    bool Abstract = false;
    TRunLock Lock;
    TRunLock HomeLock;
    QLocalServer* Server = nullptr;
    QString Error;
    TImportHandler ImportHandler;
    QString OwnLog;
    std::function<bool()> ImportReady;
};

}  // namespace orvane
