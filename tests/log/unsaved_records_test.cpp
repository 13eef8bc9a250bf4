// Records the log file could not take (a full disk, a folder that cannot be
// written) are never lost: they wait in memory and reach the file in order as
// soon as it takes them, the fault is told once, and what still waits at the
// end is kept aside and added to the log at the next start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <future>
#include <memory>

#include "file_faults.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "platform/disk_worker.h"
#include "settings/options.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

std::unique_ptr<TLogRecord> Call(int i) {
    return NewRecord(QStringLiteral("anna"), QStringLiteral("Provider"),
                     EncodeDateTime(2024, 3, 13, 10, 0, 0) + i * 600 * OneSecond, 300 + i, 290 + i,
                     104000 + i, 2000000 + i);
}

class UnsavedRecords : public testing::Test {
  protected:
    QString Dir = NewTempDir(QStringLiteral("unsaved"));
    QString Path = Dir + QStringLiteral("/orvane.txt");
    QString Aside = Dir + QStringLiteral("/state/orvane/unsaved.txt");
    QString Imported = Dir + QStringLiteral("/imported.txt");
    TMessageBoxRecorder Boxes;

    std::unique_ptr<TZuLog> OpenLog() {
        auto log = std::make_unique<TZuLog>(Path, StillClock());
        log->SetUnsavedFile(Aside);
        log->Open(StillClock().Now());
        return log;
    }
    // The log with one record on the disk, its flushes left to the worker when one is given.
    std::unique_ptr<TZuLog> OpenLogWithOneRecord(TDiskWorker* worker = nullptr) {
        auto log = OpenLog();
        log->SetDiskWorker(worker);
        EXPECT_TRUE(log->AppendRecord(Call(0)));
        EXPECT_TRUE(log->FlushAppends());
        return log;
    }
    QStringList FileLines() {
        TZuLog reread(Path, StillClock());
        reread.LoadFile(Path);
        QStringList lines;
        for (const TLogRecord* r : reread.Records()) lines << r->FormatLine();
        reread.SetModified(false);
        return lines;
    }
    static QStringList Lines(const TZuLog& log) {
        QStringList lines;
        for (const TLogRecord* r : log.Records()) lines << r->FormatLine();
        return lines;
    }
};

TEST_F(UnsavedRecords, AFullDiskKeepsTheRecordsUntilTheFileTakesThemInOrder) {
    auto log = OpenLog();
    ASSERT_TRUE(log->AppendRecord(Call(0)));
    {
        TFileSizeLimit full(QFileInfo(Path).size());  // no byte more fits
        EXPECT_FALSE(log->AppendRecord(Call(1)));
        EXPECT_FALSE(log->AppendRecord(Call(2)));
        EXPECT_FALSE(log->RetryUnsaved());
    }
    // Told once, with the file and the system's reason.
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(Path));
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(SystemReason(EFBIG)));
    EXPECT_EQ(log->UnsavedCount(), 2);
    EXPECT_TRUE(log->Modified());
    EXPECT_EQ(FileLines().size(), 1);

    // Room again: the next record takes the waiting ones along, in order.
    EXPECT_TRUE(log->AppendRecord(Call(3)));
    EXPECT_EQ(log->UnsavedCount(), 0);
    EXPECT_FALSE(log->Modified());
    EXPECT_EQ(FileLines(), Lines(*log));
    EXPECT_EQ(Boxes.Boxes.size(), 1);
}

// The file takes the lines at once and the disk at the flush after them: a
// disk that cannot keep them leaves the file as it was before them, and the
// records wait like any others.
TEST_F(UnsavedRecords, ADiskThatCannotKeepTheAppendedLinesLeavesNoneOfThem) {
    auto log = OpenLogWithOneRecord();
    TFlushSpy spy;
    spy.Fail(Path, EIO);
    EXPECT_TRUE(log->AppendRecord(Call(1)));
    EXPECT_TRUE(log->AppendRecord(Call(2)));
    EXPECT_EQ(FileLines().size(), 3);
    EXPECT_EQ(spy.Flushed(), QStringList());  // the appends did not wait for the disk

    EXPECT_FALSE(log->FlushAppends());
    EXPECT_EQ(FileLines().size(), 1);
    EXPECT_EQ(log->UnsavedCount(), 2);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(SystemReason(EIO)));

    // The disk keeps them again: the next record takes the waiting ones along.
    spy.Heal();
    EXPECT_TRUE(log->AppendRecord(Call(3)));
    EXPECT_TRUE(log->FlushAppends());
    EXPECT_EQ(log->UnsavedCount(), 0);
    EXPECT_FALSE(log->Modified());
    EXPECT_EQ(FileLines(), Lines(*log));
    EXPECT_EQ(FileLines().size(), 4);
}

