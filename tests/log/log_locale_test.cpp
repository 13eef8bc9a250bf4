// Date-times, log lines and rule periods in every locale: what one locale
// writes reads back there, and a log written under one locale loads under any
// other with the same moments.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "log/zu_log.h"
#include "settings/options.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const TDateTime Today = EncodeDateTime(2026, 6, 1);

class TLocaleScope {
  public:
    explicit TLocaleScope(const QLocale& locale) : Old(FormatLocale()) { SetFormatLocale(locale); }
    ~TLocaleScope() { SetFormatLocale(Old); }

  private:
    QLocale Old;
};

QList<TDateTime> Moments() {
    return {EncodeDateTime(2026, 12, 21, 22, 5, 3),   EncodeDateTime(2026, 1, 2, 0, 0, 1),
            EncodeDateTime(2026, 5, 12, 12, 30, 45),  EncodeDateTime(2026, 3, 13),
            EncodeDateTime(1999, 12, 31, 23, 59, 59), EncodeDateTime(2030, 6, 5, 9, 5, 7)};
}

TLogRecord Record(TDateTime start, int i) {
    TLogRecord r;
    r.UserName = QStringLiteral("anna");
    r.ConnName = QStringLiteral("Provider %1").arg(i);
    r.Start = start;
    r.PhoneSeconds = 60 + i;
    r.RasSeconds = 50 + i;
    r.TxBytes = 1000 * i;
    r.RxBytes = 7000 * i;
    r.DevType = QStringLiteral("modem");
    r.DevName = QStringLiteral("ttyS0");
    r.Valid = true;
    return r;
}

// Every locale Qt knows: a date-time text, a log line and a rule period (a
// time of day in the long time form) read back to what was written.
TEST(EveryLocale, TextsReadBack) {
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(all.size(), 300);
    for (const QLocale& locale : all) {
        SCOPED_TRACE(locale.name().toStdString());
        TLocaleScope scope(locale);
        for (TDateTime moment : Moments()) {
            const QString text = DateTimeToText(moment);
            SCOPED_TRACE(text.toStdString());
            TDateTime value = -1;
            ASSERT_TRUE(TextToDateTime(text, &value, Today));
            ASSERT_EQ(value, moment);

            const TLogRecord written = Record(moment, 3);
            TLogRecord read;
            read.ReadLine(written.FormatLine(), false);
            ASSERT_TRUE(read.Valid) << written.FormatLine().toStdString();
            ASSERT_EQ(read, written);

            double fraction = -1;
            ASSERT_TRUE(TextToTime(TimeToText(moment), &fraction))
                << TimeToText(moment).toStdString();
            ASSERT_EQ(qint64(std::llround(fraction * 86400)),
                      qint64(std::llround(TimeOfDay(moment) * 86400)));
        }
    }
}

// The separator in front of a dropped time zone goes with it.
TEST(EveryLocale, ZoneGoesWithItsSeparator) {
    TLocaleScope scope(QLocale(QStringLiteral("sq_AL")));
    EXPECT_FALSE(LongTimeFormat().endsWith(u','));
    EXPECT_FALSE(TimeToText(EncodeDateTime(2026, 1, 2, 22, 5, 3)).contains(u','));
}

const char* const LogLocales[] = {"C",     "en_US", "en_GB", "de_DE", "fr_FR", "ru_RU",
                                  "ja_JP", "sq_AL", "ar_EG", "fa_IR", "ko_KR", "as_IN"};

class LogLocaleTest : public testing::Test {
  protected:
    void SetUp() override {
        Old = FormatLocale();
        Path = NewTempDir(QStringLiteral("loc")) + QStringLiteral("/orvane.txt");
    }
    void TearDown() override { SetFormatLocale(Old); }
    // A log written under one locale: a header, records on days past 12 and
    // below it, one at midnight.
    void Write(const char* locale, const QList<TDateTime>& starts,
               TDateTime created = EncodeDateTime(2026, 5, 1, 8, 0, 0)) {
        SetFormatLocale(QLocale(QString::fromLatin1(locale)));
        TZuLog log(Path, StillClock());
        for (int i = 0; i < starts.size(); ++i) log.Add(new TLogRecord(Record(starts[i], i)));
        log.SetHeader(log.NewHeader(created));
        ASSERT_EQ(log.Save(), starts.size());
    }
    QLocale Old;
    QString Path;
    TMessageBoxRecorder Boxes;
};

