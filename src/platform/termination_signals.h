// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl+C in a
// terminal) become an orderly close, so open connections still reach the log.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvane {

class TTerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

  signals:
    void TerminationRequested(int signalNumber);

  private:
    void Drain();
    QSocketNotifier* Notifier = nullptr;
};

}  // namespace orvane
