#include "app/demo_mode.h"

#include <QDir>
#include <QFile>

#include "platform/local_user.h"

namespace orvane {

QString DemoFolder() {
    return QDir::tempPath() + QStringLiteral("/orvane-demo-") + QString::number(UserId());
}

QString PrepareDemoEnvironment() {
    QString folder = DemoFolder();
    if (!MakePrivateFolder(folder)) {
        folder = MakeUniquePrivateFolder(folder + u'-');
        if (folder.isEmpty()) return QString();
    }
    const QString config = folder + QStringLiteral("/config");
    const QString temp = folder + QStringLiteral("/tmp");
    if (!MakePrivateFolder(config) || !MakePrivateFolder(temp)) return QString();
    // The demo's log, state file and settings are its own whatever the user set,
    // so a demo never writes into the user's log.
    qputenv("ORVANE_HOME", QFile::encodeName(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    return folder;
}

}  // namespace orvane
