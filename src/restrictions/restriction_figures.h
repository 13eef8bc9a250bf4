// What a connection has used, in the terms of the restriction rules: the
// session as the live accounting priced it, and the day and month of the
// current tick, made of the parts in the log and the part not yet logged.
#pragma once

#include <QString>
#include <cstdint>

#include "util/date_time.h"

namespace orvane {

class TCostCalculator;
class TZuLog;
struct TLiveFigures;

// Seconds, bytes and costs used in a period.
struct TPeriodUsage {
    double PhoneSeconds = 0;
    double RasSeconds = 0;
    double TxBytes = 0;
    double RxBytes = 0;
    double PhoneCost = 0;
    double RasCost = 0;
    double TxCost = 0;
    double RxCost = 0;
    // The logged parts count their outgoing and incoming costs (kinds 2 and 3),
    // the session and the part not yet logged the total traffic price (kind 4).
    double TotalCost = 0;

    TPeriodUsage& operator+=(const TPeriodUsage& other);
};

// One part of a call as the log keeps it: the telephone part from Start, the
// connection part its tail, the traffic in the connection part.
struct TCallPart {
    TDateTime Start = 0;
    int32_t PhoneSeconds = 0;
    int32_t RasSeconds = 0;
    double TxBytes = 0;
    double RxBytes = 0;
};

// The share of a part inside [from, to]: its seconds there, its traffic in
// proportion to the connection seconds there, and, with costs, their prices
// from where the share begins. A part that runs past midnight thus counts
// towards each day with what it used on that day. logged: the part is in the
// log (else its seconds count towards the month total of month quotas).
// session: what the live accounting priced of the call this tick; a span it
// priced under the same name is not priced again.
TPeriodUsage PartUsage(TCostCalculator& costs, const QString& entry, const TCallPart& part,
                       TDateTime from, TDateTime to, bool logged, bool withCosts,
                       const TLiveFigures* session = nullptr);

// The records of the user and entry (in the log's form) inside [from, to], as
// PartUsage counts each; entry is the name the price rules know.
TPeriodUsage LoggedUsage(TCostCalculator& costs, const TZuLog& log, const QString& logUser,
                         const QString& logEntry, const QString& entry, TDateTime from,
                         TDateTime to, bool withCosts);

// What a rule of this type and period measures (minutes, kilobytes, money).
// rasKnown false: the call has not connected yet, so its connection and
// traffic figures are not known: 0 for the session and negative for the day
// and month, so a limit of 0 fires once they are known. A type above 9 or a
// period above 2 gives 0.
double RestFigure(int type, int period, const TPeriodUsage& session, const TPeriodUsage& day,
                  const TPeriodUsage& month, bool rasKnown);

}  // namespace orvane
