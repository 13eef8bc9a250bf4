#include "log/zu_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>

#include "file_faults.h"
#include "platform/safe_file.h"
#include "settings/options.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QByteArray Header = "[=Created 21.12.2026 10:05:03=]";
const QByteArray LineA =
    "anna,Provider,21.12.2026 10:05:03,1260,1245,254321,1830455,modem,Standard Modem";
const QByteArray LineB = "bert,Provider,22.12.2026 08:00:00,60,50,100,200,modem,Standard Modem";
const QByteArray LineC = "anna,Other,23.12.2026,10,9,1,2,pppoe,eth0";

QByteArray Lines(std::initializer_list<QByteArray> lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines) bytes += (bytes.isEmpty() ? "" : "\r\n") + line;
    return bytes;
}

// The box of a failed operation: its name, the file and the system's reason.
std::string IoError(const char* operation, const QString& path, const QString& reason) {
    const QString text =
        QString::fromLatin1(operation) + QStringLiteral(" IO Error:\r") + path + u'\r' + reason;
    return text.toStdString();
}

// A header and count records of a line each, a day apart from 1 January 2027.
QByteArray LogOf(int count) {
    QByteArray bytes = Header;
    for (int i = 0; i < count; ++i) {
        TLogRecord r;
        r.UserName = QStringLiteral("anna");
        r.ConnName = QStringLiteral("Provider");
        r.Start = EncodeDateTime(2027, 1, 1, 10, 0, 0) + i;
        r.PhoneSeconds = 12 + i;
        r.RasSeconds = 11 + i;
        r.TxBytes = 104000 + i;
        r.RxBytes = 2000000 + i;
        r.DevType = QStringLiteral("modem");
        r.DevName = QStringLiteral("ttyS0");
        r.Valid = true;
        r.AppendLineTo(bytes);
    }
    return bytes;
}

