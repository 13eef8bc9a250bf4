/*
 * Checks how TCostCalculator prices calls and traffic, mostly by cases whose results can be worked
 * out by hand. Small helpers add rules to a TPriceRules, where the order of adding is the order of
 * the search, and fill a log that is never saved. Month figures can come from an index or from a
 * scan of the log: the table of time costs is run both ways, and the last test compares the two on
 * random logs while the log changes between queries.
 */
#include "accounting/cost.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "test_support.h"
#include "util/date_time.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Time of day as a fraction of a day, the form in which rules keep their periods: 6:00 is 21600 /
// 86400 = 0.25.
double Hms(int h, int m, int s = 0) { return (h * 3600 + m * 60 + s) / SecondsPerDay; }
// Wednesday 13 March 2024.
TDateTime At(int h, int m, int s = 0, int day = 13) {
    return EncodeDateTime(2024, 3, day, h, m, s);
}

// Without from and to the rule covers the whole day. Rules are tried in the order they are added
// here, and a normal rule in force ends the search.
TPriceRule* AddRule(TPriceRules& rules, int kind, double price, double from = 0.0,
                    double to = DayEndFraction) {
    TPriceRule* r = rules.AddNew(TPriceKind(kind));
    r->UnitSize = 1;
    r->Price = price;
    r->PeriodFrom = from;
    r->PeriodTo = to;
    return r;
}

// From and to are minutes of the call. With apply 1 just the minutes inside the interval are
// charged; with apply 0 the rule holds for the whole call or not at all, depending on the call's
// full length.
TPriceRule* SessionQuota(TPriceRule* r, int from, int to, int apply) {
    r->SessionQuotaEnabled = true;
    r->SessionQuotaFrom = from;
    r->SessionQuotaTo = to;
    r->SessionQuotaApply = apply;
    return r;
}

// The same two ways of applying, but the minutes are those of the month, with the logged calls of
// the entry counted in.
TPriceRule* MonthQuota(TPriceRule* r, int from, int to, int apply) {
    r->MonthQuotaEnabled = true;
    r->MonthQuotaFrom = from;
    r->MonthQuotaTo = to;
    r->MonthQuotaApply = apply;
    return r;
}

// A transparent rule charges and lets the search go on to the rules after it. Returning the rule
// lets these helpers be nested.
TPriceRule* Transparent(TPriceRule* r) {
    r->Transparent = true;
    return r;
}

const QString Entry = QStringLiteral("Office");

// A log in a temporary folder, never written.
struct TLogFixture {
    TLogFixture() : Log(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock()) {}
    // The body of a destructor runs before the members are destroyed, so the log is already marked
    // as unchanged when its own destructor runs.
    ~TLogFixture() { Log.SetModified(false); }
    TZuLog Log;
};

// Logged tells whether the call is priced as a record already in the log or as a live one. A
// Tolerance of 0 asks for the exact value.
struct TCostCase {
    const char* Name;
    std::function<void(TPriceRules&, TZuLog&)> Setup;
    int Kind;
    TDateTime Start;
    int32_t Seconds;
    bool Logged;
    double Expected;
    double Tolerance;
};

