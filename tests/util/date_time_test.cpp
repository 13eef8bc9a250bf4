// Day numbers: conversions, weekdays, day and month bounds, daylight-saving gaps.
#include "util/date_time.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <limits>

#include "date_time_test_support.h"

using namespace orvane;
using orvane::test::TTimeZoneScope;

namespace {

// A calendar date and its day number, counted from 30 December 1899 as day 0 and negative before
// it.
struct TKnownDay {
    int Year, Month, Day;
    double Number;
};

TEST(DayNumber, KnownDaysBothWays) {
    const TKnownDay days[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},     {1900, 1, 1, 2},
        {1900, 3, 1, 61},  // 1900 was no leap year
        {2000, 1, 1, 36526}, {2026, 12, 21, 46377}, {1800, 1, 1, -36522},
    };
    for (const TKnownDay& k : days) {
        SCOPED_TRACE(k.Number);
        const QDate date(k.Year, k.Month, k.Day);
        EXPECT_EQ(EncodeDateTime(k.Year, k.Month, k.Day), k.Number);
        EXPECT_EQ(DateFromQt(date), k.Number);
        EXPECT_EQ(DateToQt(k.Number), date);
        int y = 0, m = 0, d = 0;
        // The time part must not change the date, also before day 0. For 1 January 1800 the value
        // is -36522 + 0.75 = -36521.25, which has to round down to -36522; cutting off the
        // fraction would give -36521, a day too late.
        DecodeDate(k.Number + 0.75, &y, &m, &d);
        EXPECT_EQ(QDate(y, m, d), date);
    }
    EXPECT_DOUBLE_EQ(EncodeDateTime(2026, 12, 21, 10, 5, 3),
                     46377 + (10 * 3600 + 5 * 60 + 3) / 86400.0);
}

// Fields outside their range are carried, not refused: month 0 is December of the year before, day
// 0 is the last day of the month before, and hour 24 is midnight of the next day.
TEST(DayNumber, OutOfRangeFieldsCarryOver) {
    EXPECT_EQ(EncodeDateTime(2026, 13, 1), EncodeDateTime(2027, 1, 1));
    EXPECT_EQ(EncodeDateTime(2026, 0, 1), EncodeDateTime(2025, 12, 1));
    EXPECT_EQ(EncodeDateTime(2026, 12, 32), EncodeDateTime(2027, 1, 1));
    EXPECT_EQ(EncodeDateTime(2024, 3, 0), EncodeDateTime(2024, 2, 29));
    EXPECT_EQ(EncodeDateTime(2026, 12, 21, 24), EncodeDateTime(2026, 12, 22));
}

// The fraction counts forward from midnight on both sides of day 0. 18:00 on 29 December 1899 is
// -1 + 0.75 = -0.25, so its day start is -1 and its time of day 0.75.
TEST(DayNumber, QtRoundTripKeepsTheMillisecond) {
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 12, 21), QTime(10, 5, 3)),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 1)),
        QDateTime(QDate(1899, 12, 29),
                  QTime(18, 0)),  // before day 0: still the fraction of the day
    };
    for (const QDateTime& dt : moments) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        const TDateTime value = DateTimeFromQt(dt);
        EXPECT_EQ(DateTimeToQt(value), dt);
        EXPECT_EQ(DayStart(value), DateFromQt(dt.date()));
        EXPECT_NEAR(TimeOfDay(value), dt.time().msecsSinceStartOfDay() / 86400000.0, 1e-12);
    }
    // A UTC moment is taken as local time.
    const QDateTime utc(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(DateTimeToQt(DateTimeFromQt(utc)), utc.toLocalTime());
    // An invalid QDateTime gives day 0, which cannot be told from a real 30 December 1899.
    EXPECT_EQ(DateTimeFromQt(QDateTime()), 0);
}

TEST(DayNumber, WeekdayFollowsTheCalendar) {
    EXPECT_EQ(DayOfWeek(0), 7);                                 // 30 Dec 1899, a Saturday
    EXPECT_EQ(DayOfWeek(1.5), 1);                               // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDateTime(2026, 12, 21, 23)), 2);  // a Monday
    for (int day = -800; day < 800; day += 1) {
        const QDate date = DateToQt(day + 0.3);
        // Qt numbers Monday 1 to Sunday 7, while DayOfWeek runs from Sunday 1 to Saturday 7. The
        // remainder turns Sunday's 7 into 0 and the added 1 shifts the rest: Saturday 6 becomes 7.
        // The loop crosses day 0 because a remainder of a negative number is negative in C++ and
        // would leave the range 1 to 7.
        ASSERT_EQ(DayOfWeek(day + 0.3), date.dayOfWeek() % 7 + 1) << day;
    }
}

// 1e-10 of a day is about 9 microseconds, less than half a millisecond, so the value counts as
// midnight itself. Date and time have to round together: if only the time did, the result would be
// 00:00 on the old day, nearly 24 hours off. A whole second before midnight is far outside that
// margin and stays in its day.
TEST(DayNumber, AHairBeforeMidnightBelongsToTheNextDay) {
    const TDateTime midnight = EncodeDateTime(2026, 12, 22);
    const TDateTime justBefore = midnight - 1e-10;  // what adding seconds as doubles leaves
    EXPECT_EQ(DayStart(justBefore), midnight);
    EXPECT_EQ(TimeOfDay(justBefore), 0);
    EXPECT_EQ(DateToQt(justBefore), QDate(2026, 12, 22));
    EXPECT_EQ(DateTimeToQt(justBefore), QDateTime(QDate(2026, 12, 22), QTime(0, 0)));
    const TDateTime lastSecond = midnight - OneSecond;
    EXPECT_EQ(DayStart(lastSecond), midnight - 1);
    EXPECT_EQ(DateTimeToQt(lastSecond).time(), QTime(23, 59, 59));
}