// The rights of owner, group and others, without Qt's "current user" bits.
QFileDevice::Permissions RightsOf(const QString& path) {
    return QFile::permissions(path) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Reads its file as it is up to a byte where it fails, as a bad sector does.
class TBadSectorDevice : public QIODevice {
  public:
    TBadSectorDevice(std::unique_ptr<QIODevice> file, qint64 failAt)
        : File(std::move(file)), FailAt(failAt) {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return File->size(); }

  protected:
    qint64 readData(char* data, qint64 max) override {
        if (Read >= FailAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 got = File->read(data, qMin(max, FailAt - Read));
        if (got > 0) Read += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    std::unique_ptr<QIODevice> File;
    qint64 FailAt;
    qint64 Read = 0;
};

// A log whose file fails to read at FailAt (none when negative).
class TBadSectorLog : public TZuLog {
  public:
    using TZuLog::TZuLog;
    qint64 FailAt = -1;

  protected:
    std::unique_ptr<QIODevice> OpenForLoad(const QString& name, TFileError* error) override {
        std::unique_ptr<QIODevice> file = TZuLog::OpenForLoad(name, error);
        if (!file || FailAt < 0) return file;
        return std::make_unique<TBadSectorDevice>(std::move(file), FailAt);
    }
};

class ZuLogTest : public testing::Test {
  protected:
    void SetUp() override {
        OldLocale = FormatLocale();
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
        Now = EncodeDateTime(2027, 3, 1, 12, 0, 0);
        Manual = std::make_unique<TManualClock>(Now);
        Dir = NewTempDir(QStringLiteral("log"));
        Path = Dir + QStringLiteral("/orvane.txt");
    }
    void TearDown() override { SetFormatLocale(OldLocale); }
    // A record of the user on P that started age days before Now.
    void AddAged(TZuLog& log, const char* user, double age) {
        auto* r = new TLogRecord;
        r->UserName = QString::fromLatin1(user);
        r->ConnName = QStringLiteral("P");
        r->Start = Now - age;
        r->Valid = true;
        log.Add(r);
    }
    QStringList LinesOf(const TZuLog& log) {
        QStringList lines;
        for (const TLogRecord* r : log.Records()) lines << r->FormatLine();
        return lines;
    }

    QLocale OldLocale;
    TDateTime Now = 0;
    std::unique_ptr<TManualClock> Manual;
    TMessageBoxRecorder Boxes;
    QString Dir;
    QString Path;
};

TEST_F(ZuLogTest, NewLogReadsNothing) {
    WriteFile(Path, Lines({Header, LineA}));
    TZuLog log(Path, *Manual);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(log.Header().isEmpty());
    EXPECT_FALSE(log.Modified());
    EXPECT_FALSE(log.OldFormat());
    EXPECT_EQ(log.Item(0), nullptr);
}

TEST_F(ZuLogTest, HeaderOnlyFile) {
    WriteFile(Path, Header);
    TZuLog log(Path, *Manual);
    EXPECT_EQ(log.LoadFile(Path), 0);
    EXPECT_EQ(log.Header(), QString::fromLatin1(Header));
    EXPECT_FALSE(log.OldFormat());
    EXPECT_FALSE(log.Modified());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(ZuLogTest, LoadKeepsFileOrderAndSkipsDamagedLines) {
    WriteFile(Path, Lines({Header, LineA, "not a record", "", "x,y,no date", LineB,
                           "[=Created again=]", LineC}));
    TZuLog log(Path, *Manual);
    EXPECT_EQ(log.LoadFile(QString()), 3);
    EXPECT_EQ(LinesOf(log), (QStringList{QString::fromUtf8(LineA), QString::fromUtf8(LineB),
                                         QString::fromUtf8(LineC)}));
    EXPECT_EQ(log.Header(), QString::fromLatin1(Header));
    EXPECT_FALSE(log.Modified());
}

// Names stay in memory for the whole run: lines that are not records must add
// none, whether loaded, read as an append or imported.
TEST_F(ZuLogTest, DamagedLinesLeaveNoNamesBehind) {
    QList<QByteArray> damaged;
    for (int i = 0; i < 300; ++i)
        damaged << "damaged " + QByteArray::number(i) + ",field " + QByteArray::number(i) +
                       ",no date";
    const QByteArray lines = damaged.join("\r\n");
    WriteFile(Path, Lines({Header, LineA, lines}));
    const QString other = WriteFile(Dir + QStringLiteral("/other.txt"), Lines({LineB, lines}));
    const qsizetype texts = TLogText::TableSize();
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 1);
    EXPECT_EQ(log.KeptLines().size(), damaged.size());
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n" + lines);
    file.close();
    EXPECT_EQ(log.Reload(), 1);
    EXPECT_EQ(log.ImportFile(other), 1);
    // The names of LineA and LineB, and the header's.
    EXPECT_LT(TLogText::TableSize() - texts, 12);
}

TEST_F(ZuLogTest, OldLayoutIsConvertedAndSavedInTheCurrentOne) {
    WriteFile(
        Path,
        Lines({"[Created 21.12.2026 10:05:03]",
               "anna,Provider,21.12.2026 10:00:00,21.12.2026 10:21:00,x,modem,Standard Modem"}));
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 1);
    EXPECT_TRUE(log.OldFormat());
    EXPECT_EQ(log.Header(), QStringLiteral("[=Created 21.12.2026 10:05:03=]"));
    EXPECT_EQ(log.Item(0)->PhoneSeconds, 1260);
    EXPECT_EQ(log.Item(0)->RasSeconds, 1260);

    EXPECT_EQ(log.Save(), 1);
    EXPECT_FALSE(log.OldFormat());
    EXPECT_EQ(
        ReadFile(Path),
        Lines({Header, "anna,Provider,21.12.2026 10:00:00,1260,1260,0,0,modem,Standard Modem"}));
    TZuLog again(Path, *Manual);
    EXPECT_EQ(again.LoadFile(Path), 1);
    EXPECT_FALSE(again.OldFormat());
}

TEST_F(ZuLogTest, FileWithoutHeaderKeepsAllItsLines) {
    struct TCase {
        const char* Name;
        QByteArray Odd;  // the line that is no record
        QByteArray Bytes;
    } cases[] = {
        {"header-like line after records", "[Created 21.12.2026]",
         Lines({LineA, "[Created 21.12.2026]", LineB, LineC})},
        {"damaged first line", "anna,Provider,garbage,1,1,1,1,m,d",
         Lines({"anna,Provider,garbage,1,1,1,1,m,d", LineA, LineB, LineC})},
        {"plain text first", "some words", Lines({"some words", LineA, LineB, LineC})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Path, c.Bytes);
        TZuLog log(Path, *Manual);
        EXPECT_EQ(log.LoadFile(Path), 3);
        EXPECT_FALSE(log.OldFormat());
        EXPECT_TRUE(log.Header().isEmpty());
        // The save writes a fresh header, the odd line as it was, and every record.
        EXPECT_EQ(log.Save(), 3);
        EXPECT_EQ(ReadFile(Path), Lines({log.NewHeader(Now).toUtf8(), c.Odd, LineA, LineB, LineC}));
    }
}

// The log read ahead on another thread (while the first tick is awaited) is
// taken as it is while the file is the one it read on the same day; after any
// change, the file is read again.
TEST_F(ZuLogTest, ALogReadAheadIsTakenOnlyWhileTheFileIsAsItWasRead) {
    const QByteArray changedB = QByteArray(LineB).replace("60,50", "61,50");
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        TDateTime OpenedAt;
        bool Taken;
        QList<QByteArray> Read;
    } cases[] = {
        {"unchanged", [] {}, Now, true, {LineA, LineB}},
        {"on the next day", [] {}, Now + 1, false, {LineA, LineB}},
        {"a record appended since",
         [&] {
             QFile f(Path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("\r\n" + LineC);
         },
         Now,
         false,
         {LineA, LineB, LineC}},
        {"its last line rewritten in place",
         [&] {
             QFile f(Path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(Lines({Header, LineA, changedB}));
         },
         Now,
         false,
         {LineA, changedB}},
        {"replaced by another file",
         [&] {
             WriteFile(Path + QStringLiteral(".new"), Lines({Header, LineC}));
             ASSERT_TRUE(std::rename(QFile::encodeName(Path + QStringLiteral(".new")).constData(),
                                     QFile::encodeName(Path).constData()) == 0);
         },
         Now,
         false,
         {LineC}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(Path, Lines({Header, LineA, LineB}));
        std::unique_ptr<TZuLog> ahead =
            std::async(std::launch::async, TZuLog::ReadAhead, Path, Now).get();
        ASSERT_TRUE(ahead);
        const TLogRecord* first = ahead->Item(0);
        c.Change();
        TZuLog log(Path, *Manual);
        log.Open(c.OpenedAt, std::move(ahead));
        EXPECT_EQ(log.Item(0) == first, c.Taken);
        QStringList expected;
        for (const QByteArray& line : c.Read) expected << QString::fromUtf8(line);
        EXPECT_EQ(LinesOf(log), expected);
        EXPECT_FALSE(log.Modified());
    }
    // Nothing to read ahead, or nothing that reads whole: none, and nothing shown.
    EXPECT_FALSE(TZuLog::ReadAhead(Dir + QStringLiteral("/none.txt"), Now));
    EXPECT_FALSE(TZuLog::ReadAhead(Dir, Now));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(ZuLogTest, ReloadKeepsRecordObjects) {
    WriteFile(Path, Lines({Header, LineA, LineB}));
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 2);
    const QList<TLogRecord*> before = log.Records().toList();

    // A record appended while connected: the old objects stay, the new one joins.
    ASSERT_TRUE(log.AppendToLogFile(QStringLiteral("\r\n") + QString::fromUtf8(LineC)));
    EXPECT_EQ(log.Reload(), 3);
    ASSERT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Item(0), before[0]);
    EXPECT_EQ(log.Item(1), before[1]);
    EXPECT_EQ(log.Item(2)->FormatLine(), QString::fromUtf8(LineC));
    EXPECT_FALSE(log.Modified());
    EXPECT_EQ(log.Header(), QString::fromLatin1(Header));

    // The file shrank and changed: the first objects take the new contents, the surplus goes.
    WriteFile(Path, Lines({Header, LineC}));
    EXPECT_EQ(log.Reload(), 1);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Item(0), before[0]);
    EXPECT_EQ(log.Item(0)->FormatLine(), QString::fromUtf8(LineC));
    EXPECT_FALSE(log.Modified());
}

TEST_F(ZuLogTest, ReloadThatCannotReadKeepsTheRecords) {
    WriteFile(Path, Lines({Header, LineA, LineB}));
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 2);
    QFile::remove(Path);
    EXPECT_EQ(log.Reload(), 0);
    EXPECT_EQ(log.Count(), 2);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text.toStdString(),
              IoError("TZuLog.Load", Path, SystemReason(ENOENT)));
    // Nothing was there to lose: what memory holds may be saved.
    EXPECT_FALSE(log.FileProtected());
    EXPECT_EQ(log.Save(), 2);
}

