// Which records the browser's list shows, the totals count and the report
// covers: the names of the tree's node, a range of days and a range of the
// time of day, each of the two ranges with its "Exclude"; and the presets that
// fill the ranges.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "util/date_time.h"

namespace orvane {

class TLogRecord;
class TPriceRules;
class TZuLog;

// The time pickers' first values: 00:00:00 and 23:59:59.
inline constexpr double DesignFirstTime = 0.0;
inline constexpr double DesignLastTime = 86399.0 / SecondsPerDay;

struct TRecordFilter {
    QString UserName;         // empty: any user
    QString ConnName;         // empty: any connection
    TDateTime FirstDate = 0;  // whole days; 0 stands for an empty date
    TDateTime LastDate = 0;
    bool Exclude = false;                // the date test passes the records outside the range
    double FirstTime = DesignFirstTime;  // fractions of a day; only the fraction counts
    double LastTime = DesignLastTime;
    bool AdvExclude = false;

    // The day of the start (to the millisecond) within the dates, both ends
    // included, or outside them with Exclude.
    bool PassesDate(TDateTime start) const;
    // The time of day of the start within the times, both ends included, or
    // outside them with AdvExclude. A first time after the last lets nothing in.
    bool PassesTime(TDateTime start) const;
    // The names, the dates and the times.
    bool Passes(const TLogRecord& record) const;
};

// The log indexes of the records that pass, in log order.
std::vector<uint32_t> FilteredRows(const TZuLog& log, const TRecordFilter& filter);

enum TDatePreset : int {
    DpUserDefined = 0,
    DpToday = 1,
    DpYesterday = 2,
    DpCurrentWeek = 3,
    DpPreviousWeek = 4,
    DpCurrentMonth = 5,
    DpPreviousMonth = 6,
};
inline constexpr int DatePresetCount = 7;

// The first and last day of a preset on the day today. Weeks run Monday to
// Sunday whatever the locale says. False, dates untouched, for "User defined"
// and any index that is no preset.
bool DatePresetRange(int preset, TDateTime today, TDateTime* first, TDateTime* last);

// The time presets after "User defined" and "Full day": one per price rule
// whose period does not cover the whole day, in rule order.
inline constexpr int FixedTimePresets = 2;
inline constexpr double FullDayLastTime = DayEndFraction;

struct TTimePreset {
    QString Text;  // "08:00:00 .. 19:59:59 - Day rate"
    double From = 0;
    double To = 0;
};

// With a connection name, only the rules of exactly that name.
QList<TTimePreset> PriceRulePeriods(const TPriceRules& rules, const QString& connName);

}  // namespace orvane
