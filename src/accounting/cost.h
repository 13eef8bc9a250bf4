// The cost of a span of time or of traffic under the price rules, and the sums
// of logged durations, bytes and costs over date-time ranges.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "log/log_text.h"
#include "util/date_time.h"

namespace orvane {

class TLogRecord;
class TPriceRules;
class TZuLog;

// The RAS part of a record is the tail of its telephone part.
TDateTime RasStartOf(const TLogRecord& record);

// The logged telephone or RAS seconds per entry and month, kept so that a month
// figure needs no scan of the whole log. Built on first use, extended by the
// records appended since, and built afresh after any other change of the log.
class TMonthSecondsIndex {
  public:
    explicit TMonthSecondsIndex(const TZuLog* log) : Log(log) {}

    // The same as a scan of the log summing, for every record of the entry
    // (every record when the entry is empty), the seconds of its telephone or
    // RAS part that starts in [monthStart, to], cut at to. monthStart must be
    // the start of a month and to must lie before the next month's start.
    int32_t Seconds(const QString& entryName, bool telephony, TDateTime monthStart, TDateTime to);

    // Brings the index up to the log's records.
    void Refresh();
    void Invalidate() { Built = false; }
    // What its containers hold, in bytes.
    size_t MemoryBytes() const;

  private:
    // Parts are kept as the numbers of their records in the log, so the log
    // must not change between a Refresh and the queries that follow it.
    static constexpr size_t BlockSize = 8;
    // BlockSize parts in a row of one bucket.
    struct TBlock {
        TDateTime First;  // the start of its first part
        int64_t Before;   // the seconds of the bucket's parts before it
        TDateTime Reach;  // the latest end of any of its parts
    };
    // The parts of one kind and entry (or every entry) that start in one month,
    // sorted by start.
    struct TBucket {
        std::vector<uint32_t> Parts;
        std::vector<TBlock> Blocks;
        // Reach[0][j]: the latest end in blocks BlockSize*j on; each further
        // level groups BlockSize nodes of the one below, up to a few at the top.
        std::vector<std::vector<TDateTime>> Reach;
        size_t Fresh;         // the parts from here on are not yet in the blocks
        bool InOrder = true;  // those parts came in order of their starts
        TDateTime LastStart = -std::numeric_limits<double>::infinity();  // the latest start
        explicit TBucket(size_t fresh = 0) : Fresh(fresh) {}
    };
    struct TSeries {
        std::map<TDateTime, TBucket> Months;
        // Parts whose start lies outside the calendar's range; scanned.
        std::vector<uint32_t> Strays;
        // The month of the last part added, since records come in runs of one month.
        TBucket* Last = nullptr;
        TDateTime LastFrom = 0, LastTo = 0;
    };
    struct TQuery;

    void Rebuild();
    void Extend(int from);
    void AddRecord(uint32_t number);
    void AddPart(TSeries& series, int kind, uint32_t number, TDateTime start);
    // Makes the bucket of start's month the series' last; false for a start in
    // no month (noted as a stray where it is a number).
    bool EnterMonth(TSeries& series, uint32_t number, TDateTime start);
    size_t EntryId(TLogText entryName);
    void Settle(int kind, TBucket& bucket);
    void Visit(const TQuery& query, const TBucket& bucket, size_t level, size_t node,
               int64_t* sum) const;
    TDateTime StartOf(int kind, uint32_t number) const;
    int32_t SecondsOf(int kind, uint32_t number) const;
    const TLogRecord& RecordOf(uint32_t number) const;

    const TZuLog* Log;
    bool Built = false;
    quint64 Changes = 0;
    quint64 Appends = 0;
    int RecordCount = 0;
    // [0] telephony, [1] RAS; [kind][0] every entry, [kind][id] one entry.
    std::vector<TSeries> Series[2];
    QHash<QString, size_t> EntryIds;
    // The buckets parts were added to since they were last settled, by kind.
    std::vector<std::pair<int, TBucket*>> Touched;
    // The ids of recent entry names, by their handles.
    struct TRecentName {
        uint32_t Handle = 0;
        size_t Id = 0;
        bool Known = false;
    };
    TRecentName RecentNames[8];
    size_t NextRecent = 0;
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
    // startedBefore: only the records whose telephone part starts before it.
    double LoggedCost(const QString& entryName, const QString& userName, int kind, TDateTime from,
                      TDateTime to,
                      TDateTime startedBefore = std::numeric_limits<double>::infinity());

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