TEST(TimeCost, Cases) {
    // The inner lambda copies price and truncate, as it runs long after dayRule has returned and
    // its parameters are gone.
    const auto dayRule = [](double price, bool truncate) {
        return [price, truncate](TPriceRules& r, TZuLog&) {
            AddRule(r, 0, price)->Truncate = truncate;
        };
    };
    // From 19:50 for 20 minutes, the first period charges 599 seconds at 1 and the second ten
    // minutes at 3. The second between 19:59:59 and 20:00:00 belongs to neither.
    const auto aroundEight = [](TPriceRules& r, TZuLog&) {
        AddRule(r, 0, 1, Hms(8, 0), Hms(19, 59, 59));
        AddRule(r, 0, 3, Hms(20, 0), Hms(23, 59, 59));
    };
    // The free rule is a normal one. At 5 minutes it applies and costs nothing; at 15 its quota is
    // exceeded, yet it still keeps the search from the rule priced 1.
    const auto quotaAbove = [](TPriceRules& r, TZuLog&) {
        SessionQuota(AddRule(r, 0, 0), 0, 10, 0);
        AddRule(r, 0, 1);
    };
    // A call of 15 minutes has ten under the free rule and five under the second, so it costs 5.
    // The first must be transparent for the second to be reached.
    const auto freeFirstTen = [](TPriceRules& r, TZuLog&) {
        SessionQuota(Transparent(AddRule(r, 0, 0)), 0, 10, 1);
        SessionQuota(AddRule(r, 0, 1), 10, 9999, 1);
    };
    // 50 logged minutes and a call of 20 leave ten free and ten paid.
    const auto freeMonthHour = [](TPriceRules& r, TZuLog&) {
        MonthQuota(Transparent(AddRule(r, 0, 0)), 0, 60, 1);
        MonthQuota(AddRule(r, 0, 1), 60, 9999, 1);
    };
    const auto wholeMonth = [](int loggedMinutes) {
        // With 300 a second record brings the month to exactly 600 minutes, the end of the quota.
        // With 400 a live call of 199 minutes stays below at 599 and is charged, while one of 200
        // reaches 600 and costs nothing.
        return [loggedMinutes](TPriceRules& r, TZuLog& log) {
            MonthQuota(AddRule(r, 0, 1), 0, 600, 0);
            AddRecord(log, Entry, At(10, 0, 0, 5), loggedMinutes * 60, 0);
            if (loggedMinutes == 300) AddRecord(log, Entry, At(10, 0, 0, 6), 300 * 60, 0);
        };
    };
    const auto weekDays = [](int days) {
        return [days](TPriceRules& r, TZuLog&) { AddRule(r, 0, 1)->WeekDays = days; };
    };
    // Calls from 23:50 for 20 minutes have ten on each day. For Wednesday the expected value lacks
    // 0.0864 seconds, a millionth of a day, before midnight.
    const int wednesday = 1 << 4, thursday = 1 << 5;
    // A call from 8:00 to 13:00 contains the whole period, so 120 minutes are charged.
    const auto tenToNoon = [](TPriceRules& r, TZuLog&) {
        AddRule(r, 0, 1, Hms(10, 0), Hms(12, 0));
    };
    const auto dayRate = [](TPriceRules& r, TZuLog&) {
        AddRule(r, 0, 1, Hms(8, 0), Hms(19, 59, 59));
    };
    // 8:00:00 to 19:59:59 is 43199 seconds, a little under 720 minutes.
    const double dayRateMinutes = (12 * 3600 - 1) / 60.0;

    const TCostCase cases[] = {
        {"61 s with every started minute charged", dayRule(2, true), 0, At(10, 0), 61, false, 4, 0},
        {"61 s without truncation", dayRule(2, false), 0, At(10, 0), 61, false, 2 * 61 / 60.0,
         1e-9},
        {"a whole minute is one unit", dayRule(2, true), 0, At(10, 0, 17), 60, false, 2, 0},
        {"one hour in units of an hour",
         [](TPriceRules& r, TZuLog&) {
             // 3660 seconds are 61 minutes, which start a second unit of 60, so the price of 5 is
             // charged twice.
             TPriceRule* x = AddRule(r, 1, 5);
             x->UnitSize = 60;
             x->Truncate = true;
         },
         1, At(10, 0), 3660, false, 10, 0},
        {"two periods around 20:00", aroundEight, 0, At(19, 50), 1200, false, 599 / 60.0 + 30,
         1e-6},
        {"the span starts before the only period",
         [](TPriceRules& r, TZuLog&) { AddRule(r, 0, 1, Hms(20, 0), Hms(23, 59, 59)); }, 0,
         At(19, 50), 1200, false, 10, 1e-6},
        // A span that passes a moment no rule covers is charged for every
        // later period of that day, not only for the one holding its end.
        {"a period inside the span", tenToNoon, 0, At(8, 0), 5 * 3600, false, 120, 1e-6},
        {"a day rate inside a call from 2:00 to 1:00", dayRate, 0, At(2, 0), 23 * 3600, false,
         dayRateMinutes, 1e-6},
        {"a day rate inside a call from 7:00 to 21:00", dayRate, 0, At(7, 0), 14 * 3600, false,
         dayRateMinutes, 1e-6},
        {"two periods after a gap",
         [tenToNoon](TPriceRules& r, TZuLog& log) {
             // Of the call from 8:00 to 20:00, two hours fall in the first period and six in the
             // second: 120 + 360 minutes.
             tenToNoon(r, log);
             AddRule(r, 0, 1, Hms(14, 0), Hms(23, 59, 59));
         },
         0, At(8, 0), 12 * 3600, false, 480, 1e-6},
        {"a gap before a period that never matches",
         [](TPriceRules& r, TZuLog&) {
             // The period ends before it starts and so matches nothing, but its start at 11:00
             // lies inside the call. The search must go on from there to 12:00, where the last 60
             // minutes are charged.
             AddRule(r, 0, 5, Hms(11, 0), Hms(9, 0));
             AddRule(r, 0, 1, Hms(12, 0), Hms(23, 59, 59));
         },
         0, At(10, 0), 3 * 3600, false, 60, 1e-6},
        {"transparent above normal: both charge",
         [](TPriceRules& r, TZuLog&) {
             Transparent(AddRule(r, 0, 1));
             AddRule(r, 0, 2);
         },
         0, At(10, 0), 600, false, 30, 1e-9},
        {"normal above transparent: the normal one only",
         [](TPriceRules& r, TZuLog&) {
             AddRule(r, 0, 2);
             Transparent(AddRule(r, 0, 1));
         },
         0, At(10, 0), 600, false, 20, 1e-9},
        {"session quota, inside", quotaAbove, 0, At(10, 0), 300, false, 0, 0},
        {"session quota, beyond: switched off and still stops the search", quotaAbove, 0, At(10, 0),
         900, false, 0, 0},
        {"free first ten minutes", freeFirstTen, 0, At(9, 0), 900, false, 5, 0.01},
        {"free 60 minutes a month after 50 logged",
         [freeMonthHour](TPriceRules& r, TZuLog& log) {
             // Of the three records just the first counts, with 50 minutes: the second has another
             // entry, and 29 March less 30 days is 28 February.
             freeMonthHour(r, log);
             AddRecord(log, Entry, At(10, 0, 0, 5), 3000, 0);
             AddRecord(log, QStringLiteral("Other"), At(11, 0, 0, 5), 3000, 0);  // not this entry
             AddRecord(log, Entry, At(10, 0, 0, 29) - 30, 3000, 0);              // last month
         },
         0, At(9, 0), 1200, false, 10, 0.01},
        {"whole-month quota: logged calls of a full month", wholeMonth(300), 0, At(10, 0, 0, 5),
         300 * 60, true, 0, 0},
        {"whole-month quota: live call below the total", wholeMonth(400), 0, At(10, 0), 199 * 60,
         false, 199, 1e-6},
        {"whole-month quota: live call reaching it", wholeMonth(400), 0, At(10, 0), 200 * 60, false,
         0, 0},
        {"across midnight: the first day's weekday", weekDays(wednesday), 0, At(23, 50), 1200,
         false, (600 - 0.0864) / 60, 1e-4},
        {"across midnight: the second day's weekday", weekDays(thursday), 0, At(23, 50), 1200,
         false, 10, 1e-6},
        {"across midnight: interval quotas restart at midnight",
         [](TPriceRules& r, TZuLog&) { SessionQuota(AddRule(r, 0, 1), 0, 5, 1); }, 0, At(23, 50),
         1200, false, 10, 1e-3},
        {"rounding applies to each slice",
         [](TPriceRules& r, TZuLog&) {
             // The rule below starts at 10:00:30 and cuts the minute into two slices of 30
             // seconds. Each is rounded up to a full unit, so 60 seconds cost 2 instead of 1.
             AddRule(r, 0, 1)->Truncate = true;
             AddRule(r, 0, 7, Hms(10, 0, 30));  // never selected, but cuts the slice
         },
         0, At(10, 0), 60, false, 2, 0},
        {"unit size 0 charges nothing and stops the search",
         [](TPriceRules& r, TZuLog&) {
             // A normal rule without a unit cannot charge, yet it still hides the rule after it.
             AddRule(r, 0, 5)->UnitSize = 0;
             AddRule(r, 0, 1);
         },
         0, At(10, 0), 600, false, 0, 0},
        {"a period from 22:00 to 6:00 never matches",
         [](TPriceRules& r, TZuLog&) { AddRule(r, 0, 1, Hms(22, 0), Hms(6, 0)); }, 0, At(23, 0),
         600, false, 0, 0},
        {"another kind's rules do not price", dayRule(2, false), 1, At(10, 0), 600, false, 0, 0},
        {"no duration", dayRule(2, true), 0, At(10, 0), 0, false, 0, 0},
        {"no rules", [](TPriceRules&, TZuLog&) {}, 0, At(10, 0), 600, false, 0, 0},
    };
    for (const TCostCase& c : cases) {
        // Fresh for each case, so that no rule or record carries over to the next.
        TPriceRules rules;
        TLogFixture log;
        c.Setup(rules, log.Log);
        TCostCalculator costs(rules, &log.Log);
        costs.SetReminderHook([] {});
        const double cost = costs.TimeCost(Entry, c.Kind, c.Seconds, c.Start, false, c.Logged);
        EXPECT_NEAR(cost, c.Expected, c.Tolerance) << c.Name;
        // The same call without the index must give the very same number, so no tolerance is
        // allowed here.
        costs.SetUseIndex(false);
        EXPECT_EQ(costs.TimeCost(Entry, c.Kind, c.Seconds, c.Start, false, c.Logged), cost)
            << c.Name;
    }
}

