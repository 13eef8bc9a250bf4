// The costs of the log's records as the status bar and the report sum them,
// kept per record: a record's cost changes only with the rules, with the record
// itself, or (under a month quota) with the records of its connection and month.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "util/date_time.h"

namespace orvane {

class TCostCalculator;
class TLogRecord;
class TPriceRules;
class TZuLog;

struct TRecordCosts {
    double Phone = 0;  // kind 0 for the line time, from the start
    double Ras = 0;    // kind 1 for the connection time, from the RAS start
    double Tx = 0;     // kind 2 for the bytes sent, at the RAS start
    double Rx = 0;     // kind 3 for the bytes received, at the RAS start
};

// The four costs of one record, priced for its connection name.
TRecordCosts CostsOfRecord(TCostCalculator& costs, const TLogRecord& record);

class TRecordCostCache {
  public:
    // Neither is owned; both must outlive the cache.
    TRecordCostCache(const TZuLog& log, TCostCalculator& costs);

    // Follows the log and the rules: records appended keep the costs of the
    // others (under a month quota those of their connection and month go);
    // any other change of the log, or of a rule, drops every cost.
    void Sync();
    // The costs of the record at a log index, computed when not kept; Sync first.
    const TRecordCosts& Of(int index);

    // A removal from the log in two halves, around TZuLog::RemoveAt with the
    // same indexes: the costs of the other records stay.
    void Removing(const std::vector<int>& indexes);
    void Removed();

    void Clear();
    size_t KeptCount() const;

  private:
    struct TEntry {
        TRecordCosts Costs;
        int32_t PhoneMonth = 0;  // year * 12 + month of the start, and of the RAS start
        int32_t RasMonth = 0;
        int32_t Conn = -1;  // the number of its connection name; -1: no costs kept
    };
    struct TMonthOfEntry {
        int32_t Conn;
        int32_t PhoneMonth;
        int32_t RasMonth;
    };
    bool MonthQuotas() const;
    void DropMonths(const std::vector<TMonthOfEntry>& months);
    TMonthOfEntry MonthOf(int index);
    int32_t ConnId(const QString& name);
    void Reset();

    const TZuLog& Log;
    TCostCalculator& Calculator;
    std::vector<TEntry> Entries;
    QHash<QString, int32_t> ConnIds;
    const QChar* LastName = nullptr;  // the name last numbered, by its text's address
    qsizetype LastSize = -1;
    int32_t LastId = -1;
    quint64 Changes = 0;
    quint64 Appends = 0;
    bool Synced = false;
    QByteArray RulesSeen;
    std::vector<TMonthOfEntry> PendingMonths;
    int PendingCount = -1;  // the log's size after the removal under way
};

// What the costs of every record hang on: each rule's fields and their order.
QByteArray RulesFingerprint(const TPriceRules& rules);

}  // namespace orvane