// Lines waiting for the disk when the disk fails them, and then whatever the
// log does next: every record reaches the file once and in order.
TEST_F(UnsavedRecords, LinesTheDiskFailsWhateverComesNext) {
    using TLog = std::unique_ptr<TZuLog>;
    struct TCase {
        const char* Name;
        std::function<void(TLog&, TFlushSpy&)> Next;
        QList<int> File;  // the calls in the file at the end
    } cases[] = {
        {"the end of the run", [](TLog& log, TFlushSpy&) { log.reset(); }, {0, 1, 2}},
        {"a record after a full disk",
         [&](TLog& log, TFlushSpy& spy) {
             {
                 TFileSizeLimit full(QFileInfo(Path).size());
                 EXPECT_FALSE(log->AppendRecord(Call(3)));
             }
             spy.Fail(Path, EIO, 1);  // the waiting lines' flush, before the next record
             EXPECT_TRUE(log->AppendRecord(Call(4)));
         },
         {0, 1, 2, 3, 4}},
        {"a reload",
         [&](TLog& log, TFlushSpy&) {
             log->Reload();
             EXPECT_FALSE(log->FlushAppends());
             EXPECT_TRUE(log->AppendRecord(Call(3)));
         },
         {0, 1, 2, 3}},
        {"a record taken out (the file loses it at the next save)",
         [](TLog& log, TFlushSpy&) {
             log->Delete(0);  // flushes first: the waiting records keep their place
             EXPECT_EQ(log->UnsavedCount(), 2);
             EXPECT_TRUE(log->RetryUnsaved());
         },
         {0, 1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path);
        TLog log = OpenLogWithOneRecord();
        TFlushSpy spy;
        spy.Fail(Path, EIO, 1);
        ASSERT_TRUE(log->AppendRecord(Call(1)));
        ASSERT_TRUE(log->AppendRecord(Call(2)));
        c.Next(log, spy);
        QStringList expected;
        for (int i : c.File) expected << Call(i)->FormatLine();
        EXPECT_EQ(FileLines(), expected);
        if (log) {
            EXPECT_TRUE(log->FlushAppends());
            EXPECT_EQ(log->UnsavedCount(), 0);
        }
    }
}

// With a worker the window thread does not wait for the disk, even in a
// reload while the flush is still on the worker; a failure it reports later
// cuts the lines back all the same, and their records wait.
TEST_F(UnsavedRecords, AFlushOnTheWorkerThatFailsLaterLosesNothing) {
    TDiskWorker worker;
    auto log = OpenLogWithOneRecord(&worker);
    TFlushSpy spy;
    spy.Fail(Path, EIO, 1);  // the first flush only
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    worker.Post([released] { released.wait(); });  // the disk is slow today
    ASSERT_TRUE(log->AppendRecord(Call(1)));
    log->FlushAppendsSoon();
    ASSERT_TRUE(log->AppendRecord(Call(2)));
    const std::shared_ptr<const std::atomic<int>> fault = log->FlushAppendsSoon();
    EXPECT_EQ(log->Reload(), 3);  // does not wait for the worker
    release.set_value();
    worker.Wait();
    EXPECT_EQ(spy.Flushed().size(), 2);
    EXPECT_EQ(FileLines().size(), 3);  // not taken in yet
    // A later job (the state file) learns of the failure, though the last flush went well.
    EXPECT_EQ(fault->load(), EIO);

    EXPECT_FALSE(log->FlushAppends());
    EXPECT_EQ(FileLines().size(), 1);
    EXPECT_EQ(log->UnsavedCount(), 2);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(log->AppendRecord(Call(3)));
    EXPECT_TRUE(log->FlushAppends());
    EXPECT_EQ(FileLines(), Lines(*log));
    EXPECT_EQ(FileLines().size(), 4);
    EXPECT_EQ(fault->load(), 0);  // every record is in the file again

    // Waiting records taken out (the browser's delete) while the disk fails:
    // once it keeps them again, the fault is over all the same.
    spy.Fail(Path, EIO, 1);
    ASSERT_TRUE(log->AppendRecord(Call(4)));
    log->FlushAppendsSoon();
    worker.Wait();
    EXPECT_FALSE(log->FlushAppends());
    log->Delete(log->Count() - 1);
    EXPECT_EQ(log->UnsavedCount(), 0);
    EXPECT_TRUE(log->RetryUnsaved());
    EXPECT_EQ(log->FlushAppendsSoon()->load(), 0);
}

// Several flushes on the worker fail in turn, with more lines pending behind
// them: the file is cut back once, to before the first (never lengthened to
// where a later one began), and every record reaches it later, in order.
TEST_F(UnsavedRecords, FlushesThatFailInTurnCutTheFileBackOnce) {
    TDiskWorker worker;
    auto log = OpenLogWithOneRecord(&worker);
    TFlushSpy spy;
    spy.Fail(Path, EIO);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(log->AppendRecord(Call(i)));
        log->FlushAppendsSoon();
    }
    ASSERT_TRUE(log->AppendRecord(Call(4)));  // pending, not handed over
    worker.Wait();
    EXPECT_FALSE(log->AppendRecord(Call(5)));  // the disk still fails them all
    EXPECT_EQ(FileLines().size(), 1);
    EXPECT_FALSE(ReadFile(Path).contains('\0'));
    EXPECT_EQ(log->UnsavedCount(), 5);

    spy.Heal();
    EXPECT_TRUE(log->AppendRecord(Call(6)));
    EXPECT_TRUE(log->FlushAppends());
    EXPECT_FALSE(ReadFile(Path).contains('\0'));
    EXPECT_EQ(FileLines(), Lines(*log));
    EXPECT_EQ(FileLines().size(), 7);
}

