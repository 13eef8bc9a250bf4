#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {
// fdatasync's errno, or 0; a file system that cannot sync (EINVAL) has nothing more to do.
int DataSyncError(int fd) { return ::fdatasync(fd) != 0 && errno != EINVAL ? errno : 0; }

// A settings file is a few kilobytes; a larger one is not worth a copy in memory.
constexpr qint64 MaxKeptCopy = 4 * 1024 * 1024;

// Why a thing of this kind is not opened as a file; none for a regular file.
const char* RefusalOf(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISLNK(mode)) return "is a symbolic link, which Orvane does not follow";
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

QByteArray PathOf(const QString& name) { return QFile::encodeName(name); }

// The open of a name we looked at a moment ago. O_NOFOLLOW refuses a symlink
// put there since, O_NONBLOCK keeps a FIFO from blocking the open; the mode
// check afterwards refuses what is not a regular file. -1 and the error otherwise.
int OpenChecked(const QString& name, int flags, TFileError* error) {
    const int fd = ::open(PathOf(name).constData(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP)
            error->Set(TFileFault::Refused, QString::fromLatin1(RefusalOf(S_IFLNK)));
        else
            error->SetErrno(code);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error->SetErrno(errno);
        ::close(fd);
        return -1;
    }
    if (const char* refusal = RefusalOf(st.st_mode)) {
        error->Set(TFileFault::Refused, QString::fromLatin1(refusal));
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// 0 when every byte was written, else the errno of the failure.
int WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

// Qt's words for a failed write are often only "Unknown error": the errno the
// failed system call left says what happened (run with errno cleared before).
QString ReasonOf(const QFileDevice& file) {
    const int code = errno;
    return code != 0 ? SystemReason(code) : file.errorString();
}

// Follows symlinks as QSaveFile does, to the file a writer really replaces.
QString ResolvedName(const QString& name) {
    QFileInfo info(name);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

}  // namespace

void TFileError::Set(TFileFault fault, const QString& reason) {
    Fault = fault;
    Reason = reason;
}

void TFileError::SetErrno(int error) {
    Set(error == ENOENT ? TFileFault::Missing : TFileFault::Failed, SystemReason(error));
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

TFileError CheckFileName(const QString& name) {
    TFileError error;
    struct stat st;
    if (::lstat(PathOf(name).constData(), &st) != 0) {
        error.SetErrno(errno);
        return error;
    }
    if (const char* refusal = RefusalOf(st.st_mode))
        error.Set(TFileFault::Refused, QString::fromLatin1(refusal));
    return error;
}

std::unique_ptr<QFile> OpenForReading(const QString& name, TFileError* error) {
    TFileError local;
    TFileError& e = error ? *error : local;
    // Looked at first, so that a device is never opened at all.
    e = CheckFileName(name);
    if (!e.Ok()) return nullptr;
    const int fd = OpenChecked(name, O_RDONLY, &e);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        e.Set(TFileFault::Failed, file->errorString());
        ::close(fd);
        return nullptr;
    }
    return file;
}

namespace {
TFileStamp StampOfDescriptor(int fd) {
    TFileStamp stamp;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return stamp;
    stamp.Valid = true;
    stamp.Device = quint64(st.st_dev);
    stamp.Inode = quint64(st.st_ino);
    stamp.Size = qint64(st.st_size);
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}
}  // namespace

TFileStamp StampOf(const QFileDevice& file) { return StampOfDescriptor(file.handle()); }

int FlushBatch(const TAppendBatch& batch) { return batch.Fd < 0 ? 0 : DataSyncError(batch.Fd); }

void CutBackBatch(TAppendBatch& batch) {
    if (batch.Fd < 0) return;
    if (::ftruncate(batch.Fd, batch.SizeBefore) == 0) ::fdatasync(batch.Fd);
    CloseBatch(batch);
}

void CloseBatch(TAppendBatch& batch) {
    if (batch.Fd >= 0) ::close(batch.Fd);
    batch.Fd = -1;
}

TPendingAppends::~TPendingAppends() {
    if (Fd >= 0) ::close(Fd);
}

TAppendBatch TPendingAppends::Take() {
    TAppendBatch batch{Fd, SizeBefore};
    Fd = -1;
    return batch;
}

bool TPendingAppends::Flush(TFileError* error) {
    TAppendBatch batch = Take();
    if (batch.Fd < 0) return true;
    int failure = FlushBatch(batch);
    if (failure != 0) {
        CutBackBatch(batch);
    } else if (::close(batch.Fd) != 0 && errno != EINTR) {
        failure = errno;
    }
    if (failure == 0) return true;
    if (error) error->Set(TFileFault::Failed, SystemReason(failure));
    return false;
}

bool AppendToFile(const QString& name, QByteArrayView bytes, TFileError* error, TFileStamp* before,
                  TFileStamp* after, TPendingAppends* later) {
    TFileError local;
    TFileError& e = error ? *error : local;
    e = CheckFileName(name);
    if (e.Fault == TFileFault::Refused) return false;
    e = TFileError();
    const int fd = OpenChecked(name, O_WRONLY | O_APPEND | O_CREAT, &e);
    if (fd < 0) {
        // Nothing at the name is no excuse here: the folder is what is missing.
        if (e.Fault == TFileFault::Missing) e.Fault = TFileFault::Failed;
        return false;
    }
    struct stat st;
    int failure = ::fstat(fd, &st) == 0 ? 0 : errno;
    const bool sized = failure == 0;
    if (before) *before = StampOfDescriptor(fd);
    if (failure == 0) failure = WriteAll(fd, bytes);
    if (after) *after = StampOfDescriptor(fd);
    if (failure == 0 && later) {
        // Pending appends to a file that no longer stands at the name are not
        // in the file there, whatever the disk makes of them.
        if (later->Pending() &&
            (later->Device != quint64(st.st_dev) || later->Inode != quint64(st.st_ino)))
            later->Flush(nullptr);
        if (later->Pending()) {
            // The earlier descriptor's flush takes these bytes along, and tells
            // what the disk made of them.
            ::close(fd);
            return true;
        }
        later->Fd = fd;
        later->SizeBefore = qint64(st.st_size);
        later->Device = quint64(st.st_dev);
        later->Inode = quint64(st.st_ino);
        return true;
    }
    // On the disk before we answer: a record is worth a flush.
    if (failure == 0) failure = DataSyncError(fd);
    if (failure != 0 && sized) {
        // What was written of a line that failed part-way would read back as a
        // shorter, valid record: cut it off.
        if (::ftruncate(fd, st.st_size) == 0) ::fdatasync(fd);
    }
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        e.Set(TFileFault::Failed, SystemReason(failure));
        return false;
    }
    return true;
}

bool FolderWritable(const QString& folder, QString* why) {
    QByteArray probe = QFile::encodeName(folder) + "/.orvane-write-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        if (why) *why = SystemReason(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

bool RemoveFile(const QString& name, TFileError* error) {
    TFileError local;
    TFileError& e = error ? *error : local;
    e = CheckFileName(name);
    if (!e.Ok()) return false;
    if (::unlink(PathOf(name).constData()) != 0) {
        e.SetErrno(errno);
        return false;
    }
    return true;
}

// ---- TSafeSave

TSafeSave::TSafeSave(const QString& name, TRights rights)
    : Name(name), Rights(rights), File(name) {}

TSafeSave::~TSafeSave() { Cancel(); }

bool TSafeSave::Fail(TFileFault fault, const QString& reason) {
    if (LastError.Ok()) LastError.Set(fault, reason);
    return false;
}

bool TSafeSave::Open() {
    if (IsOpen) return true;
    if (Done) return Fail(TFileFault::Failed, QStringLiteral("already written"));
    const TFileError at = CheckFileName(Name);
    if (at.Fault == TFileFault::Refused) {
        LastError = at;
        Done = true;
        return false;
    }
    errno = 0;
    if (!File.open(QIODevice::WriteOnly)) {
        Done = true;
        return Fail(TFileFault::Failed, ReasonOf(File));
    }
    IsOpen = true;
    // QSaveFile gives a new file the umask's rights and an old one its own.
    if ((Rights == Private || at.Fault != TFileFault::None) &&
        !File.setPermissions(PrivateFileRights)) {
        const QString reason = File.errorString();
        Cancel();
        return Fail(TFileFault::Failed, reason);
    }
    // QSaveFile resolved a symlink at the name when it opened; one put there
    // after the look above must not have its target replaced.
    const TFileError again = CheckFileName(Name);
    if (again.Fault == TFileFault::Refused) {
        Cancel();
        LastError = again;
        return false;
    }
    return true;
}

bool TSafeSave::Write(QByteArrayView bytes) {
    if (!IsOpen) return Fail(TFileFault::Failed, QStringLiteral("not open"));
    if (!LastError.Ok()) return false;
    errno = 0;
    if (File.write(bytes.data(), bytes.size()) != bytes.size())
        return Fail(TFileFault::Failed, ReasonOf(File));
    return true;
}

bool TSafeSave::Commit() {
    if (!IsOpen) return Fail(TFileFault::Failed, QStringLiteral("not open"));
    if (LastError.Ok() && File.error() != QFileDevice::NoError)
        Fail(TFileFault::Failed, File.errorString());
    // The commit's own close would flush the rest and not tell of a failure.
    errno = 0;
    if (LastError.Ok() && !File.flush()) Fail(TFileFault::Failed, ReasonOf(File));
    if (LastError.Ok()) {
        // The rename would replace a symlink put at the name meanwhile.
        const TFileError at = CheckFileName(Name);
        if (at.Fault == TFileFault::Refused) LastError = at;
    }
    if (!LastError.Ok()) {
        Cancel();
        return false;
    }
    IsOpen = false;
    Done = true;
    errno = 0;
    if (!File.commit()) return Fail(TFileFault::Failed, ReasonOf(File));
    return true;
}

void TSafeSave::Cancel() {
    if (!IsOpen) return;
    IsOpen = false;
    Done = true;
    File.cancelWriting();
    // Removes the file written aside.
    File.commit();
}

namespace {

// A name for a file written aside, in the folder of path; none is made.
QByteArray AsideName(const QByteArray& path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

}  // namespace

// What TSafeSave does, in the system's calls alone: the state file is saved
// every ten seconds, and Qt's file classes make more than twice as many.
bool SaveFile(const QString& name, QByteArrayView bytes, TFileError* error,
              TSafeSave::TRights rights) {
    TFileError local;
    TFileError& e = error ? *error : local;
    e = TFileError();
    const QByteArray path = PathOf(name);
    struct stat st;
    bool existed = false;
    if (::lstat(path.constData(), &st) == 0) {
        if (const char* refusal = RefusalOf(st.st_mode)) {
            e.Set(TFileFault::Refused, QString::fromLatin1(refusal));
            return false;
        }
        existed = true;
        // As QSaveFile does: a file we may not write is not replaced either.
        if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) {
            e.Set(TFileFault::Failed, SystemReason(errno));
            return false;
        }
    }
    const mode_t mode =
        rights == TSafeSave::Private || !existed ? mode_t(S_IRUSR | S_IWUSR) : st.st_mode & 07777;
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);

    // Written as a file without a name where the file system can (nothing is
    // left behind if we end half-way), else under a name of its own.
    QByteArray aside;
    auto write = [&](bool unnamed) {
        aside.clear();
        int fd = -1;
        if (unnamed) {
            fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        } else {
            aside = path + ".XXXXXX";
            fd = ::mkostemp(aside.data(), O_CLOEXEC);
            if (fd < 0) aside.clear();
        }
        if (fd < 0) return errno;
        auto fail = [&](int code) {
            ::close(fd);
            if (!aside.isEmpty()) ::unlink(aside.constData());
            aside.clear();
            return code;
        };
        if (::fchmod(fd, mode) != 0) return fail(errno);
        if (const int code = WriteAll(fd, bytes)) return fail(code);
        if (const int code = DataSyncError(fd)) return fail(code);
        // The rename would replace a symlink put at the name meanwhile.
        const TFileError at = CheckFileName(name);
        if (at.Fault == TFileFault::Refused) {
            fail(0);
            e = at;
            return 0;
        }
        if (unnamed) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            for (int attempt = 0; attempt < 100 && aside.isEmpty(); ++attempt) {
                const QByteArray candidate = AsideName(path);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(),
                             AT_SYMLINK_FOLLOW) == 0)
                    aside = candidate;
                else if (errno != EEXIST)
                    return fail(errno);
            }
            if (aside.isEmpty()) return fail(EEXIST);
        }
        if (::rename(aside.constData(), path.constData()) != 0) return fail(errno);
        aside.clear();
        ::close(fd);
        return 0;
    };
    int failure = write(true);
    // No unnamed files here (an old kernel, some file systems), or no /proc to name one by.
    if (failure == EOPNOTSUPP || failure == EISDIR || failure == EINVAL || failure == ENOENT)
        failure = write(false);
    if (failure != 0) e.Set(TFileFault::Failed, SystemReason(failure));
    return e.Ok();
}