TEST_F(ZuLogTest, LoadOfAMissingFileShowsTheError) {
    const QString missing = Dir + QStringLiteral("/missing.txt");
    TZuLog log(Path, *Manual);
    EXPECT_EQ(log.LoadFile(missing), 0);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("TLog error"));
    EXPECT_EQ(Boxes.Boxes[0].Text.toStdString(),
              IoError("TZuLog.Load", missing, SystemReason(ENOENT)));
    EXPECT_EQ(Boxes.Boxes[0].Flags & 0xF0, unsigned(MbIconError));
    EXPECT_EQ(Boxes.Boxes[0].Owner, nullptr);
}

TEST_F(ZuLogTest, ImportAppendsMarksModifiedAndDropsTheHeader) {
    WriteFile(Path, Lines({Header, LineA}));
    const QString other = WriteFile(Dir + QStringLiteral("/export.txt"),
                                    Lines({"[*Exported 01.01.2027*]", LineB, "junk", LineC}));
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 1);
    TLogRecord* first = log.Item(0);
    EXPECT_EQ(log.ImportFile(other), 2);
    EXPECT_EQ(LinesOf(log), (QStringList{QString::fromUtf8(LineA), QString::fromUtf8(LineB),
                                         QString::fromUtf8(LineC)}));
    EXPECT_EQ(log.Item(0), first);
    EXPECT_TRUE(log.Modified());
    EXPECT_TRUE(log.Header().isEmpty());

    // The log's own file doubles its records, and that is a change too.
    log.Save();
    EXPECT_EQ(log.ImportFile(Path), 3);
    EXPECT_EQ(log.Count(), 6);
    EXPECT_TRUE(log.Modified());

    // A header-only file imports nothing.
    const QString empty = WriteFile(Dir + QStringLiteral("/empty.txt"), Header);
    log.SetModified(false);
    EXPECT_EQ(log.ImportFile(empty), 0);
    EXPECT_FALSE(log.Modified());
    EXPECT_EQ(log.Count(), 6);
}

TEST_F(ZuLogTest, ListOperations) {
    TZuLog log(Path, *Manual);
    auto make = [](const char* user) {
        auto* r = new TLogRecord;
        r->UserName = QString::fromLatin1(user);
        r->ConnName = QStringLiteral("P");
        r->Start = 40000;
        r->Valid = true;
        return r;
    };
    log.Add(make("a"));
    log.Add(make("b"));
    log.Add(make("c"));
    EXPECT_FALSE(log.Modified());  // Add leaves it to its caller

    TLogRecord replacement = *log.Item(1);
    replacement.UserName = QStringLiteral("B");
    TLogRecord* second = log.Item(1);
    log.Replace(1, replacement);
    EXPECT_EQ(log.Item(1), second);
    EXPECT_EQ(second->UserName, QStringLiteral("B"));
    EXPECT_TRUE(log.Modified());

    log.SetModified(false);
    log.Delete(5);
    TLogRecord stranger;
    log.Remove(&stranger);  // not ours: neither removed nor freed
    log.Remove(nullptr);
    EXPECT_EQ(log.Count(), 3);
    EXPECT_FALSE(log.Modified());

    log.Remove(log.Item(0));
    log.Delete(1);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Item(0)->UserName, QStringLiteral("B"));
    EXPECT_TRUE(log.Modified());

    log.SetHeader(QStringLiteral("[=x=]"));
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(log.Header().isEmpty());
}

TEST_F(ZuLogTest, SaveWritesANewHeaderWhenNoneWasRead) {
    TZuLog log(Path, *Manual);
    TLogRecord r;
    r.ReadLine(QString::fromUtf8(LineA), false);
    log.Add(new TLogRecord(r));
    log.SetModified(true);
    EXPECT_EQ(log.Save(), 1);
    EXPECT_FALSE(log.Modified());
    EXPECT_EQ(log.Header(), QStringLiteral("[=Created 01.03.2027 12:00:00=]"));
    EXPECT_EQ(ReadFile(Path), Lines({"[=Created 01.03.2027 12:00:00=]", LineA}));
}

