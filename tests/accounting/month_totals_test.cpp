/*
 * Builds a small log around March 2024, asks for that month's totals per entry and user, and then
 * adds the rows into one sum. The records sit on both edges of the month, and the expected values
 * show which parts of them count.
 */
#include "accounting/month_totals.h"

#include <gtest/gtest.h>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(MonthTotals, TheMonthOfAnyMomentWithNamesComparedExactly) {
    TZuLog log(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock());
    const QString office = QStringLiteral("Office");
    AddRecord(log, office, EncodeDateTime(2024, 3, 2, 10, 0, 0), 600, 540, 100, 200);
    AddRecord(log, office, EncodeDateTime(2024, 3, 9, 10, 0, 0), 60, 60, 1, 2);
    // No names: a row of its own, not one that takes in every record.
    AddRecord(log, QString(), EncodeDateTime(2024, 3, 3, 10, 0, 0), 120, 120, 0, 0, QString());
    // Dialled in February, connected in March: only the RAS part counts.
    AddRecord(log, office, EncodeDateTime(2024, 2, 29, 23, 59, 0), 180, 60, 7, 8);
    // The first instant of April already lies outside March.
    AddRecord(log, office, EncodeDateTime(2024, 4, 1, 0, 0, 0), 999, 999, 9, 9);
    TPriceRules rules;
    TPriceRule* perMinute = rules.AddNew(PkRasTime);
    // The price keeps its default, which the expected costs show to be 1 a minute.
    perMinute->UnitSize = 1;
    TCostCalculator costs(rules, &log);

    const QList<TMonthTotals> rows = MonthTotals(log, costs, EncodeDateTime(2024, 3, 20, 15, 0, 0));
    ASSERT_EQ(rows.size(), 2);
    // The row without names comes first although its record was added third, so rows do not follow
    // the log's order.
    EXPECT_TRUE(rows[0].ConnName.isEmpty() && rows[0].UserName.isEmpty());
    EXPECT_EQ(rows[0].PhoneSeconds, 120);
    EXPECT_EQ(rows[1].ConnName, office);
    // 600 + 60. The 180 seconds dialled in February are left out.
    EXPECT_EQ(rows[1].PhoneSeconds, 660);
    EXPECT_EQ(rows[1].RasSeconds, 540 + 60 + 60);
    EXPECT_NEAR(rows[1].RasCost, 11, 1e-6);
    // 100 + 1 + 7: bytes go with the connection part, so the call dialled in February adds its
    // own.
    EXPECT_EQ(rows[1].TxBytes, 108);

    const TMonthTotals sum = SumOfTotals(rows);
    EXPECT_EQ(sum.PhoneSeconds, 780);
    EXPECT_EQ(sum.RasSeconds, 780);
    // 11 + 2, the second being the 120 seconds of the row without names.
    EXPECT_NEAR(sum.RasCost, 13, 1e-6);
    EXPECT_EQ(sum.RxBytes, 210);
    log.SetModified(false);
}

}  // namespace