TEST(TimeCost, ReminderOncePerMinuteInItsLastHalf) {
    TPriceRules rules;
    TPriceRule* rule = AddRule(rules, 0, 1);
    rule->Truncate = true;
    rule->Remind = true;
    // These rules have no month quota, so the calculator can do without a log.
    TCostCalculator costs(rules, nullptr);
    QList<int> heard;
    int second = 0;
    // The hook holds second by reference and so notes the value the loop has reached when it is
    // called.
    costs.SetReminderHook([&] { heard.append(second); });
    for (second = 1; second <= 180; ++second)
        costs.TimeCost(Entry, 0, second, At(10, 0), true, false);
    // The first second past the half of each started minute: 31, 60 + 31 and 120 + 31.
    EXPECT_EQ(heard, (QList<int>{31, 91, 151}));

    // Not for logged records, nor without Truncate.
    heard.clear();
    for (second = 1; second <= 120; ++second)
        costs.TimeCost(Entry, 0, second, At(10, 0), false, true);
    // Changed through the pointer after the calculator was made, which must take the new setting
    // into account.
    rule->Truncate = false;
    for (second = 1; second <= 120; ++second)
        costs.TimeCost(Entry, 0, second, At(10, 0), true, false);
    EXPECT_TRUE(heard.isEmpty());
}

