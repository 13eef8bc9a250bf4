/*
 * Owners are compared by the real user id, which comes from lstat for folders and from the
 * kernel's SO_PEERCRED for sockets. MakePrivateFolder ends in IsPrivateFolder, so an existing
 * folder must pass the same test as a new one.
 */
#include "platform/local_user.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace orvane {

QString SystemUserName() {
    // Asked once: the user of a running program does not change.
    static const QString name = [] {
        const passwd* entry = getpwuid(getuid());
        const QString text =
            entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name).trimmed() : QString();
        return text.isEmpty() ? QStringLiteral("Unknow") : text;
    }();
    return name;
}

uint UserId() { return uint(getuid()); }

bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    // 077 covers the rights of group and others: 0700 & 077 is 0 and passes, 0750 & 077 is 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool MakePrivateFolder(const QString& path) {
    // EEXIST may also mean a file or symlink of that name, which the check below turns down.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateFolder(path);
}

QString MakeUniquePrivateFolder(const QString& prefix) {
    QByteArray name = QFile::encodeName(prefix) + "XXXXXX";
    if (!::mkdtemp(name.data())) return QString();
    return QFile::decodeName(name);
}

bool PeerIsSameUser(qintptr descriptor) {
    if (descriptor < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return length == sizeof(credentials) && credentials.uid == ::getuid();
}

}  // namespace orvane
