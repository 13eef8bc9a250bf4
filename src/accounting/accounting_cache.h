// The day and month figures of one live connection, taken from the log once
// (before any part of the session reaches it) and kept until the connection ends.
// -1 means "not yet known".
#pragma once

#include <cstdint>

namespace orvane {

struct TAccountingCache {
    int32_t DayPhoneSeconds = -1;
    double DayPhoneCost = -1.0;
    int32_t MonthPhoneSeconds = -1;
    double MonthPhoneCost = -1.0;

    int32_t DayRasSeconds = -1;
    double DayRasCost = -1.0;
    int32_t MonthRasSeconds = -1;
    double MonthRasCost = -1.0;

    double DayTxBytes = -1.0;
    double DayTxCost = -1.0;
    double MonthTxBytes = -1.0;
    double MonthTxCost = -1.0;

    double DayRxBytes = -1.0;
    double DayRxCost = -1.0;
    double MonthRxBytes = -1.0;
    double MonthRxCost = -1.0;
};

// The check history of the restriction rules: when each limit last fired.
struct TRestrictionHistory {
    double Last[16] = {};
};

}  // namespace orvane
