#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/safe_file.h"

namespace orvane {

namespace {

// Whether the name may be opened as a lock file: missing, or a regular file.
// Looked at before the open, so that a device is never opened at all.
bool MayOpen(const QString& fileName, QString* error) {
    const TFileError check = CheckFileName(fileName);
    if (check.Ok() || check.Fault == TFileFault::Missing) return true;
    if (error)
        *error = check.Fault == TFileFault::Refused ? QStringLiteral("it ") + check.Reason
                                                    : check.Reason;
    return false;
}

int OpenLockFile(const QString& fileName, QString* error) {
    if (!MayOpen(fileName, error)) return -1;
    // O_NOFOLLOW and O_NONBLOCK for a symlink or FIFO put there since the look.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (error) *error = SystemReason(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        if (error) *error = QStringLiteral("it is not a file of this user");
        return -1;
    }
    return fd;
}

}  // namespace

TRunLock::~TRunLock() { Release(); }

TRunLock::TResult TRunLock::Take(const QString& fileName, QString* error) {
    Release();
    const int fd = OpenLockFile(fileName, error);
    if (fd < 0) return TResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) return TResult::HeldByAnother;
        // ENOLCK: an NFS mount without a lock manager. Nothing can then tell
        // whether another run writes there.
        if (error) *error = SystemReason(code);
        return TResult::Failed;
    }
    Descriptor = fd;
    return TResult::Taken;
}

bool TRunLock::HeldByAnother(const QString& fileName) {
    if (!MayOpen(fileName, nullptr)) return false;
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void TRunLock::Release() {
    if (Descriptor < 0) return;
    ::close(Descriptor);  // drops the lock
    Descriptor = -1;
}

}  // namespace orvane