// A folder stands where the log file was (a mistake, a broken restore): the
// log file takes nothing, also not the save at the end.
TEST_F(UnsavedRecords, WhatStillWaitsAtTheEndIsAddedToTheLogAtTheNextStart) {
    QStringList expected;
    const QString moved = Dir + QStringLiteral("/moved.txt");
    {
        auto log = OpenLog();
        ASSERT_TRUE(log->AppendRecord(Call(0)));
        ASSERT_TRUE(QFile::rename(Path, moved));
        ASSERT_TRUE(QDir().mkpath(Path));
        EXPECT_FALSE(log->AppendRecord(Call(1)));
        EXPECT_FALSE(log->AppendRecord(Call(2)));
        expected = Lines(*log);
    }  // the end of the run: the save fails too
    ASSERT_TRUE(QFileInfo::exists(Aside));
    EXPECT_TRUE(Boxes.Boxes.last().Text.contains(Aside));
    ASSERT_TRUE(QDir().rmdir(Path));
    ASSERT_TRUE(QFile::rename(moved, Path));
    EXPECT_EQ(FileLines().size(), 1);

    auto next = OpenLog();
    EXPECT_EQ(next->MergeUnsaved(), 2);
    EXPECT_FALSE(QFileInfo::exists(Aside));
    EXPECT_EQ(Lines(*next), expected);
    EXPECT_EQ(FileLines(), expected);
}

// Kept for another log, or already in this one: nothing is added twice.
TEST_F(UnsavedRecords, OnlyTheLogTheRecordsBelongToTakesThemAndOnlyOnce) {
    {
        auto log = OpenLog();
        ASSERT_TRUE(QFile::remove(Path));
        ASSERT_TRUE(QDir().mkpath(Path));
        EXPECT_FALSE(log->AppendRecord(Call(7)));
    }
    ASSERT_TRUE(QDir().rmdir(Path));
    TZuLog other(Dir + QStringLiteral("/other.txt"), StillClock());
    other.SetUnsavedFile(Aside);
    EXPECT_EQ(other.MergeUnsaved(), 0);
    EXPECT_TRUE(QFileInfo::exists(Aside));

    auto log = OpenLog();
    ASSERT_TRUE(log->AppendRecord(Call(7)));  // it reached the file some other way
    EXPECT_EQ(log->MergeUnsaved(), 0);
    EXPECT_EQ(log->Count(), 1);
}

}  // namespace

