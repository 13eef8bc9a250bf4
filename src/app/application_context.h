// The program-wide objects of one run, owned by the main window and handed to
// whatever needs them: the settings store, the options, and the private
// notifications between the parts.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "settings/options.h"

namespace orvane {

class TSettingsStore;

class TApplicationContext : public QObject {
    Q_OBJECT
  public:
    explicit TApplicationContext(QObject* parent = nullptr);
    ~TApplicationContext() override;

    // The sections of the main window's settings.
    static QString RootSection() { return QString(); }
    static QString MainSection() { return QStringLiteral("Main"); }

    // The executable's folder, with a trailing slash (the value Root).
    static QString ProgramFolder();

    // Opens the settings store and writes Root into it.
    void OpenStore();
    TSettingsStore& Store() { return *SettingsStore; }
    bool HasStore() const { return bool(SettingsStore); }
    void CloseStore();

    TOptions Options;

  signals:
    // Sent queued: the main window handles each between ticks.
    void RecordWritten();
    void SplashDone();
    void WarningWindowDone();

  private:
    std::unique_ptr<TSettingsStore> SettingsStore;
};

}  // namespace orvane
