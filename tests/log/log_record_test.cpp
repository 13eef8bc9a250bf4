/*
 * Checks how one line of the log becomes a TLogRecord and goes back to text, and how
 * TLogFileReader feeds such lines from a device. The fixture tests spell out the rules with fixed
 * lines and expected values. The later tests feed pseudo-random dates and lines to the reader and
 * compare its answers with a slower, plain reading of the same bytes. Dates depend on the format
 * locale, which the whole program shares, so a test that changes it has to put the old one back.
 */
#include "log/log_record.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <random>

#include "test_support.h"
#include "util/numbers.h"

using namespace orvane;

namespace {

// Every test here reads and writes with day.month.year dates and 24-hour times.
class LogRecordTest : public testing::Test {
  protected:
    void SetUp() override {
        Old = FormatLocale();
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    }
    // Runs after a failed ASSERT in a test body as well, so the German locale does not leak into
    // later tests.
    void TearDown() override { SetFormatLocale(Old); }
    QLocale Old;
};

// Gives back the record whether or not the line could be read; callers look at Valid.
TLogRecord Read(const char* line, bool oldFormat = false) {
    TLogRecord r;
    r.ReadLine(QString::fromUtf8(line), oldFormat);
    return r;
}

// The base record that tests change field by field. Valid has to be set by hand, since FormatLine
// writes just the user name of an invalid record.
TLogRecord Sample() {
    TLogRecord r;
    r.UserName = QStringLiteral("anna");
    r.ConnName = QStringLiteral("Provider");
    r.Start = EncodeDateTime(2026, 12, 21, 10, 5, 3);
    r.PhoneSeconds = 1260;
    r.RasSeconds = 1245;
    r.TxBytes = 254321;
    r.RxBytes = 1830455;
    r.DevType = QStringLiteral("modem");
    r.DevName = QStringLiteral("Standard Modem");
    r.Valid = true;
    return r;
}

TEST_F(LogRecordTest, NewRecordIsEmptyAndInvalid) {
    const TLogRecord r;
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.UserName.isEmpty() && r.ConnName.isEmpty() && r.DevType.isEmpty() &&
                r.DevName.isEmpty());
    EXPECT_EQ(r.Start, 0);
    EXPECT_EQ(r.PhoneSeconds + r.RasSeconds + r.TxBytes + r.RxBytes, 0);
}

TEST_F(LogRecordTest, FormatLineOfTheWorkedExample) {
    TLogRecord r = Sample();
    EXPECT_EQ(
        r.FormatLine(),
        QStringLiteral(
            "anna,Provider,21.12.2026 10:05:03,1260,1245,254321,1830455,modem,Standard Modem"));
    r.Start = EncodeDateTime(2026, 12, 21);  // midnight: the date alone
    r.PhoneSeconds = -1;                     // written as its unsigned 32-bit value
    EXPECT_EQ(r.FormatLine(),
              QStringLiteral(
                  "anna,Provider,21.12.2026,4294967295,1245,254321,1830455,modem,Standard Modem"));
    // A header line has no comma and is read whole into UserName of an invalid record, so writing
    // the name alone gives the header back as it was.
    r.Valid = false;
    EXPECT_EQ(r.FormatLine(), QStringLiteral("anna"));
}

TEST_F(LogRecordTest, LineBreakInAFieldDoesNotSplitTheRecord) {
    TLogRecord r = Sample();
    // Written as it stands, the part after the break would be a line of its own that reads as a
    // complete second record.
    r.DevName = QStringLiteral("Modem\r\nanna,Evil,01.01.2026,1,1,1,1,x,y");
    const QString line = r.FormatLine();
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(line.contains(u'\r'));
}

TEST_F(LogRecordTest, AssignCopiesEveryField) {
    TLogRecord a = Sample();
    TLogRecord b;
    b.Assign(a);
    EXPECT_EQ(b.FormatLine(), a.FormatLine());
    EXPECT_TRUE(b.Valid);
}

// One line and what reading it must give. The start is not part of the table;
// StartReadsWithOrWithoutTime checks it.
struct TLineCase {
    const char* Name;
    const char* Line;
    // Passed to ReadLine as oldFormat. False does not rule the old layout out: the row with ISO
    // dates passes false and is still read as start and end.
    bool Old;
    bool Valid;
    const char* User;
    const char* Conn;
    int32_t Phone;
    int32_t Ras;
    qint64 Tx;
    qint64 Rx;
    const char* DevType;
    const char* DevName;
};