TEST_F(ZuLogTest, DestructionSavesOnlyWhenModified) {
    {
        TZuLog log(Path, *Manual);
        auto* r = new TLogRecord;
        r->ReadLine(QString::fromUtf8(LineB), false);
        log.Add(r);
    }
    EXPECT_FALSE(QFile::exists(Path));
    {
        TZuLog log(Path, *Manual);
        auto* r = new TLogRecord;
        r->ReadLine(QString::fromUtf8(LineB), false);
        log.Add(r);
        log.SetModified(true);
    }
    EXPECT_EQ(ReadFile(Path), Lines({"[=Created 01.03.2027 12:00:00=]", LineB}));
}

TEST_F(ZuLogTest, AppendToLogFile) {
    TZuLog log(Path, *Manual);
    EXPECT_TRUE(log.AppendToLogFile(QString::fromLatin1(Header)));  // creates the file
    EXPECT_TRUE(log.AppendToLogFile(QStringLiteral("\r\nj\u00fcrgen,P,01.01.2027")));
    EXPECT_EQ(ReadFile(Path), Header + "\r\nj\xc3\xbcrgen,P,01.01.2027");
    EXPECT_EQ(log.LoadFile(Path), 1);
    EXPECT_EQ(log.Item(0)->UserName, QStringLiteral("j\u00fcrgen"));

    WriteFile(Dir + QStringLiteral("/file"), "x");
    TZuLog blocked(Dir + QStringLiteral("/file/orvane.txt"), *Manual);  // its folder is a file
    EXPECT_FALSE(blocked.AppendToLogFile(QStringLiteral("x")));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(ZuLogTest, RemoveOldRecordsByWholeDays) {
    TOptions options;
    options.SetRemoveAfterDays(100);
    TZuLog log(Path, *Manual, &options);
    auto add = [&](const char* user, double age) { AddAged(log, user, age); };
    add("keep", 100 + 23.0 / 24);
    add("drop", 101);
    add("recent", 2);
    add("today", 0);
    log.Save();
    const QByteArray before = ReadFile(Path);

    log.RemoveOldRecords(Now);
    ASSERT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Item(0)->UserName, QStringLiteral("keep"));
    EXPECT_EQ(log.Item(1)->UserName, QStringLiteral("recent"));
    EXPECT_FALSE(log.Modified());  // saved at once, with a backup first
    EXPECT_EQ(ReadFile(log.BackupFileName()), before);
    TZuLog saved(Path, *Manual);
    EXPECT_EQ(saved.LoadFile(Path), 3);

    // Switched off, nothing goes.
    options.SetRemoveOlder(false);
    log.RemoveOldRecords(Now + 1000);
    EXPECT_EQ(log.Count(), 3);
}

TEST_F(ZuLogTest, TwoSavesLeaveTheirBackups) {
    const QByteArray state0 = Lines({Header, LineA});
    WriteFile(Path, state0);
    TZuLog log(Path, *Manual);
    log.LoadFile(Path);
    log.Delete(0);
    log.BackupLog();
    log.Save();  // state 1: header only
    const QByteArray state1 = ReadFile(Path);
    TLogRecord r;
    r.ReadLine(QString::fromUtf8(LineB), false);
    log.Add(new TLogRecord(r));
    log.BackupLog();
    log.Save();
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/orvane.bk$")), state0);
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/orvane.bak")), state1);
    EXPECT_EQ(ReadFile(Path), Lines({Header, LineB}));

    // With backups off the copies stay as they are.
    TOptions options;
    options.SetBackup(false);
    log.SetOptions(&options);
    log.BackupLog();
    EXPECT_EQ(ReadFile(Dir + QStringLiteral("/orvane.bak")), state1);
}

TEST_F(ZuLogTest, FailedSaveLeavesTheOldLogWhole) {
    const QByteArray old = Lines({Header, LineA});
    WriteFile(Path, old);
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 1);
    TLogRecord r;
    r.ReadLine(QString::fromUtf8(LineB), false);
    for (int i = 0; i < 20000; ++i) log.Add(new TLogRecord(r));
    log.SetModified(true);

    // A file size limit stops the write part-way, for root too.
    int written;
    {
        TFileSizeLimit limit(64 * 1024);
        written = log.Save();
    }

    EXPECT_EQ(written, 0);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("TLog error"));
    EXPECT_EQ(Boxes.Boxes[0].Text.toStdString(), IoError("TZuLog.Save", Path, SystemReason(EFBIG)));
    EXPECT_EQ(Boxes.Boxes[0].Flags & 0xF0, unsigned(MbIconError));
    EXPECT_TRUE(log.Modified());  // still to be saved
    EXPECT_EQ(ReadFile(Path), old);
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files), QStringList{QStringLiteral("orvane.txt")});

    TZuLog again(Path, *Manual);
    EXPECT_EQ(again.LoadFile(Path), 1);

    // A folder that cannot exist fails at once, with the same box.
    const QString blocked =
        WriteFile(Dir + QStringLiteral("/file"), "x") + QStringLiteral("/orvane.txt");
    log.SetModified(false);
    EXPECT_EQ(log.Save(blocked), 0);
    ASSERT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_EQ(Boxes.Boxes[1].Text.toStdString(),
              IoError("TZuLog.Save", blocked, SystemReason(ENOTDIR)));
}

