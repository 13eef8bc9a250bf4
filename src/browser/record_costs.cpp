/*
 * Prices log records and keeps the costs per log index until something they depend on changes.
 * Sync compares the rules and the log's two counters with what it saw last, then keeps, extends or
 * resets the entries; Of prices an entry on demand, so Sync has to come first. A removal calls
 * Removing before the log changes and Removed after it. Entries runs parallel to the log's
 * records, and a negative Conn marks an entry that holds no costs.
 */
#include "browser/record_costs.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <climits>
#include <utility>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"

namespace orvane {

namespace {

// Neighbouring months get neighbouring numbers, across a year's end too: December 2023 gives 2023
// * 12 + 12 = 24288, January 2024 gives 24289. DropMonths uses the difference of two such numbers
// as an offset.
int32_t MonthNumber(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, &y, &m, &d);
    return int32_t(y * 12 + m);
}

}  // namespace

// The line time is priced at the record's own start, the other three at the RAS start. The two can
// lie in different months, which is why an entry keeps two month numbers.
TRecordCosts CostsOfRecord(TCostCalculator& costs, const TLogRecord& record) {
    const QString& conn = record.ConnName;
    const TDateTime rasStart = RasStartOf(record);
    TRecordCosts c;
    c.Phone = costs.TimeCost(conn, PkPhoneTime, record.PhoneSeconds, record.Start, false, true);
    c.Ras = costs.TimeCost(conn, PkRasTime, record.RasSeconds, rasStart, false, true);
    c.Tx = costs.TrafficCost(conn, PkTxTraffic, double(record.TxBytes), rasStart);
    c.Rx = costs.TrafficCost(conn, PkRxTraffic, double(record.RxBytes), rasStart);
    return c;
}

// Writes the fields rule after rule, so two rules that swap places change the bytes as well. A new
// rule field that affects a cost has to be added here, or Sync would keep costs priced with its
// old value. The rule's Name is not written: a new name alone drops nothing.
QByteArray RulesFingerprint(const TPriceRules& rules) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& r : rules) {
        out << r->Enabled << r->Transparent << r->ConnName << int(r->Kind) << r->UnitSize
            << r->Truncate << r->Price << r->PeriodFrom << r->PeriodTo << r->WeekDays
            << r->SessionQuotaEnabled << r->SessionQuotaFrom << r->SessionQuotaTo
            << r->SessionQuotaApply << r->MonthQuotaEnabled << r->MonthQuotaFrom << r->MonthQuotaTo
            << r->MonthQuotaApply;
    }
    return bytes;
}

TRecordCostCache::TRecordCostCache(const TZuLog& log, TCostCalculator& costs)
    : Log(log), Calculator(costs) {}

bool TRecordCostCache::MonthQuotas() const {
    for (const auto& rule : Calculator.Rules())
        if (rule->MonthQuotaEnabled) return true;
    return false;
}

// Numbers names in order of first appearance; a number holds until Reset, because entries store
// it.
int32_t TRecordCostCache::ConnId(const QString& name) {
    // Records share the texts of their names: the last one is known by its address.
    if (name.constData() == LastName && name.size() == LastSize) return LastId;
    auto found = ConnIds.constFind(name);
    // The size is read before the insertion, so the first name gets 0 and the next 1, without
    // gaps. DropMonths can therefore size its vectors by ConnIds.size().
    if (found == ConnIds.constEnd()) found = ConnIds.insert(name, int32_t(ConnIds.size()));
    LastName = name.constData();
    LastSize = name.size();
    LastId = found.value();
    return LastId;
}

// Takes the months from the entry if its costs are kept, else from the log's record. The index
// must fit both, so Removing calls this before anything moves.
TRecordCostCache::TMonthOfEntry TRecordCostCache::MonthOf(int index) {
    const TEntry& entry = Entries[size_t(index)];
    if (entry.Conn >= 0) return {entry.Conn, entry.PhoneMonth, entry.RasMonth};
    const TLogRecord& record = *Log.Records()[index];
    return {ConnId(record.ConnName), MonthNumber(record.Start), MonthNumber(RasStartOf(record))};
}

