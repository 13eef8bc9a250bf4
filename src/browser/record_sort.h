// The columns of the record list and the order of its rows: nine kinds of
// column, the header click's cycle (ascending, descending, log order) and the
// comparison by kind, in which shorter texts come first.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace orvane {

class TLogRecord;
class TOptions;
class TRecordView;

enum TColumnKind : int {
    ckUserName = 0,
    ckConnName = 1,
    ckConnStart = 2,
    ckPhoneDuration = 3,
    ckRasDuration = 4,
    ckTxBytes = 5,
    ckRxBytes = 6,
    ckDevType = 7,
    ckDevName = 8,
};
inline constexpr int ColumnKindCount = 9;

// The kinds whose switches (LogUserName ... LogDevName) are on, in kind order.
std::vector<int> ColumnKindsOf(const TOptions& options);
// The message key of a kind's caption: "LvUserName" ...
QString ColumnCaptionKey(int kind);
// The byte counts stand to the right.
bool RightAligned(int kind);
bool IsTextKind(int kind);
QString CellText(const TLogRecord& record, int kind);

// Negative when a goes first: the shorter text, then the smaller character
// code (case-sensitive, no locale). Zed before Anton, Tom before ann.
int CompareLengthFirst(const QString& a, const QString& b);
// By the kind: the cell texts for names, the values for the others.
int CompareRecords(const TLogRecord& a, const TLogRecord& b, int kind);

enum TSortState : int { SsUnsorted = 0, SsAscending = 1, SsDescending = 2 };

struct TListSort {
    int SortColumn = 0;  // a position among the shown columns
    int SortState = SsUnsorted;
    // A header click: the same column steps ascending, descending, unsorted;
    // another column starts ascending.
    void Click(int column);
};

// The caption with the mark of a sort state: "+ User name", "Sent +".
QString MarkedCaption(const QString& caption, int kind, int state);

// Puts the rows (log indexes) in the order of the kind; equal rows keep their
// order, descending too. Names are ranked once and the rows counted into
// place, numbers sorted by radix: a million rows take milliseconds.
void SortRecordRows(const TRecordView& records, std::vector<uint32_t>& rows, int kind,
                    bool descending);
// Where a row of the record at log index goes among rows in that order: after
// the rows it equals.
size_t SortedPosition(const TRecordView& records, const std::vector<uint32_t>& rows, uint32_t index,
                      int kind, bool descending);

}  // namespace orvane
