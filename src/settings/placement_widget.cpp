#include "settings/placement_widget.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include "settings/settings_store.h"

namespace orvane {

namespace {

// A rectangle that no screen shows any part of would leave the window out of
// reach (a monitor that is gone, a smaller screen): bring it back.
QRect OnScreen(QRect rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return rect;
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(rect)) return rect;
    rect.moveTopLeft(WorkAreaRect().topLeft());
    return rect;
}

}  // namespace

bool RestorePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                      const QString& name) {
    if (!window || !store.OpenSection(section, false)) return false;
    TPlacement placement;
    if (!TPlacement::FromBytes(store.ReadBinary(section, name), &placement)) return false;
    if (placement.Normal.width() <= 0 || placement.Normal.height() <= 0) return false;

    // The rectangle is the normal one: leave a maximized or minimized state first.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setWindowState(Qt::WindowNoState);
    window->setGeometry(OnScreen(placement.Normal));
    switch (placement.ShowCommand) {
        case SwHide:
            window->hide();
            break;
        case SwMinimized:
        case 6:  // minimize
        case 7:  // show minimized without activating
            window->showMinimized();
            break;
        case SwMaximized:
            window->showMaximized();
            break;
        default:
            window->show();
            break;
    }
    return true;
}

bool SavePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                   const QString& name) {
    if (!window) return false;
    const Qt::WindowStates state = window->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    TPlacement placement;
    QRect normal = window->geometry();
    if (state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        const QRect restored = window->normalGeometry();
        if (restored.isValid()) normal = restored;
    }
    placement.Normal = normal;
    if (minimized)
        placement.ShowCommand = SwMinimized;
    else if (state & Qt::WindowMaximized)
        placement.ShowCommand = SwMaximized;
    else
        placement.ShowCommand = SwNormal;
    if (!window->isVisible()) placement.ShowCommand = SwHide;
    // The main window minimized for "Launch minimized" may already be gone
    // from the screen; it is still to come back minimized.
    if (minimized && qobject_cast<QMainWindow*>(window)) placement.ShowCommand = SwMinimized;
    return store.WriteBinary(section, name, placement.ToBytes());
}

}  // namespace orvane
