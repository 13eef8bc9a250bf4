// An exclusive lock held for a whole run: the one thing that guarantees a
// single tracker per user, whatever becomes of the instance socket. The system
// drops it when the process ends, also after a crash.
//
// On NFS the kernel carries the lock as a whole-file write lock of the lock
// manager, which needs the file open for writing (so the file is opened
// read-write) and belongs to the process rather than to the descriptor: the
// process holding it must not open and close the same file elsewhere, or the
// close drops the lock.
#pragma once

#include <QString>

namespace orvane {

class TRunLock {
  public:
    TRunLock() = default;
    ~TRunLock();
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    enum class TResult { Taken, HeldByAnother, Failed };
    // Takes the lock on the file (made 0600 when missing; a symlink, FIFO,
    // device or anything but a regular file of this user there is refused
    // before it is opened). Failed gives the reason in *error.
    TResult Take(const QString& fileName, QString* error = nullptr);
    // Whether another process holds the lock on the file now. Never to be
    // asked by the process that holds it (see above).
    static bool HeldByAnother(const QString& fileName);
    bool Held() const { return Descriptor >= 0; }
    void Release();

  private:
    int Descriptor = -1;
};

}  // namespace orvane
