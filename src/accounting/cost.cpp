/*
 * Prices telephone time, RAS time and traffic by a list of rules, and sums logged seconds and
 * bytes over date ranges. TimeCost cuts a span into days and slices, and asks MonthSeconds for
 * month totals when a rule with a month quota may apply. Those totals come from a walk over the
 * log or from the month index, which brings itself up to date from the log's counters at each
 * query. LoggedCost picks the records of a range and prices them one by one. TimeCost writes the
 * Active and Reminded flags of the shared rules, so two such pricings must not overlap.
 */
#include "accounting/cost.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
    // A part of 100 seconds that starts 40 seconds before the end of the range adds 40.
    if (start + double(seconds) / SecondsPerDay > to) return SpanToSeconds(to - start);
    return seconds;
}

// Sums are kept in 64 bits and narrowed once at the end, so a huge total stops at the limit
// instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int32_t ClampSeconds(int64_t sum) {
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// An empty name is no filter, so two empty names match every record.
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

// Both ends belong to the range. A value that is not a number fails both comparisons and is
// outside.
bool InRange(TDateTime value, TDateTime from, TDateTime to) { return from <= value && value <= to; }

// The RAS part is taken to end together with the telephone part, so it starts later by the
// difference: 100 telephone seconds and 80 RAS seconds put it 20 seconds after the record's start.
// The subtraction is done in 64 bits so that extreme values cannot overflow.
inline TDateTime RasStart(const TLogRecord& record) {
    return record.Start + double(record.PhoneSeconds - int64_t(record.RasSeconds)) / SecondsPerDay;
}

// The start and seconds of a record's telephone (kind 0) or RAS part.
inline TDateTime PartStart(int kind, const TLogRecord& record) {
    return kind == 0 ? record.Start : RasStart(record);
}
inline int32_t PartLength(int kind, const TLogRecord& record) {
    return kind == 0 ? record.PhoneSeconds : record.RasSeconds;
}

// Minutes of a span of the day. Every bound a slice can have (whole seconds,
// milliseconds, the slice step, the end of the day) is a whole number of tenths
// of a millisecond, so the span is taken to that step: day numbers near 45000
// carry noise of about a microsecond, which would otherwise turn an exact
// minute into a started second one under Truncate, or sound a reminder early.
constexpr double TenthsOfMsPerDay = SecondsPerDay * 10000.0;
// One minute is 600,000 tenths of a millisecond. A span of 60.0000003 seconds rounds to exactly
// that number and gives 1.0, not a little more.
double SpanMinutes(double days) {
    return std::round(days * TenthsOfMsPerDay) / (TenthsOfMsPerDay / MinutesPerDay);
}

}  // namespace

TDateTime RasStartOf(const TLogRecord& record) { return RasStart(record); }

int32_t SecondsUpTo(TDateTime start, int32_t seconds, TDateTime to) {
    return ClampSeconds(PartSeconds(start, seconds, to));
}

// The last moment of the month, meant as an inclusive end. For a day in May it takes 1 June, steps
// back to 31 May and adds the end-of-day fraction.
TDateTime MonthEnd(TDateTime value) { return NextMonthStart(value) - 1.0 + DayEndFraction; }

// ---- The month index -------------------------------------------------------

const TLogRecord& TMonthSecondsIndex::RecordOf(uint32_t number) const {
    // The index holds positions in the log, not records, so it is right only while each record
    // keeps its position. The slot must not be null; Extend leaves null slots out.
    return *Log->Records()[qsizetype(number)];
}

TDateTime TMonthSecondsIndex::StartOf(int kind, uint32_t number) const {
    return PartStart(kind, RecordOf(number));
}

int32_t TMonthSecondsIndex::SecondsOf(int kind, uint32_t number) const {
    return PartLength(kind, RecordOf(number));
}

// Gives the number of an entry's series, making a new one for a name not seen before. The number
// is the present size of Series[0], and both kinds grow together, so it is valid in either. Number
// 0 is taken by the series of all entries, so names start at 1.
size_t TMonthSecondsIndex::EntryId(TLogText entryName) {
    // A handle stands for one text for the whole run: the recent ones spare
    // the hash of the text.
    for (const TRecentName& recent : RecentNames)
        if (recent.Known && recent.Handle == entryName.Handle()) return recent.Id;
    auto found = EntryIds.find(entryName);
    if (found == EntryIds.end()) {
        found = EntryIds.insert(entryName, Series[0].size());
        for (auto& kind : Series) kind.emplace_back();
    }
    // The slots are filled in a circle, so the one written longest ago gives way.
    RecentNames[NextRecent++ % std::size(RecentNames)] = {entryName.Handle(), found.value(), true};
    return found.value();
}