// Empty fields are dropped before the fields are counted. With a comma in front, "Provider"
// becomes the user, the date becomes the connection, and 1260 is left as the start, which is no
// date, so the record is invalid. In "  , \t,anna" the blanks at the line's start go first, which
// leaves an empty field to drop; the tab field then becomes the user "Unknow" and anna the
// connection.
TEST_F(LogRecordTest, ReadLineTable) {
    // Seconds wrap at 32 bits: 4294967291 - 4294967296 = -5. Byte counts lose their sign instead,
    // -500 reading as 500. The old layout has an end date in place of the seconds, and the
    // difference fills both second fields: 10:00 to 10:21 is 21 * 60 = 1260, and 23:00 to 01:00:01
    // two dates later is 26 hours and a second, 93601. The field after the end date is passed over
    // and the byte counts stay 0.
    const TLineCase cases[] = {
        {"worked example",
         "anna,Provider,21.12.2026 10:05:03,1260,1245,254321,1830455,modem,Standard Modem", false,
         true, "anna", "Provider", 1260, 1245, 254321, 1830455, "modem", "Standard Modem"},
        {"header line, no comma", "[=Created 21.12.2026 10:05:03=]", false, false,
         "[=Created 21.12.2026 10:05:03=]", "Unknow", 0, 0, 0, 0, "", ""},
        {"leading comma shifts the fields", ",Provider,21.12.2026 10:05:03,1260,1245,1,2,modem,M",
         false, false, "Provider", "21.12.2026 10:05:03", 0, 0, 0, 0, "", ""},
        {"empty fields do not count", "anna,,Provider,,21.12.2026,5,,6", false, true, "anna",
         "Provider", 5, 6, 0, 0, "", ""},
        {"device name with a comma", "anna,P,21.12.2026,1,2,3,4,modem,Modem, 2nd port", false, true,
         "anna", "P", 1, 2, 3, 4, "modem", "Modem"},
        {"three fields only", "anna,Provider,21.12.2026 10:05:03", false, true, "anna", "Provider",
         0, 0, 0, 0, "", ""},
        {"negative fields", "anna,P,21.12.2026,-5,-7,-500,-1", false, true, "anna", "P", -5, -7,
         500, 1, "", ""},
        {"seconds wrap, byte counts do not",
         "anna,P,21.12.2026,4294967295,4294967291,4294967295,3000000000", false, true, "anna", "P",
         -1, -5, 4294967295LL, 3000000000LL, "", ""},
        {"byte counts past 4 GiB", "anna,P,21.12.2026,1,1,4294967296,123456789012", false, true,
         "anna", "P", 1, 1, 4294967296LL, 123456789012LL, "", ""},
        {"unreadable numbers read 0", "anna,P,21.12.2026,12a,1.5, 42 ,x", false, true, "anna", "P",
         0, 0, 42, 0, "", ""},
        {"blank names become Unknow", "  , \t,anna", false, false, "Unknow", "anna", 0, 0, 0, 0, "",
         ""},
        {"names trimmed, devices as they are", " anna ,  Provider ,21.12.2026,1,1,1,1, modem , dev",
         false, true, "anna", "Provider", 1, 1, 1, 1, " modem ", " dev"},
        {"unreadable start", "anna,Provider,yesterday,1,1,1,1,m,d", false, false, "anna",
         "Provider", 0, 0, 0, 0, "", ""},
        {"non-ASCII names",
         "J\xc3\xbcrgen,\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb2,21.12.2026,1,2,3,4,modem,d", false, true,
         "J\xc3\xbcrgen", "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb2", 1, 2, 3, 4, "modem", "d"},
        {"old layout", "anna,Provider,21.12.2026 10:00:00,21.12.2026 10:21:00,xx,modem,Standard",
         true, true, "anna", "Provider", 1260, 1260, 0, 0, "modem", "Standard"},
        {"old layout over two days", "anna,P,20.12.2026 23:00:00,22.12.2026 01:00:01,x,modem,S",
         true, true, "anna", "P", 93601, 93601, 0, 0, "modem", "S"},
        {"old layout, ISO dates", "anna,P,2026-12-21 10:00:00,2026-12-22,xx,modem,S", false, true,
         "anna", "P", 50400, 50400, 0, 0, "modem", "S"},
        {"old layout, unreadable end", "anna,P,21.12.2026 10:00:00,later,xx,modem,S", true, false,
         "anna", "P", 0, 0, 0, 0, "", ""},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLogRecord r = Read(c.Line, c.Old);
        EXPECT_EQ(r.Valid, c.Valid);
        EXPECT_EQ(r.UserName, QString::fromUtf8(c.User));
        EXPECT_EQ(r.ConnName, QString::fromUtf8(c.Conn));
        // For an invalid line the names alone are fixed; the remaining columns of such a row are
        // fillers.
        if (!c.Valid) continue;
        EXPECT_EQ(r.PhoneSeconds, c.Phone);
        EXPECT_EQ(r.RasSeconds, c.Ras);
        EXPECT_EQ(r.TxBytes, c.Tx);
        EXPECT_EQ(r.RxBytes, c.Rx);
        EXPECT_EQ(r.DevType, QString::fromUtf8(c.DevType));
        EXPECT_EQ(r.DevName, QString::fromUtf8(c.DevName));
    }
}