TEST(TimeCost, WholeMinutesAreOneUnitEach) {
    // Day-number arithmetic must not turn an exact unit into a started second one.
    TPriceRules rules;
    AddRule(rules, 0, 1)->Truncate = true;
    TCostCalculator costs(rules, nullptr);
    // A fixed seed yields the same numbers in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        // The latest start is 22:49:59 and the longest call 9 minutes, so none crosses midnight,
        // where a second slice would be rounded up by itself. Days stop at 28, which each month
        // has.
        const TDateTime start = EncodeDateTime(2000 + int(random() % 40), 1 + int(random() % 12),
                                               1 + int(random() % 28), int(random() % 23),
                                               int(random() % 50), int(random() % 60));
        const int minutes = 1 + int(random() % 9);
        // At a price of 1 the cost is the number of units, so an error of a hair's breadth in the
        // length would show as one unit too many.
        ASSERT_EQ(costs.TimeCost(Entry, 0, minutes * 60, start, false, false), minutes)
            << DateTimeToText(start).toStdString();
    }
}

TEST(TrafficCost, RulesInForceAtTheStart) {
    TPriceRules rules;
    // In force until 5:59:59, so traffic that starts at 5:00 is priced, and the same bytes at 6:00
    // cost nothing.
    TPriceRule* night = AddRule(rules, PkTotalTraffic, 0.5, Hms(0, 0), Hms(5, 59, 59));
    night->Truncate = true;
    Transparent(AddRule(rules, PkTxTraffic, 0.25))->UnitSize = 2;
    AddRule(rules, PkTxTraffic, 1);
    AddRule(rules, PkTxTraffic, 100);  // behind a normal rule: never reached
    TCostCalculator costs(rules, nullptr);
    EXPECT_DOUBLE_EQ(costs.TrafficCost(Entry, PkTotalTraffic, 1500, At(5, 0)),
                     1.0);  // 2 started kb
    EXPECT_DOUBLE_EQ(costs.TrafficCost(Entry, PkTotalTraffic, 2048, At(5, 0)), 1.0);
    EXPECT_DOUBLE_EQ(costs.TrafficCost(Entry, PkTotalTraffic, 1500, At(6, 0)), 0.0);
    // 4096 bytes are two units of 2 kb at 0.25 for the transparent rule and four of 1 kb at 1 for
    // the normal one.
    EXPECT_DOUBLE_EQ(costs.TrafficCost(Entry, PkTxTraffic, 4096, At(12, 0)), 0.5 + 4.0);
    // Received bytes have no rule of their own, and those for sent bytes or the total do not stand
    // in.
    EXPECT_DOUBLE_EQ(costs.TrafficCost(Entry, PkRxTraffic, 4096, At(12, 0)), 0.0);
}