// Finds or makes the bucket of the start's month and remembers it with its bounds for the next
// part. False means that the part goes into no bucket: it was dropped, or put among the strays.
bool TMonthSecondsIndex::EnterMonth(TSeries& series, uint32_t number, TDateTime start) {
    // A start that is not a number lies in no range.
    if (!std::isfinite(start)) return false;
    // The month whose bounds hold the start as numbers compare: the calendar
    // rounds to the millisecond, the ranges asked for do not.
    TDateTime from = MonthStart(start);
    // A start a fraction of a millisecond before 1 June can round up to it and get June as its
    // month. One day back from there lies in May, whose first day is then used.
    if (start < from) from = MonthStart(from - 1.0);
    const TDateTime to = NextMonthStart(from);
    if (!(from <= start && start < to)) {
        // Strays fit no month's bounds even after the correction. Seconds tests them one by one
        // against the range, so they are still counted.
        series.Strays.push_back(number);
        return false;
    }
    auto found = series.Months.find(from);
    if (found == series.Months.end()) found = series.Months.emplace(from, TBucket()).first;
    // Last, like the entries of Touched, is a plain pointer, so Months must be a container that
    // leaves its elements in place when others are added.
    series.Last = &found->second;
    series.LastFrom = from;
    series.LastTo = to;
    return true;
}

// Four times a record: the month of the last part is checked here, and only a
// part of another month takes the call that finds its bucket.
inline void TMonthSecondsIndex::AddPart(TSeries& series, int kind, uint32_t number,
                                        TDateTime start) {
    // Written as a negation so that a start that is not a number also goes to EnterMonth, which
    // drops it.
    if (!(series.LastFrom <= start && start < series.LastTo) && !EnterMonth(series, number, start))
        return;
    TBucket& bucket = *series.Last;
    // Fresh is the place of the first part not yet settled. With 5 settled parts it is 5, so the
    // first new part finds 5 >= 5 and notes the bucket; the second finds 5 >= 6 false, and the
    // bucket is noted once per round.
    if (bucket.Fresh >= bucket.Parts.size()) {
        bucket.Fresh = bucket.Parts.size();
        bucket.InOrder = true;
        Touched.emplace_back(kind, &bucket);
    }
    // Parts that arrive in order of start need no sorting, which is the cheap case for a log
    // written as time passes. Equal starts count as in order. One earlier start is enough to make
    // Settle sort.
    if (bucket.InOrder && !bucket.Parts.empty() && start < bucket.LastStart) bucket.InOrder = false;
    bucket.Parts.push_back(number);
    bucket.LastStart = std::max(bucket.LastStart, start);
}

void TMonthSecondsIndex::AddRecord(uint32_t number) {
    const TLogRecord& record = RecordOf(number);
    // The number comes before any use of a series: a new name makes Series grow, and a reference
    // taken earlier would no longer hold.
    const size_t id = EntryId(record.ConnName);
    AddPart(Series[0][0], 0, number, record.Start);
    AddPart(Series[0][id], 0, number, record.Start);
    // The RAS part may start in another month than the telephone part, so it is filed by its own
    // start in its own series.
    const TDateTime rasStart = RasStart(record);
    AddPart(Series[1][0], 1, number, rasStart);
    AddPart(Series[1][id], 1, number, rasStart);
}

// Takes in the records from the given number on. Buckets are settled after all of them are added,
// so each one is sorted and summed once however many parts it got. The counters are noted last, as
// the state the next Refresh compares with.
void TMonthSecondsIndex::Extend(int from) {
    const TRecordView records = Log->Records();
    for (int i = from; i < records.size(); ++i)
        if (records[i]) AddRecord(uint32_t(i));
    for (const auto& [kind, bucket] : Touched) Settle(kind, *bucket);
    // These pointers must not outlive the round, since a later Rebuild destroys the buckets they
    // point to.
    Touched.clear();
    RecordCount = int(records.size());
    Changes = Log->ChangeCount();
    Appends = Log->AppendCount();
}

