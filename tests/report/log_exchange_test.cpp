// The export of a list's rows and the import into the log: the layout, the
// rows taken, the file left whole, the date forms, the save and its failure.
#include "report/log_exchange.h"

#include <gtest/gtest.h>

#include <QFile>

#include "file_faults.h"
#include "log/zu_log.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The fixtures start their clock at this moment and the export tests pass it as the time of the
// export, so the time in the first line of a file can be compared literally.
const TDateTime Now = EncodeDateTime(2024, 3, 13, 12, 0, 0);

// Received bytes are twice the sent ones, so a row tells its record apart by volume: tx 3000 gives
// "3000,6000". The other fields are the same in each record and appear as they stand in the
// expected text of the export test.
TLogRecord Record(const QString& user, const QString& conn, TDateTime start, qint64 tx = 1000) {
    TLogRecord r;
    r.UserName = user;
    r.ConnName = conn;
    r.Start = start;
    r.PhoneSeconds = 65;
    r.RasSeconds = 50;
    r.TxBytes = tx;
    r.RxBytes = 2 * tx;
    r.DevType = QStringLiteral("modem");
    r.DevName = QStringLiteral("ttyS0");
    r.Valid = true;
    return r;
}

// Records are compared as text, which covers the fields a line holds in one comparison. The locale
// test takes these lines under two different format locales and expects them equal.
QStringList LinesOf(const TZuLog& log) {
    QStringList lines;
    for (const TLogRecord* r : log.Records()) lines << r->FormatLine(TDateForm());
    return lines;
}

// A log in a folder of its own, in Sweden's form (yyyy-MM-dd HH:mm:ss), with
// three records.
struct TLogFixture {
    // Members are built in the order of declaration, so the locale is set before the log is
    // constructed and opened. The literal dates in the tests below rely on this form.
    TLocaleScope Locale{QLocale(QLocale::Swedish, QLocale::Sweden)};
    TLogFixture() : Clock(Now), Log(Folder + QStringLiteral("/orvane.txt"), Clock, &Options) {
        Log.Open(Now);
        // Record i is user i on the 10th + i with 1000 * (i + 1) bytes sent: user2 stands on the
        // 12th with 3000. The tests count on these three and on their order.
        for (int i = 0; i < 3; ++i)
            Log.AppendRecord(std::make_unique<TLogRecord>(
                Record(QStringLiteral("user%1").arg(i), QStringLiteral("Provider"),
                       EncodeDateTime(2024, 3, 10 + i, 9, 0, 0), 1000 * (i + 1))));
    }
    QString File(const char* name) const { return Folder + u'/' + QLatin1String(name); }

    // The constructor of the log uses the folder, the clock and the options, so all three have to
    // stay declared above it, whatever the order in the initializer list.
    QString Folder = NewTempDir(QStringLiteral("exchange"));
    TManualClock Clock;
    TOptions Options;
    TZuLog Log;
};

TEST(Export, TheRowsInListOrderAfterTheExportLine) {
    TLogFixture f;
    const QString file = f.File("export.txt");
    // The numbers are indices into the log, and their order is that of the list on screen: record
    // 2 comes out before record 0 although it is the later one in the log.
    const TExportResult r = ExportRecords(f.Log, {2, 0}, file, Now);
    ASSERT_TRUE(r.Ok) << r.Error.Reason.toStdString();
    EXPECT_EQ(r.Count, 2);
    // Each row brings its line break in front of it, so the file ends without one. That is why the
    // export of an empty list is exactly the first line.
    EXPECT_EQ(ReadFile(file),
              "[*Exported 2024-03-13 12:00:00*]"
              "\r\nuser2,Provider,2024-03-12 09:00:00,65,50,3000,6000,modem,ttyS0"
              "\r\nuser0,Provider,2024-03-10 09:00:00,65,50,1000,2000,modem,ttyS0");
    // An empty list: the export line alone.
    ASSERT_TRUE(ExportRecords(f.Log, {}, file, Now).Ok);
    EXPECT_EQ(ReadFile(file), "[*Exported 2024-03-13 12:00:00*]");
}

