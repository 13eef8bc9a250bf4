/*
 * Adds up the records behind chosen rows and turns the sums into the status bar's texts and panel
 * widths. SumRows puts the ranges through NormalRanges, maps each row to a log index and adds the
 * record's figures and its cached costs; StatusTexts formats the result. StatusPanelWidths stands
 * apart and does layout arithmetic on plain numbers.
 */
#include "browser/record_totals.h"

#include <algorithm>

#include "accounting/price_rule.h"
#include "browser/record_costs.h"
#include "log/zu_log.h"
#include "util/format.h"

namespace orvane {

std::vector<TRowRange> NormalRanges(std::vector<TRowRange> ranges, int count) {
    std::vector<TRowRange> out;
    for (TRowRange& r : ranges) {
        // Cut before merging: with each Last below count, the Last + 1 further down cannot
        // overflow. With count 10, rows 5-20, 0-2 and 3-3 become 5-9, 0-2 and 3-3, and after
        // sorting and merging 0-3 and 5-9.
        r.First = std::max(r.First, 0);
        r.Last = std::min(r.Last, count - 1);
    }
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(),
                                [](const TRowRange& r) { return r.Last < r.First; }),
                 ranges.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const TRowRange& a, const TRowRange& b) { return a.First < b.First; });
    for (const TRowRange& r : ranges) {
        if (!out.empty() && r.First <= out.back().Last + 1)
            out.back().Last = std::max(out.back().Last, r.Last);
        else
            out.push_back(r);
    }
    return out;
}

// Overlapping ranges are counted twice here; the ranges NormalRanges answers have no overlaps.
int RowsIn(const std::vector<TRowRange>& ranges) {
    int n = 0;
    for (const TRowRange& r : ranges) n += r.Last - r.First + 1;
    return n;
}

TRecordTotals SumRows(const TZuLog& log, TRecordCostCache& costs, const std::vector<uint32_t>& rows,
                      const std::vector<TRowRange>& ranges) {
    costs.Sync();
    TRecordTotals t;
    const TRecordView records = log.Records();
    for (const TRowRange& range : NormalRanges(ranges, int(rows.size()))) {
        for (int row = range.First; row <= range.Last; ++row) {
            const uint32_t index = rows[size_t(row)];
            // An index past the end of the log is skipped, as is a null record, so Counted can be
            // smaller than the number of rows in the ranges.
            if (qsizetype(index) >= records.size()) continue;
            const TLogRecord* record = records[index];
            if (!record) continue;
            ++t.Counted;
            t.PhoneSeconds += record->PhoneSeconds;
            t.RasSeconds += record->RasSeconds;
            t.TxBytes += double(record->TxBytes);
            t.RxBytes += double(record->RxBytes);
            const TRecordCosts& c = costs.Of(int(index));
            t.PhoneCost += c.Phone;
            t.RasCost += c.Ras;
            t.TxCost += c.Tx;
            t.RxCost += c.Rx;
        }
    }
    return t;
}

QString FormatSecondsSum(qint64 seconds) {
    const bool negative = seconds < 0;
    // Negated as unsigned, so even the smallest qint64 has a magnitude. 3725 gives 1:02:05, -61
    // gives -0:01:01.
    const quint64 s = negative ? quint64(0) - quint64(seconds) : quint64(seconds);
    const QString text = QString::number(s / 3600) + u':' +
                         QString::number((s % 3600) / 60).rightJustified(2, u'0') + u':' +
                         QString::number(s % 60).rightJustified(2, u'0');
    return negative ? u'-' + text : text;
}

namespace {

QString WithCost(const QString& figure, double cost, const TKindMoneyAffixes& affixes, int kind) {
    if (cost == 0) return figure;
    const TMoneyAffixes& a = affixes.Of(kind);
    return figure + u'=' + FormatMoney(a.Prefix, cost, a.Suffix);
}

}  // namespace

TStatusTexts StatusTexts(int rowCount, const TRecordTotals& totals,
                         const TKindMoneyAffixes& affixes) {
    TStatusTexts texts;
    texts.Rows = QString::number(rowCount) + u'/' + QString::number(totals.Counted);
    texts.Phone =
        WithCost(FormatSecondsSum(totals.PhoneSeconds), totals.PhoneCost, affixes, PkPhoneTime);
    texts.Ras = WithCost(FormatSecondsSum(totals.RasSeconds), totals.RasCost, affixes, PkRasTime);
    texts.Tx = WithCost(FormatBytes(totals.TxBytes), totals.TxCost, affixes, PkTxTraffic);
    texts.Rx = WithCost(FormatBytes(totals.RxBytes), totals.RxCost, affixes, PkRxTraffic);
    return texts;
}

std::array<int, StatusPanelCount> StatusPanelWidths(int clientWidth, int treePaneWidth,
                                                    int rowsTextWidth,
                                                    const std::array<int, 4>& labelWidths) {
    std::array<int, StatusPanelCount> w{};
    // With client width 1000, tree pane 200, rows text 51 and labels of 30, panel 1 gets 60, panel
    // 0 gets 140, and the 680 left give each sum 170. When panel 1 alone is wider than the tree
    // pane, panel 0 shrinks to nothing.
    w[1] = rowsTextWidth + StatusTextMargin;
    w[0] = std::max(0, treePaneWidth - w[1]);
    for (int i = 0; i < 4; ++i) w[size_t(2 + 2 * i)] = labelWidths[size_t(i)];
    const int rest = clientWidth - w[0] - w[1] - w[2] - w[4] - w[6] - w[8];
    // Integer division toward zero, as the sums share it; never below nothing.
    const int each = std::max(0, rest / 4);
    for (int i = 3; i <= 9; i += 2) w[size_t(i)] = each;
    return w;
}

}  // namespace orvane
