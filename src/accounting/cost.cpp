#include "accounting/cost.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "settings/sound.h"
#include "util/format.h"

namespace orvane {

namespace {

constexpr double MinutesPerDay = 1440.0;
// The step from the end of one slice to the start of the next.
constexpr double SliceStep = 0.000001;
// Minutes left in a unit below which the reminder sounds.
constexpr double ReminderThreshold = 0.5;

// The seconds a part adds to a range ending at to: all of them, or the whole
// seconds up to to when the part runs past it.
int64_t PartSeconds(TDateTime start, int32_t seconds, TDateTime to) {
    if (start + double(seconds) / SecondsPerDay > to) return SpanToSeconds(to - start);
    return seconds;
}

int32_t ClampSeconds(int64_t sum) {
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool Matches(const TLogRecord& record, const QString& entryName, const QString& userName) {
    return (entryName.isEmpty() || entryName == record.ConnName) &&
           (userName.isEmpty() || userName == record.UserName);
}

void PartOf(const TLogRecord& record, bool telephony, TDateTime* start, int32_t* seconds) {
    if (telephony) {
        *start = record.Start;
        *seconds = record.PhoneSeconds;
    } else {
        *start = RasStartOf(record);
        *seconds = record.RasSeconds;
    }
}

bool InRange(TDateTime value, TDateTime from, TDateTime to) { return from <= value && value <= to; }

// Minutes of a span of the day. Every bound a slice can have (whole seconds,
// milliseconds, the slice step, the end of the day) is a whole number of tenths
// of a millisecond, so the span is taken to that step: day numbers near 45000
// carry noise of about a microsecond, which would otherwise turn an exact
// minute into a started second one under Truncate, or sound a reminder early.
constexpr double TenthsOfMsPerDay = SecondsPerDay * 10000.0;
double SpanMinutes(double days) {
    return std::round(days * TenthsOfMsPerDay) / (TenthsOfMsPerDay / MinutesPerDay);
}

}  // namespace

TDateTime RasStartOf(const TLogRecord& record) {
    return record.Start + double(record.PhoneSeconds - int64_t(record.RasSeconds)) / SecondsPerDay;
}

int32_t SecondsUpTo(TDateTime start, int32_t seconds, TDateTime to) {
    return ClampSeconds(PartSeconds(start, seconds, to));
}

TDateTime MonthEnd(TDateTime value) { return NextMonthStart(value) - 1.0 + DayEndFraction; }

// ---- The month index -------------------------------------------------------

void TMonthSecondsIndex::AddPart(TMonths& months, TDateTime start, int32_t seconds) {
    // A start that is not a number lies in no range.
    if (!std::isfinite(start)) return;
    TBucket& bucket = months[MonthStart(start)];
    if (!bucket.Parts.empty() && start < bucket.Parts.back().Start) bucket.Sorted = false;
    bucket.Parts.push_back({start, seconds});
}

void TMonthSecondsIndex::AddRecord(const TLogRecord& record) {
    AddPart(ByEntry[0][record.ConnName], record.Start, record.PhoneSeconds);
    AddPart(AllEntries[0], record.Start, record.PhoneSeconds);
    const TDateTime rasStart = RasStartOf(record);
    AddPart(ByEntry[1][record.ConnName], rasStart, record.RasSeconds);
    AddPart(AllEntries[1], rasStart, record.RasSeconds);
}

void TMonthSecondsIndex::Rebuild() {
    for (int k = 0; k < 2; ++k) {
        ByEntry[k].clear();
        AllEntries[k].clear();
    }
    RecordCount = 0;
    if (Log) {
        for (const TLogRecord* record : Log->Records())
            if (record) AddRecord(*record);
        RecordCount = Log->Count();
        Changes = Log->ChangeCount();
        Appends = Log->AppendCount();
    }
    Built = true;
}

void TMonthSecondsIndex::Update() {
    if (!Log) {
        if (!Built) Rebuild();
        return;
    }
    const quint64 appended = Log->AppendCount() - Appends;
    const bool onlyAppends = Built && Log->ChangeCount() - Changes == appended &&
                             qint64(Log->Count()) == qint64(RecordCount) + qint64(appended);
    if (!onlyAppends) {
        Rebuild();
        return;
    }
    for (int i = RecordCount; i < Log->Count(); ++i)
        if (const TLogRecord* record = Log->Item(i)) AddRecord(*record);
    RecordCount = Log->Count();
    Changes = Log->ChangeCount();
    Appends = Log->AppendCount();
}

void TMonthSecondsIndex::Prepare(TBucket& bucket) {
    if (!bucket.Sorted) {
        std::stable_sort(bucket.Parts.begin(), bucket.Parts.end(),
                         [](const TPart& a, const TPart& b) { return a.Start < b.Start; });
        bucket.Sorted = true;
        bucket.Sums.clear();
        bucket.Longest = 0;
    }
    // Appends at the end only extend the sums.
    if (bucket.Sums.empty()) bucket.Sums.push_back(0);
    for (size_t i = bucket.Sums.size() - 1; i < bucket.Parts.size(); ++i) {
        bucket.Sums.push_back(bucket.Sums.back() + bucket.Parts[i].Seconds);
        bucket.Longest = std::max(bucket.Longest, bucket.Parts[i].Seconds);
    }
}

int32_t TMonthSecondsIndex::Seconds(const QString& entryName, bool telephony, TDateTime monthStart,
                                    TDateTime to) {
    Update();
    const int k = telephony ? 0 : 1;
    TMonths* months = &AllEntries[k];
    if (!entryName.isEmpty()) {
        auto found = ByEntry[k].find(entryName);
        if (found == ByEntry[k].end()) return 0;
        months = &found.value();
    }
    auto found = months->find(monthStart);
    if (found == months->end()) return 0;
    TBucket& bucket = found->second;
    Prepare(bucket);

    const auto byStart = [](const TPart& p, TDateTime v) { return p.Start < v; };
    const auto first =
        std::lower_bound(bucket.Parts.begin(), bucket.Parts.end(), monthStart, byStart);
    const auto last = std::upper_bound(bucket.Parts.begin(), bucket.Parts.end(), to,
                                       [](TDateTime v, const TPart& p) { return v < p.Start; });
    if (last <= first) return 0;
    const size_t lo = size_t(first - bucket.Parts.begin());
    const size_t hi = size_t(last - bucket.Parts.begin());
    int64_t sum = bucket.Sums[hi] - bucket.Sums[lo];
    // Only parts that start within the longest part's length (and a second of
    // slack) before to can run past it.
    const TDateTime reach = to - (double(bucket.Longest) + 1.0) / SecondsPerDay;
    for (size_t i = hi; i-- > lo;) {
        const TPart& part = bucket.Parts[i];
        if (part.Start < reach) break;
        sum += PartSeconds(part.Start, part.Seconds, to) - part.Seconds;
    }
    return ClampSeconds(sum);
}

// ---- Costs -----------------------------------------------------------------

TCostCalculator::TCostCalculator(TPriceRules& rules, const TZuLog* log)
    : PriceRules(rules), LogFile(log), Index(log), Reminder([] { PlayEventSound(SndReminder); }) {}

void TCostCalculator::SetReminderHook(TReminderHook hook) {
    Reminder = hook ? std::move(hook) : TReminderHook([] { PlayEventSound(SndReminder); });
}

int32_t TCostCalculator::MonthSeconds(const QString& entryName, bool telephony,
                                      TDateTime monthStart, TDateTime to) {
    if (UseIndex) return Index.Seconds(entryName, telephony, monthStart, to);
    return LoggedSeconds(entryName, QString(), telephony, monthStart, to);
}

double TCostCalculator::TimeCost(const QString& entryName, int kind, int32_t seconds,
                                 TDateTime start, bool remind, bool logged) {
    if (PriceRules.IsEmpty() || seconds <= 0 || !std::isfinite(start)) return 0.0;

    const bool telephony = kind == PkPhoneTime;
    const TDateTime monthStart = MonthStart(start);
    const double monthTotal =
        (double(MonthSeconds(entryName, telephony, monthStart, MonthEnd(start))) +
         (logged ? 0.0 : double(seconds))) /
        60.0;
    const double before = double(MonthSeconds(entryName, telephony, monthStart, start)) / 60.0;
    const double sessionMinutes = double(seconds) / 60.0;

    const TDateTime end = start + double(seconds) / SecondsPerDay;
    TDateTime cursor = start;
    double cost = 0.0;
    while (cursor < end) {
        const double day = std::floor(cursor);
        const int weekDay = DayOfWeek(day);
        const double cursorTime = cursor - day;
        const double dayEnd = std::floor(end) == day ? end - day : DayEndFraction;
        double t = cursorTime;
        while (t < dayEnd) {
            for (const auto& rule : PriceRules) rule->Active = false;

            bool selected = false;
            double sliceEnd = 0.0;
            for (const auto& rule : PriceRules) {
                if (!RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
                if (!(rule->PeriodFrom <= t && t <= rule->PeriodTo)) continue;
                rule->Active = true;
                const double limit = std::min(dayEnd, rule->PeriodTo);
                sliceEnd = selected ? std::min(sliceEnd, limit) : limit;
                selected = true;
                if (!rule->Transparent) break;
            }

            if (!selected) {
                // Jump to the next period that starts within this day's part,
                // so that every period the span passes is charged; without one
                // the rest of the day is free.
                bool found = false;
                double next = 0.0;
                for (const auto& rule : PriceRules) {
                    if (!RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
                    if (!(t < rule->PeriodFrom && rule->PeriodFrom <= dayEnd)) continue;
                    if (!found || rule->PeriodFrom < next) next = rule->PeriodFrom;
                    found = true;
                }
                if (!found) break;
                t = next;
                continue;
            }

            for (const auto& rule : PriceRules) {
                if (rule->Active || !RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
                if (t < rule->PeriodFrom && rule->PeriodFrom < sliceEnd)
                    sliceEnd = rule->PeriodFrom;
            }

            const double elapsed = SpanMinutes(t - cursorTime);
            bool hasCut = false;
            double cut = 0.0;
            const auto lowerCut = [&](double value) {
                if (!hasCut || value < cut) cut = value;
                hasCut = true;
            };
            for (const auto& rule : PriceRules) {
                if (!rule->Active) continue;
                if (rule->SessionQuotaEnabled) {
                    const double from = rule->SessionQuotaFrom, to = rule->SessionQuotaTo;
                    if (rule->SessionQuotaApply == 0) {
                        if (!(from <= sessionMinutes && sessionMinutes < to)) rule->Active = false;
                    } else if (from <= elapsed && elapsed < to) {
                        lowerCut(to);
                    } else {
                        rule->Active = false;
                        if (elapsed < from) lowerCut(from);
                    }
                }
                if (rule->MonthQuotaEnabled) {
                    const double from = rule->MonthQuotaFrom, to = rule->MonthQuotaTo;
                    if (rule->MonthQuotaApply == 0) {
                        if (!(from <= monthTotal && monthTotal < to)) rule->Active = false;
                    } else {
                        const double m = elapsed + before;
                        if (from <= m && m < to) {
                            lowerCut(to - before);
                        } else {
                            rule->Active = false;
                            if (m < from) lowerCut(from - before);
                        }
                    }
                }
            }
            if (hasCut && cut > 0.0)
                sliceEnd = std::min(sliceEnd, cursorTime + cut / MinutesPerDay);

            for (const auto& rule : PriceRules) {
                if (!rule->Active) continue;
                double units =
                    rule->UnitSize > 0 ? SpanMinutes(sliceEnd - t) / double(rule->UnitSize) : 0.0;
                if (rule->Truncate) {
                    const double whole = std::trunc(units);
                    const double fraction = units - whole;
                    if (fraction != 0.0) {
                        if (remind && rule->Remind) {
                            const double left = (1.0 - fraction) * double(rule->UnitSize);
                            if (left < ReminderThreshold) {
                                if (!rule->Reminded) {
                                    rule->Reminded = true;
                                    Reminder();
                                }
                            } else {
                                rule->Reminded = false;
                            }
                        }
                        units = whole + 1.0;
                    }
                }
                cost += units * rule->Price;
            }
            t = sliceEnd + SliceStep;
        }
        cursor = day + 1.0;
    }
    return cost;
}

double TCostCalculator::TrafficCost(const QString& entryName, int kind, double bytes,
                                    TDateTime start) const {
    if (PriceRules.IsEmpty() || !std::isfinite(start)) return 0.0;
    const double day = std::floor(start);
    const int weekDay = DayOfWeek(day);
    const double t = start - day;
    double cost = 0.0;
    for (const auto& rule : PriceRules) {
        if (!RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
        if (!(rule->PeriodFrom <= t && t <= rule->PeriodTo)) continue;
        double units = rule->UnitSize > 0 ? bytes / 1024.0 / double(rule->UnitSize) : 0.0;
        if (rule->Truncate && units != std::trunc(units)) units = std::trunc(units) + 1.0;
        cost += units * rule->Price;
        if (!rule->Transparent) break;
    }
    return cost;
}

int32_t TCostCalculator::LoggedSeconds(const QString& entryName, const QString& userName,
                                       bool telephony, TDateTime from, TDateTime to) const {
    if (!LogFile) return 0;
    int64_t sum = 0;
    for (const TLogRecord* record : LogFile->Records()) {
        if (!record || !Matches(*record, entryName, userName)) continue;
        TDateTime start = 0;
        int32_t seconds = 0;
        PartOf(*record, telephony, &start, &seconds);
        if (InRange(start, from, to)) sum += PartSeconds(start, seconds, to);
    }
    return ClampSeconds(sum);
}

double TCostCalculator::LoggedBytes(const QString& entryName, const QString& userName,
                                    bool outgoing, TDateTime from, TDateTime to) const {
    if (!LogFile) return 0.0;
    double sum = 0.0;
    for (const TLogRecord* record : LogFile->Records()) {
        if (!record || !Matches(*record, entryName, userName)) continue;
        if (InRange(RasStartOf(*record), from, to))
            sum += double(outgoing ? record->TxBytes : record->RxBytes);
    }
    return sum;
}

double TCostCalculator::LoggedCost(const QString& entryName, const QString& userName, int kind,
                                   TDateTime from, TDateTime to) {
    if (!LogFile || kind < PkPhoneTime || kind > PkTotalTraffic) return 0.0;
    double sum = 0.0;
    // Pricing does not change the log, but the list is copied so that nothing
    // done while pricing can pull it from under the loop.
    const QList<TLogRecord*> records = LogFile->Records();
    for (const TLogRecord* record : records) {
        if (!record || !Matches(*record, entryName, userName)) continue;
        if (kind == PkPhoneTime || kind == PkRasTime) {
            TDateTime start = 0;
            int32_t seconds = 0;
            PartOf(*record, kind == PkPhoneTime, &start, &seconds);
            if (!InRange(start, from, to)) continue;
            sum += TimeCost(entryName, kind, ClampSeconds(PartSeconds(start, seconds, to)), start,
                            false, true);
            continue;
        }
        const TDateTime rasStart = RasStartOf(*record);
        if (!InRange(rasStart, from, to)) continue;
        double bytes = 0.0;
        if (kind == PkTxTraffic)
            bytes = double(record->TxBytes);
        else if (kind == PkRxTraffic)
            bytes = double(record->RxBytes);
        else
            bytes = double(record->TxBytes) + double(record->RxBytes);
        sum += TrafficCost(entryName, kind, bytes, rasStart);
    }
    return sum;
}

}  // namespace orvane