// Goes over the months twice, first for the span per connection, then to set the flags, and then
// once over the entries. With phone and RAS months 24288 and 24290 changed for one connection,
// First is 24288 and the flags are 1, 0, 1: its entries of 24289 stay. Phone months are matched
// with phone months and RAS months with RAS months.
void TRecordCostCache::DropMonths(const std::vector<TMonthOfEntry>& months) {
    if (months.empty()) return;
    // The months that changed, per connection, as flags over the range of
    // months they span: few, however many records changed.
    struct TMonths {
        int32_t First = 0;
        std::vector<char> Phone;
        std::vector<char> Ras;
    };
    std::vector<TMonths> changed(size_t(ConnIds.size()));
    std::vector<std::pair<int32_t, int32_t>> spans(changed.size(), {INT32_MAX, INT32_MIN});
    for (const TMonthOfEntry& month : months) {
        if (month.Conn < 0 || size_t(month.Conn) >= changed.size()) continue;
        auto& [low, high] = spans[size_t(month.Conn)];
        low = std::min({low, month.PhoneMonth, month.RasMonth});
        high = std::max({high, month.PhoneMonth, month.RasMonth});
    }
    for (size_t c = 0; c < changed.size(); ++c) {
        // A connection without changes still has INT32_MAX above INT32_MIN here. Its flags stay
        // empty, which the loop over the entries takes as nothing to drop.
        if (spans[c].first > spans[c].second) continue;
        changed[c].First = spans[c].first;
        // Both ends count, hence the 1; the 64-bit difference cannot overflow.
        const size_t size = size_t(int64_t(spans[c].second) - spans[c].first + 1);
        changed[c].Phone.assign(size, 0);
        changed[c].Ras.assign(size, 0);
    }
    for (const TMonthOfEntry& month : months) {
        if (month.Conn < 0 || size_t(month.Conn) >= changed.size()) continue;
        TMonths& m = changed[size_t(month.Conn)];
        m.Phone[size_t(month.PhoneMonth - m.First)] = 1;
        m.Ras[size_t(month.RasMonth - m.First)] = 1;
    }
    // An entry's month may lie outside the span of the changed ones, which is no hit.
    const auto hit = [](const std::vector<char>& flags, int32_t first, int32_t month) {
        const int64_t at = int64_t(month) - first;
        return at >= 0 && at < int64_t(flags.size()) && flags[size_t(at)];
    };
    for (TEntry& entry : Entries) {
        if (entry.Conn < 0 || size_t(entry.Conn) >= changed.size()) continue;
        const TMonths& m = changed[size_t(entry.Conn)];
        if (m.Phone.empty()) continue;
        if (hit(m.Phone, m.First, entry.PhoneMonth) || hit(m.Ras, m.First, entry.RasMonth))
            entry.Conn = -1;
    }
}

// The connection numbers go together with the entries that store them. A LastSize of -1 equals no
// name's size, so the next ConnId looks its name up.
void TRecordCostCache::Reset() {
    Entries.assign(size_t(Log.Count()), TEntry());
    ConnIds.clear();
    LastName = nullptr;
    LastSize = -1;
    LastId = -1;
}

