/*
 * Checks the texts made for byte counts, amounts of money, durations and weekday sets, and the
 * conversion of a span in days to whole seconds. The format locale is shared state, and byte
 * counts and amounts take their decimal separator from it, so the fixture sets it before each test
 * and a test may switch it midway. Weekday texts draw on two sources: the day names come from a
 * names object, the wording for a full or empty week from the message table.
 */
#include "util/format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "util/message_lookup.h"

using namespace orvane;

namespace {

// Point as separator unless a test says otherwise; messages from a small table.
class Format : public ::testing::Test {
  protected:
    void SetUp() override {
        SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        Messages.Set(QStringLiteral("WeekDayAll"), QStringLiteral("every day"));
        Messages.Set(QStringLiteral("WeekDayNone"), QStringLiteral("no day"));
        for (int day = 1; day <= 7; ++day)
            Messages.Set(QStringLiteral("WeekDay%1").arg(day), QStringLiteral("D%1").arg(day));
    }
    // Goes back to the system locale, not to whatever was set before the test.
    void TearDown() override { SetFormatLocale(QLocale::system()); }
    TMessageTable Messages;
};

// The unit is chosen before rounding, so 1048575 bytes stay in kb and show as 1024.00kb. Plain
// bytes drop their fraction instead of rounding it: 1023.9 gives 1023b.
TEST_F(Format, Bytes) {
    struct {
        double Count;
        const char* Text;
    } cases[] = {
        {0, "0b"},
        {1023, "1023b"},
        {1023.9, "1023b"},
        {1024, "1.00kb"},
        {1536, "1.50kb"},
        {1048575, "1024.00kb"},
        {1048576, "1.00Mb"},
        {3145728, "3.00Mb"},
        {5.0 * 1024 * 1048576, "5120.00Mb"},  // no grouping, past 4 GiB
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBytes(c.Count), QString::fromLatin1(c.Text)) << c.Count;
}

TEST_F(Format, BytesAndMoneyUseTheLocaleSeparator) {
    SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatBytes(1536), QStringLiteral("1,50kb"));
    EXPECT_EQ(FormatBytes(1048576.0 * 2000), QStringLiteral("2000,00Mb"));
    EXPECT_EQ(FormatMoney(QString(), 1234.5, QStringLiteral(" EUR")),
              QStringLiteral("1234,50 EUR"));
    // The same amounts again, once the locale changed back and forth.
    SetFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatBytes(1536), QStringLiteral("1.50kb"));
    EXPECT_EQ(FormatMoney(QString(), 1234.5, QString()), QStringLiteral("1234.50"));
    // Negative and positive zero compare equal but may print differently. Asking for one right
    // after the other shows a result that was reused because the two amounts compared equal.
    EXPECT_EQ(FormatMoney(QString(), -0.0, QString()), QString::number(-0.0, 'f', 2));
    EXPECT_EQ(FormatMoney(QString(), 0.0, QString()), QStringLiteral("0.00"));
    SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatBytes(1536), QStringLiteral("1,50kb"));
}

TEST_F(Format, Money) {
    EXPECT_EQ(FormatMoney(QStringLiteral("$"), 0.5, QString()), QStringLiteral("$0.50"));
    // Just above the half cent, because 2.005 has no exact binary form and could round either way.
    EXPECT_EQ(FormatMoney(QStringLiteral("$"), 2.005001, QStringLiteral("c")),
              QStringLiteral("$2.01c"));
    EXPECT_EQ(FormatMoney(QString(), 0, QString()), QStringLiteral("0.00"));
}

