/*
 * Tests records against a filter and turns presets into ranges. The date and time tests both work
 * on the day and millisecond that SplitStart makes of a start. Passes answers for a single record
 * and FilteredRows repeats the same tests over the whole log, so a change to one belongs in the
 * other as well. DatePresetRange gives whole days and PriceRulePeriods gives fractions of a day,
 * as the filter's fields hold them.
 */
#include "browser/record_filter.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "accounting/price_rule.h"
#include "log/zu_log.h"

namespace orvane {

namespace {

constexpr qint64 MsPerDay = 86400000;

// The day and the millisecond of the day of a date-time, as its texts show it:
// a start a hair below midnight is that midnight.
struct TDayAndTime {
    qint64 Day;
    qint64 Ms;
};

// Works in whole milliseconds: 45000.25 gives day 45000 and 21600000 ms. A value that is not
// finite counts as midnight of day 0, since it cannot be rounded to an integer.
inline TDayAndTime SplitStart(TDateTime value) {
    if (!std::isfinite(value)) return {0, 0};
    // Far beyond any calendar, and within the range of the milliseconds.
    value = std::clamp(value, -1e10, 1e10);
    const qint64 total = std::llround(value * double(MsPerDay));
    qint64 day = total / MsPerDay;
    qint64 ms = total - day * MsPerDay;
    // The division rounds towards zero, so a negative value leaves a negative rest: -0.25 first
    // gives day 0 and -21600000 ms, then day -1 and 64800000 ms.
    if (ms < 0) {
        ms += MsPerDay;
        --day;
    }
    return {day, ms};
}

inline double Fraction(double value) {
    if (!std::isfinite(value)) return 0;
    return value - std::floor(value);
}

// A range test with its "Exclude".
inline bool Kept(bool inRange, bool exclude) { return inRange != exclude; }

}  // namespace

// Compares whole days, so a start late in the evening of LastDate is still within the range.
bool TRecordFilter::PassesDate(TDateTime start) const {
    const double day = double(SplitStart(start).Day);
    return Kept(FirstDate <= day && day <= LastDate, Exclude);
}

// If the first time is after the last, no time is in range, so with AdvExclude every time passes.
bool TRecordFilter::PassesTime(TDateTime start) const {
    const double t = double(SplitStart(start).Ms) / double(MsPerDay);
    return Kept(Fraction(FirstTime) <= t && t <= Fraction(LastTime), AdvExclude);
}

// An empty name in the filter skips its test; others must match exactly, including case.
bool TRecordFilter::Passes(const TLogRecord& record) const {
    if (!UserName.isEmpty() && UserName != record.UserName) return false;
    if (!ConnName.isEmpty() && ConnName != record.ConnName) return false;
    return PassesDate(record.Start) && PassesTime(record.Start);
}

// Works out the time fractions and the empty names once, ahead of the loop. The result is
// ascending, and null records are left out.
std::vector<uint32_t> FilteredRows(const TZuLog& log, const TRecordFilter& filter) {
    const TRecordView records = log.Records();
    std::vector<uint32_t> rows;
    rows.reserve(size_t(records.size()));
    const double first = filter.FirstDate, last = filter.LastDate;
    const double from = Fraction(filter.FirstTime), to = Fraction(filter.LastTime);
    const bool anyUser = filter.UserName.isEmpty(), anyConn = filter.ConnName.isEmpty();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TLogRecord* record = records[i];
        if (!record) continue;
        if (!anyConn && filter.ConnName != record->ConnName) continue;
        if (!anyUser && filter.UserName != record->UserName) continue;
        const TDayAndTime at = SplitStart(record->Start);
        const double day = double(at.Day);
        if (!Kept(first <= day && day <= last, filter.Exclude)) continue;
        const double t = double(at.Ms) / double(MsPerDay);
        if (!Kept(from <= t && t <= to, filter.AdvExclude)) continue;
        rows.push_back(uint32_t(i));
    }
    return rows;
}

bool DatePresetRange(int preset, TDateTime today, TDateTime* first, TDateTime* last) {
    const TDateTime day = DayStart(today);
    TDateTime from = 0, to = 0;
    const auto week = [&](TDateTime r) {
        // Monday 1 ... Sunday 7.
        const int weekDay = DayOfWeek(r) == 1 ? 7 : DayOfWeek(r) - 1;
        // For a Wednesday DayOfWeek is 4 and weekDay 3, so the week runs from r - 2 to r + 4. For
        // a Sunday weekDay is 7: from r - 6 to r.
        from = r + (1 - weekDay);
        to = r + (7 - weekDay);
    };
    const auto month = [&](int back) {
        int y = 0, m = 0, d = 0;
        DecodeDate(day, &y, &m, &d);
        m -= back;
        // One correction is enough, as back is 0 or 1 here: January less one month gives 0, which
        // becomes December of the year before.
        if (m < 1) {
            m += 12;
            --y;
        }
        from = EncodeDateTime(y, m, 1);
        to = from + (QDate(y, m, 1).daysInMonth() - 1);
    };
    switch (preset) {
        case DpToday:
            from = to = day;
            break;
        case DpYesterday:
            from = to = day - 1;
            break;
        case DpCurrentWeek:
            week(day);
            break;
        case DpPreviousWeek:
            week(day - 7);
            break;
        case DpCurrentMonth:
            month(0);
            break;
        case DpPreviousMonth:
            month(1);
            break;
        default:
            return false;
    }
    *first = from;
    *last = to;
    return true;
}

// The tolerance for a whole day is 0.0001 of a day, or 8.64 seconds, at either end. Rules with
// equal periods each give an entry; the rule's name in the text tells them apart.
QList<TTimePreset> PriceRulePeriods(const TPriceRules& rules, const QString& connName) {
    QList<TTimePreset> presets;
    for (const auto& rule : rules) {
        if (!connName.isEmpty() && connName != rule->ConnName) continue;
        // A period of the whole day adds nothing to "Full day".
        if (rule->PeriodFrom < 0.0001 && rule->PeriodTo > 0.9999) continue;
        TTimePreset preset;
        preset.From = rule->PeriodFrom;
        preset.To = rule->PeriodTo;
        preset.Text = TimeToText(rule->PeriodFrom) + QStringLiteral(" .. ") +
                      TimeToText(rule->PeriodTo) + QStringLiteral(" - ") + rule->Name;
        presets.append(preset);
    }
    return presets;
}

}  // namespace orvane