struct TDecodeCase {
    double Fraction;
    int Hour, Minute, Second, Msec;
};

// The fraction is rounded to whole milliseconds and then held at 86399999. So 1 - 0.4 / 86400000
// rounds up to a full day but still decodes as 23:59:59.999, and NaN decodes as midnight.
TEST(DayNumber, DecodeTimeRoundsToTheMillisecondAndNeverGivesHour24) {
    const TDecodeCase cases[] = {
        {0, 0, 0, 0, 0},
        {0.5, 12, 0, 0, 0},
        {(10 * 3600 + 5 * 60 + 3) / 86400.0, 10, 5, 3, 0},
        {(3 * 3600 + 2 * 60 + 1) / 86400.0 - 1e-12, 3, 2, 1, 0},  // a hair short of a second
        {DayEndFraction, 23, 59, 59, 914},
        {1 - 0.4 / 86400000.0, 23, 59, 59, 999},  // rounds to 86400000 ms
        {1.0, 23, 59, 59, 999},
        {std::nan(""), 0, 0, 0, 0},
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.Fraction);
        // Starting at -1 shows an output that was never written, since 0 is a valid answer for all
        // four.
        int h = -1, m = -1, s = -1, ms = -1;
        DecodeTime(c.Fraction, &h, &m, &s, &ms);
        EXPECT_EQ(h, c.Hour);
        EXPECT_EQ(m, c.Minute);
        EXPECT_EQ(s, c.Second);
        EXPECT_EQ(ms, c.Msec);
    }
}

struct TMonthCase {
    TDateTime Value;
    TDateTime Start, Next;
};

// The start belongs to the month and the next start does not, so 1 January 2027 at midnight is its
// own month start and never the end of December.
TEST(DayNumber, MonthBounds) {
    const TMonthCase cases[] = {
        {EncodeDateTime(2026, 12, 31, 23, 59, 59), EncodeDateTime(2026, 12, 1),
         EncodeDateTime(2027, 1, 1)},
        {EncodeDateTime(2027, 1, 1), EncodeDateTime(2027, 1, 1), EncodeDateTime(2027, 2, 1)},
        {EncodeDateTime(2024, 2, 29, 12), EncodeDateTime(2024, 2, 1), EncodeDateTime(2024, 3, 1)},
        {EncodeDateTime(2026, 3, 15, 8), EncodeDateTime(2026, 3, 1), EncodeDateTime(2026, 4, 1)},
    };
    for (const TMonthCase& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(MonthStart(c.Value), c.Start);
        EXPECT_EQ(NextMonthStart(c.Value), c.Next);
    }
}

// These values fit neither an integer day number nor the calendar. Only validity is pinned here,
// not which date they turn into.
TEST(DayNumber, AbsurdValuesStayValid) {
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300}) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(DateTimeToQt(v).isValid());
        EXPECT_TRUE(DateToQt(v).isValid());
        EXPECT_GE(DayOfWeek(v), 1);
        EXPECT_LE(DayOfWeek(v), 7);
        EXPECT_FALSE(DateTimeToText(v).isEmpty());
    }
}

// Central Europe: clocks go from 02:00 to 03:00 on 29 March 2026, and back
// from 03:00 to 02:00 on 25 October 2026.
TEST(DayNumber, LocalTimeInADaylightSavingGapMovesOn) {
    TTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Confirms that Qt has taken up the zone rule: two hours ahead of UTC in summer. Without this
    // the checks below could run in a zone that has no gap on that day.
    ASSERT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    // 02:30 does not exist on this day, so the moment moves on by the skipped hour to 03:30. The
    // way back then gives 03:30 and not the number that went in, so a round trip through QDateTime
    // is not exact inside a gap.
    const QDateTime gap = DateTimeToQt(EncodeDateTime(2026, 3, 29, 2, 30));
    ASSERT_TRUE(gap.isValid());
    EXPECT_EQ(gap, QDateTime(QDate(2026, 3, 29), QTime(3, 30)));
    EXPECT_EQ(DateTimeFromQt(gap), EncodeDateTime(2026, 3, 29, 3, 30));
    // Both halves of the repeated hour are valid moments.
    const QDateTime fold = DateTimeToQt(EncodeDateTime(2026, 10, 25, 2, 30));
    ASSERT_TRUE(fold.isValid());
    EXPECT_EQ(fold.time(), QTime(2, 30));
    EXPECT_EQ(DateTimeFromQt(fold), EncodeDateTime(2026, 10, 25, 2, 30));
}

// Where the clocks jump at midnight, the midnight of that day does not exist.
TEST(DayNumber, MissingMidnightStaysValid) {
    // POSIX offsets count westward, so 3 means UTC-3, and UTC-2 in summer. Summer time starts at
    // 00:00 on the third Sunday of October.
    TTimeZoneScope zone("<-03>3<-02>,M10.3.0/0,M2.3.0/0");
    ASSERT_EQ(QDateTime(QDate(2026, 12, 1), QTime(12, 0)).offsetFromUtc(), -7200);
    const TDateTime day = EncodeDateTime(2026, 10, 18);  // third Sunday of October
    const QDateTime start = DateTimeToQt(day);
    ASSERT_TRUE(start.isValid());
    EXPECT_EQ(start, QDateTime(QDate(2026, 10, 18), QTime(1, 0)));
    // The plain date and the weekday do not move with the clocks; only the conversion to a local
    // moment lands on 01:00.
    EXPECT_EQ(DateToQt(day), QDate(2026, 10, 18));
    EXPECT_EQ(DayOfWeek(day), 1);
}

}  // namespace
