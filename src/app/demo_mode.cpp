#include "app/demo_mode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

namespace orvane {

namespace {

// A folder in a shared /tmp is ours only when we made it: a directory, not a
// link, owned by this user, and closed to everyone else.
bool PrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 0077) == 0;
}

bool MakePrivateFolder(const QByteArray& path) {
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    return PrivateFolder(path);
}

}  // namespace

QString DemoFolder() {
    return QDir::tempPath() + QStringLiteral("/orvane-demo-") + QString::number(getuid());
}

QString PrepareDemoEnvironment() {
    QByteArray folder = QFile::encodeName(DemoFolder());
    if (!MakePrivateFolder(folder)) {
        QByteArray fresh = folder + "-XXXXXX";
        if (!mkdtemp(fresh.data())) return QString();
        folder = fresh;
    }
    const QByteArray config = folder + "/config";
    const QByteArray temp = folder + "/tmp";
    if (!MakePrivateFolder(config) || !MakePrivateFolder(temp)) return QString();
    if (qEnvironmentVariableIsEmpty("ORVANE_HOME")) setenv("ORVANE_HOME", folder.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("TMPDIR", temp.constData(), 1);
    return QFile::decodeName(folder);
}

}  // namespace orvane
