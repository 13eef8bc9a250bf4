// Texts of byte counts, durations and weekday sets, and window placements.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <stdexcept>

#include "util/date_time.h"

namespace orvane {

// "b" below 1024, "%fkb" below 1048576, "%fMb" above; two decimals, locale separator.
QString FormatBytes(double count);
// H:MM:SS, hours unpadded and unlimited.
QString FormatSeconds(int32_t seconds);
// A money amount: prefix, value with two decimals, suffix.
QString FormatMoney(const QString& prefix, double value, const QString& suffix);

struct TIntegerOverflow : std::overflow_error {
    TIntegerOverflow() : std::overflow_error("Integer overflow") {}
};
// Whole seconds of a span in days; throws TIntegerOverflow beyond the 32-bit range.
int32_t SpanToSeconds(TDateTime span);

// Bit n is weekday n (1 Sunday ... 7 Saturday); 254 is every day.
inline constexpr int32_t AllWeekDays = 254;
QString WeekDaysText(int32_t set);
QString WeekDayName(int day);  // 1..7
// Takes the day names from the messages "WeekDay1" ... "WeekDay7".
void LoadWeekDayNames();

}  // namespace orvane
