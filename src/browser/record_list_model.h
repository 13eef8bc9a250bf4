// The record list: one row per record of the log that passes the filter, in
// log order or in the order of a column. A row is the record's index in the
// log, never a pointer; records appended to the log are inserted one by one
// where they belong, any other change of the log needs a new Fill.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "browser/record_filter.h"
#include "browser/record_sort.h"

namespace orvane {

class TLogRecord;
class TMessageLookup;
class TZuLog;

class TRecordListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TRecordListModel(const TZuLog& log, QObject* parent = nullptr);

    // The captions of the kinds, from the messages "LvUserName" ...
    void SetCaptions(const TMessageLookup& messages);

    // FillList's rows: columns of the kinds given, the records that pass the
    // filter in log order, then the sort in force. The sort mark is gone.
    void Fill(const std::vector<int>& kinds, const TRecordFilter& filter);
    // No rows; the columns stay.
    void Clear();
    bool Filled() const { return HasFilter; }
    const TRecordFilter& Filter() const { return CurrentFilter; }

    const std::vector<int>& ColumnKinds() const { return Kinds; }
    const std::vector<uint32_t>& Rows() const { return RowIndexes; }
    int RowCount() const { return int(RowIndexes.size()); }
    // The record of a row; none while the log has changed other than by
    // appending since the model last saw it.
    const TLogRecord* Record(int row) const;
    int LogIndex(int row) const;  // -1 outside

    // A header click: advances the sort and sorts, or leaves the rows for a
    // refill to put back in log order. Answers the new sort state.
    int ClickColumn(int column);
    const TListSort& Sort() const { return SortOrder; }
    // The sort in force from the next Fill on, without a mark.
    void SetSort(const TListSort& sort) { SortOrder = sort; }
    // Puts the rows in the order in force; the persistent indexes follow their
    // rows.
    void SortRows();

    // The log only grew since the model last saw it.
    bool InStep() const;
    // Inserts the rows of the records appended since the model last saw the
    // log that pass its filter, each where the order in force puts it. Answers
    // how many rows came; -1 (nothing done) when the log changed otherwise.
    // rows, when given, gets where the new rows stand, or stays empty when
    // more than RowsReportedMost came.
    int InsertAppended(std::vector<int>* rows = nullptr);
    static constexpr int RowsReportedMost = 1000;
    // After TZuLog::RemoveAt with these indexes: their rows go, the others
    // follow their records.
    void RemoveLogIndexes(const std::vector<int>& indexes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void SeeLog();
    // The kind and direction the rows are in; kind -1 for log order.
    void OrderRows(int kind, bool descending);
    int SortKind() const;

    const TZuLog& Log;
    std::array<QString, ColumnKindCount> Captions;
    std::vector<int> Kinds;
    std::vector<uint32_t> RowIndexes;
    TRecordFilter CurrentFilter;
    bool HasFilter = false;
    TListSort SortOrder;
    bool MarkShown = false;
    int RowsKind = -1;
    bool RowsDescending = false;
    quint64 Changes = 0;
    quint64 Appends = 0;
    int SeenCount = 0;
};

}  // namespace orvane
