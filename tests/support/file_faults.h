// Faults a file can meet on a user's machine, made for a test: a full disk
// (a file size limit, which binds root too) and things other than a file at
// a file's name.
#pragma once

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstring>
#include <mutex>

namespace orvane::test {

// While it lives, no file of this process grows past the limit: a write that
// would fails with EFBIG (SIGXFSZ ignored), as on a full disk.
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  private:
    struct rlimit Saved;
    void (*OldHandler)(int);
};

// While it lives, every fdatasync of this process is noted with the file it
// flushed, and those of the file named in Fail fail with the error given: a
// disk that cannot keep what it was given.
class TFlushSpy {
  public:
    TFlushSpy();
    ~TFlushSpy();
    TFlushSpy(const TFlushSpy&) = delete;
    TFlushSpy& operator=(const TFlushSpy&) = delete;

    // Every flush of the file fails, or only the next times ones.
    void Fail(const QString& path, int error, int times = -1);
    void Heal() { Fail(QString(), 0); }
    // The files flushed, in turn, as the system names them (from any thread).
    QStringList Flushed() const;

  private:
    friend int SpiedFlush(int fd);
    mutable std::mutex Lock;
    QString FailingPath;
    int Error = 0;
    int Times = -1;
    QStringList Paths;
};

// What may stand at a file's name instead of a file.
enum class TOddFile { SymLink, Folder, Fifo, Socket, Device };

inline const char* OddFileName(TOddFile kind) {
    switch (kind) {
        case TOddFile::SymLink:
            return "a symlink";
        case TOddFile::Folder:
            return "a folder";
        case TOddFile::Fifo:
            return "a FIFO";
        case TOddFile::Socket:
            return "a socket";
        case TOddFile::Device:
            return "a device";
    }
    return "?";
}

// Makes one at path; a symlink points at linkTarget. False when the system
// does not let this process make it (a device needs root).
inline bool MakeOddFile(TOddFile kind, const QString& path, const QString& linkTarget = {}) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
        case TOddFile::SymLink:
            return QFile::link(linkTarget, path);
        case TOddFile::Folder:
            return QDir().mkdir(path);
        case TOddFile::Fifo:
            return ::mkfifo(name.constData(), 0600) == 0;
        case TOddFile::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(name.size()) >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0) return false;
            const bool bound =
                ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        }
        case TOddFile::Device:
            // The null device's numbers: reading or writing it does nothing harmful.
            return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}

inline constexpr TOddFile AllOddFiles[] = {TOddFile::SymLink, TOddFile::Folder, TOddFile::Fifo,
                                           TOddFile::Socket, TOddFile::Device};

}  // namespace orvane::test
