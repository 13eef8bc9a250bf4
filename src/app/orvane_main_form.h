// The main window: its caption, menus, placement and minimising, and the boxes
// it shows. Everything else of the run it takes from the program core.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/orvane_core.h"
#include "tray/tray_icon_widget.h"

class QAction;
class QMenu;

namespace orvane {

class TFrmAbout;
class TFrmInfoPanel;
class TFrmOptions;
class TFrmSplash;
class TFrmRestriction;
class TLogBrowserWidget;
class TReportMenuWidget;

class TOrvaneMainForm : public QMainWindow, public TCoreWindow, public TRestrictionSink {
    Q_OBJECT
  public:
    explicit TOrvaneMainForm(TOrvaneCore& core, QWidget* parent = nullptr);
    ~TOrvaneMainForm() override;

    // "Orvane " + the version text.
    static QString CaptionText();
    static QString VersionText();

    TOrvaneCore& Core() { return CoreRef; }

    // Enables the polling timer: the first tick comes 200 ms later.
    void StartPolling();
    // A later start asked for us: show the window in front, restored.
    void BringToFront();
    // The orderly end: "E&xit", the run menu's "@DoExit", "quit" from /U, SIGTERM.
    void MnuExitClick();

    // The info panel (not owned): the live accounting fills it, the tick shows
    // and hides it, a double click on it brings this window back.
    void SetInfoPanel(TFrmInfoPanel* panel);
    // The options dialog (not owned): "&Options..." and the run menu's
    // "@ShowOptions" open it through ShowOptions.
    void SetOptionsDialog(TFrmOptions* dialog);

    QMenu* MnuLanguage = nullptr;
    QAction* MnuExit = nullptr;
    QAction* MnuOptions = nullptr;
    // The restriction warning window while it exists.
    QPointer<TFrmRestriction> FrmRestriction;

    // The tray icon and the run menu.
    TTrayIconWidget& Tray() { return *TrayIcon; }
    // Opens the run menu with its right edge at the point (global coordinates).
    void PopupRunMenu(const QPoint& rightEdge) { TrayIcon->PopupRunMenu(rightEdge); }

    // The about box ("&About", the run menu's "@ShowAbout"), made for the
    // opening; while one is open, it comes to the front instead.
    void MnuAboutClick();
    // The splash at start; destroyed once it is done.
    void ShowSplash();
    QAction* MnuAbout = nullptr;
    QPointer<TFrmAbout> FrmAbout;
    QPointer<TFrmSplash> FrmSplash;

  public slots:
    // The options dialog, modal to this window; true when closed with OK.
    // Nothing happens while it is showing already.
    bool ShowOptions();

    // The log browser: tree, list, filters, status bar, "&Edit" and "&?".
    TLogBrowserWidget* Browser() const { return BrowserWidget; }
    // The report, the export and the import of the "&Log" menu.
    TReportMenuWidget* ReportMenus() const { return Reports; }

  signals:
    // The window has closed through the orderly path; the run ends.
    void MainFormClosed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    void CreateMenus();
    void ApplyLanguageIndex(int index);

    // TCoreWindow
    void ShowCaption() override;
    void BuildLanguageMenu() override;
    void MinimizeForSave() override;
    void SavePlacement() override;
    void UpdateInfoPanelVisibility(int connectionCount) override;
    void BuildRunMenu() override;
    void EnableDisconnectItem(bool enabled) override;

    // TRestrictionSink: the warning window is made on the first firing and
    // destroyed once it was dismissed.
    void ShowRestriction(const QString& action, const QString& reason) override;
    bool RestrictionShown() const override;
    void RestrictionDone();

    // The browser's part of the tick.
    void CreateBrowser();
    void LoadBrowserState() override;
    void SaveBrowserState() override;
    void StartDispatcher() override;
    void MoveDateFilterToNewDay() override;

    TOrvaneCore& CoreRef;
    QPointer<TFrmInfoPanel> InfoPanel;
    TTrayIconWidget* TrayIcon = nullptr;
    QPointer<TFrmOptions> OptionsDialog;
    TLogBrowserWidget* BrowserWidget = nullptr;
    TReportMenuWidget* Reports = nullptr;
    bool ExitRequested = false;
    bool CloseDone = false;
};

}  // namespace orvane