TEST_F(ZuLogTest, LogWrittenUnderAnotherLocaleKeepsItsRecords) {
    struct TCase {
        QLocale Writer;
        QLocale Reader;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany),
         QLocale(QLocale::English, QLocale::UnitedStates)},
        {QLocale(QLocale::Swedish, QLocale::Sweden),
         QLocale(QLocale::German, QLocale::Germany)},  // ISO dates
        {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::Japanese, QLocale::Japan)},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QLocale(QLocale::German, QLocale::Germany)},  // 12-hour US
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Writer.name().toStdString() + " read under " +
                     c.Reader.name().toStdString());
        SetFormatLocale(c.Writer);
        QStringList written;
        {
            TZuLog log(Path, *Manual);
            for (int i = 0; i < 3; ++i) {
                auto* r = new TLogRecord;
                r->UserName = QStringLiteral("anna");
                r->ConnName = QStringLiteral("P");
                // The first at midnight, written as the date alone.
                r->Start = i == 0 ? EncodeDateTime(2026, 12, 21)
                                  : EncodeDateTime(2026, 12, 21 + i, 13 + i, 5, 3);
                r->PhoneSeconds = 100 + i;
                r->Valid = true;
                log.Add(r);
            }
            log.Save();
        }
        SetFormatLocale(c.Reader);
        TZuLog log(Path, *Manual);
        ASSERT_EQ(log.LoadFile(Path), 3);
        EXPECT_DOUBLE_EQ(log.Item(0)->Start, EncodeDateTime(2026, 12, 21));
        for (int i = 1; i < 3; ++i)
            EXPECT_DOUBLE_EQ(log.Item(i)->Start, EncodeDateTime(2026, 12, 21 + i, 13 + i, 5, 3));
    }
}

TEST_F(ZuLogTest, LargeLogRoundTrip) {
    TZuLog log(Path, *Manual);
    for (int i = 0; i < 30000; ++i) {
        auto* r = new TLogRecord;
        r->UserName = QStringLiteral("user%1").arg(i % 7);
        r->ConnName = QStringLiteral("entry %1").arg(i % 13);
        r->Start = EncodeDateTime(2026, 1, 1) + i * 0.01;
        r->PhoneSeconds = i;
        r->RasSeconds = i / 2;
        // Counts from 2^31 to 2^32 read back wrapped, as they always did; above that they stay
        // whole.
        r->TxBytes = i % 2 ? qint64(i) * 1000 : 5'000'000'000LL + i;
        r->RxBytes = qint64(i) * 7001;
        r->DevType = QStringLiteral("modem");
        r->DevName = QStringLiteral("ttyS%1").arg(i % 3);
        r->Valid = true;
        log.Add(r);
    }
    ASSERT_EQ(log.Save(), 30000);
    TZuLog loaded(Path, *Manual);
    ASSERT_EQ(loaded.LoadFile(Path), 30000);
    const QStringList expected = LinesOf(log);
    const QStringList read = LinesOf(loaded);
    for (int i = 0; i < 30000; ++i)
        ASSERT_EQ(read[i].toStdString(), expected[i].toStdString()) << "record " << i;
}

TEST_F(ZuLogTest, AFullDiskLeavesTheLogAndBothBackupsWhole) {
    // Files of 2 to 15 kB: below Qt's 16 kB write buffer, all of it waits for
    // the final flush that QSaveFile::commit() of Qt 6.4 does not check.
    for (const int count : {35, 100, 210}) {
        SCOPED_TRACE(count);
        const QByteArray log0 = LogOf(count), bak0 = LogOf(count - 1), bk0 = LogOf(count - 2);
        ASSERT_GT(log0.size(), 2 * 1024);
        ASSERT_LT(log0.size(), 15 * 1024);
        WriteFile(Path, log0);
        TZuLog log(Path, *Manual);
        ASSERT_EQ(log.LoadFile(Path), count);
        WriteFile(log.BackupFileName(), bak0);
        WriteFile(log.OlderBackupFileName(), bk0);
        log.Delete(0);
        Boxes.Boxes.clear();
        int written;
        {
            TFileSizeLimit limit(1024);
            log.BackupLog();
            written = log.Save();
        }
        EXPECT_EQ(written, 0);
        EXPECT_TRUE(log.Modified());
        EXPECT_EQ(ReadFile(Path), log0);
        EXPECT_EQ(ReadFile(log.BackupFileName()), bak0);
        EXPECT_EQ(ReadFile(log.OlderBackupFileName()), bk0);
        EXPECT_EQ(QDir(Dir).entryList(QDir::Files).size(), 3);
        // Both copies failed: the one of the log as it stands is told.
        ASSERT_EQ(Boxes.Boxes.size(), 2);
        EXPECT_EQ(Boxes.Boxes[0].Text.toStdString(),
                  IoError("TZuLog.BackupLog", log.BackupFileName(), SystemReason(EFBIG)));
        EXPECT_EQ(Boxes.Boxes[1].Text.toStdString(),
                  IoError("TZuLog.Save", Path, SystemReason(EFBIG)));
        log.SetModified(false);
    }
}

// A backup that fails names the file at fault: a FIFO in place of
// orvane.bak fails both copies, one in place of orvane.bk$ only the older.
TEST_F(ZuLogTest, AFailedBackupNamesTheFileAtFault) {
    TZuLog log(Path, *Manual);
    WriteFile(Path, Lines({Header, LineA}));
    ASSERT_EQ(log.LoadFile(Path), 1);
    for (const bool atNewer : {true, false}) {
        SCOPED_TRACE(atNewer ? "orvane.bak" : "orvane.bk$");
        const QString odd = atNewer ? log.BackupFileName() : log.OlderBackupFileName();
        QFile::remove(log.BackupFileName());
        QFile::remove(log.OlderBackupFileName());
        WriteFile(log.BackupFileName(), Header);
        QFile::remove(odd);
        ASSERT_TRUE(MakeOddFile(TOddFile::Fifo, odd));
        Boxes.Boxes.clear();
        log.BackupLog();
        ASSERT_EQ(Boxes.Boxes.size(), 1);
        EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("TZuLog.BackupLog IO Error:\r") +
                                                   odd + u'\r'))
            << Boxes.Boxes[0].Text.toStdString();
        QFile::remove(odd);
    }
}

