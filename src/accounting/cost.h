// The cost of a span of time or of traffic under the price rules, and the sums
// of logged durations, bytes and costs over date-time ranges.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "util/date_time.h"

namespace orvane {

class TLogRecord;
class TPriceRules;
class TZuLog;

// The RAS part of a record is the tail of its telephone part.
TDateTime RasStartOf(const TLogRecord& record);

// The logged telephone or RAS seconds per entry and month, kept so that a month
// figure needs no scan of the whole log. Built on first use, brought up to date
// by the records appended since, and built afresh after any other change of
// the log.
class TMonthSecondsIndex {
  public:
    explicit TMonthSecondsIndex(const TZuLog* log) : Log(log) {}

    // The same as a scan of the log summing, for every record of the entry
    // (every record when the entry is empty), the seconds of its telephone or
    // RAS part that starts in [monthStart, to], cut at to. monthStart must be
    // the start of a month and to must lie before the next month's start.
    int32_t Seconds(const QString& entryName, bool telephony, TDateTime monthStart, TDateTime to);

    void Invalidate() { Built = false; }

  private:
    struct TPart {
        TDateTime Start;
        int32_t Seconds;
    };
    // The parts of one entry and kind that start in one month, sorted by start.
    struct TBucket {
        std::vector<TPart> Parts;
        std::vector<int64_t> Sums;  // Sums[i]: seconds of Parts[0..i)
        int32_t Longest = 0;        // the most seconds of any part
        bool Sorted = true;
    };
    using TMonths = std::map<TDateTime, TBucket>;

    void Update();
    void Rebuild();
    void AddRecord(const TLogRecord& record);
    static void AddPart(TMonths& months, TDateTime start, int32_t seconds);
    static void Prepare(TBucket& bucket);

    const TZuLog* Log;
    bool Built = false;
    quint64 Changes = 0;
    quint64 Appends = 0;
    int RecordCount = 0;
    // [0] telephony, [1] RAS; per entry name, and over all entries.
    QHash<QString, TMonths> ByEntry[2];
    TMonths AllEntries[2];
};

// The cost operations over one rule list and one log (either may be empty).
// Pricing changes only the rules' Active and Reminded flags.
class TCostCalculator {
  public:
    TCostCalculator(TPriceRules& rules, const TZuLog* log);

    // Called when the end-of-unit reminder is due: the program plays the
    // reminder sound event.
    using TReminderHook = std::function<void()>;
    void SetReminderHook(TReminderHook hook);

    // Kind 0 or 1. remind: the end-of-unit reminder may sound (live sessions);
    // logged: the span is already part of the log, else it counts towards the
    // month total of month quotas.
    double TimeCost(const QString& entryName, int kind, int32_t seconds, TDateTime start,
                    bool remind, bool logged);
    // Kind 2, 3 or 4; priced wholly by the rules in force at the start.
    double TrafficCost(const QString& entryName, int kind, double bytes, TDateTime start) const;

    // Empty names match every record. Ranges include both ends.
    int32_t LoggedSeconds(const QString& entryName, const QString& userName, bool telephony,
                          TDateTime from, TDateTime to) const;
    double LoggedBytes(const QString& entryName, const QString& userName, bool outgoing,
                       TDateTime from, TDateTime to) const;
    double LoggedCost(const QString& entryName, const QString& userName, int kind, TDateTime from,
                      TDateTime to);

    // The month figures of TimeCost come from the index unless this is off
    // (the plain scan, to check the index against).
    void SetUseIndex(bool use) { UseIndex = use; }
    // The logged seconds of the entry's month figure, as TimeCost takes them.
    int32_t MonthSeconds(const QString& entryName, bool telephony, TDateTime monthStart,
                         TDateTime to);

    TPriceRules& Rules() { return PriceRules; }
    const TZuLog* Log() const { return LogFile; }

  private:
    TPriceRules& PriceRules;
    const TZuLog* LogFile;
    TMonthSecondsIndex Index;
    bool UseIndex = true;
    TReminderHook Reminder;
};

// The seconds a part starting at start adds to a range ending at to: all of
// them, or the whole seconds up to to when the part runs past it.
int32_t SecondsUpTo(TDateTime start, int32_t seconds, TDateTime to);

// The last moment of the month of a date-time (its last day plus 0.999999).
TDateTime MonthEnd(TDateTime value);

}  // namespace orvane
