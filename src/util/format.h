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
// QString::number(value, format, precision) with the user's decimal separator
// in place of the point and no grouping.
QString LocaleNumber(double value, char format, int precision);

struct TIntegerOverflow : std::overflow_error {
    TIntegerOverflow() : std::overflow_error("Integer overflow") {}
};
// Whole seconds of a span in days; throws TIntegerOverflow beyond the 32-bit range.
int32_t SpanToSeconds(TDateTime span);

class TMessageLookup;

// Bit n is weekday n (1 Sunday ... 7 Saturday); 254 is every day.
inline constexpr int32_t AllWeekDays = 254;

// The seven short day names: "Sun" ... "Sat" until a language is applied.
class TWeekDayNames {
  public:
    TWeekDayNames();
    // LoadWeekDayNames: the messages "WeekDay1" (Sunday) ... "WeekDay7".
    void Load(const TMessageLookup& messages);
    QString Name(int day) const;  // 1..7; empty outside

  private:
    QString Names[8];
};

// The names of the days in the set, joined by commas; 254 gives the message
// "WeekDayAll" and 0 "WeekDayNone".
QString WeekDaysText(int32_t set, const TWeekDayNames& names, const TMessageLookup& messages);

}  // namespace orvane
