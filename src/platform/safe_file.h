// Our files, opened and written by name so that a full disk, a crash or a
// stranger's link in our folder loses nothing:
//  - nothing is opened through a symlink, and a folder, FIFO, device or socket
//    standing at a file's name is refused before it is opened (a FIFO would
//    block the open for ever, a device may act on being opened);
//  - a whole file is written aside, flushed and checked, and only then renamed
//    over the old one, so any failure leaves the old file whole;
//  - an append reaches the disk before it returns (or, when asked, at the
//    flush that follows), and one that fails part-way is cut back to the
//    file's old size, so no torn line is ever left;
//  - a file we create is the user's alone (0600).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>
#include <memory>

class QFile;

namespace orvane {

enum class TFileFault {
    None,
    Missing,  // nothing stands at the name
    Refused,  // a symlink, folder, FIFO, device or socket stands there
    Failed,   // the system failed the operation
};

struct TFileError {
    TFileFault Fault = TFileFault::None;
    // The system's words (strerror), or why the name was refused.
    QString Reason;

    bool Ok() const { return Fault == TFileFault::None; }
    void Set(TFileFault fault, const QString& reason);
    // Fault and reason from an errno value (ENOENT counts as Missing).
    void SetErrno(int error);
};

// The rights of a file we create, and of one of ours that we rewrite.
inline constexpr QFileDevice::Permissions PrivateFileRights =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The system's words for an errno value.
QString SystemReason(int error);

// Looks at the name without following a symlink: None for a regular file,
// Missing, Refused with the reason, or Failed when it cannot be looked at.
TFileError CheckFileName(const QString& name);

// An existing regular file, open for reading; none, and the error, otherwise.
std::unique_ptr<QFile> OpenForReading(const QString& name, TFileError* error);

// What tells one file from another and whether it changed: device, inode,
// size and modification time.
struct TFileStamp {
    bool Valid = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
};
// The stamp of an open file; not valid when it cannot be taken.
TFileStamp StampOf(const QFileDevice& file);

// Appends handed over for a flush elsewhere: the file, open, and its size
// before them.
struct TAppendBatch {
    int Fd = -1;
    qint64 SizeBefore = 0;
};
// Waits for the batch to reach the disk: 0 when it did, the errno otherwise.
// Safe on another thread; the descriptor stays open.
int FlushBatch(const TAppendBatch& batch);
// After a failed flush: cuts the file back to before the batch, so that
// nothing is left that may or may not read back after a crash. Closes it.
void CutBackBatch(TAppendBatch& batch);
void CloseBatch(TAppendBatch& batch);

// Appends that the file has taken and the disk may not have yet. Flush waits
// for the disk, and cuts the file back to before them when the disk cannot
// keep them. Appends to the same file share one wait. The owner flushes: one
// that goes unflushed is only closed.
class TPendingAppends {
  public:
    TPendingAppends() = default;
    ~TPendingAppends();
    TPendingAppends(const TPendingAppends&) = delete;
    TPendingAppends& operator=(const TPendingAppends&) = delete;

    bool Pending() const { return Fd >= 0; }
    // True when all of them are on the disk, or none was pending; otherwise
    // the file is cut back and error (may be none) says why.
    bool Flush(TFileError* error);
    // Hands them over (for FlushBatch elsewhere); none pend here after.
    TAppendBatch Take();

  private:
    friend bool AppendToFile(const QString&, QByteArrayView, TFileError*, TFileStamp*, TFileStamp*,
                             TPendingAppends*);
    int Fd = -1;  // open on the file, to flush and cut back the same one
    qint64 SizeBefore = 0;
    quint64 Device = 0;
    quint64 Inode = 0;
};

// Appends the bytes to the file, creating it (0600) when missing, and has them
// on the disk before it returns, or with later, at later's next flush. A
// failure part-way cuts the file back to its old size. error may be none;
// before and after, when given, get the file's stamps just before and after
// the write.
bool AppendToFile(const QString& name, QByteArrayView bytes, TFileError* error,
                  TFileStamp* before = nullptr, TFileStamp* after = nullptr,
                  TPendingAppends* later = nullptr);

// Whether a file can be made in the folder (one is made and removed again);
// the system's reason when not.
bool FolderWritable(const QString& folder, QString* why = nullptr);

// Removes a regular file. Anything else at the name is left alone (Refused);
// false with Missing when there is nothing to remove.
bool RemoveFile(const QString& name, TFileError* error);

// A whole file written through QSaveFile: written aside, renamed over the old
// file by Commit. Qt 6.4's QSaveFile::commit() answers true when its final
// flush failed (up to 16 kB stay buffered until then), which would rename a
// short file over a good one: Commit flushes and checks first, and cancels.
// A target that is a symlink, folder, FIFO, device or socket is refused, not
// followed and not replaced. Not committed by destruction: the old file stays.
class TSafeSave {
  public:
    enum TRights {
        Private,       // one of our own files: 0600, also when it existed
        KeepExisting,  // a file the user names: new ones 0600, others keep theirs
    };
    explicit TSafeSave(const QString& name, TRights rights = Private);
    ~TSafeSave();
    TSafeSave(const TSafeSave&) = delete;
    TSafeSave& operator=(const TSafeSave&) = delete;

    bool Open();
    // False, and from then on every later call, once a write failed.
    bool Write(QByteArrayView bytes);
    // For writers that take a device (a text stream); Commit sees their failures too.
    QIODevice& Device() { return File; }
    // True when every byte reached the file and it took the old one's place.
    bool Commit();
    // Drops what was written; the old file stays as it is.
    void Cancel();

    const TFileError& Error() const { return LastError; }
    const QString& FileName() const { return Name; }

  private:
    bool Fail(TFileFault fault, const QString& reason);

    QString Name;
    TRights Rights;
    QSaveFile File;
    TFileError LastError;
    bool IsOpen = false;
    bool Done = false;
};

// Open, write, commit in one call.
bool SaveFile(const QString& name, QByteArrayView bytes, TFileError* error,
              TSafeSave::TRights rights = TSafeSave::Private);

// Keeps a file's content aside while another writer (QSettings) replaces the
// whole file, so that a replacement found bad can be undone: a second hard
// link to the old file while the folder allows one, else a copy in memory.
// A symlink at the name is followed here: the file it names is what a
// writer replaces. The kept content goes with the object.
class TKeptFile {
  public:
    explicit TKeptFile(const QString& name);
    ~TKeptFile();
    TKeptFile(const TKeptFile&) = delete;
    TKeptFile& operator=(const TKeptFile&) = delete;

    // Puts the old content back (or removes the file when there was none).
    bool Restore(TFileError* error);

  private:
    QString Target;
    QString LinkName;  // empty unless a hard link keeps the content
    QByteArray Copy;
    bool Existed = false;
    bool Kept = false;
};

}  // namespace orvane