// Hours are not padded and do not turn into days. INT32_MIN has no positive counterpart in 32
// bits, so its sign cannot be dropped by negating within that type; the size 2147483648 is 596523
// hours, 14 minutes and 8 seconds.
TEST_F(Format, Seconds) {
    struct {
        int32_t Seconds;
        const char* Text;
    } cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {3725, "1:02:05"},
        {86399, "23:59:59"},
        {86400, "24:00:00"},
        {360000, "100:00:00"},
        {INT32_MAX, "596523:14:07"},
        {-61, "-0:01:01"},
        {INT32_MIN, "-596523:14:08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSeconds(c.Seconds), QString::fromLatin1(c.Text)) << c.Seconds;
}

// Rounding to milliseconds comes first and the cut to seconds second, so a span that is a hair
// short of a whole second through double arithmetic still counts in full. The limit is 24855 *
// 86400 + 11647 = 2147483647.
TEST_F(Format, SpanToSeconds) {
    struct {
        TDateTime Span;
        int32_t Seconds;
    } cases[] = {
        {1.5, 129600},
        {0, 0},
        {10 * OneSecond, 10},
        {59.9994 / SecondsPerDay, 59},  // rounds to 59.999 s, milliseconds dropped
        {59.9996 / SecondsPerDay, 60},  // rounds to the next whole second
        {2 + 3725 * OneSecond, 2 * 86400 + 3725},
        {24855 + 11647 * OneSecond, INT32_MAX},  // the last second that fits
    };
    for (const auto& c : cases) EXPECT_EQ(SpanToSeconds(c.Span), c.Seconds) << c.Span;
}

// The first case is one second past the limit. NaN throws as well, though it fails every ordinary
// range comparison.
TEST_F(Format, SpanToSecondsOverflowThrows) {
    EXPECT_THROW(SpanToSeconds(24855 + 11648 * OneSecond), TIntegerOverflow);
    EXPECT_THROW(SpanToSeconds(25000), TIntegerOverflow);
    EXPECT_THROW(SpanToSeconds(1e300), TIntegerOverflow);
    EXPECT_THROW(SpanToSeconds(std::numeric_limits<double>::quiet_NaN()), TIntegerOverflow);
}

// Bit n stands for day n, with Sunday as 1: 130 is 128 + 2, Saturday and Sunday. Only 254, bits 1
// to 7, gives the full-week wording; 255 has the same days plus bit 0 and lists the names.
// Likewise 0 gives the empty-week wording, but 1 gives an empty text.
TEST_F(Format, WeekDaysWithStartNames) {
    struct {
        int32_t Set;
        const char* Text;
    } cases[] = {
        {124, "Mon,Tue,Wed,Thu,Fri"},  // bits 2 to 6
        {62, "Sun,Mon,Tue,Wed,Thu"},   // bits 1 to 5
        {130, "Sun,Sat"},
        {255, "Sun,Mon,Tue,Wed,Thu,Fri,Sat"},  // bit 0 names no day
        {1, ""},
        {256 | 4, "Mon"},  // bits above 7 are ignored
        {254, "every day"},
        {0, "no day"},
    };
    const TWeekDayNames names;
    for (const auto& c : cases)
        EXPECT_EQ(WeekDaysText(c.Set, names, Messages), QString::fromLatin1(c.Text)) << c.Set;
    EXPECT_EQ(names.Name(1), QStringLiteral("Sun"));
    EXPECT_EQ(names.Name(7), QStringLiteral("Sat"));
    EXPECT_EQ(names.Name(0), QString());
    EXPECT_EQ(names.Name(8), QString());
}

TEST_F(Format, LoadedDayNamesReplaceTheStartNames) {
    TWeekDayNames names;
    names.Load(Messages);
    EXPECT_EQ(WeekDaysText(130, names, Messages), QStringLiteral("D1,D7"));
    EXPECT_EQ(WeekDaysText(254, names, Messages), QStringLiteral("every day"));
    // Without a language every name is the placeholder.
    names.Load(TMessageTable());
    // Loading an empty table replaces the earlier names instead of keeping them. The set 6 is bits
    // 1 and 2, so two placeholders appear, although the table passed to the call still holds the
    // day names.
    EXPECT_EQ(WeekDaysText(6, names, Messages), QStringLiteral("???,???"));
}

}  // namespace
