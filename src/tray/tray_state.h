// The tray icon's picture and hint as the live accounting and the tracker set
// them. The tray icon window shows what this holds.
#pragma once

#include <QObject>
#include <QString>

#include "accounting/live_accounting.h"

namespace orvane {

// The error picture, set when polling failed or the links cannot be listed.
inline constexpr int TrayIconError = 1;

class TTrayState : public QObject, public TTraySink {
    Q_OBJECT
  public:
    explicit TTrayState(QObject* parent = nullptr) : QObject(parent) {}

    int CurrentIcon() const override { return Icon; }
    void SetIcon(int index) override;
    void SetHint(const QString& hint) override;
    QString CurrentHint() const { return Hint; }

  signals:
    // The picture or the hint changed.
    void Changed();

  private:
    int Icon = -1;  // none shown yet
    QString Hint;
};

}  // namespace orvane
