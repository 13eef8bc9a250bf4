#include "util/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {

namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

QString ExecutableFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// The read-only places in the order they are searched after the home folder.
QStringList SharedDataPlaces() {
    QStringList places;
    // Beside the executable's own prefix first, so a package installed under
    // another prefix than the build's still finds its files.
    const QString exe = ExecutableFolder();
    if (!exe.isEmpty()) {
        const QString relative = QDir::cleanPath(exe + QStringLiteral("/../share/orvane"));
        if (relative != QStringLiteral(ORVANE_INSTALL_DATA_DIR) && QFileInfo(relative).isDir())
            places << relative;
    }
    places << QStringLiteral(ORVANE_INSTALL_DATA_DIR);
    const QString source = QStringLiteral(ORVANE_SOURCE_DATA_DIR);
    if (!source.isEmpty()) places << source;
    return places;
}

}  // namespace

QString HomeFolder() {
    QString folder = qEnvironmentVariable("ORVANE_HOME");
    if (folder.isEmpty()) {
        const QString exe = ExecutableFolder();
        if (!exe.isEmpty() && QFileInfo::exists(exe + QLatin1String("/orvane.portable"))) {
            folder = exe;
        } else {
            // $XDG_DATA_HOME, or ~/.local/share when it is unset.
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QLatin1String("/orvane");
        }
    }
    folder = Clean(folder);
    if (!QFileInfo(folder).isDir()) {
        // The folders above are the desktop's; ours holds a call history, the
        // user's alone.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

QString HomeFile(const QString& name) { return HomeFolder() + u'/' + name; }

QString UnsavedRecordsFile() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
    return Clean(state) + QStringLiteral("/orvane/unsaved.txt");
}

QString DataFolder() {
    // A place counts as the data folder when it holds the language files; the
    // home folder normally holds only the user's own copies of a few files.
    const QStringList shared = SharedDataPlaces();
    const QStringList places = QStringList{HomeFolder()} + shared;
    for (const QString& place : places)
        if (QFileInfo(place + QLatin1String("/language")).isDir()) return place;
    for (const QString& place : shared)
        if (QFileInfo(place).isDir()) return place;
    return shared.first();
}

QString DataFile(const QString& relative) {
    const QStringList places = QStringList{HomeFolder()} + SharedDataPlaces();
    for (const QString& place : places) {
        const QString path = place + u'/' + relative;
        if (QFileInfo::exists(path)) return path;
    }
    return SharedDataPlaces().first() + u'/' + relative;
}

void SeedHomeFolder() {
    const QString home = HomeFolder();
    for (const QString& name : {QStringLiteral("runmenu.ini"), QStringLiteral("report.css")}) {
        const QString target = home + u'/' + name;
        if (QFileInfo::exists(target)) continue;
        for (const QString& place : SharedDataPlaces()) {
            const QString source = place + u'/' + name;
            if (!QFileInfo(source).isFile()) continue;
            // The copy is the user's to edit and to read alone, as every file of
            // the home folder, whatever rights the installed file has.
            if (QFile::copy(source, target))
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            break;
        }
    }
}

}  // namespace orvane
