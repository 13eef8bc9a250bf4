/*
 * Lists one folder sorted by name and drops hidden and backup files by their names alone; the
 * content of a file is not looked at.
 */
#include "platform/ppp_peers.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

bool IsBackupName(const QString& name) {
    static const char* const endings[] = {"~",         ".bak",      ".orig",      ".old",
                                          ".dpkg-old", ".dpkg-new", ".dpkg-dist", ".swp"};
    for (const char* ending : endings)
        if (name.endsWith(QLatin1String(ending))) return true;
    // One leading '#' is enough, so "#isp" is left out as well as "#isp#".
    return name.startsWith(u'#');
}

}  // namespace

QStringList PppPeerNames(const QString& root) {
    QDir peers(QDir(root).filePath(QStringLiteral("etc/ppp/peers")));
    QStringList names;
    const QFileInfoList files = peers.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // "isp.bak" is skipped here, while "isp.bak2" stays.
        if (name.startsWith(u'.') || IsBackupName(name)) continue;
        names.append(name);
    }
    return names;
}

}  // namespace orvane