void TMonthSecondsIndex::Rebuild() {
    EntryIds.clear();
    // The recent names must go together with EntryIds. A number kept from before would point to
    // another entry's series or past the end.
    for (TRecentName& recent : RecentNames) recent = TRecentName();
    NextRecent = 0;
    for (auto& kind : Series) {
        kind.clear();
        // The series of all entries, which must be there before the first name gets a number.
        kind.emplace_back();
    }
    RecordCount = 0;
    // Set before the check of the log, so that an index without a log counts as built and Refresh
    // leaves it alone.
    Built = true;
    if (!Log) return;
    Extend(0);
    // A build fills each bucket at once; nothing is added to most of them later.
    for (auto& kind : Series)
        for (TSeries& series : kind)
            for (auto& month : series.Months) month.second.Parts.shrink_to_fit();
}

// Chooses the least work that brings the index in step with the log: nothing, the new records
// alone, or everything from the start.
void TMonthSecondsIndex::Refresh() {
    if (!Log) {
        if (!Built) Rebuild();
        return;
    }
    // From 100 records, three plain appends raise both counters by 3 and the count to 103, and
    // only numbers 100 to 102 are read. Four changes with three appends mean that something else
    // happened too, so the stored positions can no longer be relied on.
    const quint64 appended = Log->AppendCount() - Appends;
    const bool onlyAppends = Built && Log->ChangeCount() - Changes == appended &&
                             qint64(Log->Count()) == qint64(RecordCount) + qint64(appended);
    if (!onlyAppends)
        Rebuild();
    else if (appended > 0)
        Extend(RecordCount);
}

// Puts the new parts into order and then recomputes the blocks and the levels over them, from the
// first place that changed. What lies before that place is kept, so appending to a long month
// stays cheap.
void TMonthSecondsIndex::Settle(int kind, TBucket& bucket) {
    const size_t count = bucket.Parts.size();
    size_t from = bucket.Fresh;
    if (from >= count) return;
    if (!bucket.InOrder) {
        // Merge the new parts into the sorted ones, from the first place one
        // of them goes.
        std::vector<std::pair<TDateTime, uint32_t>> tail;
        TDateTime earliest = StartOf(kind, bucket.Parts[from]);
        for (size_t i = from + 1; i < count; ++i)
            earliest = std::min(earliest, StartOf(kind, bucket.Parts[i]));
        // With settled starts 1, 3, 5, 7 and new ones 4 and 9, the earliest new one is 4 and the
        // search gives place 2. Then 5, 7, 4, 9 are sorted into 4, 5, 7, 9, while 1 and 3 stay
        // untouched.
        from = size_t(std::upper_bound(bucket.Parts.begin(), bucket.Parts.begin() + from, earliest,
                                       [&](TDateTime value, uint32_t part) {
                                           return value < StartOf(kind, part);
                                       }) -
                      bucket.Parts.begin());
        tail.reserve(count - from);
        for (size_t i = from; i < count; ++i)
            tail.emplace_back(StartOf(kind, bucket.Parts[i]), bucket.Parts[i]);
        // Pairs compare by start and then by record number, so parts with equal starts have one
        // fixed order.
        std::sort(tail.begin(), tail.end());
        for (size_t i = from; i < count; ++i) bucket.Parts[i] = tail[i - from].second;
    }
    bucket.Fresh = count;
    bucket.InOrder = true;

    // The blocks from the one holding the first changed part.
    size_t block = from / BlockSize;
    // Rounded up, so a last block may be partly filled: one part more than two full blocks makes
    // three.
    bucket.Blocks.resize((count + BlockSize - 1) / BlockSize);
    int64_t before = 0;
    // The previous block did not change, so the running total goes on from its Before plus the
    // seconds of its own parts.
    if (block > 0) {
        const TBlock& previous = bucket.Blocks[block - 1];
        before = previous.Before;
        for (size_t i = (block - 1) * BlockSize; i < block * BlockSize; ++i)
            before += SecondsOf(kind, bucket.Parts[i]);
    }
    for (size_t b = block; b < bucket.Blocks.size(); ++b) {
        TBlock& item = bucket.Blocks[b];
        const size_t first = b * BlockSize, last = std::min(first + BlockSize, count);
        item.First = StartOf(kind, bucket.Parts[first]);
        // Before holds the full seconds of the parts in all earlier blocks, without any cut at a
        // query's end. Visit makes up for those cuts later.
        item.Before = before;
        item.Reach = -std::numeric_limits<double>::infinity();
        for (size_t i = first; i < last; ++i) {
            const TLogRecord& record = RecordOf(bucket.Parts[i]);
            const int32_t seconds = PartLength(kind, record);
            const TDateTime start = PartStart(kind, record);
            // Reach is the latest end in the block. It need not belong to the last part, since a
            // long part that starts early can outlast the ones after it.
            item.Reach = std::max(item.Reach, start + double(seconds) / SecondsPerDay);
            before += seconds;
        }
    }

    // The levels above, each from the node holding the first changed one; a
    // level new on top is filled whole.
    size_t below = bucket.Blocks.size();
    size_t level = 0;
    // Levels are added until the top one has at most BlockSize nodes. For BlockSize squared plus
    // one blocks, the first level has BlockSize + 1 nodes and the second has two.
    for (; below > BlockSize; ++level) {
        if (bucket.Reach.size() <= level) {
            bucket.Reach.emplace_back();
            block = 0;
        }
        std::vector<TDateTime>& nodes = bucket.Reach[level];
        // Turns the number of the first changed child into that of its parent node.
        block /= BlockSize;
        nodes.resize((below + BlockSize - 1) / BlockSize);
        for (size_t n = block; n < nodes.size(); ++n) {
            TDateTime reach = -std::numeric_limits<double>::infinity();
            const size_t first = n * BlockSize, last = std::min(first + BlockSize, below);
            for (size_t c = first; c < last; ++c)
                reach = std::max(reach,
                                 level == 0 ? bucket.Blocks[c].Reach : bucket.Reach[level - 1][c]);
            nodes[n] = reach;
        }
        below = nodes.size();
    }
    // The number of levels must be exact, because Seconds takes the size of Reach as the level to
    // start from.
    bucket.Reach.resize(level);
}