TEST(LoggedFigures, RangesCutsAndMatching) {
    TLogFixture f;
    AddRecord(f.Log, Entry, At(10, 30), 3600, 3000, 100, 200);                   // RAS from 10:40
    AddRecord(f.Log, Entry, At(9, 30), 3600, 3600, 1000, 2000);                  // before the range
    AddRecord(f.Log, Entry, At(9, 59), 120, 60, 10, 20, QStringLiteral("bob"));  // RAS at 10:00
    AddRecord(f.Log, QStringLiteral("Home"), At(10, 10), 60, 60, 1, 2);
    TPriceRules rules;
    AddRule(rules, PkPhoneTime, 1);
    AddRule(rules, PkRasTime, 2);
    AddRule(rules, PkTxTraffic, 1)->UnitSize = 1;
    TCostCalculator costs(rules, &f.Log);
    const TDateTime from = At(10, 0), to = At(11, 0);

    // Just the call of 10:30 counts, cut at 11:00. Calls that began before 10:00 are left out
    // whole, even the one of 9:30 that lasts until 10:30.
    EXPECT_EQ(costs.LoggedSeconds(Entry, QString(), true, from, to), 1800);
    // RAS time runs from 10:40 to 11:00, plus the 60 seconds of bob, whose part starts exactly at
    // 10:00: the start of the range belongs to it.
    EXPECT_EQ(costs.LoggedSeconds(Entry, QString(), false, from, to), 1200 + 60);
    EXPECT_EQ(costs.LoggedSeconds(Entry, QStringLiteral("bob"), false, from, to), 60);
    // An empty entry or user matches any, so the minute of Home comes in.
    EXPECT_EQ(costs.LoggedSeconds(QString(), QString(), true, from, to), 1800 + 60);
    EXPECT_EQ(costs.LoggedSeconds(QString(), QString(), true, At(0, 0), At(23, 59, 59)),
              3600 * 2 + 120 + 60);
    // Bytes are not cut, and go by the RAS start.
    EXPECT_EQ(costs.LoggedBytes(Entry, QString(), true, from, to), 100 + 10);
    EXPECT_EQ(costs.LoggedBytes(Entry, QStringLiteral("alice"), false, from, to), 200);
    // Costs of the cut seconds under the rules of the entry argument.
    EXPECT_NEAR(costs.LoggedCost(Entry, QString(), PkPhoneTime, from, to), 30, 1e-6);
    // The 1260 RAS seconds from above are 21 minutes at 2 each.
    EXPECT_NEAR(costs.LoggedCost(Entry, QString(), PkRasTime, from, to), 2 * 21, 1e-6);
    EXPECT_NEAR(costs.LoggedCost(Entry, QString(), PkTxTraffic, from, to), 110 / 1024.0, 1e-12);
    // A kind outside the known ones costs nothing.
    EXPECT_EQ(costs.LoggedCost(Entry, QString(), 7, from, to), 0);
}