// ---- TKeptFile

TKeptFile::TKeptFile(const QString& name) : Target(ResolvedName(name)) {
    const TFileError at = CheckFileName(Target);
    if (at.Fault == TFileFault::Missing) {
        Kept = true;
        return;
    }
    if (!at.Ok()) return;
    Existed = true;
    const QString link = Target + QStringLiteral(".kept");
    // One left by a run that ended before it could drop it is stale by now.
    ::unlink(PathOf(link).constData());
    if (::link(PathOf(Target).constData(), PathOf(link).constData()) == 0) {
        LinkName = link;
        Kept = true;
        return;
    }
    // No hard links in this folder (a FAT stick, say): a copy serves.
    TFileError error;
    std::unique_ptr<QFile> file = OpenForReading(Target, &error);
    if (!file || file->size() > MaxKeptCopy) return;
    Copy = file->readAll();
    Kept = file->error() == QFileDevice::NoError;
}

TKeptFile::~TKeptFile() {
    if (!LinkName.isEmpty()) ::unlink(PathOf(LinkName).constData());
}

bool TKeptFile::Restore(TFileError* error) {
    TFileError local;
    TFileError& e = error ? *error : local;
    e = TFileError();
    if (!Kept) {
        e.Set(TFileFault::Failed, QStringLiteral("the old content could not be kept"));
        return false;
    }
    if (!Existed) {
        if (::unlink(PathOf(Target).constData()) != 0 && errno != ENOENT) {
            e.SetErrno(errno);
            return false;
        }
        return true;
    }
    if (!LinkName.isEmpty()) {
        if (::rename(PathOf(LinkName).constData(), PathOf(Target).constData()) != 0) {
            e.SetErrno(errno);
            return false;
        }
        LinkName.clear();
        return true;
    }
    return SaveFile(Target, Copy, &e, TSafeSave::KeepExisting);
}

}  // namespace orvane