TEST(Export, TakesTheSelectedRowsOnlyWhileTheListHasTheFocus) {
    // The position in this vector is the row in the list, the value is the index of the record in
    // the log.
    const std::vector<uint32_t> rows = {4, 1, 3, 0, 2};
    // Selected: rows 3..4 and 0, in any order; taken in list order.
    const std::vector<TRowRange> selected = {{3, 4}, {0, 0}};
    // Ranges include both ends and hold list rows, not record indices. Rows 3 and 4 hold records 0
    // and 2, row 0 holds record 4; read from the top of the list this gives 4, 0, 2.
    EXPECT_EQ(RowsConcerned(rows, true, selected), (std::vector<uint32_t>{4, 0, 2}));
    EXPECT_EQ(RowsConcerned(rows, false, selected), rows);
    // With the focus and nothing selected the answer is no rows at all; the whole list is taken
    // only without the focus.
    EXPECT_TRUE(RowsConcerned(rows, true, {}).empty());
}

TEST(Export, AFileThatCannotBeWrittenLeavesTheOlderOneWhole) {
    TLogFixture f;
    const QString file = WriteFile(f.File("export.txt"), "older export");
    // The same record 400 times over: a row is 64 bytes with its line break, about 25 KB in all,
    // well past the 4096 bytes allowed below.
    std::vector<uint32_t> many(400, 1);
    {
        // The limit lives in a block of its own, so that the folder case further down fails
        // because of the folder and not for lack of space.
        TFileSizeLimit full(4096);  // a full disk
        const TExportResult r = ExportRecords(f.Log, many, file, Now);
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Error.Reason.isEmpty());
    }
    EXPECT_EQ(ReadFile(file), "older export");
    // Nor is a folder standing at the name replaced.
    QDir().mkdir(f.File("folder.txt"));
    EXPECT_FALSE(ExportRecords(f.Log, {0}, f.File("folder.txt"), Now).Ok);
    EXPECT_TRUE(QFileInfo(f.File("folder.txt")).isDir());
}

TEST(Import, AppendsTheGoodRecordsOfADamagedFileAndSavesWithBackups) {
    TLogFixture f;
    const QByteArray before = ReadFile(f.Log.FileName());
    // Two of these lines are records. A line without fields, one with a bad date, an empty one and
    // a creation line in the last place are passed over without ending the import. Blanks around a
    // record and a bare line feed do no harm.
    const QString file = WriteFile(f.File("in.txt"),
                                   "[*Exported 2024-03-13 11:00:00*]\r\n"
                                   "eve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,ttyUSB0\r\n"
                                   "this line is no record\r\n"
                                   "eve,Mobile,not a date,10,5,100,200,modem,ttyUSB0\r\n"
                                   "\r\n"
                                   "  eve,Mobile,2024-03-02 08:00:00,10,5,100,200,modem,ttyUSB0  \n"
                                   "[=Created 2024-01-01 00:00:00=]");
    const TImportResult r = ImportRecords(f.Log, file);
    EXPECT_TRUE(r.Saved);
    EXPECT_FALSE(r.ReadFailed);
    EXPECT_EQ(r.Count, 2);
    // This has to stop the test, since the next lines reach for items 3 and 4, the two records
    // appended after the fixture's three.
    ASSERT_EQ(f.Log.Count(), 5);
    EXPECT_EQ(f.Log.Item(3)->Start, EncodeDateTime(2024, 3, 1, 8, 0, 0));
    EXPECT_EQ(f.Log.Item(4)->DevName, QStringLiteral("ttyUSB0"));
    EXPECT_FALSE(f.Log.Modified());
    // The backup holds the log as it was; the file the log with its new records.
    EXPECT_EQ(ReadFile(f.Log.BackupFileName()), before);
    // A second log reads the file from disk, which shows that the new records were saved and not
    // just held in memory.
    TZuLog again(f.Log.FileName(), f.Clock);
    again.LoadFile(f.Log.FileName());
    EXPECT_EQ(LinesOf(again), LinesOf(f.Log));
}