TEST_F(LogRecordTest, StartReadsWithOrWithoutTime) {
    EXPECT_DOUBLE_EQ(Read("a,b,21.12.2026 10:05:03").Start, EncodeDateTime(2026, 12, 21, 10, 5, 3));
    EXPECT_DOUBLE_EQ(Read("a,b,21.12.2026").Start, EncodeDateTime(2026, 12, 21));
    // Other locales' unambiguous forms still read.
    EXPECT_DOUBLE_EQ(Read("a,b,2026-12-21 10:05:03").Start, EncodeDateTime(2026, 12, 21, 10, 5, 3));
}

// Day numbers below 20 are moved on by 2000 and the rest stay, so 19.5 becomes 2019.5 while 20
// remains 20.
TEST_F(LogRecordTest, EarlyDaysMoveForward2000Days) {
    // 18 January 1900 is day 19, 19 January day 20.
    EXPECT_DOUBLE_EQ(Read("a,b,18.01.1900 12:00:00").Start, 19.5 + 2000);
    EXPECT_DOUBLE_EQ(Read("a,b,19.01.1900").Start, 20);
    // The old layout takes its seconds before the shift.
    const TLogRecord old = Read("a,b,01.01.1900,02.01.1900,,m,d", true);
    // 1 January 1900 is day 2, hence 2002 after the move.
    EXPECT_DOUBLE_EQ(old.Start, 2 + 2000);
    // Day 3 less day 2 is one day. Taken after the start had moved, the difference would be 3 -
    // 2002 and the duration negative.
    EXPECT_EQ(old.PhoneSeconds, 86400);
}

TEST_F(LogRecordTest, NamesThatAreNotUtf8KeepTheirBytes) {
    // The bytes FC and F6 do not form valid UTF-8 here and have to come out as the Latin-1
    // letters. The literal is split after \xf6 because the d and e that follow would be taken as
    // further hex digits.
    QByteArray bytes(
        "J\xfcrgen,Provider,21.12.2026,1,1,1,1,modem,M\xf6"
        "dem");
    // QBuffer works on the array it is given and does not copy it, so bytes has to outlive the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TLogFileReader reader(buffer);
    TLogRecord r;
    ASSERT_TRUE(r.ReadFrom(reader, false));
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.UserName, QString::fromUtf8("J\u00fcrgen"));
    EXPECT_EQ(r.DevName, QString::fromUtf8("M\u00f6dem"));
}

