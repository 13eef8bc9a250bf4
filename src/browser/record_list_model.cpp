/*
 * Presents the filtered records as a table whose rows hold log indexes, not records. Fill finds
 * and sorts the rows, ClickColumn sorts them again, and InsertAppended and RemoveLogIndexes follow
 * the log after it has changed. The model notes the log's counters whenever its rows match the
 * log. After a change other than appends InStep is false and Record gives null, until Fill, Clear
 * or RemoveLogIndexes brings the rows back in step.
 */
#include "browser/record_list_model.h"

#include <algorithm>
#include <memory>

#include "log/zu_log.h"
#include "util/message_lookup.h"

namespace orvane {

TRecordListModel::TRecordListModel(const TZuLog& log, QObject* parent)
    : QAbstractTableModel(parent), Log(log) {
    SeeLog();
}

void TRecordListModel::SetCaptions(const TMessageLookup& messages) {
    for (int kind = 0; kind < ColumnKindCount; ++kind)
        Captions[size_t(kind)] = messages.Message(ColumnCaptionKey(kind));
    // Without columns the last section would be -1, which is no valid range to announce.
    if (!Kinds.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(Kinds.size()) - 1);
}

// To be called once RowIndexes fits the log. Any earlier, InStep would vouch for indexes that
// point at other records.
void TRecordListModel::SeeLog() {
    Changes = Log.ChangeCount();
    Appends = Log.AppendCount();
    SeenCount = Log.Count();
}

// Appends alone keep the model in step, because they leave the indexes of the older records as
// they were: with 100 records seen and 3 appended, both counters are up by 3 and the count is 103.
bool TRecordListModel::InStep() const {
    const quint64 appended = Log.AppendCount() - Appends;
    return Log.ChangeCount() - Changes == appended &&
           qint64(Log.Count()) == qint64(SeenCount) + qint64(appended);
}

// Gives -1 if the sort column does not exist, for example column 5 after a Fill with four columns.
int TRecordListModel::SortKind() const {
    if (SortOrder.SortColumn < 0 || SortOrder.SortColumn >= int(Kinds.size())) return -1;
    return Kinds[size_t(SortOrder.SortColumn)];
}

// RowsKind and RowsDescending tell how the rows really stand, which can differ from SortOrder.
// InsertAppended goes by them to find a new row's place. A kind of -1 stands for log order.
void TRecordListModel::OrderRows(int kind, bool descending) {
    if (kind >= 0) SortRecordRows(Log.Records(), RowIndexes, kind, descending);
    RowsKind = kind;
    RowsDescending = descending;
}

void TRecordListModel::Fill(const std::vector<int>& kinds, const TRecordFilter& filter) {
    beginResetModel();
    // RemoveLogIndexes passes the model's own Kinds and CurrentFilter, so the parameters may be
    // the members themselves; assigning them to themselves changes nothing.
    Kinds = kinds;
    CurrentFilter = filter;
    HasFilter = true;
    RowIndexes = FilteredRows(Log, filter);
    SeeLog();
    RowsKind = -1;
    RowsDescending = false;
    if (SortOrder.SortState != SsUnsorted)
        OrderRows(SortKind(), SortOrder.SortState == SsDescending);
    // The sort order outlives a refill, but the header shows its mark again only after the next
    // click.
    MarkShown = false;
    endResetModel();
}

// Kinds stays, so the columns and their captions remain. Without a filter InsertAppended adds no
// rows.
void TRecordListModel::Clear() {
    beginResetModel();
    RowIndexes.clear();
    HasFilter = false;
    RowsKind = -1;
    SeeLog();
    endResetModel();
}

// The check of InStep comes before the log is read: after a removal a row's index could lie past
// the end or belong to another record.
const TLogRecord* TRecordListModel::Record(int row) const {
    if (row < 0 || row >= RowCount() || !InStep()) return nullptr;
    return Log.Records()[RowIndexes[size_t(row)]];
}

int TRecordListModel::LogIndex(int row) const {
    if (row < 0 || row >= RowCount()) return -1;
    return int(RowIndexes[size_t(row)]);
}

// If the click leaves the state unsorted, the rows keep the order they had and only the mark goes.
// RowsKind stays as well, so appended records still go to their sorted places.
int TRecordListModel::ClickColumn(int column) {
    SortOrder.Click(column);
    MarkShown = SortOrder.SortState != SsUnsorted;
    if (MarkShown) SortRows();
    if (!Kinds.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(Kinds.size()) - 1);
    return SortOrder.SortState;
}

void TRecordListModel::SortRows() {
    if (SortOrder.SortState == SsUnsorted || !InStep()) return;
    const int kind = SortKind();
    // A sort by a column that is not there keeps the rows as they stand.
    if (kind < 0) return;
    const QModelIndexList persistent = persistentIndexList();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> oldRowOf;
    if (!persistent.isEmpty()) {
        // Indexed by log index, hence the log's size; records that are not shown keep -1.
        oldRowOf.assign(size_t(Log.Count()), -1);
        for (size_t row = 0; row < RowIndexes.size(); ++row) oldRowOf[RowIndexes[row]] = int(row);
    }
    OrderRows(kind, SortOrder.SortState == SsDescending);
    if (!persistent.isEmpty()) {
        // Maps old rows to new ones by way of the log index. If rows holding 4, 7, 9 become 9, 4,
        // 7, then newRowOf is 1, 2, 0: what was at row 2 is now at row 0.
        std::vector<int> newRowOf(RowIndexes.size());
        for (size_t row = 0; row < RowIndexes.size(); ++row)
            newRowOf[size_t(oldRowOf[RowIndexes[row]])] = int(row);
        QModelIndexList to;
        to.reserve(persistent.size());
        for (const QModelIndex& from : persistent)
            to.append(index(newRowOf[size_t(from.row())], from.column()));
        changePersistentIndexList(persistent, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns the number of rows added, or -1 with the rows untouched if the log changed in some other
// way. Records that fail the filter are passed over but count as seen.
int TRecordListModel::InsertAppended(std::vector<int>* rows) {
    if (rows) rows->clear();
    if (!InStep()) return -1;
    const TRecordView records = Log.Records();
    const int from = SeenCount;
    const int count = Log.Count();
    int inserted = 0;
    for (int i = from; i < count; ++i) {
        const TLogRecord* record = records[i];
        if (!HasFilter || !record || !CurrentFilter.Passes(*record)) continue;
        // In log order a new record belongs at the end, since its index is higher than those
        // already shown.
        const size_t at = RowsKind < 0 ? RowIndexes.size()
                                       : SortedPosition(records, RowIndexes, uint32_t(i), RowsKind,
                                                        RowsDescending);
        // Announced row by row, because in a sorted list the new rows need not be neighbours.
        beginInsertRows({}, int(at), int(at));
        RowIndexes.insert(RowIndexes.begin() + qsizetype(at), uint32_t(i));
        endInsertRows();
        ++inserted;
        // Reported rows are positions after the insertions so far: with 5 reported, a new row at 3
        // makes the list 6, 3.
        if (rows && inserted <= RowsReportedMost) {
            // The rows below the new one move down by one.
            for (int& row : *rows)
                if (row >= int(at)) ++row;
            rows->push_back(int(at));
        }
    }
    // A list cut short would mislead, so it is emptied. The returned count still tells this case
    // from one where nothing was added.
    if (rows && inserted > RowsReportedMost) rows->clear();
    SeeLog();
    return inserted;
}

// Expects the log to have removed the records already, and the indexes as they were before that.
void TRecordListModel::RemoveLogIndexes(const std::vector<int>& indexes) {
    std::vector<int> removed = indexes;
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    // SeenCount is still the log's size before the removal, the range these indexes refer to.
    removed.erase(std::remove_if(removed.begin(), removed.end(),
                                 [&](int i) { return i < 0 || i >= SeenCount; }),
                  removed.end());
    // The whole removal must show as a single change, with the count down by just the number of
    // distinct indexes.
    const bool followed = Log.ChangeCount() - Changes == 1 && Log.AppendCount() == Appends &&
                          Log.Count() == SeenCount - int(removed.size());
    if (!followed) {
        // The log changed in some other way as well: the rows are found anew.
        if (HasFilter)
            Fill(Kinds, CurrentFilter);
        else
            Clear();
        return;
    }
    beginResetModel();
    // Each remaining record moves down by the removed ones before it.
    size_t to = 0;
    if (std::is_sorted(RowIndexes.begin(), RowIndexes.end())) {
        // Rows in log order: one walk along both lists.
        auto next = removed.begin();
        for (const uint32_t index : RowIndexes) {
            while (next != removed.end() && uint32_t(*next) < index) ++next;
            if (next != removed.end() && uint32_t(*next) == index) continue;
            // The distance walked in removed is the number of removed indexes below this one.
            // Removing 1 and 3 from rows 0, 1, 2, 4 leaves 0, 1, 2. Writing in place works because
            // to does not get ahead of the row being read.
            RowIndexes[to++] = index - uint32_t(next - removed.begin());
        }
    } else {
        // Sorted rows come in any index order, so a table from old to new index replaces the walk.
        // The rows keep their order and need no new sort.
        const std::unique_ptr<int32_t[]> newIndex(new int32_t[size_t(SeenCount)]);
        auto next = removed.begin();
        int32_t shift = 0;
        for (int i = 0; i < SeenCount; ++i) {
            if (next != removed.end() && *next == i) {
                ++next;
                ++shift;
                newIndex[size_t(i)] = -1;
            } else {
                newIndex[size_t(i)] = i - shift;
            }
        }
        for (const uint32_t index : RowIndexes) {
            const int32_t moved = newIndex[index];
            if (moved >= 0) RowIndexes[to++] = uint32_t(moved);
        }
    }
    RowIndexes.resize(to);
    SeeLog();
    endResetModel();
}

// The table is flat: a valid parent is a cell, and a cell has no rows below it.
int TRecordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TRecordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(Kinds.size());
}

// A row whose record cannot be had, as when the model is out of step, shows an empty cell.
// Alignment depends on the column alone and needs no record.
QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= int(Kinds.size())) return {};
    const int kind = Kinds[size_t(index.column())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            const TLogRecord* record = Record(index.row());
            return record ? CellText(*record, kind) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (RightAligned(kind) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(Kinds.size())) return {};
    const int kind = Kinds[size_t(section)];
    switch (role) {
        case Qt::DisplayRole: {
            const QString& caption = Captions[size_t(kind)];
            // MarkShown is tested as well because after a Fill the rows can be sorted without the
            // mark.
            if (MarkShown && section == SortOrder.SortColumn)
                return MarkedCaption(caption, kind, SortOrder.SortState);
            return caption;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (RightAligned(kind) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        default:
            return {};
    }
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace orvane
