/*
 * Runs the file helpers against real files in a fresh temporary folder: whole saves, appends,
 * reads, removals, a guard that keeps and restores a file, and the diagnostic log. Trouble is
 * provoked with a file size limit, narrowed rights and things at the path that are not files. The
 * tests then compare the reported fault, the content left behind and the folder's listing, which
 * would show a leftover temporary file. Size limits are held in inner blocks where the test must
 * go on writing afterwards.
 */
#include "platform/safe_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "file_faults.h"
#include "platform/diagnostic_log.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// This is mode 0644. The tests put it on a file to see whether a later write narrows it or leaves
// it.
constexpr QFileDevice::Permissions PublicRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The rights of owner, group and others, without Qt's "current user" bits.
QFileDevice::Permissions RightsOf(const QString& path) {
    // Qt reports the owner's rights a second time as those of the current user, so a file of ours
    // with mode 0600 carries four flags, not two, and would not equal a set of owner flags.
    return QFile::permissions(path) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Outside lies in a folder of its own, so it never shows in Entries(), and a change to it can only
// come from following a link.
class SafeFileTest : public testing::Test {
  protected:
    void SetUp() override {
        Dir = NewTempDir(QStringLiteral("safe"));
        Path = Dir + QStringLiteral("/file.txt");
        Outside = WriteFile(NewTempDir(QStringLiteral("outside")) + QStringLiteral("/target"),
                            "not ours");
    }
    QStringList Entries() const {
        // QDir::System is needed to list FIFOs, sockets, device files and broken symlinks; without
        // it an odd file at Path could go unseen.
        return QDir(Dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    // Makes the thing; false (and the test's row skipped) when this process may not.
    bool Make(TOddFile kind) { return MakeOddFile(kind, Path, Outside); }

    QString Dir;
    QString Path;
    QString Outside;
};

TEST_F(SafeFileTest, AFullDiskLeavesTheOldFileWhole) {
    // Below Qt's 16 kB write buffer everything waits for the final flush,
    // which QSaveFile::commit() of Qt 6.4 does not check.
    for (const int size : {2 * 1024, 8 * 1024, 15 * 1024, 300 * 1024}) {
        SCOPED_TRACE(size);
        WriteFile(Path, "the old content");
        TFileError error;
        // Declared outside the block so that the limit is lifted before the checks and before the
        // next round writes its own file.
        bool saved;
        {
            TFileSizeLimit limit(1024);
            saved = SaveFile(Path, QByteArray(size, 'x'), &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error.Fault, TFileFault::Failed);
        // A write past the limit fails with EFBIG, where a really full disk would give ENOSPC. The
        // reason must survive even when the failure comes only at the flush.
        EXPECT_EQ(error.Reason.toStdString(), SystemReason(EFBIG).toStdString());
        EXPECT_EQ(ReadFile(Path), "the old content");
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
    }
    // Within the limit the same save goes through.
    TFileSizeLimit limit(64 * 1024);
    EXPECT_TRUE(SaveFile(Path, QByteArray(15 * 1024, 'x'), nullptr));
    EXPECT_EQ(ReadFile(Path), QByteArray(15 * 1024, 'x'));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
}

TEST_F(SafeFileTest, AWriterOnTheDeviceIsCheckedToo) {
    WriteFile(Path, "the old content");
    TSafeSave save(Path);
    ASSERT_TRUE(save.Open());
    {
        TFileSizeLimit limit(1024);
        // The bytes go straight to the device, past TSafeSave::Write, and 4096 of them fit in Qt's
        // buffer, so this call may well succeed. Commit must find the failure, and so it has to
        // run while the limit still holds.
        save.Device().write(QByteArray(4096, 'y'));
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(ReadFile(Path), "the old content");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
}

TEST_F(SafeFileTest, ASaveNotCommittedLeavesNoTrace) {
    WriteFile(Path, "old");
    {
        // Leaving the block destroys the save without a Commit, which must drop the new content
        // and its temporary file.
        TSafeSave save(Path);
        ASSERT_TRUE(save.Open());
        ASSERT_TRUE(save.Write("new"));
    }
    EXPECT_EQ(ReadFile(Path), "old");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
}

TEST_F(SafeFileTest, FilesWeWriteAreTheUsersAlone) {
    const QString created = Dir + QStringLiteral("/new.txt");
    ASSERT_TRUE(SaveFile(created, "x", nullptr));
    EXPECT_EQ(RightsOf(created), PrivateFileRights);

    // One of ours rewritten becomes private; a file the user names keeps its rights.
    for (const auto rights : {TSafeSave::Private, TSafeSave::KeepExisting}) {
        WriteFile(Path, "old");
        QFile::setPermissions(Path, PublicRights);
        ASSERT_TRUE(SaveFile(Path, "new", nullptr, rights));
        // Both rounds start from a 0644 file: Private narrows it, KeepExisting hands 0644 on to
        // the new content.
        EXPECT_EQ(RightsOf(Path), rights == TSafeSave::Private ? PrivateFileRights : PublicRights);
    }
    const QString named = Dir + QStringLiteral("/export.txt");
    ASSERT_TRUE(SaveFile(named, "x", nullptr, TSafeSave::KeepExisting));
    // With no earlier file there are no rights to keep, so KeepExisting falls back to private
    // ones.
    EXPECT_EQ(RightsOf(named), PrivateFileRights);

    // Appends create private files and leave an existing file's rights alone.
    const QString appended = Dir + QStringLiteral("/appended.txt");
    ASSERT_TRUE(AppendToFile(appended, "a", nullptr));
    EXPECT_EQ(RightsOf(appended), PrivateFileRights);
    QFile::setPermissions(appended, PublicRights);
    ASSERT_TRUE(AppendToFile(appended, "b", nullptr));
    EXPECT_EQ(RightsOf(appended), PublicRights);
    EXPECT_EQ(ReadFile(appended), "ab");
}

TEST_F(SafeFileTest, AFileWeMayNotWriteIsNotReplaced) {
    // Root passes over the permission bits, so the save would succeed and prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    WriteFile(Path, "read only");
    QFile::setPermissions(Path, QFileDevice::ReadOwner);
    TFileError error;
    // Replacing a file by renaming another over it needs write access to the folder only. The
    // refusal therefore has to come from a check of the file's own rights.
    EXPECT_FALSE(SaveFile(Path, "new", &error, TSafeSave::KeepExisting));
    EXPECT_EQ(error.Fault, TFileFault::Failed);
    EXPECT_EQ(error.Reason.toStdString(), SystemReason(EACCES).toStdString());
    EXPECT_EQ(ReadFile(Path), "read only");
    EXPECT_EQ(RightsOf(Path), QFileDevice::ReadOwner);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
}

TEST_F(SafeFileTest, AnythingButAFileAtTheNameIsRefusedAtOnce) {
    for (const TOddFile kind : AllOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        // The odd file of the round before still stands at Path, so the folder is made anew;
        // otherwise the next kind could not be created there.
        QDir(Dir).removeRecursively();
        QDir().mkpath(Dir);
        if (!Make(kind)) {
            std::printf("skipped %s: this process cannot make one\n", OddFileName(kind));
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        TFileError error;
        EXPECT_EQ(CheckFileName(Path).Fault, TFileFault::Refused);
        EXPECT_EQ(OpenForReading(Path, &error), nullptr);
        EXPECT_EQ(error.Fault, TFileFault::Refused);
        EXPECT_FALSE(error.Reason.isEmpty());
        EXPECT_FALSE(AppendToFile(Path, "appended", &error));
        EXPECT_EQ(error.Fault, TFileFault::Refused);
        EXPECT_FALSE(SaveFile(Path, "saved", &error));
        EXPECT_EQ(error.Fault, TFileFault::Refused);
        EXPECT_FALSE(RemoveFile(Path, &error));
        EXPECT_EQ(error.Fault, TFileFault::Refused);
        // A FIFO without a writer would block an open for ever.
        EXPECT_LT(timer.elapsed(), 5000);

        // Neither it nor what a symlink names was touched.
        const QFileInfo info(Path);
        // exists() follows a symlink and is false when its target is missing, so the link itself
        // is asked for as well.
        EXPECT_TRUE(info.exists() || info.isSymLink());
        EXPECT_EQ(info.isSymLink(), kind == TOddFile::SymLink);
        EXPECT_EQ(info.isDir(), kind == TOddFile::Folder);
        EXPECT_EQ(ReadFile(Outside), "not ours");
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});
    }
    // Nothing at all is another matter: read nothing, create on write.
    QDir(Dir).removeRecursively();
    QDir().mkpath(Dir);
    TFileError error;
    EXPECT_EQ(OpenForReading(Path, &error), nullptr);
    EXPECT_EQ(error.Fault, TFileFault::Missing);
    // Removing what is not there answers false, but with Missing instead of Refused or Failed, so
    // a caller can tell the cases apart.
    EXPECT_FALSE(RemoveFile(Path, &error));
    EXPECT_EQ(error.Fault, TFileFault::Missing);
    EXPECT_TRUE(AppendToFile(Path, "a", &error));
    // The error still held Missing from the call before, so this also shows that a success resets
    // it.
    EXPECT_TRUE(error.Ok());
    std::unique_ptr<QFile> file = OpenForReading(Path, &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->readAll(), "a");
    EXPECT_TRUE(RemoveFile(Path, &error));
    EXPECT_FALSE(QFileInfo::exists(Path));
}

TEST_F(SafeFileTest, AnAppendThatFailsPartWayIsCutBack) {
    const QByteArray old = QByteArray(900, 'o');
    WriteFile(Path, old);
    TFileError error;
    {
        TFileSizeLimit limit(1024);
        // The file would grow to 900 + 300 = 1200 bytes, so 124 bytes fit before the limit of 1024
        // stops the write. Those must be cut off again, leaving the 900 old ones.
        EXPECT_FALSE(AppendToFile(Path, QByteArray(300, 'n'), &error));
    }
    EXPECT_EQ(error.Fault, TFileFault::Failed);
    EXPECT_EQ(error.Reason.toStdString(), SystemReason(EFBIG).toStdString());
    EXPECT_EQ(ReadFile(Path), old);

    // Into a folder that is not there: no file, and the reason.
    EXPECT_FALSE(AppendToFile(Dir + QStringLiteral("/none/file.txt"), "x", &error));
    // A missing folder counts as Failed, not Missing: for an append a missing file is no fault,
    // but here none can be created.
    EXPECT_EQ(error.Fault, TFileFault::Failed);
    EXPECT_EQ(error.Reason.toStdString(), SystemReason(ENOENT).toStdString());
}

TEST_F(SafeFileTest, AKeptFileComesBackWhole) {
    WriteFile(Path, "kept content");
    {
        TKeptFile kept(Path);
        // A writer replaces it with a file cut short.
        WriteFile(Path + QStringLiteral(".new"), "cut");
        // QFile::rename does not overwrite, so the old file must go first. After this the name
        // belongs to a different file, and Restore has to cope with that.
        ASSERT_TRUE(QFile::remove(Path));
        ASSERT_TRUE(QFile::rename(Path + QStringLiteral(".new"), Path));
        TFileError error;
        EXPECT_TRUE(kept.Restore(&error)) << error.Reason.toStdString();
    }
    EXPECT_EQ(ReadFile(Path), "kept content");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});

    // Kept and not needed: nothing is left beside it.
    { TKeptFile kept(Path); }
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("file.txt")});

    // A file that was not there goes again.
    const QString fresh = Dir + QStringLiteral("/fresh.txt");
    {
        // The guard is made while the file does not exist, so Restore brings back that absence by
        // deleting what was written since.
        TKeptFile kept(fresh);
        WriteFile(fresh, "cut");
        EXPECT_TRUE(kept.Restore(nullptr));
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST_F(SafeFileTest, TheDiagnosticLogIsPrivateAndNeverFollowsALink) {
    const QString errlog = Dir + QStringLiteral("/errlog.txt");
    SetDiagnosticLog(errlog, StillClock());
    WriteDiagnosticLine(QStringLiteral("Start"));
    EXPECT_TRUE(ReadFile(errlog).endsWith(" Start\r\n"));
    EXPECT_EQ(RightsOf(errlog), PrivateFileRights);

    // Refused, and said once on standard error for each fault; the lines lost
    // are counted in the file once it takes lines again.
    const std::string said =
        "orvane: the diagnostic log " + errlog.toStdString() + " is not written: it is a ";
    QFile::remove(errlog);
    ASSERT_TRUE(QFile::link(Outside, errlog));
    testing::internal::CaptureStderr();
    WriteDiagnosticLine(QStringLiteral("Start"));
    WriteDiagnosticLine(QStringLiteral("Create main form: 10"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(Outside), "not ours");
    // Comparing the whole captured text proves that two lost lines gave one message.
    EXPECT_EQ(err, said + "symbolic link, which Orvane does not follow\n");

    QFile::remove(errlog);
    // This line finds the path free, creates the file again and first puts down the count of the 2
    // lines lost to the symlink, then itself.
    WriteDiagnosticLine(QStringLiteral("Tick"));
    const QString text = QString::fromUtf8(ReadFile(errlog));
    EXPECT_TRUE(text.contains(QStringLiteral(
        " 2 lines were not written here: it is a symbolic link, which Orvane does not follow\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" Tick\r\n")));

    QFile::remove(errlog);
    ASSERT_TRUE(MakeOddFile(TOddFile::Fifo, errlog));
    testing::internal::CaptureStderr();
    WriteDiagnosticLine(QStringLiteral("Start"));  // returns at once
    WriteDiagnosticLine(QStringLiteral("Start"));
    err = testing::internal::GetCapturedStderr();
    // The fault is a new one after a good write, so it is reported again, and again only once for
    // two lines.
    EXPECT_EQ(err, said + "FIFO, not a file\n");
    // The log is set for the whole process, so it is stopped here lest later tests write into this
    // test's folder.
    StopDiagnosticLog();
}

}  // namespace
