// A month of the log per connection and user: the telephone and connection
// time, the bytes and their costs, as the browser's status bar, the report and
// orvanectl show them.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

#include "util/date_time.h"

namespace orvane {

class TCostCalculator;
class TZuLog;

// One connection and user in one month, or the sum of several.
struct TMonthTotals {
    QString ConnName;
    QString UserName;
    int32_t PhoneSeconds = 0;
    double PhoneCost = 0;
    int32_t RasSeconds = 0;
    double RasCost = 0;
    double TxBytes = 0;
    double TxCost = 0;
    double RxBytes = 0;
    double RxCost = 0;
    double TrafficCost = 0;  // the total traffic under the kind 4 rules
};

// Every connection and user with a record whose start or RAS start lies in the
// month of inMonth (any moment of it, such as the current time), sorted by
// connection, then user. Each record's parts are cut at the month's end.
QList<TMonthTotals> MonthTotals(const TZuLog& log, TCostCalculator& costs, TDateTime inMonth);

// The figures of all rows added up (seconds held at the 32-bit bounds); no names.
TMonthTotals SumOfTotals(const QList<TMonthTotals>& rows);

}  // namespace orvane
