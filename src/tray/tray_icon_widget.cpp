#include "tray/tray_icon_widget.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "app/orvane_core.h"
#include "app/poll_loop.h"
#include "tray/run_menu_icons.h"
#include "tray/tray_pictures.h"
#include "util/message_box.h"
#include "util/paths.h"

namespace orvane {

namespace {

bool SystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace

TTrayIconWidget::TTrayIconWidget(TOrvaneCore& core, QWidget* mainWindow)
    : QObject(mainWindow),
      Core(core),
      MainWindow(mainWindow),
      TrayIcon(new QSystemTrayIcon(this)),
      Menu(new TRunMenuWidget(mainWindow)),
      TrayTimer(new QTimer(this)),
      TrayProbe(SystemTrayAvailable),
      State(SystemTrayAvailable(), core.Options().ShowIcon()) {
    // With the main window in the tray, a dialog that closes is the last window
    // to close; the run ends only through its exit path.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    for (int i = 0; i < TrayPictureCount; ++i) Pictures[i] = TrayPicture(i);
    ChooseIconThemeFallback();

    TRunMenuContext context;
    const QString section = mainWindow->objectName();
    context.LanguageText = [&core, section](const QString& key) {
        return core.Languages().Lookup(section, key);
    };
    context.Macros = TRunMacros::ForHomeFolder(core.HomeFolderPath());
    context.FolderIcon = FolderIconFile();
    Menu->SetContext(context);
    // The user's copy; the shipped one where no copy could be made.
    Menu->SetFileNames({core.HomeFolderPath() + QStringLiteral("/runmenu.ini"),
                        DataFile(QStringLiteral("runmenu.ini"))});
    Menu->SetCommand(TRunCommand::ShowLog, [this] { Restore(); });
    Menu->SetCommand(TRunCommand::Disconnect, [&core] { core.Tracker().HangUpAll(); });
    // The tray host places and draws it; hosts that show menus themselves
    // (StatusNotifierItem) take it from here too.
    TrayIcon->setContextMenu(Menu->Menu());

    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click restores through its first click and does nothing more.
                if (reason == QSystemTrayIcon::Trigger) Restore();
            });
    connect(&core.Tray(), &TTrayState::Changed, this, &TTrayIconWidget::ShowState);
    connect(&core.Options(), &TOptions::Changed, this, [this](TOptionId id) {
        if (id != TOptionId::ShowIcon || !KeepReachable()) return;
        if (State.SetIconWanted(Core.Options().ShowIcon())) BringBackMinimized();
        ShowIconIfWanted();
    });
    connect(&core.HotKey(), &THotKeySwitch::StateChanged, this, &TTrayIconWidget::KeepReachable);
    connect(&core.HotKey(), &THotKeySwitch::Pressed, this, &TTrayIconWidget::Restore);
    connect(&core, &TOrvaneCore::HideAppRequested, this, &TTrayIconWidget::HideAppRequested);
    MainWindow->installEventFilter(this);

    TrayTimer->setObjectName(QStringLiteral("TrayTimer"));
    TrayTimer->setInterval(TrayCheckAloneMs);
    connect(TrayTimer, &QTimer::timeout, this, &TTrayIconWidget::CheckTray);
    TrayTimer->start();
    // The check rides on the tick's wake-up, and the tick that looks puts the
    // timer off: while ticks come it never fires (restarting it on every tick
    // would cost more than the look).
    connect(&core.Loop(), &TPollLoop::TickDone, this, [this] {
        if (SinceCheck.isValid() && SinceCheck.elapsed() < CheckMs) return;
        CheckTray();
        TrayTimer->start();
    });

    ShowState();
    ShowIconIfWanted();
}

TTrayIconWidget::~TTrayIconWidget() {
    MainWindow->removeEventFilter(this);
    TrayIcon->hide();
}

QIcon TTrayIconWidget::Picture(int index) const {
    return Pictures[index >= 0 && index < TrayPictureCount ? index : 0];
}

void TTrayIconWidget::SetCheckIntervals(int withTicksMs, int aloneMs) {
    CheckMs = withTicksMs;
    TrayTimer->setInterval(aloneMs);
}

void TTrayIconWidget::SetTrayProbe(std::function<bool()> probe) {
    TrayProbe = std::move(probe);
    CheckTray();
}

void TTrayIconWidget::CheckTray() {
    SinceCheck.start();
    const bool available = TrayProbe();
    if (available == State.TrayIsAvailable()) return;
    if (State.SetTrayAvailable(available)) BringBackMinimized();
    ShowIconIfWanted();
}

bool TTrayIconWidget::KeepReachable() {
    TOptions& options = Core.Options();
    if (options.ShowIcon() || Core.HotKey().Held()) return true;
    // Neither icon nor hot key: nothing would bring the program back.
    QWidget* owner = QApplication::activeModalWidget();
    ShowMessageBox(
        owner ? owner : MainWindow, Core.Messages().Message(QStringLiteral("MsgOptions")),
        Core.Messages().Message(QStringLiteral("MsgNoHotKey")), MbOk | MbIconInformation);
    options.SetShowIcon(true);
    return false;
}

void TTrayIconWidget::ShowIconIfWanted() { TrayIcon->setVisible(State.IconShown()); }

void TTrayIconWidget::ShowState() {
    const TTrayState& tray = Core.Tray();
    // The hint changes every second with the times in it; the picture seldom,
    // and a tray host may be sent a whole new picture each time it is set.
    if (ShownPicture != tray.CurrentIcon()) {
        ShownPicture = tray.CurrentIcon();
        TrayIcon->setIcon(Picture(*ShownPicture));
    }
    const QString hint = tray.CurrentHint();
    TrayIcon->setToolTip(hint.isEmpty() ? QStringLiteral("Orvane") : hint);
}

void TTrayIconWidget::Restore() {
    State.Restored();
    if (MainWindow->isMinimized())
        MainWindow->showNormal();
    else
        MainWindow->show();
    MainWindow->raise();
    MainWindow->activateWindow();
}

void TTrayIconWidget::HideToTray() {
    // Later than the event that minimised it: hiding inside it would be undone.
    QTimer::singleShot(0, this, [this] {
        if (State.HiddenInTray() && MainWindow->isMinimized()) MainWindow->hide();
    });
}

void TTrayIconWidget::BringBackMinimized() {
    if (!MainWindow->isVisible()) MainWindow->showMinimized();
}

void TTrayIconWidget::HideAppRequested() {
    if (State.HideAgain() && MainWindow->isVisible()) MainWindow->hide();
}

void TTrayIconWidget::FollowWindowState() {
    if (!MainWindow->isMinimized())
        State.Restored();
    else if (State.Minimized())
        HideToTray();
}

bool TTrayIconWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != MainWindow) return QObject::eventFilter(watched, event);
    // A hidden window's state may change on its own as it is unmapped, and the
    // desktop's own show events come as it is exposed again: only Orvane's count.
    // So a start with "Launch minimized" goes into the tray, and the raise of a
    // later start brings the window back for good.
    if ((event->type() == QEvent::WindowStateChange && MainWindow->isVisible()) ||
        (event->type() == QEvent::Show && !event->spontaneous()))
        FollowWindowState();
    return QObject::eventFilter(watched, event);
}

}  // namespace orvane