struct TMonthSecondsIndex::TQuery {
    int Kind;
    TDateTime To;
    size_t EndBlock;  // only blocks before this one are visited
};

// Adds, for the parts under one node that run past the query's end, what the
// cut takes off them.
void TMonthSecondsIndex::Visit(const TQuery& query, const TBucket& bucket, size_t level,
                               size_t node, int64_t* sum) const {
    // Works out the first block under the node: node 2 at level 2 begins at block 2 * BlockSize *
    // BlockSize. A node that begins before the end block may still reach past it; its children
    // then meet the same test.
    size_t firstBlock = node;
    for (size_t l = 0; l < level; ++l) firstBlock *= BlockSize;
    if (firstBlock >= query.EndBlock) return;
    const TDateTime reach = level == 0 ? bucket.Blocks[node].Reach : bucket.Reach[level - 1][node];
    // If no part under the node ends after the query's end, nothing is cut there and the whole
    // branch is skipped.
    if (!(reach > query.To)) return;
    if (level == 0) {
        const size_t first = node * BlockSize;
        const size_t last = std::min(first + BlockSize, bucket.Parts.size());
        // The full seconds are already in the sum through Before, so only the difference is added.
        // A part of 300 seconds of which 120 lie before the end adds -180.
        for (size_t i = first; i < last; ++i) {
            const TLogRecord& record = RecordOf(bucket.Parts[i]);
            const int32_t seconds = PartLength(query.Kind, record);
            const TDateTime start = PartStart(query.Kind, record);
            *sum += PartSeconds(start, seconds, query.To) - seconds;
        }
        return;
    }
    // Level 0 stands for the blocks and level n for Reach[n - 1], so the children of level 1 are
    // blocks and those of a higher level are in Reach[level - 2].
    const size_t count = level == 1 ? bucket.Blocks.size() : bucket.Reach[level - 2].size();
    const size_t last = std::min((node + 1) * BlockSize, count);
    for (size_t child = node * BlockSize; child < last; ++child)
        Visit(query, bucket, level - 1, child, sum);
}