void TRecordCostCache::Sync() {
    const QByteArray rules = RulesFingerprint(Calculator.Rules());
    const int count = Log.Count();
    const quint64 appended = Log.AppendCount() - Appends;
    // Both counters must have risen by the same amount and the log must have grown by just that:
    // from 100 entries, 3 appends give a count of 103. If ChangeCount rose by 4 and AppendCount by
    // 3, something else happened too and everything is dropped.
    const bool onlyAppends = Synced && rules == RulesSeen &&
                             Log.ChangeCount() - Changes == appended &&
                             qint64(count) == qint64(Entries.size()) + qint64(appended);
    // A name's address means nothing once the log changed.
    LastName = nullptr;
    LastSize = -1;
    if (!onlyAppends) {
        Reset();
    } else if (appended > 0) {
        const int from = int(Entries.size());
        // The new entries start with Conn at -1, so Of prices them when they are first asked for.
        Entries.resize(size_t(count));
        // A month quota prices a record by the other records of its month.
        if (MonthQuotas()) {
            std::vector<TMonthOfEntry> months;
            // MonthOf also numbers names that are new, so this has to finish before DropMonths
            // reads the size of ConnIds.
            for (int i = from; i < count; ++i) months.push_back(MonthOf(i));
            DropMonths(months);
        }
    }
    RulesSeen = rules;
    Changes = Log.ChangeCount();
    Appends = Log.AppendCount();
    Synced = true;
}

// The index must lie within Entries. The reference points into that vector, so it must not be held
// across Sync, Removing or Clear.
const TRecordCosts& TRecordCostCache::Of(int index) {
    TEntry& entry = Entries[size_t(index)];
    if (entry.Conn < 0) {
        const TLogRecord& record = *Log.Records()[index];
        entry.Costs = CostsOfRecord(Calculator, record);
        entry.PhoneMonth = MonthNumber(record.Start);
        entry.RasMonth = MonthNumber(RasStartOf(record));
        entry.Conn = ConnId(record.ConnName);
    }
    return entry.Costs;
}

// Moves the entries to where their records will be once the log has removed the same indexes, and
// notes the size the log should then have.
void TRecordCostCache::Removing(const std::vector<int>& indexes) {
    PendingMonths.clear();
    PendingCount = -1;
    // Only a cache in step with the log can follow it through the removal.
    if (!Synced || Log.ChangeCount() != Changes || Log.AppendCount() != Appends ||
        qint64(Entries.size()) != Log.Count())
        return;
    // The walk below needs ascending indexes without duplicates or strays, or the noted size would
    // not match the log.
    std::vector<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [&](int i) { return i < 0 || i >= Log.Count(); }),
                 sorted.end());
    // The months have to be read while the indexes still fit both the entries and the log.
    if (MonthQuotas())
        for (const int i : sorted) PendingMonths.push_back(MonthOf(i));
    // Entries before the first removed index stay in place. Removing 1 and 3 of six entries starts
    // with to at 1, then moves 2 to 1, 4 to 2 and 5 to 3, leaving four. With nothing to remove the
    // loop does not run.
    size_t to = sorted.empty() ? Entries.size() : size_t(sorted.front());
    auto next = sorted.begin();
    for (size_t from = to; from < Entries.size(); ++from) {
        if (next != sorted.end() && size_t(*next) == from) {
            ++next;
            continue;
        }
        Entries[to++] = Entries[from];
    }
    Entries.resize(to);
    PendingCount = int(to);
}

// Accepts the moved entries if the log has the noted size and nothing was appended meanwhile;
// otherwise the next Sync starts over.
void TRecordCostCache::Removed() {
    const bool followed =
        PendingCount >= 0 && PendingCount == Log.Count() && Log.AppendCount() == Appends;
    PendingCount = -1;
    LastName = nullptr;
    LastSize = -1;
    if (!followed) {
        Synced = false;
        PendingMonths.clear();
        return;
    }
    Changes = Log.ChangeCount();
    // Under a month quota the remaining records of these months may now cost something else.
    // Without one the list is empty and nothing is dropped.
    DropMonths(PendingMonths);
    PendingMonths.clear();
}

// ConnIds may stay filled: with Synced false, the next Sync goes through Reset, which clears it.
void TRecordCostCache::Clear() {
    Entries.clear();
    Synced = false;
}

size_t TRecordCostCache::KeptCount() const {
    return size_t(
        std::count_if(Entries.begin(), Entries.end(), [](const TEntry& e) { return e.Conn >= 0; }));
}

}  // namespace orvane
