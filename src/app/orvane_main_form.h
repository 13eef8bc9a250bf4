// The main window: owns the run's program-wide objects, drives the polling
// loop and ends the program in order. Its tick logic lives in TPollLoop; this
// class forwards the loop's calls to the parts that do the work.
#pragma once

#include <QMainWindow>
#include <memory>

#include "app/live_connections.h"
#include "app/poll_loop.h"

class QAction;
class QMenu;

namespace orvane {

class TApplicationContext;
class TConnectionTracker;
class TLinkSource;
class TLngList;
class TPriceRules;
class TCostCalculator;
class TLiveAccounting;
class TSystemLinkSource;
class TZuLog;

class TOrvaneMainForm : public QMainWindow, public TPollHost {
    Q_OBJECT
  public:
    // demo: the links come from the built-in timeline instead of the system.
    explicit TOrvaneMainForm(QWidget* parent = nullptr, bool demo = false);
    ~TOrvaneMainForm() override;

    // "Orvane " + the version text.
    static QString CaptionText();
    static QString VersionText();

    TApplicationContext& Context() { return *AppContext; }
    TPollLoop& Loop() { return *PollLoop; }
    TZuLog& ConnectionLog() { return *Log; }
    TConnectionTracker& ConnectionTracker() { return *Tracker; }
    TLinkSource& LinkSource() { return *Links; }

    // Enables the polling timer: the first tick comes 200 ms later.
    void StartPolling();
    // A later start asked for us: show the window in front, restored.
    void BringToFront();
    // The orderly end: "E&xit", the run menu's "@DoExit", "quit" from /U, SIGTERM.
    void MnuExitClick();
    // Start-up calls this when ShowSplash is on.
    void ShowSplash();

    QMenu* MnuLanguage = nullptr;
    QAction* MnuExit = nullptr;

  signals:
    // The window has closed through the orderly path; the run ends.
    void MainFormClosed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    void CreateMenus();
    void SetLanguageMenuEnabled(bool enabled);

    // The private notifications, handled between ticks.
    void ReloadLog();
    void DestroySplash();
    void DestroyWarningWindow();

    // TPollHost: what the window does itself.
    void LoadSettings() override;
    void ShowCaption() override;
    void MinimizeForSave() override;
    void SavePlacement() override;
    void BuildLanguageMenu() override;
    void SaveBrowserState() override;

    // TPollHost: the tracker and the log.
    void LoadState() override;
    void OpenLog() override;
    void PrepareTrafficCounters() override;
    void PollConnections(TPollLoop& loop) override;
    int ConnectionCount() const override;
    void SaveState() override;
    void DropAllConnections() override;
    void PlayEventSound(int sound) override;
    void RemoveOldRecords() override;
    void ClearConnections() override;
    void LiveAccounting() override;
    void SetTrayIcon(int icon) override;

  public:
    // The tray's icon and hint as the live accounting and the tracker last set them.
    const TTrayState& TrayState() const { return Tray; }
    // The price rules, loaded with the options on the first tick.
    TPriceRules& Prices() { return *PriceRules; }

  private:
    void ApplyLanguageIndex(int index);

    std::unique_ptr<TApplicationContext> AppContext;
    std::unique_ptr<TPollLoop> PollLoop;
    bool Demo;
    std::unique_ptr<TLinkSource> Links;
    TSystemLinkSource* SystemLinks = nullptr;  // Links, unless in the demo
    std::unique_ptr<TZuLog> Log;
    std::unique_ptr<TConnectionTracker> Tracker;
    std::unique_ptr<TLngList> Languages;
    std::unique_ptr<TPriceRules> PriceRules;
    std::unique_ptr<TCostCalculator> Costs;
    std::unique_ptr<TLiveAccounting> Live;
    TTrayState Tray;
    QString ChosenLanguage;  // the Sign of the language applied, stored at close
    bool ExitRequested = false;
    bool CloseDone = false;
};

}  // namespace orvane