// Adds the seconds of the parts that start from monthStart up to the end, cut at the end. Apart
// from the strays it reads one bucket, found by equality, so monthStart must be exactly what
// MonthStart gives and the end must lie in that same month.
int32_t TMonthSecondsIndex::Seconds(const QString& entryName, bool telephony, TDateTime monthStart,
                                    TDateTime to) {
    Refresh();
    const int kind = telephony ? 0 : 1;
    size_t id = 0;
    if (!entryName.isEmpty()) {
        const auto found = EntryIds.constFind(entryName);
        // A name the log does not hold has no seconds.
        if (found == EntryIds.constEnd()) return 0;
        id = found.value();
    }
    const TSeries& series = Series[kind][id];
    int64_t sum = 0;
    for (uint32_t part : series.Strays) {
        const TDateTime start = StartOf(kind, part);
        if (InRange(start, monthStart, to)) sum += PartSeconds(start, SecondsOf(kind, part), to);
    }
    const auto found = series.Months.find(monthStart);
    if (found == series.Months.end()) return ClampSeconds(sum);
    const TBucket& bucket = found->second;

    // The last block that starts by the end; every part before it does too.
    const auto after =
        std::upper_bound(bucket.Blocks.begin(), bucket.Blocks.end(), to,
                         [](TDateTime value, const TBlock& block) { return value < block.First; });
    // Even the first block starts after the end, so no part of the bucket counts. Past this check
    // it is sound to step one block back.
    if (after == bucket.Blocks.begin()) return ClampSeconds(sum);
    const size_t block = size_t(after - bucket.Blocks.begin()) - 1;
    // If the two blocks before this one hold 500 and 400 seconds, this adds 900. If the walk below
    // adds 150 and an early part runs 60 seconds past the end, Visit takes 60 off, which leaves
    // 990.
    sum += bucket.Blocks[block].Before;
    const size_t last = std::min((block + 1) * BlockSize, bucket.Parts.size());
    for (size_t i = block * BlockSize; i < last; ++i) {
        const TLogRecord& record = RecordOf(bucket.Parts[i]);
        const TDateTime start = PartStart(kind, record);
        // Parts are sorted by start, so the rest of the block starts later still.
        if (start > to) break;
        sum += PartSeconds(start, PartLength(kind, record), to);
    }
    if (block > 0) {
        const TQuery query{kind, to, block};
        // A bucket small enough to need no levels has its blocks as the top, and Visit is then
        // called on them directly.
        const size_t top = bucket.Reach.size();
        const size_t nodes = top == 0 ? bucket.Blocks.size() : bucket.Reach[top - 1].size();
        for (size_t node = 0; node < nodes; ++node) Visit(query, bucket, top, node, &sum);
    }
    return ClampSeconds(sum);
}

// An estimate: vectors count with their capacity, since that is what they hold, and map nodes with
// a flat extra. The characters of the entry names are not included.
size_t TMonthSecondsIndex::MemoryBytes() const {
    // A node of a std::map or QHash: its value, the links and the allocator's share.
    constexpr size_t NodeOverhead = 48;
    size_t bytes = sizeof(*this);
    for (const auto& kind : Series) {
        bytes += kind.capacity() * sizeof(TSeries);
        for (const TSeries& series : kind) {
            bytes += series.Strays.capacity() * sizeof(uint32_t);
            for (const auto& month : series.Months) {
                const TBucket& bucket = month.second;
                bytes += sizeof(month) + NodeOverhead;
                bytes += bucket.Parts.capacity() * sizeof(uint32_t);
                bytes += bucket.Blocks.capacity() * sizeof(TBlock);
                bytes += bucket.Reach.capacity() * sizeof(std::vector<TDateTime>);
                for (const auto& nodes : bucket.Reach)
                    bytes += nodes.capacity() * sizeof(TDateTime);
            }
        }
    }
    bytes += size_t(EntryIds.size()) * (sizeof(QString) + sizeof(size_t) + NodeOverhead);
    return bytes;
}

// ---- Costs -----------------------------------------------------------------

TCostCalculator::TCostCalculator(TPriceRules& rules, const TZuLog* log)
    : PriceRules(rules), LogFile(log), Index(log) {}

// Replaces the hook set before. An empty one is allowed and means no reminder call.
void TCostCalculator::SetReminderHook(TReminderHook hook) { Reminder = std::move(hook); }

// Both ways must give the same figure for the same month. No user name is passed to the log walk,
// so month quotas count the calls of all users.
int32_t TCostCalculator::MonthSeconds(const QString& entryName, bool telephony,
                                      TDateTime monthStart, TDateTime to) {
    if (UseIndex) return Index.Seconds(entryName, telephony, monthStart, to);
    return LoggedSeconds(entryName, QString(), telephony, monthStart, to);
}

