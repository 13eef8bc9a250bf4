#include "platform/autostart.h"

#include <QFile>
#include <QStandardPaths>

namespace orvane {

QString AutostartFile() {
    // GenericConfigLocation follows $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/orvane.desktop");
}

void RemoveAutostartEntry() { QFile::remove(AutostartFile()); }

}  // namespace orvane