TEST_F(ZuLogTest, AnAppendThatFailsPartWayLeavesNoTornRecord) {
    const QByteArray old = LogOf(14);
    ASSERT_LT(old.size(), 1024);
    WriteFile(Path, old);
    TZuLog log(Path, *Manual);
    // A 12-second call of 104 kB whose line would cross the limit: a part of
    // it would read back as a call of 1 second and 0 bytes.
    const QString line = QStringLiteral(
        "\r\nanna,Provider,01.03.2027 11:00:00,12,12,104321,1830455,modem,Standard Modem");
    ASSERT_GT(old.size() + line.size(), 1024);
    {
        TFileSizeLimit limit(1024);
        EXPECT_FALSE(log.AppendToLogFile(line));
    }
    EXPECT_EQ(ReadFile(Path), old);
    EXPECT_EQ(log.LoadFile(Path), 14);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());  // the caller keeps the record in memory

    EXPECT_TRUE(log.AppendToLogFile(line));
    EXPECT_EQ(ReadFile(Path), old + line.toUtf8());
}

TEST_F(ZuLogTest, ALogThatFailedToLoadIsNeverWrittenOver) {
    TOptions options;
    const QByteArray whole = LogOf(2000);
    ASSERT_GT(whole.size(), 100000);
    WriteFile(Path, whole);
    {
        TBadSectorLog log(Path, *Manual, &options);
        log.FailAt = 100000;
        const int taken = log.LoadFile(Path);
        EXPECT_GT(taken, 0);
        EXPECT_LT(taken, 2000);
        EXPECT_TRUE(log.FileProtected());
        ASSERT_EQ(Boxes.Boxes.size(), 1);
        EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("TZuLog.Load IO Error:\r") +
                                                   Path +
                                                   QStringLiteral("\rInput/output error\r")));

        // The close: old records would go, the rest would be saved.
        log.RemoveOldRecords(Now + 300);
        EXPECT_EQ(log.Count(), taken);
        log.BackupLog();
        log.Delete(0);
        EXPECT_EQ(log.Save(), 0);
        ASSERT_EQ(Boxes.Boxes.size(), 2);
        EXPECT_TRUE(Boxes.Boxes[1].Text.startsWith(QStringLiteral("TZuLog.Save IO Error:\r") +
                                                   Path + u'\r'));
        EXPECT_TRUE(log.Modified());
    }  // destroyed modified: the save is refused again
    EXPECT_EQ(ReadFile(Path), whole);
    EXPECT_EQ(QDir(Dir).entryList(QDir::Files), QStringList{QStringLiteral("orvane.txt")});

    // A load that reads it whole lifts the refusal.
    TBadSectorLog log(Path, *Manual, &options);
    log.FailAt = 100000;
    log.LoadFile(Path);
    log.FailAt = -1;
    EXPECT_EQ(log.Reload(), 2000);
    EXPECT_FALSE(log.FileProtected());
    log.Delete(0);
    log.BackupLog();
    EXPECT_EQ(log.Save(), 1999);
    EXPECT_EQ(ReadFile(log.BackupFileName()), whole);
}

TEST_F(ZuLogTest, RemovalWaitsForTheClockAndNeverTakesToday) {
    TOptions options;
    TZuLog log(Path, *Manual, &options);
    auto add = [&](const char* user, double age) { AddAged(log, user, age); };
    add("old", 150);
    add("a", 3);
    add("b", 2);
    add("c", 1);
    add("newest", 0.5);
    log.Save();
    const QByteArray saved = ReadFile(Path);

    // A board without a clock starts in 1970 or at its last shutdown: a
    // moment before the newest record tells that the clock is not yet set.
    for (const TDateTime now : {TDateTime(0), Now - 1, Now - 0.5 - 1.0 / 86400}) {
        log.RemoveOldRecords(now);
        EXPECT_EQ(log.Count(), 5);
        EXPECT_EQ(ReadFile(Path), saved);
    }
    log.RemoveOldRecords(Now);
    EXPECT_EQ(log.Count(), 4);

    // A limit below 0 counts as 0: whole days of age go, today's records stay.
    struct TCase {
        int Days;
        int Kept;
    } cases[] = {{-1, 1}, {-100, 1}, {0, 1}, {1, 2}, {2, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Days);
        TZuLog again(Path, *Manual, &options);
        WriteFile(Path, saved);
        again.LoadFile(Path);
        options.SetRemoveAfterDays(c.Days);
        again.RemoveOldRecords(Now);
        ASSERT_EQ(again.Count(), c.Kept);
        EXPECT_EQ(again.Records().last()->UserName, QStringLiteral("newest"));
    }
}

