// The program core: the one owner of the run's objects (the settings, the
// options, the log, the link source, the tracker, the price rules and costs,
// the live accounting, the sounds, the languages, the tray's state) and the host
// of every part of the polling tick that needs no window. main() makes it and
// hands it to every window; a test makes one with a scripted source and a
// hand-moved clock and runs ticks without a display.
#pragma once

#include <QObject>
#include <QString>
#include <future>
#include <memory>

#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "accounting/price_rule.h"
#include "app/connection_tracker.h"
#include "app/poll_loop.h"
#include "lang/lng_list.h"
#include "log/zu_log.h"
#include "restrictions/rest_rule.h"
#include "restrictions/restriction_enforcer.h"
#include "settings/hot_key_switch.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "settings/sound.h"
#include "tray/tray_state.h"
#include "util/format.h"

namespace orvane {

class TClock;
class TLinkSource;
class TSoundPlayer;
struct TIniHooks;

// What the tick asks of the windows. The main window fills it in; without one
// (a test, a run without a display) each step does nothing.
class TCoreWindow {
  public:
    virtual ~TCoreWindow() = default;
    virtual void ShowCaption() {}
    virtual void BuildLanguageMenu() {}
    virtual void BuildRunMenu() {}
    virtual void LoadBrowserState() {}
    virtual void StartDispatcher() {}  // the browser's QuickTimer
    virtual void EnableDisconnectItem(bool enabled) {}
    virtual void UpdateInfoPanelVisibility(int connectionCount) {}
    virtual void MoveDateFilterToNewDay() {}  // CbPresetChange
    virtual void MinimizeForSave() {}  // "Launch minimized": the placement restores minimized
    virtual void SavePlacement() {}
    virtual void SaveBrowserState() {}
};

// Where the core keeps its files; an empty value takes the program's place.
struct TCoreFiles {
    QString HomeFolder;      // the log and the state file; HomeFolder() when empty
    QString SettingsFile;    // the user's settings file when empty
    QString LanguageFolder;  // the data folder's language/ when empty
    QString UnsavedFile;     // records the log could not take; UnsavedRecordsFile() when empty
};

class TOrvaneCore : public QObject, private TPollHost {
    Q_OBJECT
  public:
    // The clock and the player are not owned and must outlive the core.
    TOrvaneCore(std::unique_ptr<TLinkSource> links, const TClock& clock, TSoundPlayer& player,
                const TCoreFiles& files = {}, QObject* parent = nullptr);
    ~TOrvaneCore() override;

    void SetWindow(TCoreWindow* window) { Window = window; }

    TSettingsStore& Store() { return *SettingsStore; }
    TOptions& Options() { return OptionValues; }
    TZuLog& Log() { return *ConnectionLog; }
    TLinkSource& Links() { return *LinkSource; }
    TConnectionTracker& Tracker() { return *ConnectionTracker; }
    TPriceRules& PriceRules() { return Prices; }
    TCostCalculator& Costs() { return *CostCalculator; }
    TLiveAccounting& Live() { return *LiveFigures; }
    TRestRules& RestRules() { return RestrictionRules; }
    TRestrictionEnforcer& Restrictions() { return *Enforcer; }
    TSounds& Sounds() { return EventSounds; }
    TLngList& Languages() { return *LanguageList; }
    const TMessageLookup& Messages() const { return *LanguageList; }
    TWeekDayNames& DayNames() { return WeekDayNames; }
    TTrayState& Tray() { return TrayState; }
    // The folder of the log, the state file and the user's runmenu.ini; no final "/".
    const QString& HomeFolderPath() const { return Home; }
    TPollLoop& Loop() { return *PollLoop; }
    const TClock& Clock() const { return ClockRef; }
    // The hot key Ctrl+Alt+HotKey; main() gives it the system's grab.
    THotKeySwitch& HotKey() { return *HotKeyState; }

    // The sections of the main window's settings.
    static QString MainSection() { return QStringLiteral("Main"); }

    // The language list found anew and the language to show: the stored one,
    // else on a first start the one of the user's locale when a file for it is
    // shipped, else English. -1 when no language file was found.
    int ScanLanguages();
    // A language is shown: its sign is stored, and the texts the core keeps
    // (weekday names, sound descriptions) follow it.
    void LanguageApplied(int index);

    // The orderly end: the close sequence of the tick (old records, the final
    // records of the open connections, the state file, the window's placement).
    void Close();

    // The options dialog: SaveIni of the options, the rules and the sounds
    // (false when it failed, after the beep); and a price rule was edited, so
    // the calls in progress are priced anew at the next tick.
    bool SaveSettings();
    void PricesChanged();

  signals:
    // LoadIni has run at the first tick (also when it stopped part-way).
    void SettingsLoaded();
    // A record reached the log and the log was read again. Queued: windows
    // follow the log's counters from here.
    void RecordWritten();
    // A window came up while the main window was minimised: the main window
    // goes back into the tray, if it was there.
    void HideAppRequested();

  private:
    void TellDamagedLanguage(const QString& sign) const;
    // TPollHost: the first tick.
    void LoadSettings() override;
    void ShowCaption() override;
    void LoadState() override;
    void OpenLog() override;
    void BuildLanguageMenu() override;
    void BuildRunMenu() override;
    void LoadBrowserState() override;
    void PrepareTrafficCounters() override;
    void StartDispatcher() override;
    // Every tick.
    void PollConnections(TPollLoop& loop) override;
    int ConnectionCount() const override;
    void EnableDisconnectItem(bool enabled) override;
    void UpdateInfoPanelVisibility(int connectionCount) override;
    void LiveAccounting() override;
    void SaveState() override;
    void MoveDateFilterToNewDay() override;
    void DropAllConnections() override;
    void PlayEventSound(int sound) override;
    void SetTrayIcon(int icon) override;
    // The close.
    void RemoveOldRecords() override;
    void ClearConnections() override;
    void MinimizeForSave() override;
    void SavePlacement() override;
    void SaveBrowserState() override;

    void ReloadLog();
    TIniHooks IniHooks();

    const TClock& ClockRef;
    TCoreWindow* Window = nullptr;
    std::unique_ptr<TSettingsStore> SettingsStore;
    // Waits for the disk after each record; outlives the log and the tracker.
    TDiskWorker DiskWorker;
    TOptions OptionValues;
    TSounds EventSounds;
    std::unique_ptr<TLngList> LanguageList;
    TWeekDayNames WeekDayNames;
    std::unique_ptr<TZuLog> ConnectionLog;
    // The log file read on a thread of its own while the first tick is awaited.
    std::future<std::unique_ptr<TZuLog>> LogReadAhead;
    std::unique_ptr<TLinkSource> LinkSource;
    std::unique_ptr<TConnectionTracker> ConnectionTracker;
    orvane::TPriceRules Prices;
    std::unique_ptr<TCostCalculator> CostCalculator;
    TTrayState TrayState;
    std::unique_ptr<TLiveAccounting> LiveFigures;
    TRestRules RestrictionRules;
    std::unique_ptr<TRestrictionEnforcer> Enforcer;
    std::unique_ptr<TPollLoop> PollLoop;
    std::unique_ptr<THotKeySwitch> HotKeyState;
    QString Home;
    bool Closed = false;
    bool ReloadPending = false;
};

}  // namespace orvane
