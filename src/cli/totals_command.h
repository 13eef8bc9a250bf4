// orvanectl totals: a month of the log per connection and user, with the
// telephone and connection time, the bytes and their costs.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>

#include "util/date_time.h"

namespace orvane {

class TCostCalculator;
class TZuLog;

// One connection and user in one month.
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
// month of monthStart, sorted by connection, then user.
QList<TMonthTotals> MonthTotals(const TZuLog& log, TCostCalculator& costs, TDateTime monthStart);

// "totals [--month YYYY-MM] [--json]": the current month unless given.
int TotalsCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace orvane