// Prices a span by cutting each of its days into slices in which the same rules hold, and charging
// every active rule for each slice. The order of the rules matters, as the first one that is not
// transparent hides those after it. Set logged when the span is already a record of the log, and
// remind when its units may sound the reminder.
double TCostCalculator::TimeCost(const QString& entryName, int kind, int32_t seconds,
                                 TDateTime start, bool remind, bool logged) {
    // A start that is not finite has no day to begin from, so it is refused before any calendar
    // work.
    if (PriceRules.IsEmpty() || seconds <= 0 || !std::isfinite(start)) return 0.0;

    const bool telephony = kind == PkPhoneTime;
    // The month figures count only under a month quota of a rule that can
    // price this span; without one they are not looked up.
    bool monthQuota = false;
    for (const auto& rule : PriceRules) {
        if (rule->MonthQuotaEnabled && rule->Enabled && int(rule->Kind) == kind &&
            (rule->ConnName.isEmpty() || rule->ConnName == entryName)) {
            monthQuota = true;
            break;
        }
    }
    double monthTotal = 0.0, before = 0.0;
    if (monthQuota) {
        const TDateTime monthStart = MonthStart(start);
        // A span not yet in the log is added by hand; a logged one is already in the month's sum
        // and would count twice. With 3000 logged seconds and a live span of 600, the total is 60
        // minutes.
        monthTotal = (double(MonthSeconds(entryName, telephony, monthStart, MonthEnd(start))) +
                      (logged ? 0.0 : double(seconds))) /
                     60.0;
        // The minutes used in the month before the span. If the span is itself in the log, its
        // record starts exactly at this end and is cut to nothing.
        before = double(MonthSeconds(entryName, telephony, monthStart, start)) / 60.0;
    }
    const double sessionMinutes = double(seconds) / 60.0;

    const TDateTime end = start + double(seconds) / SecondsPerDay;
    TDateTime cursor = start;
    double cost = 0.0;
    while (cursor < end) {
        const double day = std::floor(cursor);
        const int weekDay = DayOfWeek(day);
        const double cursorTime = cursor - day;
        // Times within a day are fractions of it. The last day ends where the span does, the days
        // before it at the end-of-day fraction.
        const double dayEnd = std::floor(end) == day ? end - day : DayEndFraction;
        double t = cursorTime;
        while (t < dayEnd) {
            // Active belongs to the slice, not to the rule, so the choice made for the last slice
            // is cleared first.
            for (const auto& rule : PriceRules) rule->Active = false;

            bool selected = false;
            double sliceEnd = 0.0;
            for (const auto& rule : PriceRules) {
                if (!RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
                if (!(rule->PeriodFrom <= t && t <= rule->PeriodTo)) continue;
                rule->Active = true;
                const double limit = std::min(dayEnd, rule->PeriodTo);
                // The slice may last only as long as every chosen rule's period, so the earliest
                // end counts.
                sliceEnd = selected ? std::min(sliceEnd, limit) : limit;
                selected = true;
                // A transparent rule is charged and lets the search go on, so it works as a
                // surcharge on the rules below it.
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

            // A rule whose period begins inside the slice could change the choice, so the slice
            // ends there. With a rule from 8:00 to 18:00 active at 9:00 and another that starts at
            // 12:00, the slice runs to 12:00 and the next one chooses anew.
            for (const auto& rule : PriceRules) {
                if (rule->Active || !RuleApplies(rule.get(), kind, entryName, weekDay)) continue;
                if (t < rule->PeriodFrom && rule->PeriodFrom < sliceEnd)
                    sliceEnd = rule->PeriodFrom;
            }

            const double elapsed = SpanMinutes(t - cursorTime);
            bool hasCut = false;
            double cut = 0.0;
            // Keeps the nearest point at which some quota changes, so that no active rule starts
            // or stops in the middle of a slice.
            const auto lowerCut = [&](double value) {
                if (!hasCut || value < cut) cut = value;
                hasCut = true;
            };
            for (const auto& rule : PriceRules) {
                if (!rule->Active) continue;
                if (rule->SessionQuotaEnabled) {
                    const double from = rule->SessionQuotaFrom, to = rule->SessionQuotaTo;
                    // With 0 the quota judges the length of the whole span, so the rule holds for
                    // all of it or none. Otherwise it holds for the minutes inside the bounds:
                    // with bounds 10 and 30, at minute 0 the rule is off and the slice is cut at
                    // 10, then it is on and the cut is at 30.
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
                    // The same two ways for the month: by the month's total, or by the minute of
                    // the month that the slice starts at.
                    if (rule->MonthQuotaApply == 0) {
                        if (!(from <= monthTotal && monthTotal < to)) rule->Active = false;
                    } else {
                        const double m = elapsed + before;
                        if (from <= m && m < to) {
                            // Cuts are counted from the start of the span's part of the day, so
                            // the minutes used before are taken off. With an upper bound of 600
                            // and 590 minutes used, the cut comes after 10.
                            lowerCut(to - before);
                        } else {
                            rule->Active = false;
                            if (m < from) lowerCut(from - before);
                        }
                    }
                }
            }
            // The cut turns from minutes into a fraction of the day, and it can only shorten the
            // slice.
            if (hasCut && cut > 0.0)
                sliceEnd = std::min(sliceEnd, cursorTime + cut / MinutesPerDay);

            for (const auto& rule : PriceRules) {
                if (!rule->Active) continue;
                // A unit size of 0 or less charges nothing, which also avoids the division.
                double units =
                    rule->UnitSize > 0 ? SpanMinutes(sliceEnd - t) / double(rule->UnitSize) : 0.0;
                // Despite the name, a started unit is charged in full: 7.5 minutes in units of 5
                // are 1.5 units and count as 2.
                if (rule->Truncate) {
                    const double whole = std::trunc(units);
                    const double fraction = units - whole;
                    if (fraction != 0.0) {
                        if (remind && rule->Remind) {
                            const double left = (1.0 - fraction) * double(rule->UnitSize);
                            // In units of 5 minutes, a slice of 9.6 minutes is 1.92 units and
                            // leaves 0.4 minutes, which is below the threshold. At 7.5 minutes 2.5
                            // are left, and the rule is made ready to remind again.
                            if (left < ReminderThreshold) {
                                // The flag lives on the rule across calls, so pricing a growing
                                // call again and again sounds the reminder once per unit.
                                if (!rule->Reminded) {
                                    rule->Reminded = true;
                                    if (Reminder) Reminder();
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
            // Periods include their end, so a slice that started exactly there would find the same
            // rule again with no length, and the loop would not move on.
            t = sliceEnd + SliceStep;
        }
        cursor = day + 1.0;
    }
    return cost;
}

// Charges the whole amount by the rules whose period holds the start. The amount is not split over
// periods and quotas play no part; the rules' flags are left alone.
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
        // Unit sizes are in units of 1024 bytes. With size 1, 2560 bytes are 2.5 units and count
        // as 3, while 2048 bytes stay at exactly 2.
        if (rule->Truncate && units != std::trunc(units)) units = std::trunc(units) + 1.0;
        cost += units * rule->Price;
        if (!rule->Transparent) break;
    }
    return cost;
}

// A part belongs to the range by its start. One that began before the range is left out whole, and
// one that runs past the end counts up to it. Null slots of the log are passed over.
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

// Bytes go by the start of the RAS part and count in full even if that part runs past the end,
// because a record does not say when they were moved.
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

// Takes the records that match the names, began before startedBefore and whose priced part starts
// in the range. The check of the kind relies on PkPhoneTime being the lowest and PkTotalTraffic
// the highest value.
double TCostCalculator::LoggedCost(const QString& entryName, const QString& userName, int kind,
                                   TDateTime from, TDateTime to, TDateTime startedBefore) {
    if (!LogFile || kind < PkPhoneTime || kind > PkTotalTraffic) return 0.0;
    double sum = 0.0;
    // Pricing does not change the log, but the list is copied so that nothing
    // done while pricing can pull it from under the loop.
    const TRecordView records = LogFile->Records();
    // Each record is priced by itself, so started units round up per record: two calls of 1.5
    // units each within one slice cost 4 units, not 3.
    for (const TLogRecord* record : records) {
        if (!record || !Matches(*record, entryName, userName)) continue;
        // This looks at the start of the record itself, also where the RAS part is the one priced.
        // The limit is exclusive, unlike the ends of the range.
        if (!(record->Start < startedBefore)) continue;
        if (kind == PkPhoneTime || kind == PkRasTime) {
            TDateTime start = 0;
            int32_t seconds = 0;
            PartOf(*record, kind == PkPhoneTime, &start, &seconds);
            if (!InRange(start, from, to)) continue;
            // A logged part sounds no reminder, and it is marked as logged so that the month total
            // does not count it a second time.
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