TEST(Import, AHeaderOnlyFileAddsNothingYetTheLogGetsANewCreationLine) {
    TLogFixture f;
    const QString header = f.Log.Header();
    // The clock moves on before the import; with the time unchanged, a new creation line could not
    // be told from the one the log was opened with.
    f.Clock.Set(EncodeDateTime(2024, 3, 14, 8, 30, 0));
    const TImportResult r =
        ImportRecords(f.Log, WriteFile(f.File("in.txt"), "[*Exported 2024-03-13 11:00:00*]"));
    EXPECT_TRUE(r.Saved);
    EXPECT_EQ(r.Count, 0);
    EXPECT_EQ(f.Log.Count(), 3);
    EXPECT_NE(f.Log.Header(), header);
    EXPECT_TRUE(ReadFile(f.Log.FileName()).startsWith("[=Created 2024-03-14 08:30:00=]\r\n"));
}

TEST(Import, TheLogsOwnFileDoublesEveryRecord) {
    TLogFixture f;
    const QStringList lines = LinesOf(f.Log);
    // Source and target are the same file, so its records must be read before the save replaces
    // it. The three read are appended after the three in memory, with no check for duplicates.
    const TImportResult r = ImportRecords(f.Log, f.Log.FileName());
    EXPECT_TRUE(r.Saved);
    EXPECT_EQ(r.Count, 3);
    EXPECT_EQ(LinesOf(f.Log), lines + lines);
    TZuLog again(f.Log.FileName(), f.Clock);
    again.LoadFile(f.Log.FileName());
    EXPECT_EQ(LinesOf(again), lines + lines);
}

// A file keeps the date form it was written in; the log keeps its own.
TEST(Import, AFileExportedUnderOneLocaleImportsUnderAnotherWithTheSameRecords) {
    // The format locale is shared by the whole process, so the test keeps the one it found and
    // puts it back after each change.
    const QLocale old = FormatLocale();
    const QString folder = NewTempDir(QStringLiteral("locales"));
    const QString exported = folder + QStringLiteral("/export.txt");
    QStringList written;
    {
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
        TManualClock clock(Now);
        TZuLog log(folder + QStringLiteral("/de.txt"), clock);
        log.Open(Now);
        // The 3rd of April reads as the 4th of March where the month goes first.
        log.AppendRecord(
            std::make_unique<TLogRecord>(Record(QStringLiteral("anna"), QStringLiteral("Provider"),
                                                EncodeDateTime(2024, 4, 3, 21, 5, 9))));
        log.AppendRecord(
            std::make_unique<TLogRecord>(Record(QStringLiteral("bert"), QStringLiteral("Mobile"),
                                                EncodeDateTime(2024, 12, 1, 0, 0, 1))));
        ASSERT_TRUE(ExportRecords(log, {0, 1}, exported, Now).Ok);
        written = LinesOf(log);
        EXPECT_TRUE(ReadFile(exported).contains("03.04.2024 21:05:09"));
    }
    SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TManualClock clock(Now);
    TZuLog log(folder + QStringLiteral("/us.txt"), clock);
    log.Open(Now);
    log.AppendRecord(std::make_unique<TLogRecord>(Record(
        QStringLiteral("carl"), QStringLiteral("Provider"), EncodeDateTime(2024, 2, 1, 9, 0, 0))));
    // Import and save both run under the American locale, and only then is the old one restored.
    // The file's German dates must therefore be recognised from the file itself.
    const TImportResult r = ImportRecords(log, exported);
    SetFormatLocale(old);
    EXPECT_EQ(r.Count, 2);
    // The first line is carl's, who was in this log before the import; what follows must equal the
    // lines taken under the German locale.
    EXPECT_EQ(LinesOf(log).mid(1), written);
    // Saved in the log's own form, and read back so.
    EXPECT_FALSE(ReadFile(log.FileName()).contains("03.04.2024"));
    // The log was saved under this locale, so it is read back under the same one.
    SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TZuLog again(log.FileName(), clock);
    again.LoadFile(log.FileName());
    SetFormatLocale(old);
    EXPECT_EQ(LinesOf(again), LinesOf(log));
}

