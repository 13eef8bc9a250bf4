// What the live accounting sees of the tracked connections, and the tray's
// state until the tray icon window takes it over.
#pragma once

#include <QList>
#include <QString>

#include "accounting/live_accounting.h"

namespace orvane {

class TRasConnection;

// One view per tracked connection, in list order; each points to its own cache.
QList<TLiveConnection> LiveConnections(const QList<TRasConnection*>& connections);

// Keeps the icon index and hint the accounting and the tracker set.
class TTrayState : public TTraySink {
  public:
    int CurrentIcon() const override { return Icon; }
    void SetIcon(int index) override { Icon = index; }
    void SetHint(const QString& hint) override { Hint = hint; }
    QString CurrentHint() const { return Hint; }

  private:
    int Icon = -1;  // none shown yet
    QString Hint;
};

}  // namespace orvane