TEST_F(ZuLogTest, ALargeRemovalKeepsTheRecordsInAFileOfTheirOwn) {
    TOptions options;
    WriteFile(Path, LogOf(10));
    TZuLog log(Path, *Manual, &options);
    ASSERT_EQ(log.LoadFile(Path), 10);
    const QStringList all = LinesOf(log);

    // A clock 200 days ahead takes every record.
    const TDateTime ahead = log.Item(9)->Start + 200;
    log.RemoveOldRecords(ahead);
    EXPECT_EQ(log.Count(), 0);
    TZuLog saved(Path, *Manual);
    EXPECT_EQ(saved.LoadFile(Path), 0);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Flags & 0xF0, unsigned(MbIconInformation));
    EXPECT_TRUE(Boxes.Boxes[0].Text.contains(log.RemovedFileName()));
    EXPECT_EQ(RightsOf(log.RemovedFileName()), PrivateFileRights);

    // The import brings them back as they were.
    EXPECT_EQ(log.ImportFile(log.RemovedFileName()), 10);
    EXPECT_EQ(LinesOf(log), all);
    log.Save();

    // A second large removal adds to the file; a small one does not touch it.
    log.RemoveOldRecords(ahead);
    EXPECT_EQ(log.Count(), 0);
    TZuLog removed(Dir + QStringLiteral("/removed.txt"), *Manual);
    EXPECT_EQ(removed.ImportFile(log.RemovedFileName()), 20);
    const QByteArray twice = ReadFile(log.RemovedFileName());
    EXPECT_EQ(twice.count("[=Removed "), 2);
    WriteFile(Path, LogOf(10));
    log.Clear();
    log.LoadFile(Path);
    log.RemoveOldRecords(log.Item(3)->Start + 101);
    EXPECT_EQ(log.Count(), 6);
    EXPECT_EQ(ReadFile(log.RemovedFileName()), twice);

    // Where the records cannot be kept, none is removed.
    QFile::remove(log.RemovedFileName());
    ASSERT_TRUE(MakeOddFile(TOddFile::Fifo, log.RemovedFileName()));
    Boxes.Boxes.clear();
    log.RemoveOldRecords(ahead);
    EXPECT_EQ(log.Count(), 6);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(
        QStringLiteral("TZuLog.RemoveOldRecords IO Error:\r") + log.RemovedFileName()));
}

TEST_F(ZuLogTest, NothingButAFileIsTakenForTheLog) {
    const QString outside =
        WriteFile(NewTempDir(QStringLiteral("outside")) + QStringLiteral("/passwd"), "root:x:0:0");
    for (const TOddFile kind : AllOddFiles) {
        SCOPED_TRACE(OddFileName(kind));
        QDir(Dir).removeRecursively();
        QDir().mkpath(Dir);
        if (!MakeOddFile(kind, Path, outside)) {
            std::printf("skipped %s: this process cannot make one\n", OddFileName(kind));
            continue;
        }
        Boxes.Boxes.clear();
        TZuLog log(Path, *Manual);
        EXPECT_EQ(log.LoadFile(Path), 0);
        EXPECT_TRUE(log.FileProtected());
        ASSERT_EQ(Boxes.Boxes.size(), 1);
        EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("TZuLog.Load IO Error:\r") +
                                                   Path + u'\r'));
        // Appends while a call runs are refused too, told once.
        EXPECT_FALSE(log.AppendToLogFile(QStringLiteral("\r\n") + QString::fromUtf8(LineA)));
        EXPECT_FALSE(log.AppendToLogFile(QStringLiteral("\r\n") + QString::fromUtf8(LineB)));
        ASSERT_EQ(Boxes.Boxes.size(), 2);
        EXPECT_TRUE(Boxes.Boxes[1].Text.startsWith(
            QStringLiteral("TZuLog.AppendToLogFile IO Error:\r") + Path + u'\r'));
        log.SetModified(true);
        EXPECT_EQ(log.Save(), 0);

        // A symlink is neither followed nor replaced.
        const QFileInfo info(Path);
        EXPECT_EQ(info.isSymLink(), kind == TOddFile::SymLink);
        EXPECT_EQ(info.isDir(), kind == TOddFile::Folder);
        EXPECT_EQ(ReadFile(outside), "root:x:0:0");
        EXPECT_EQ(QDir(Dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("orvane.txt")});
        log.SetModified(false);
    }
}

TEST_F(ZuLogTest, TheLogAndItsBackupsAreTheUsersAlone) {
    constexpr auto Shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther;
    TZuLog fresh(Path, *Manual);
    ASSERT_TRUE(fresh.AppendToLogFile(QString::fromLatin1(Header)));
    EXPECT_EQ(RightsOf(Path), PrivateFileRights);

    // A log of an earlier version keeps working as it is until we rewrite it.
    WriteFile(Path, Lines({Header, LineA}));
    QFile::setPermissions(Path, Shared);
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 1);
    ASSERT_TRUE(log.AppendToLogFile(QStringLiteral("\r\n") + QString::fromUtf8(LineB)));
    EXPECT_EQ(RightsOf(Path), Shared);
    log.Reload();
    log.BackupLog();
    log.SetModified(true);
    ASSERT_EQ(log.Save(), 2);
    EXPECT_EQ(RightsOf(Path), PrivateFileRights);
    EXPECT_EQ(RightsOf(log.BackupFileName()), PrivateFileRights);
}

}  // namespace

namespace {

// One damaged byte in the header must not turn the records into the older
// layout; a conversion of a real old file keeps the file as it was first.
TEST_F(ZuLogTest, DamagedHeaderKeepsEveryRecordAndConversionsBackUp) {
    TOptions options;
    options.SetBackup(false);  // the conversion's backup does not depend on it
    const QByteArray damaged = Lines({"[-Created 21.12.2026 10:05:03=]", LineA, LineB, LineC});
    WriteFile(Path, damaged);
    {
        TZuLog log(Path, *Manual, &options);
        log.Open(Now);
        ASSERT_EQ(log.Count(), 3);
        EXPECT_EQ(LinesOf(log), (QStringList{QString::fromUtf8(LineA), QString::fromUtf8(LineB),
                                             QString::fromUtf8(LineC)}));
        EXPECT_EQ(ReadFile(log.BackupFileName()), damaged);
    }
    TZuLog again(Path, *Manual);
    EXPECT_EQ(again.LoadFile(Path), 3);

    // Old and current lines side by side: each read in its own layout.
    const QByteArray mixed = Lines(
        {"[Created 21.12.2026 10:05:03]",
         "anna,Provider,21.12.2026 10:00:00,21.12.2026 10:21:00,x,modem,Standard Modem", LineB});
    WriteFile(Path, mixed);
    TZuLog log(Path, *Manual, &options);
    log.Open(Now);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_EQ(log.Item(0)->PhoneSeconds, 1260);
    EXPECT_EQ(log.Item(1)->FormatLine(), QString::fromUtf8(LineB));
    EXPECT_EQ(ReadFile(log.BackupFileName()), mixed);
    EXPECT_EQ(ReadFile(Path),
              Lines({Header, "anna,Provider,21.12.2026 10:00:00,1260,1260,0,0,modem,Standard Modem",
                     LineB}));
}

TEST_F(ZuLogTest, OpenCreatesTheFileWithItsHeader) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty file" : "no file");
        QFile::remove(Path);
        if (empty) WriteFile(Path, QByteArray());
        TZuLog log(Path, *Manual);
        log.Open(EncodeDateTime(2026, 12, 21, 10, 5, 3));
        EXPECT_EQ(ReadFile(Path), Header);
        EXPECT_EQ(log.Header(), QString::fromLatin1(Header));
        EXPECT_EQ(log.Count(), 0);
    }
}