// A save that fails takes the records out again: the log and its file agree,
// and importing once more brings each record once.
TEST(Import, ASaveThatFailsLeavesTheLogAsItWas) {
    TLogFixture f;
    const QByteArray before = ReadFile(f.Log.FileName());
    QByteArray lines = "[*Exported 2024-03-13 11:00:00*]";
    for (int i = 0; i < 200; ++i)
        lines += "\r\neve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,ttyUSB0";
    const QString file = WriteFile(f.File("in.txt"), lines);
    const QStringList original = LinesOf(f.Log);
    TMessageBoxRecorder boxes;
    {
        // The log as it stands would fit, with 1000 bytes to spare, but 200 records of 59 bytes
        // need 11800. The failure thus comes from the imported records.
        TFileSizeLimit full(qint64(before.size()) + 1000);
        const TImportResult r = ImportRecords(f.Log, file);
        EXPECT_FALSE(r.Saved);
        EXPECT_EQ(r.Count, 0);
    }
    EXPECT_EQ(LinesOf(f.Log), original);
    EXPECT_FALSE(f.Log.Modified());
    EXPECT_EQ(ReadFile(f.Log.FileName()), before);
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("TZuLog.Save IO Error")));
    const TImportResult r = ImportRecords(f.Log, file);
    EXPECT_TRUE(r.Saved);
    // 3 + 200. Had the failed attempt left records behind, the second import would count more.
    EXPECT_EQ(f.Log.Count(), 203);
}

// A log whose file could not be read whole.
class TUnreadableLog : public TZuLog {
  public:
    using TZuLog::TZuLog;

  protected:
    // Only the log's own name fails, with the error set and no device returned; other names, such
    // as the file to import, open as usual.
    std::unique_ptr<QIODevice> OpenForLoad(const QString& name, TFileError* error) override {
        if (name != FileName()) return TZuLog::OpenForLoad(name, error);
        error->Set(TFileFault::Failed, QStringLiteral("Input/output error"));
        return nullptr;
    }
};

TEST(Import, IsRefusedIntoALogNotReadWhole) {
    const QString folder = NewTempDir(QStringLiteral("unreadable"));
    // The file on disk holds a good record that the log never gets to see. Saving the log, empty
    // in memory, would wipe it out, which is why the import has to be refused.
    const QByteArray bytes =
        "[=Created 2024-03-01 00:00:00=]\r\nanna,P,2024-03-02 10:00:00,1,1,1,1,m,d";
    WriteFile(folder + QStringLiteral("/orvane.txt"), bytes);
    const QString file = WriteFile(folder + QStringLiteral("/in.txt"),
                                   "eve,Mobile,2024-03-01 08:00:00,10,5,100,200,modem,tty");
    TMessageBoxRecorder boxes;
    TUnreadableLog log(folder + QStringLiteral("/orvane.txt"), StillClock());
    log.Open(Now);
    ASSERT_TRUE(log.FileProtected());
    const TQuietImport q = ImportRecordsQuietly(log, file);
    EXPECT_TRUE(q.Result.Refused);
    EXPECT_FALSE(q.Result.Saved);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(q.Problem.contains(QStringLiteral("nothing is imported")));
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/orvane.txt")), bytes);
}

TEST(Import, QuietlyTellsInOneLineWhatTheBoxesWouldHaveSaid) {
    TLogFixture f;
    TMessageBoxRecorder boxes;
    const TQuietImport q = ImportRecordsQuietly(f.Log, f.File("missing.txt"));
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    EXPECT_TRUE(q.Result.ReadFailed);
    // Reading the import file and saving the log are reported apart: a missing file sets
    // ReadFailed, yet the log is still saved, with no new records.
    EXPECT_TRUE(q.Result.Saved);
    EXPECT_EQ(q.Result.Count, 0);
    EXPECT_TRUE(q.Problem.startsWith(QStringLiteral("TZuLog.Load IO Error: ")))
        << q.Problem.toStdString();
    EXPECT_TRUE(q.Problem.contains(f.File("missing.txt")));
    EXPECT_FALSE(q.Problem.contains(u'\r'));
}

}  // namespace
