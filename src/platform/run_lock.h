// An exclusive lock held for a whole run: the one thing that guarantees a
// single tracker per user, whatever becomes of the instance socket. The system
// drops it when the process ends, also after a crash.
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
    // Takes the lock on the file (made 0600 when missing; a symlink or anything
    // but a regular file there is refused). Failed gives the reason in *error.
    TResult Take(const QString& fileName, QString* error = nullptr);
    // Whether another process holds the lock on the file now.
    static bool HeldByAnother(const QString& fileName);
    bool Held() const { return Descriptor >= 0; }
    void Release();

  private:
    int Descriptor = -1;
};

}  // namespace orvane