TEST_F(LogLocaleTest, LogWrittenUnderOneLocaleReadsUnderEveryOther) {
    const QList<TDateTime> starts = {EncodeDateTime(2026, 5, 3),  // midnight: the date alone
                                     EncodeDateTime(2026, 5, 12, 7, 8, 9),
                                     EncodeDateTime(2026, 5, 13, 22, 0, 1),
                                     EncodeDateTime(2026, 11, 28, 12, 0, 0)};
    for (const char* writer : LogLocales) {
        for (const char* reader : LogLocales) {
            SCOPED_TRACE(std::string(writer) + " read under " + reader);
            Write(writer, starts);
            const QByteArray bytes = ReadFile(Path);
            SetFormatLocale(QLocale(QString::fromLatin1(reader)));
            TZuLog log(Path, StillClock());
            ASSERT_EQ(log.LoadFile(Path), starts.size());
            for (int i = 0; i < starts.size(); ++i) EXPECT_EQ(log.Item(i)->Start, starts[i]);
            EXPECT_TRUE(log.KeptLines().isEmpty());
            // An append and a save keep the file in its own form.
            ASSERT_TRUE(log.AppendRecord(
                std::make_unique<TLogRecord>(Record(EncodeDateTime(2026, 11, 29, 1, 2, 3), 9))));
            SetFormatLocale(QLocale(QString::fromLatin1(writer)));
            const TLogRecord appended = Record(EncodeDateTime(2026, 11, 29, 1, 2, 3), 9);
            EXPECT_EQ(ReadFile(Path).toStdString(),
                      QByteArray(bytes + "\r\n" + appended.FormatLine().toUtf8()).toStdString());
            SetFormatLocale(QLocale(QString::fromLatin1(reader)));
            log.SetModified(true);
            log.Save();
            SetFormatLocale(QLocale(QString::fromLatin1(writer)));
            EXPECT_EQ(ReadFile(Path).toStdString(),
                      QByteArray(bytes + "\r\n" + appended.FormatLine().toUtf8()).toStdString());
        }
    }
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

// Where every day and month is 12 or less the order stays open: the running
// locale's is taken. One later record past the 12th settles it.
TEST_F(LogLocaleTest, DayAndMonthOrderFromTheWholeFile) {
    QList<TDateTime> starts;
    for (int i = 0; i < 3000; ++i)
        starts << EncodeDateTime(2026, 1 + i % 12, 1 + i % 11, 10, 0, i % 60);
    starts << EncodeDateTime(2026, 5, 25, 10, 0, 0);
    for (const char* writer : {"en_GB", "en_US"}) {
        for (const char* reader : {"en_GB", "en_US", "de_DE"}) {
            SCOPED_TRACE(std::string(writer) + " read under " + reader);
            Write(writer, starts);
            SetFormatLocale(QLocale(QString::fromLatin1(reader)));
            TZuLog log(Path, StillClock());
            ASSERT_EQ(log.LoadFile(Path), starts.size());
            for (int i = 0; i < starts.size(); ++i) ASSERT_EQ(log.Item(i)->Start, starts[i]) << i;
        }
    }
    // Undecided: 05/12 read under a month-first locale is 12 May.
    starts.removeLast();
    starts.resize(2);
    Write("en_GB", {EncodeDateTime(2026, 12, 5)});
    WriteFile(Path, "[=Created 05/12/2026=]\r\nanna,P,05/12/2026,1,1,1,1,m,d");
    SetFormatLocale(QLocale(QStringLiteral("en_US")));
    TZuLog log(Path, StillClock());
    ASSERT_EQ(log.LoadFile(Path), 1);
    EXPECT_EQ(log.Item(0)->Start, EncodeDateTime(2026, 5, 12));
}

// Logs whose days are all 12 or less, where only the times, the writing and
// the clock tell day from month: a US log (month first, AM/PM) and a British
// one (day first, 24 h, two digits) read under other locales keep their dates,
// and the close takes none of their records as old.
TEST_F(LogLocaleTest, DayAndMonthStayWhereTheWriterPutThem) {
    const TDateTime now = EncodeDateTime(2026, 12, 22, 10, 37, 0);
    const TManualClock clock(now);
    const QList<TDateTime> starts = {
        EncodeDateTime(2026, 12, 1, 8, 0, 0), EncodeDateTime(2026, 12, 5, 9, 27, 26),
        EncodeDateTime(2026, 12, 5, 13, 2, 3), EncodeDateTime(2026, 12, 6)};
    const struct {
        const char* Writer;
        std::vector<const char*> Readers;
    } cases[] = {
        {"en_US", {"C", "de_DE", "en_GB", "fr_FR", "ru_RU", "ja_JP"}},
        {"en_GB", {"en_US", "C", "en_AU"}},
    };
    TOptions options;  // records older than 100 days go at close
    for (const auto& c : cases) {
        for (const char* reader : c.Readers) {
            SCOPED_TRACE(std::string(c.Writer) + " read under " + reader);
            Write(c.Writer, starts, EncodeDateTime(2026, 12, 1, 7, 30, 0));
            const QByteArray bytes = ReadFile(Path);
            SetFormatLocale(QLocale(QString::fromLatin1(reader)));
            {
                TZuLog log(Path, clock, &options);
                log.Open(now);
                ASSERT_EQ(log.Count(), starts.size());
                for (int i = 0; i < starts.size(); ++i) EXPECT_EQ(log.Item(i)->Start, starts[i]);
                log.RemoveOldRecords(now);
                EXPECT_EQ(log.Count(), starts.size());
            }
            EXPECT_EQ(ReadFile(Path), bytes);
        }
    }
    // Read where it was written, a log keeps its reading, also where the
    // other one would put its newest record nearer now.
    const QList<TDateTime> january = {EncodeDateTime(2026, 1, 5, 9, 0, 0),
                                      EncodeDateTime(2026, 1, 9, 21, 0, 0)};
    for (const char* own : {"en_US", "en_AU"}) {
        SCOPED_TRACE(own);
        Write(own, january, EncodeDateTime(2026, 1, 5, 8, 0, 0));
        TZuLog log(Path, clock);
        ASSERT_EQ(log.LoadFile(Path), january.size());
        for (int i = 0; i < january.size(); ++i) EXPECT_EQ(log.Item(i)->Start, january[i]);
    }
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

// Where nothing in the file tells day from month and the clock was not yet
// set at the start, the reading may be the wrong one: the close then removes
// a record only when it is old read either way.
TEST_F(LogLocaleTest, ARecordThatMayBeMisreadIsNeverRemoved) {
    const QByteArray open =
        "[=Created 3/1/2026 9:00:00 AM=]\r\n"
        "anna,P,3/1/2026 9:00:00 AM,60,50,1,2,modem,ttyS0\r\n"
        "bert,P,12/5/2026 9:27:26 AM,60,50,1,2,modem,ttyS0";
    const TDateTime close = EncodeDateTime(2026, 12, 22, 10, 0, 0);
    TOptions options;
    for (const char* reader : {"en_AU", "en_US", "de_DE", "C"}) {
        SCOPED_TRACE(reader);
        SetFormatLocale(QLocale(QString::fromLatin1(reader)));
        WriteFile(Path, open);
        TZuLog log(Path, StillClock(), &options);  // 2024 at the start
        ASSERT_EQ(log.LoadFile(Path), 2);
        EXPECT_TRUE(log.DayMonthOpen());
        log.RemoveOldRecords(close);
        // 3 January or 1 March is old either way; 5 December or 12 May is not.
        ASSERT_EQ(log.Count(), 1);
        EXPECT_EQ(log.Item(0)->UserName, QStringLiteral("bert"));
        EXPECT_TRUE(ReadFile(Path).endsWith("bert,P,12/5/2026 9:27:26 AM,60,50,1,2,modem,ttyS0"));
    }
    // A day past 12 settles the order: the close takes what is old.
    SetFormatLocale(QLocale(QStringLiteral("de_DE")));
    WriteFile(Path, open + "\r\nanna,P,12/13/2026 8:00:00 AM,1,1,1,1,modem,ttyS0");
    TZuLog log(Path, StillClock(), &options);
    ASSERT_EQ(log.LoadFile(Path), 3);
    EXPECT_FALSE(log.DayMonthOpen());
    EXPECT_EQ(log.Item(1)->Start, EncodeDateTime(2026, 12, 5, 9, 27, 26));
    log.RemoveOldRecords(close);
    EXPECT_EQ(log.Count(), 2);
}

// A large removal sets the records aside in the log's own form, the date of
// its header included, whatever the running locale writes; the import reads
// them back as they were.
TEST_F(LogLocaleTest, RemovedRecordsAreWrittenInTheLogsForm) {
    const QList<TDateTime> starts = {EncodeDateTime(2026, 1, 13, 9, 0, 0),
                                     EncodeDateTime(2026, 1, 20, 14, 30, 0),
                                     EncodeDateTime(2026, 12, 21, 8, 0, 0)};
    Write("en_US", starts);
    const TDateForm us = TDateForm::OfLocale(QLocale(QStringLiteral("en_US")));
    SetFormatLocale(QLocale(QStringLiteral("de_DE")));
    const TDateTime now = EncodeDateTime(2026, 12, 22, 10, 0, 0);
    const TManualClock clock(now);
    TOptions options;
    TZuLog log(Path, clock, &options);
    ASSERT_EQ(log.LoadFile(Path), 3);
    log.RemoveOldRecords(now);
    ASSERT_EQ(log.Count(), 1);
    QByteArray expected = "[=Removed " + us.Text(now).toUtf8() + " from orvane.txt=]";
    for (int i = 0; i < 2; ++i) Record(starts[i], i).AppendLineTo(expected, us);
    EXPECT_EQ(ReadFile(log.RemovedFileName()).toStdString(), expected.toStdString());
    TZuLog back(Path + QStringLiteral(".import"), clock);
    ASSERT_EQ(back.ImportFile(log.RemovedFileName()), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(back.Item(i)->Start, starts[i]);
    back.SetModified(false);
}

// A line no form reads is kept as it is, apart from the records, and written
// back by every save.
TEST_F(LogLocaleTest, UnreadableLinesAreKeptAndWrittenBack) {
    SetFormatLocale(QLocale(QStringLiteral("de_DE")));
    const QByteArray odd = "bert,P,31.02.2026 10:00:00,60,50,1,2,modem,d";
    const QByteArray bytes =
        "[=Created 01.01.2026=]\r\nanna,P,01.01.2026 10:00:00,60,50,1,2,m,d\r\n" + odd +
        "\r\nnot a record\r\nanna,P,02.01.2026,1,1,1,1,m,d";
    WriteFile(Path, bytes);
    TZuLog log(Path, StillClock());
    ASSERT_EQ(log.LoadFile(Path), 2);
    EXPECT_EQ(log.KeptLines(), (QList<QByteArray>{odd, "not a record"}));
    log.SetModified(true);
    ASSERT_EQ(log.Save(), 2);
    TZuLog again(Path, StillClock());
    ASSERT_EQ(again.LoadFile(Path), 2);
    EXPECT_EQ(again.KeptLines(), log.KeptLines());
    again.SetModified(true);
    again.Save();
    EXPECT_EQ(ReadFile(Path), "[=Created 01.01.2026=]\r\n" + odd +
                                  "\r\nnot a record\r\nanna,P,01.01.2026 10:00:00,60,50,1,2,m,d\r\n"
                                  "anna,P,02.01.2026,1,1,1,1,m,d");
}

// A new log takes the running locale's form.
TEST_F(LogLocaleTest, NewLogTakesTheRunningLocalesForm) {
    SetFormatLocale(QLocale(QStringLiteral("en_US")));
    TZuLog log(Path, StillClock());
    log.Open(EncodeDateTime(2026, 12, 21, 22, 5, 3));
    EXPECT_EQ(ReadFile(Path), "[=Created 12/21/2026 10:05:03 PM=]");
    EXPECT_EQ(log.DateForm(), TDateForm::Current());
}

}  // namespace
