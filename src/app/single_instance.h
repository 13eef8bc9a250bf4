// One normal instance per user. The instance holds an exclusive lock for its
// whole run in a folder only the user can write; a later start that finds the
// lock held sends "raise" over the instance's local socket, an uninstall sends
// "quit" and waits until the instance has closed. The lock, not the socket,
// guarantees that no second tracker runs: when no lock can be had, the program
// says so and does not start.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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
    QString ErrorText() const;
    QString SocketName() const { return Socket; }
    QString LockFileName() const { return LockFile; }

  signals:
    void RaiseRequested();
    void QuitRequested();

  private:
    void Accept();
    void Read(QLocalSocket* socket);
    bool Connect(QLocalSocket* socket);
    bool Send(const QByteArray& command, QLocalSocket* socket);

    QString LockFile;
    QString Socket;
    bool Abstract = false;
    TRunLock Lock;
    QLocalServer* Server = nullptr;
    QString Error;
};

}  // namespace orvane