namespace {

// Records removed in one pass from before and among the waiting ones: the
// rest still wait, in order, and reach the file.
TEST_F(UnsavedRecords, ARemovalInOnePassKeepsTheRestWaiting) {
    auto log = OpenLog();
    ASSERT_TRUE(log->AppendRecord(Call(0)));
    ASSERT_TRUE(log->AppendRecord(Call(1)));
    {
        TFileSizeLimit full(QFileInfo(Path).size());
        EXPECT_FALSE(log->AppendRecord(Call(2)));
        EXPECT_FALSE(log->AppendRecord(Call(3)));
        EXPECT_FALSE(log->AppendRecord(Call(4)));
    }
    EXPECT_EQ(log->RemoveAt({3, 0, 3, 99, -1}), 2);
    EXPECT_EQ(log->UnsavedCount(), 2);
    EXPECT_TRUE(log->RetryUnsaved());
    EXPECT_EQ(log->UnsavedCount(), 0);
    const QStringList lines = Lines(*log);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Call(1)->FormatLine());
    EXPECT_EQ(lines[1], Call(2)->FormatLine());
    EXPECT_EQ(lines[2], Call(4)->FormatLine());
    // The waiting records reached the file after the one kept there; the
    // removal itself is the next save's.
    EXPECT_EQ(FileLines(), (QStringList{Call(0)->FormatLine(), Call(1)->FormatLine(),
                                        Call(2)->FormatLine(), Call(4)->FormatLine()}));
    EXPECT_TRUE(log->Modified());
    ASSERT_GT(log->Save(), 0);
    EXPECT_EQ(FileLines(), lines);
}

// Every path that takes records out of the log keeps the waiting ones
// waiting: the first of them moves with the records before it, and a reload
// from the file that lacks them does not drop them.
TEST_F(UnsavedRecords, EveryRemovalKeepsTheWaitingRecordsWaiting) {
    const TDateTime now = StillClock().Now();
    struct TCase {
        const char* Name;
        std::function<void(TZuLog&)> Remove;
        int Kept;  // of the three records the file holds
    } cases[] = {
        {"Delete", [](TZuLog& log) { log.Delete(0); }, 2},
        {"Remove", [](TZuLog& log) { log.Remove(log.Item(1)); }, 2},
        {"RemoveAt",
         [](TZuLog& log) {
             log.RemoveAt({0, 1});
         },
         1},
        {"RemoveOldRecords", [now](TZuLog& log) { log.RemoveOldRecords(now); }, 2},
        {"Reload", [](TZuLog& log) { log.Reload(); }, 3},
        // An import whose save fails takes its records out again.
        {"ImportRollback",
         [this](TZuLog& log) {
             const int before = log.Count();
             ASSERT_EQ(log.ImportFile(Imported), 2);
             ASSERT_EQ(log.Save(), 0);
             log.RemoveAt({before, before + 1});
         },
         3},
    };
    {
        TZuLog other(Imported, StillClock());
        other.Add(Call(8));
        other.Add(Call(9));
        ASSERT_EQ(other.Save(), 2);
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path);
        TOptions options;
        auto log = OpenLog();
        log->SetOptions(&options);
        auto old = Call(0);
        old->Start = now - 200;
        ASSERT_TRUE(log->AppendRecord(std::move(old)));
        ASSERT_TRUE(log->AppendRecord(Call(1)));
        ASSERT_TRUE(log->AppendRecord(Call(2)));
        QStringList waiting;
        {
            TFileSizeLimit full(QFileInfo(Path).size());
            EXPECT_FALSE(log->AppendRecord(Call(3)));
            EXPECT_FALSE(log->AppendRecord(Call(4)));
            waiting = Lines(*log).mid(3);
            // The save after an old-record removal fails on the full disk too.
            c.Remove(*log);
        }
        EXPECT_EQ(log->Count(), c.Kept + 2);
        ASSERT_EQ(log->UnsavedCount(), 2);
        EXPECT_EQ(Lines(*log).mid(c.Kept), waiting);
        EXPECT_TRUE(log->RetryUnsaved());
        EXPECT_EQ(FileLines().mid(3), waiting);
        log->SetModified(false);
    }
}

}  // namespace
