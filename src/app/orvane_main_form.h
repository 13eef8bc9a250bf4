// The main window: its caption, menus, placement and minimising, and the boxes
// it shows. Everything else of the run it takes from the program core.
#pragma once

#include <QMainWindow>

#include "app/orvane_core.h"

class QAction;
class QMenu;

namespace orvane {

class TLogBrowserWidget;

class TOrvaneMainForm : public QMainWindow, public TCoreWindow {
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

    QMenu* MnuLanguage = nullptr;
    QAction* MnuExit = nullptr;

    // The log browser: tree, list, filters, status bar, "&Edit" and "&?".
    TLogBrowserWidget* Browser() const { return BrowserWidget; }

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

    // The browser's part of the tick.
    void CreateBrowser();
    void LoadBrowserState() override;
    void SaveBrowserState() override;
    void StartDispatcher() override;
    void MoveDateFilterToNewDay() override;

    TOrvaneCore& CoreRef;
    TLogBrowserWidget* BrowserWidget = nullptr;
    bool ExitRequested = false;
    bool CloseDone = false;
};

}  // namespace orvane
