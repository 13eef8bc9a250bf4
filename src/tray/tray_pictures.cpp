/*
 * Hands out the tray's built-in pictures, registering the compiled-in resources before a ":/" path
 * is given to a caller.
 */
#include "tray/tray_pictures.h"

// Outside the namespace, as the resource's registration asks.
static void InitTrayResources() { Q_INIT_RESOURCE(tray); }

namespace orvane {

namespace {

void EnsureResources() {
    // The initialiser of a function's static runs once, so repeated calls register nothing again.
    static const bool done = [] {
        InitTrayResources();
        return true;
    }();
    (void)done;
}

}  // namespace

QIcon TrayPicture(int index) {
    EnsureResources();
    if (index < 0 || index >= TrayPictureCount) index = 0;
    return QIcon(QStringLiteral(":/TrayIcon%1.svg").arg(index));
}

QString FolderIconFile() {
    EnsureResources();
    return QStringLiteral(":/folder.svg");
}

}  // namespace orvane