// ReadLogSeconds works on the raw bytes and RadixToInt on a QString; the two must give the same
// number for odd input too. The texts cover the edges of 31 and 32 bits, values far beyond them, a
// minus in odd places, blanks, an empty text and a non-ASCII letter.
TEST_F(LogRecordTest, SecondsReadLikeTheNumberUtilities) {
    for (const char* text :
         {"0", "17", "-5", "5-3", "-", "--7", "2147483648", "4294967295", "4294967296",
          "99999999999", "-99999999999", "123456789012345678901234", " 12 ", "", "1 2", "+4",
          "0x10", "\xc3\xa4"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(ReadLogSeconds(QByteArray(text)), RadixToInt(t, 10)) << text;
    }
}

TEST_F(LogRecordTest, ByteCountsReadWhole) {
    // Unlike seconds, these do not wrap at 32 bits: 4294967296 stays itself rather than becoming
    // 0. A leading minus is dropped, and one inside holds a digit's place, so "5-3" is 5, 0, 3. A
    // text with a letter in it gives 0.
    const std::pair<const char*, qint64> cases[] = {
        {"4294967295", 4294967295LL},
        {"3000000000", 3000000000LL},  // a 3 GB session, not 1.29 GB
        {"-500", 500},
        {"2147483648", 2147483648LL},
        {"-2147483648", 2147483648LL},
        {"5-3", 503},  // a minus inside counts as a zero digit
        {"4294967296", 4294967296LL},
        {"-4294967296", 4294967296LL},
        {"99999999999", 99999999999LL},
        {"12a", 0},
        {"", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadLogBytes(QByteArray(text)), value) << text;
    EXPECT_EQ(LogBytesText(4294967296LL), QStringLiteral("4294967296"));
    // A negative count is written as its unsigned 32-bit value, so -1 gives 2^32 - 1, while larger
    // positive counts are written in full.
    EXPECT_EQ(LogBytesText(-1), QStringLiteral("4294967295"));
}

TEST_F(LogRecordTest, WriteToAndReadFromAreInverse) {
    TLogRecord big = Sample();
    big.TxBytes = 5'000'000'000LL;
    big.RxBytes = 0x7fff'ffff'ffffLL;
    // Goes out as 4294967291 and has to wrap back to -5 on the way in.
    big.PhoneSeconds = -5;
    big.RasSeconds = 2147483647;
    TLogRecord plain = Sample();
    plain.Start = EncodeDateTime(2027, 1, 1);
    // With both device fields empty nothing may shift in the line, and they have to read back as
    // empty.
    plain.DevType.clear();
    plain.DevName.clear();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(big.WriteTo(buffer));
    EXPECT_TRUE(plain.WriteTo(buffer));
    buffer.close();
    // A line end before each line and none after the last.
    EXPECT_TRUE(buffer.data().startsWith("\r\n"));
    // Since the line end comes first, a record can be added behind a file whose last line is
    // unfinished. It also leaves a blank line at the very start of this buffer, which the reader
    // has to skip.
    EXPECT_FALSE(buffer.data().endsWith("\n"));

    // Opening again puts the position back to the start, so the reader sees what was just written.
    buffer.open(QIODevice::ReadOnly);
    TLogFileReader reader(buffer);
    for (const TLogRecord* expected : {&big, &plain}) {
        TLogRecord r;
        ASSERT_TRUE(r.ReadFrom(reader, false));
        EXPECT_TRUE(r.Valid);
        EXPECT_EQ(r.FormatLine(), expected->FormatLine());
        EXPECT_EQ(r.TxBytes, expected->TxBytes);
        EXPECT_EQ(r.PhoneSeconds, expected->PhoneSeconds);
        EXPECT_DOUBLE_EQ(r.Start, expected->Start);
    }
    TLogRecord end;
    // False is how the end of the file shows, and it ends the reading loops.
    EXPECT_FALSE(end.ReadFrom(reader, false));
}

TEST_F(LogRecordTest, WriteToReportsAFailedWrite) {
    QBuffer closed;  // not open: every write fails
    EXPECT_FALSE(Sample().WriteTo(closed));
}

TEST_F(LogRecordTest, ReaderSkipsBlankLinesAndTakesEveryLineEnd) {
    // The byte order mark must not become part of the first name; it is a literal of its own
    // because the "a" after it would count as a hex digit. The lines end in CR LF, LF and a lone
    // CR. The last one holds blanks and a control character, counts as blank, and must not give a
    // fifth record.
    QByteArray bytes(
        "\xEF\xBB\xBF"
        "a,b,01.01.2026\r\n"
        "   \t\r\n\r\n"
        "c,d,02.01.2026\n"
        "e,f,03.01.2026\r"
        "g,h,04.01.2026\r\n"
        "  \x01 ");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TLogFileReader reader(buffer);
    QStringList users;
    TLogRecord r;
    // The same record is filled again for each line, so ReadFrom has to replace what the line
    // before left in it.
    while (r.ReadFrom(reader, false)) {
        EXPECT_TRUE(r.Valid) << r.UserName.Text().toStdString();
        users << r.UserName;
    }
    EXPECT_EQ(users, (QStringList{"a", "c", "e", "g"}));
    // ReadFrom returns false at the end and on an error alike; Failed tells the two apart.
    EXPECT_FALSE(reader.Failed());
}

TEST_F(LogRecordTest, ReadFromAnEmptyOrUnreadableFile) {
    QByteArray blank("\r\n  \r\n");
    QBuffer buffer(&blank);
    buffer.open(QIODevice::ReadOnly);
    TLogFileReader reader(buffer);
    TLogRecord r;
    EXPECT_FALSE(r.ReadFrom(reader, false));

    // Never opened, in contrast to the blank buffer above: ReadFrom answers the same for both, and
    // Failed is true for this one.
    QBuffer closed;  // reading fails at once
    TLogFileReader failing(closed);
    EXPECT_FALSE(r.ReadFrom(failing, false));
    EXPECT_TRUE(failing.Failed());
}

TEST_F(LogRecordTest, RepeatedNamesShareOneText) {
    QByteArray bytes(
        "anna,Provider,01.01.2026,1,1,1,1,modem,ttyS0\r\nanna,Provider,02.01.2026,1,1,1,1,modem,"
        "ttyS0");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader is handed a pointer to the pool, so the pool is declared first and outlives it.
    TLogTextPool pool;
    TLogFileReader reader(buffer, &pool);
    TLogRecord a, b;
    ASSERT_TRUE(a.ReadFrom(reader, false));
    ASSERT_TRUE(b.ReadFrom(reader, false));
    // Compares the addresses of the characters, not the texts: equal names must share one piece of
    // memory.
    EXPECT_EQ(a.UserName.constData(), b.UserName.constData());
    EXPECT_EQ(a.DevName.constData(), b.DevName.constData());
    // The four different texts are anna, Provider, modem and ttyS0; the second line adds none.
    EXPECT_EQ(pool.Size(), 4);
}

// Names are handles into one table of texts: a name read from a file and the
// same text set in code are one name, and names order by their texts.
TEST_F(LogRecordTest, NamesCompareAndOrderAsTheirTexts) {
    TLogRecord read;
    read.ReadLine(QStringLiteral("anna,Provider,01.01.2026,1,1,1,1,modem,ttyS0"), false);
    TLogRecord set;
    set.UserName = QStringLiteral("anna");
    set.ConnName = QStringLiteral("provider");
    EXPECT_EQ(read.UserName, set.UserName);
    EXPECT_EQ(read.UserName, QStringLiteral("anna"));
    EXPECT_NE(read.ConnName, set.ConnName);  // exact, as QString compares
    // A capital P sorts before a small p by character code.
    EXPECT_TRUE(read.ConnName < set.ConnName);

    // The later name first by its text.
    const TLogText later(QStringLiteral("zed, first seen")), latest(QStringLiteral("able"));
    // "able" is made after "zed, first seen", so an order by place in the table would give the
    // opposite answer.
    EXPECT_TRUE(latest < later);
    EXPECT_FALSE(later < latest);
    EXPECT_FALSE(later < later);
    EXPECT_TRUE(TLogText(QStringLiteral("")).isEmpty());
    EXPECT_EQ(TLogText(QStringLiteral("")), TLogText());
}

}  // namespace

namespace {

// The log's reader reads each day's date once and the time alone after it; it
// must answer as the plain reading of the whole text with the file's form does,
// on random texts of every kind of form, damaged ones included.
TEST(LogDateReading, AgreesWithThePlainReader) {
    const TDateTime today = EncodeDateTime(2026, 6, 1);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20261221);
    for (const char* name : {"de_DE", "en_US", "en_GB", "fr_FR", "ru_RU", "ja_JP", "ko_KR", "ar_EG",
                             "fa_IR", "as_IN", "ccp_BD", "sq_AL", "bg_BG", "C"}) {
        SCOPED_TRACE(name);
        const TDateForm form = TDateForm::OfLocale(QLocale(QString::fromLatin1(name)));
        // Stays unopened, because ReadDateTime is handed its text and does not read from the
        // device.
        QBuffer none;
        TLogFileReader reader(none, nullptr, today);
        reader.SetForm(form);
        qint64 seconds = 0;
        for (int i = 0; i < 3000; ++i) {
            // Runs of records on one day, now and then a day's midnight alone.
            seconds += std::uniform_int_distribution<int>(0, 3)(random) == 0
                           ? std::uniform_int_distribution<int>(0, 40 * 3600)(random)
                           : std::uniform_int_distribution<int>(1, 3600)(random);
            // The seconds run over into later days, past the end of the year. Steps are at most 40
            // hours, so 3000 of them make at most 432,000,000 seconds, which fits an int.
            const TDateTime moment = EncodeDateTime(2026, 12, 30, 0, 0, int(seconds));
            const TDateTime written = i % 17 == 0 ? DayStart(moment) : moment;
            QByteArray text = form.Text(written).toUtf8();
            // Every fourth text damaged: a byte changed, dropped or doubled.
            if (i % 4 == 3 && !text.isEmpty()) {
                // A position in bytes, so in forms with non-ASCII characters the damage may also
                // break a character apart.
                const int at = std::uniform_int_distribution<int>(0, int(text.size()) - 1)(random);
                // Damaged texts have i = 3, 7, 11, 15 and so on, whose remainders by 3 run 0, 1,
                // 2, 0, so the three kinds take turns.
                switch (i % 3) {
                    case 0:
                        // May put back the byte that was there, or make another valid date. That
                        // is why the checks below ask what the plain reader says and do not expect
                        // a damaged text to fail.
                        text[at] = char("0123456789:/. AP"[random() % 16]);
                        break;
                    case 1:
                        text.remove(at, 1);
                        break;
                    default:
                        text.insert(at, text[at]);
                }
            }
            SCOPED_TRACE(text.toStdString());
            TDateTime plain = -1, fast = -1, fresh = -1;
            // The plain reader is given the text without surrounding blanks; the fast one gets it
            // as it is and has to cope with them itself.
            const bool plainOk = form.Read(QByteArrayView(text).trimmed(), &plain);
            const bool fastOk = reader.ReadDateTime(text, &fast);
            if (plainOk) {
                ASSERT_TRUE(fastOk);
                ASSERT_EQ(fast, plain);
                // A damaged text can read as some other moment, so only whole ones are compared
                // with what was written. The tolerance of 1e-9 days is under a tenth of a
                // millisecond.
                if (i % 4 != 3) {
                    ASSERT_NEAR(plain, written, 1e-9);
                }
            } else {
                // Not the file's form: the same answer as a reader that saw nothing before.
                TLogFileReader other(none, nullptr, today);
                // With the same form and date but no earlier texts, it shows whether the days and
                // failures the first reader remembers have changed its answer.
                other.SetForm(form);
                ASSERT_EQ(other.ReadDateTime(text, &fresh), fastOk);
                if (fastOk) {
                    ASSERT_EQ(fast, fresh);
                }
                // Read again (a failed text is remembered): the same answer.
                TDateTime again = -1;
                ASSERT_EQ(reader.ReadDateTime(text, &again), fastOk);
                if (fastOk) {
                    ASSERT_EQ(again, fast);
                }
            }
        }
        // Some damaged texts may be readable in another form; that must not replace the form that
        // was set.
        EXPECT_FALSE(reader.FormChanged());
    }
}

// Under the running locale, what TextToDateTime reads the reader reads the same.
TEST(LogDateReading, ReadsTheRunningLocalesTextsAsTextToDateTime) {
    const TDateTime today = EncodeDateTime(2026, 6, 1);
    const QLocale old = FormatLocale();
    for (const char* name : {"de_DE", "en_US", "en_GB", "ja_JP", "C"}) {
        SetFormatLocale(QLocale(QString::fromLatin1(name)));
        QBuffer none;
        // Made after the locale is set and given no form, so it has to go by the running locale.
        TLogFileReader reader(none, nullptr, today);
        for (int i = 0; i < 50; ++i) {
            // A step of 0.047 days is 4060.8 seconds, so the 50 moments differ in their time of
            // day and run from 30 December into the new year.
            const TDateTime moment = EncodeDateTime(2026, 12, 30, 0, 0, 1) + i * 0.047;
            const QByteArray text = DateTimeToText(moment).toUtf8();
            TDateTime expected = -1, got = -1;
            ASSERT_TRUE(TextToDateTime(QString::fromUtf8(text), &expected, today))
                << name << ": " << text.constData();
            EXPECT_TRUE(reader.ReadDateTime(text, &got)) << name << ": " << text.constData();
            EXPECT_EQ(got, expected) << name << ": " << text.constData();
            // The steps leave fractions of a second that the text need not carry, so the moment
            // itself is met to within a second, while both readers must agree exactly.
            EXPECT_NEAR(got, moment, OneSecond) << name << ": " << text.constData();
        }
    }
    SetFormatLocale(old);
}

// The reader's fast paths (commas found with the line end, numbers eight digits
// at a time, names from a small table) against a plain reading of each line's
// fields, on random lines of every shape.
TEST(LogLineReading, AgreesWithThePlainReading) {
    const QLocale old = FormatLocale();
    SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    std::mt19937 random(7);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Names with blanks around and inside them, of one or two letters, and longer than eight
    // bytes; the small set makes repeats frequent, which exercises the reader's name table.
    const char* const names[] = {
        "anna",  "bert",    " carla ", "dieter-x", "eva", "Office VPN line 2",
        "ttyS0", "ttyUSB0", "wwan0",   "ppp0",     "a",   "ab"};
    const auto number = [&]() {
        QByteArray text;
        // From 0 to 20 digits: none at all can leave an empty field, and twenty can exceed 64
        // bits.
        const int digits = pick(21);
        for (int i = 0; i < digits; ++i) text += char('0' + pick(10));
        switch (pick(8)) {
            case 0:
                text.prepend('-');
                break;
            case 1:
                text.prepend(' ');
                break;
            case 2:
                text += 'x';
                break;
            case 3:
                text.insert(text.size() / 2, '-');
                break;
            default:
                break;
        }
        return text;
    };
    QList<QByteArray> lines;
    // Stands first because each line below is added with its line end in front.
    QByteArray bytes = "[=Created 01.01.2026=]";
    for (int i = 0; i < 5000; ++i) {
        // Days run from 1 to 28 and hours from 10 to 19, so each date exists and each line must
        // give a valid record, whatever its numbers look like.
        QByteArray line = QByteArray(names[pick(12)]) + ',' + names[pick(12)] + ',' +
                          QByteArray::number(1 + pick(28)) + ".0" +
                          QByteArray::number(1 + pick(9)) + ".2026 1" +
                          QByteArray::number(pick(10)) + ":05:0" + QByteArray::number(pick(10));
        // One comma in ten is doubled, which makes an empty field that must not count.
        for (int k = 0; k < 4; ++k) line += (pick(10) == 0 ? ",," : ",") + number();
        line += QByteArray(",") + names[pick(12)] + ',' + names[pick(12)];
        if (pick(20) == 0) line += ",more,fields,,here";
        if (pick(10) == 0) line.prepend("  ");
        lines << line;
        bytes += (pick(3) == 0 ? "\n" : "\r\n") + line;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TLogFileReader reader(buffer);
    TLogRecord header;
    // ReadFrom reports that a line was there, not that it was a record: it is true for the header
    // too.
    ASSERT_TRUE(header.ReadFrom(reader, false));
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        TLogRecord r;
        ASSERT_TRUE(r.ReadFrom(reader, false));
        ASSERT_TRUE(r.Valid);
        // The plain reading: trim the line, split at commas, drop empty fields and pad to nine, so
        // that every index below exists. When an empty number is dropped the later fields move up,
        // and the reader has to follow. The date in fields[2] is checked through Valid alone.
        QList<QByteArray> fields;
        for (const QByteArray& f : line.trimmed().split(','))
            if (!f.isEmpty()) fields << f;
        while (fields.size() < 9) fields << QByteArray();
        EXPECT_EQ(r.UserName, QString::fromUtf8(fields[0].trimmed()));
        EXPECT_EQ(r.ConnName, QString::fromUtf8(fields[1].trimmed()));
        EXPECT_EQ(r.PhoneSeconds, ReadLogSeconds(fields[3]));
        EXPECT_EQ(r.RasSeconds, ReadLogSeconds(fields[4]));
        EXPECT_EQ(r.TxBytes, ReadLogBytes(fields[5]));
        EXPECT_EQ(r.RxBytes, ReadLogBytes(fields[6]));
        // Devices keep their blanks, unlike the two names. One at the very end of the line still
        // loses its trailing blank with the trim of the whole line.
        EXPECT_EQ(r.DevType, QString::fromUtf8(fields[7]));
        EXPECT_EQ(r.DevName, QString::fromUtf8(fields[8]));
    }
    TLogRecord end;
    EXPECT_FALSE(end.ReadFrom(reader, false));
    SetFormatLocale(old);
}

}  // namespace
