// One normal instance per user: a local socket "orvane-<uid>" that only the
// same user may reach. A later start sends "raise"; an uninstall sends "quit"
// and waits until the running instance has closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace orvane {

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // The program gives ServerName(); tests a name of their own.
    explicit TSingleInstance(const QString& name, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // "orvane-<uid>" ("orvane-demo-<uid>" for the demo) in $XDG_RUNTIME_DIR, or
    // in a 0700 folder of ours below the temporary folder.
    static QString ServerName(bool demo = false);

    // True when another instance answers on the name.
    bool OtherInstanceRunning();
    // Asks the running instance to come to the front. False when none answered.
    bool SendRaise();
    // Asks the running instance to close and waits until it has (its socket
    // closes or its server is gone). False when none answered.
    bool SendQuitAndWait();

    // Becomes the instance: takes the name, clearing a socket file left by a
    // crashed run. Two starts at the same moment settle it under a lock file:
    // the later one finds the earlier one answering.
    enum class TListenResult { Listening, OtherInstance, Failed };
    TListenResult Listen();
    bool Listening() const;
    QString ErrorText() const;

  signals:
    void RaiseRequested();
    void QuitRequested();

  private:
    void Accept();
    void Read(QLocalSocket* socket);
    bool Connect(QLocalSocket* socket);
    bool Send(const QByteArray& command, QLocalSocket* socket);

    QString Name;
    QLocalServer* Server = nullptr;
    QString Error;
};

}  // namespace orvane
