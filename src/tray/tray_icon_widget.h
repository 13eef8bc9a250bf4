// The tray icon: its picture and hint follow the tray's state, a left click
// brings the main window back, the run menu is its context menu, and the main
// window minimises into it while a tray exists.
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

#include "tray/run_menu_widget.h"
#include "tray/tray_window_state.h"

class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace orvane {

class TOrvaneCore;

class TTrayIconWidget : public QObject {
    Q_OBJECT
  public:
    // How often the tray host is looked for, so the icon follows one that
    // comes or goes while Orvane runs: after a tick, once this long has
    // passed, and by a timer of its own only while no tick comes. A look asks
    // the X server or the session bus and waits for the answer: not every second.
    static constexpr int TrayCheckMs = 5000;
    static constexpr int TrayCheckAloneMs = 7500;

    // mainWindow is the window that minimises into the tray; the icon and the
    // menu live as long as it does.
    TTrayIconWidget(TOrvaneCore& core, QWidget* mainWindow);
    ~TTrayIconWidget() override;

    QSystemTrayIcon* Icon() const { return TrayIcon; }
    TRunMenuWidget& RunMenu() { return *Menu; }
    const TTrayWindowState& WindowState() const { return State; }

    // Whether a tray host is there; the system's answer unless a test gives one.
    void SetTrayProbe(std::function<bool()> probe);
    // Looks for the tray host now (the ticks do it every TrayCheckMs).
    void CheckTray();
    // Other intervals than TrayCheckMs and TrayCheckAloneMs (tests).
    void SetCheckIntervals(int withTicksMs, int aloneMs);

    // Shows the main window, restored and in front (a left click, "@ShowLog").
    void Restore();
    // Opens the run menu with its right edge at the point (the info panel's right click).
    void PopupRunMenu(const QPoint& rightEdge) { Menu->PopupAt(rightEdge); }
    // The picture shown for each state, for tests and screenshots.
    QIcon Picture(int index) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The icon is turned back on, with a box that says why, while neither it
    // nor the hot key could bring the program back; false then.
    bool KeepReachable();
    void ShowState();
    void ShowIconIfWanted();
    void FollowWindowState();
    void HideToTray();
    void BringBackMinimized();
    void HideAppRequested();

    TOrvaneCore& Core;
    QWidget* MainWindow;
    QSystemTrayIcon* TrayIcon;
    TRunMenuWidget* Menu;
    QTimer* TrayTimer;
    int CheckMs = TrayCheckMs;
    QElapsedTimer SinceCheck;
    std::function<bool()> TrayProbe;
    TTrayWindowState State;
    QIcon Pictures[4];
    std::optional<int> ShownPicture;  // the state whose picture the tray was given last
};

}  // namespace orvane
