// The sums of the status bar (and the report): count, line time, connection
// time, bytes sent and received, each with its cost; their texts, and the
// widths of the status bar's ten panels.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

class TKindMoneyAffixes;
class TRecordCostCache;
class TZuLog;

// Rows First to Last, both included.
struct TRowRange {
    int First = 0;
    int Last = -1;
    bool operator==(const TRowRange& o) const { return First == o.First && Last == o.Last; }
};
// Sorted, overlaps and neighbours merged, cut to rows 0 .. count - 1.
std::vector<TRowRange> NormalRanges(std::vector<TRowRange> ranges, int count);
int RowsIn(const std::vector<TRowRange>& ranges);

struct TRecordTotals {
    int Counted = 0;
    // 64-bit: a long log passes the 68 years of 32-bit seconds.
    qint64 PhoneSeconds = 0;
    qint64 RasSeconds = 0;
    double TxBytes = 0;
    double RxBytes = 0;
    double PhoneCost = 0;
    double RasCost = 0;
    double TxCost = 0;
    double RxCost = 0;
};

// The records at these log indexes (rows[first..last] of each range), with the
// costs the cache keeps; the cache is synced first.
TRecordTotals SumRows(const TZuLog& log, TRecordCostCache& costs, const std::vector<uint32_t>& rows,
                      const std::vector<TRowRange>& ranges);

// H:MM:SS with hours unpadded, for any sum of seconds.
QString FormatSecondsSum(qint64 seconds);

// The texts of panels 1, 3, 5, 7 and 9: "rows/counted", and each sum with
// "=" and its cost when that is not zero.
struct TStatusTexts {
    QString Rows;
    QString Phone;
    QString Ras;
    QString Tx;
    QString Rx;
};
TStatusTexts StatusTexts(int rowCount, const TRecordTotals& totals,
                         const TKindMoneyAffixes& affixes);

inline constexpr int StatusPanelCount = 10;
// The design widths of the label panels 2, 4, 6 and 8.
inline constexpr int StatusLabelWidth = 30;
// Panel 1 is its text and this much; panels 0 and 1 lie under the tree pane;
// the four sums share what is left.
inline constexpr int StatusTextMargin = 9;
std::array<int, StatusPanelCount> StatusPanelWidths(int clientWidth, int treePaneWidth,
                                                    int rowsTextWidth,
                                                    const std::array<int, 4>& labelWidths);

}  // namespace orvane
