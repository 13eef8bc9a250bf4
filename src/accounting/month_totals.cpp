/*
 * Scans the log once and gathers the figures of one month into a map keyed by connection and user,
 * whose key order becomes the order of the rows. The telephone part and the RAS part of a record
 * are tested against the month separately, since each has its own start. Costs come from the cost
 * calculator for each record, so SumOfTotals adds finished costs and prices nothing again.
 */
#include "accounting/month_totals.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"

namespace orvane {

namespace {

// Adds in 64 bits and clamps, so a long sum sticks at the bound and does not wrap: 2147483600 +
// 100 gives 2147483647.
int32_t AddSeconds(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

}  // namespace

QList<TMonthTotals> MonthTotals(const TZuLog& log, TCostCalculator& costs, TDateTime inMonth) {
    const TDateTime from = MonthStart(inMonth);
    const TDateTime to = MonthEnd(from);
    // One pass, summing as LoggedSeconds, LoggedBytes and LoggedCost do, but
    // with names compared exactly: an empty name is a name here, not "any".
    std::map<std::pair<QString, QString>, TMonthTotals> totals;
    const TRecordView records = log.Records();
    for (const TLogRecord* record : records) {
        if (!record) continue;
        const TDateTime rasStart = RasStartOf(*record);
        const bool phoneIn = from <= record->Start && record->Start <= to;
        const bool rasIn = from <= rasStart && rasStart <= to;
        // A record whose call starts in this month and whose RAS start falls in the next one stays
        // in, but adds its telephone part alone.
        if (!phoneIn && !rasIn) continue;
        const QString& conn = record->ConnName;
        // The first record of a pair creates a zeroed row here; later ones add to the same row.
        TMonthTotals& r = totals[{conn, record->UserName}];
        r.ConnName = conn;
        r.UserName = record->UserName;
        if (phoneIn) {
            const int32_t s = SecondsUpTo(record->Start, record->PhoneSeconds, to);
            r.PhoneSeconds = AddSeconds(r.PhoneSeconds, s);
            r.PhoneCost += costs.TimeCost(conn, PkPhoneTime, s, record->Start, false, true);
        }
        if (rasIn) {
            const int32_t s = SecondsUpTo(rasStart, record->RasSeconds, to);
            r.RasSeconds = AddSeconds(r.RasSeconds, s);
            r.RasCost += costs.TimeCost(conn, PkRasTime, s, rasStart, false, true);
            const double tx = double(record->TxBytes), rx = double(record->RxBytes);
            r.TxBytes += tx;
            r.RxBytes += rx;
            r.TxCost += costs.TrafficCost(conn, PkTxTraffic, tx, rasStart);
            r.RxCost += costs.TrafficCost(conn, PkRxTraffic, rx, rasStart);
            // The sum of both directions is priced as a kind of its own, so TrafficCost is not
            // TxCost + RxCost.
            r.TrafficCost += costs.TrafficCost(conn, PkTotalTraffic, tx + rx, rasStart);
        }
    }
    QList<TMonthTotals> rows;
    for (const auto& entry : totals) rows.append(entry.second);
    return rows;
}

TMonthTotals SumOfTotals(const QList<TMonthTotals>& rows) {
    TMonthTotals sum;
    for (const TMonthTotals& r : rows) {
        sum.PhoneSeconds = AddSeconds(sum.PhoneSeconds, r.PhoneSeconds);
        sum.PhoneCost += r.PhoneCost;
        sum.RasSeconds = AddSeconds(sum.RasSeconds, r.RasSeconds);
        sum.RasCost += r.RasCost;
        sum.TxBytes += r.TxBytes;
        sum.TxCost += r.TxCost;
        sum.RxBytes += r.RxBytes;
        sum.RxCost += r.RxCost;
        sum.TrafficCost += r.TrafficCost;
    }
    return sum;
}

}  // namespace orvane