// The month figures from the index must be those of the plain scan, for any
// log and any moment: with calls lasting up to months, after appends one at a
// time (in and out of order of their starts) and after other changes.
TEST(MonthIndex, AgreesWithTheScan) {
    TLogFixture f;
    std::mt19937 random(11);
    const QString entries[] = {QStringLiteral("Office"), QStringLiteral("Home"), QString()};
    TDateTime busyMonth = 0;
    const auto randomStart = [&] {
        // While busyMonth is 0 this branch is off; once it is set, about half of the starts fall
        // into that month.
        if (busyMonth > 0 && random() % 2 == 0)
            return busyMonth + (random() % 31) / 1.0 + (random() % 86400) / SecondsPerDay;
        // Some on the last evening of a month, some with milliseconds.
        if (random() % 10 == 0)
            return EncodeDateTime(2024, 3 + int(random() % 3), 1) - random() % 7200 / SecondsPerDay;
        return EncodeDateTime(2024, 2 + int(random() % 5), 1 + int(random() % 31),
                              int(random() % 24), int(random() % 60), int(random() % 60),
                              int(random() % 4 == 0 ? random() % 1000 : 0));
    };
    const auto randomLength = [&] {
        // About one length in 13 is unusual: negative, up to 70 days, or close to the largest
        // 32-bit number, so that sums of seconds outgrow 32 bits.
        switch (random() % 40) {
            case 0:
                return -int(random() % 20000);  // damaged
            case 1:
                return int(random() % (70 * 86400));  // up to more than two months
            case 2:
                return std::numeric_limits<int32_t>::max() - int(random() % 1000);
            default:
                return int(random() % 20000);
        }
    };
    const auto add = [&](TDateTime start) {
        const int phone = randomLength();
        // The RAS part lies between nothing and the whole call. The sum is unsigned because phone
        // may be the largest int, where adding 1 would overflow.
        const int ras = phone > 0 ? int(random() % (uint32_t(phone) + 1)) : phone;
        AddRecord(f.Log, entries[random() % 3], start, phone, ras);
    };
    const auto addRandom = [&](int n) {
        for (int i = 0; i < n; ++i) add(randomStart());
    };
    addRandom(3000);
    // A RAS part that starts a hair's breadth either side of a month's start.
    const TDateTime april = EncodeDateTime(2024, 4, 1);
    // Seven seconds before April plus 20 less 13 puts the RAS start on the month's start itself,
    // where rounding decides the side. The next two miss it by less than two microseconds.
    AddRecord(f.Log, entries[0], april - 7 / SecondsPerDay, 20, 13);
    AddRecord(f.Log, entries[1], april - 2e-11, 20, 20);
    AddRecord(f.Log, entries[0], april + 2e-11, 20, 20);
    // A start the calendar cannot place.
    AddRecord(f.Log, entries[0], 3.0e7, 20, 20);

    TPriceRules rules;
    MonthQuota(Transparent(AddRule(rules, 0, 0)), 0, 600, 1);
    MonthQuota(AddRule(rules, 0, 1), 600, 99999, 1);
    MonthQuota(AddRule(rules, 1, 2), 0, 3000, 0);
    // Both share the rules and the log, so a difference can come from the index alone.
    TCostCalculator indexed(rules, &f.Log);
    TCostCalculator scanned(rules, &f.Log);
    scanned.SetUseIndex(false);

    const auto compare = [&](const char* stage, int queries) {
        for (int i = 0; i < queries; ++i) {
            const bool telephony = random() % 2 == 0;
            TDateTime at = randomStart();
            // Often where a record's part starts, as when the log is priced.
            if (f.Log.Count() > 0 && random() % 3 == 0) {
                // The check of Count also keeps the remainder from dividing by zero once the log
                // has been cleared.
                const TLogRecord& r = *f.Log.Item(int(random() % uint32_t(f.Log.Count())));
                at = telephony ? r.Start : RasStartOf(r);
                // Leaves out the start that no calendar month holds; written as a negation, it
                // would also leave out a NaN.
                if (!(at < 1.0e6)) continue;
            }
            const QString& entry = entries[random() % 3];
            // Compared up to the moment itself and then up to the end of its month, as a part of a
            // month and a whole one may be summed differently.
            const TDateTime month = MonthStart(at);
            ASSERT_EQ(indexed.MonthSeconds(entry, telephony, month, at),
                      scanned.MonthSeconds(entry, telephony, month, at))
                << stage << " at " << DateTimeToText(at).toStdString();
            ASSERT_EQ(indexed.MonthSeconds(entry, telephony, month, MonthEnd(at)),
                      scanned.MonthSeconds(entry, telephony, month, MonthEnd(at)))
                << stage;
            // Up to about eleven hours, so some of the calls cross midnight or the end of a month.
            const int seconds = int(random() % 40000);
            ASSERT_EQ(indexed.TimeCost(entry, telephony ? 0 : 1, seconds, at, false, i % 2 == 0),
                      scanned.TimeCost(entry, telephony ? 0 : 1, seconds, at, false, i % 2 == 0))
                << stage;
        }
    };
    // Queries between the changes matter: an index first asked for after the last change would
    // have nothing to fall behind on.
    compare("built", 300);
    addRandom(200);
    compare("after appends", 300);
    for (int i = 0; i < 300; ++i) {
        addRandom(1);
        if (i % 10 == 0) compare("after one append out of order", 10);
    }
    // A busy month written call after call.
    busyMonth = EncodeDateTime(2024, 7, 1);
    TDateTime next = busyMonth + 300 / SecondsPerDay;
    for (int i = 0; i < 700; ++i) {
        add(next);
        // Steps stay under an hour, so 700 calls take less than 30 days and remain in July.
        next += (random() % 3600) / SecondsPerDay;
        compare("after one append in order", 2);
    }
    compare("after appends in order", 300);
    // Deleting moves the records behind it to lower positions, so anything kept by position has to
    // follow.
    f.Log.Delete(17);
    f.Log.Delete(0);
    compare("after deletes", 300);
    // Works on a copy, so that the log learns of the change through Replace. The longer call also
    // moves the start of its RAS part.
    TLogRecord changed = *f.Log.Item(5);
    changed.PhoneSeconds += 5000;
    f.Log.Replace(5, changed);
    addRandom(10);
    compare("after a replace and appends", 300);
    f.Log.Clear();
    compare("after clearing", 50);
}

}  // namespace