// Every line-end form reads the same records, across the reader's chunks too.
TEST_F(ZuLogTest, EveryLineEndReadsTheSameRecords) {
    QList<QByteArray> lines{Header};
    for (int i = 0; i < 20000; ++i)
        lines << "user" + QByteArray::number(i % 7) + ",P," + QByteArray::number(1 + i % 28) +
                     ".12.2026 10:05:03," + QByteArray::number(i) + ",1,2,3,modem,ttyS0";
    const char* const ends[] = {"\r\n", "\r", "\n"};
    QList<QStringList> results;
    for (int form = 0; form < 4; ++form) {
        QByteArray bytes = lines[0];
        // The fourth form mixes all three, one after another.
        for (int i = 1; i < lines.size(); ++i) bytes += ends[form < 3 ? form : i % 3] + lines[i];
        WriteFile(Path, bytes);
        TZuLog log(Path, *Manual);
        EXPECT_EQ(log.LoadFile(Path), 20000) << form;
        EXPECT_EQ(log.Header(), QString::fromLatin1(Header));
        EXPECT_TRUE(log.KeptLines().isEmpty());
        results << LinesOf(log);
    }
    for (int form = 1; form < 4; ++form) EXPECT_EQ(results[form], results[0]) << form;
    EXPECT_EQ(results[0].last(),
              QStringLiteral("user0,P,08.12.2026 10:05:03,19999,1,2,3,modem,ttyS0"));
}

// A reload after appends reads only what was appended, and the counters say
// truly what changed.
TEST_F(ZuLogTest, ReloadReadsOnlyWhatWasAppended) {
    WriteFile(Path, Lines({Header, LineA, LineB}));
    TZuLog log(Path, *Manual);
    ASSERT_EQ(log.LoadFile(Path), 2);
    const QList<TLogRecord*> before = log.Records().toList();
    quint64 changes = log.ChangeCount(), appends = log.AppendCount();
    const auto moved = [&](quint64 c, quint64 a) {
        const bool ok = log.ChangeCount() - changes == c && log.AppendCount() - appends == a;
        changes = log.ChangeCount();
        appends = log.AppendCount();
        return ok;
    };

    // The same file again: nothing changed.
    EXPECT_EQ(log.Reload(), 2);
    EXPECT_TRUE(moved(0, 0));

    // Our own append: the reload that follows finds nothing new.
    TLogRecord r;
    r.ReadLine(QString::fromUtf8(LineC), false);
    ASSERT_TRUE(log.AppendRecord(std::make_unique<TLogRecord>(r)));
    EXPECT_TRUE(moved(1, 1));
    EXPECT_EQ(ReadFile(Path), Lines({Header, LineA, LineB, LineC}));
    EXPECT_EQ(log.Reload(), 3);
    EXPECT_TRUE(moved(0, 0));

    // Another writer's lines are read and appended.
    QFile other(Path);
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\r\n" + LineB + "\r\nno date here\r\n" + LineA);
    other.close();
    EXPECT_EQ(log.Reload(), 5);
    EXPECT_TRUE(moved(2, 2));
    EXPECT_EQ(log.KeptLines(), QList<QByteArray>{"no date here"});
    for (int i = 0; i < 2; ++i) EXPECT_EQ(log.Item(i), before[i]);
    EXPECT_EQ(log.Item(4)->FormatLine(), QString::fromUtf8(LineA));

    // A change before the end the log knows: the whole file again, in place.
    QByteArray bytes = ReadFile(Path);
    bytes.replace("bert", "bertram");
    WriteFile(Path, bytes);
    EXPECT_EQ(log.Reload(), 5);
    EXPECT_TRUE(moved(1, 0));
    EXPECT_EQ(log.Item(1), before[1]);
    EXPECT_EQ(log.Item(1)->UserName, QStringLiteral("bertram"));

    // A file replaced by a shorter one.
    WriteFile(Dir + QStringLiteral("/new.txt"), Lines({Header, LineA}));
    QFile::remove(Path);
    QFile::rename(Dir + QStringLiteral("/new.txt"), Path);
    EXPECT_EQ(log.Reload(), 1);
    EXPECT_TRUE(moved(1, 0));
    EXPECT_EQ(log.Item(0), before[0]);
    EXPECT_TRUE(log.KeptLines().isEmpty());

    // A line the other writer left half-written is read whole once it is complete.
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("\r\nanna,Pro");
    other.close();
    EXPECT_EQ(log.Reload(), 1);
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("vider,23.12.2026,10,9,1,2,pppoe,eth0");
    other.close();
    EXPECT_EQ(log.Reload(), 2);
    EXPECT_EQ(log.Item(1)->FormatLine(),
              QStringLiteral("anna,Provider,23.12.2026,10,9,1,2,pppoe,eth0"));
    EXPECT_TRUE(log.KeptLines().isEmpty());
}

}  // namespace
