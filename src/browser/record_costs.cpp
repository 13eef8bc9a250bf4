#include "browser/record_costs.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"

namespace orvane {

namespace {

int32_t MonthNumber(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, &y, &m, &d);
    return int32_t(y * 12 + m);
}

}  // namespace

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

TRecordCostCache::TMonthOfEntry TRecordCostCache::MonthOf(int index) const {
    const TLogRecord& record = *Log.Records()[index];
    return {record.ConnName, MonthNumber(record.Start), MonthNumber(RasStartOf(record))};
}

void TRecordCostCache::DropMonths(const std::vector<TMonthOfEntry>& months) {
    if (months.empty()) return;
    const TRecordView records = Log.Records();
    const qsizetype count = qMin(records.size(), qsizetype(Entries.size()));
    for (qsizetype i = 0; i < count; ++i) {
        TEntry& entry = Entries[size_t(i)];
        if (!entry.Valid) continue;
        const QString& conn = records[i]->ConnName;
        for (const TMonthOfEntry& month : months) {
            if ((entry.PhoneMonth == month.PhoneMonth || entry.RasMonth == month.RasMonth) &&
                conn == month.ConnName) {
                entry.Valid = false;
                break;
            }
        }
    }
}

void TRecordCostCache::Sync() {
    const QByteArray rules = RulesFingerprint(Calculator.Rules());
    const int count = Log.Count();
    const quint64 appended = Log.AppendCount() - Appends;
    const bool onlyAppends = Synced && rules == RulesSeen &&
                             Log.ChangeCount() - Changes == appended &&
                             qint64(count) == qint64(Entries.size()) + qint64(appended);
    if (!onlyAppends) {
        Entries.assign(size_t(count), TEntry());
    } else if (appended > 0) {
        const int from = int(Entries.size());
        Entries.resize(size_t(count));
        // A month quota prices a record by the other records of its month.
        if (MonthQuotas()) {
            std::vector<TMonthOfEntry> months;
            for (int i = from; i < count; ++i) months.push_back(MonthOf(i));
            DropMonths(months);
        }
    }
    RulesSeen = rules;
    Changes = Log.ChangeCount();
    Appends = Log.AppendCount();
    Synced = true;
}

const TRecordCosts& TRecordCostCache::Of(int index) {
    TEntry& entry = Entries[size_t(index)];
    if (!entry.Valid) {
        const TLogRecord& record = *Log.Records()[index];
        entry.Costs = CostsOfRecord(Calculator, record);
        entry.PhoneMonth = MonthNumber(record.Start);
        entry.RasMonth = MonthNumber(RasStartOf(record));
        entry.Valid = true;
    }
    return entry.Costs;
}

void TRecordCostCache::Removing(const std::vector<int>& indexes) {
    PendingMonths.clear();
    PendingCount = -1;
    // Only a cache in step with the log can follow it through the removal.
    if (!Synced || Log.ChangeCount() != Changes || Log.AppendCount() != Appends ||
        qint64(Entries.size()) != Log.Count())
        return;
    std::vector<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [&](int i) { return i < 0 || i >= Log.Count(); }),
                 sorted.end());
    const bool quotas = MonthQuotas();
    if (quotas)
        for (const int i : sorted) PendingMonths.push_back(MonthOf(i));
    size_t to = 0;
    auto next = sorted.begin();
    for (size_t from = 0; from < Entries.size(); ++from) {
        if (next != sorted.end() && size_t(*next) == from) {
            ++next;
            continue;
        }
        Entries[to++] = Entries[from];
    }
    Entries.resize(to);
    PendingCount = int(to);
}

void TRecordCostCache::Removed() {
    const bool followed =
        PendingCount >= 0 && PendingCount == Log.Count() && Log.AppendCount() == Appends;
    PendingCount = -1;
    if (!followed) {
        Synced = false;
        PendingMonths.clear();
        return;
    }
    Changes = Log.ChangeCount();
    DropMonths(PendingMonths);
    PendingMonths.clear();
}

void TRecordCostCache::Clear() {
    Entries.clear();
    Synced = false;
}

size_t TRecordCostCache::KeptCount() const {
    return size_t(
        std::count_if(Entries.begin(), Entries.end(), [](const TEntry& e) { return e.Valid; }));
}

}  // namespace orvane
