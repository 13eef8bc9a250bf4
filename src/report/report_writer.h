// The HTML report of the records a list shows: a heading, a table that repeats
// the selection and the filter, and one row per record grouped by day, with a
// footer of sums. The whole document is one line of UTF-8.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "browser/record_totals.h"
#include "util/date_time.h"

namespace orvane {

class TKindMoneyAffixes;
class TMessageLookup;
class TOptions;
class TRecordCostCache;
class TZuLog;

// The twelve column switches of the report (the options Column0 ... Column11).
enum TReportColumn : int {
    RcStartDate = 0,
    RcStartTime,
    RcPhoneTime,
    RcPhoneCost,
    RcRasTime,
    RcRasCost,
    RcTxCount,
    RcTxCost,
    RcRxCount,
    RcRxCost,
    RcTotCount,
    RcTotCost,
};
inline constexpr int ReportColumnCount = 12;

struct TReportColumns {
    std::array<bool, ReportColumnCount> On{};
    static TReportColumns FromOptions(const TOptions& options);
    bool operator[](int column) const { return On[size_t(column)]; }
    // Telephone, connection, sent, received and total: each group's width is the
    // number of its switched-on columns (0, 1 or 2).
    static constexpr int GroupCount = 5;
    int GroupWidth(int group) const;
};

// What the filter table repeats: the tree's selection and the two filter rows.
struct TReportFilter {
    QString SelUserName;      // empty: every user
    QString SelConnName;      // empty: every connection
    TDateTime FirstDate = 0;  // 0 stands for an empty date
    TDateTime LastDate = 0;
    double FirstTime = 0;
    double LastTime = 0;
};

// "&", "<" and ">" as their entities.
QString HtmlEscaped(const QString& text);

class TReportWriter {
  public:
    // Nothing is owned; everything must outlive the writer.
    TReportWriter(const TMessageLookup& messages, const TKindMoneyAffixes& money,
                  TRecordCostCache& costs);

    TReportColumns Columns;
    bool Css2Browser = true;

    // The document for the records at these log indexes, in this order.
    QByteArray Write(const TZuLog& log, const std::vector<uint32_t>& rows,
                     const TReportFilter& filter);
    // The same, handed to the sink piece by piece, so that a long list is never
    // held whole; false as soon as the sink answers false.
    using TSink = std::function<bool(QByteArrayView bytes)>;
    bool Write(const TZuLog& log, const std::vector<uint32_t>& rows, const TReportFilter& filter,
               const TSink& sink);

    // "<td", the spans and the class when given, ">", the content, "</td>".
    static QString Cell(const QString& content, const QString& className = QString(),
                        int colSpan = 1, int rowSpan = 1);

  private:
    void Put(const QString& text) { Html += text; }
    // Hands what was written so far to the sink once it is large enough.
    bool Flush(bool all);
    void PutCell(const QString& content, const char* className, int colSpan = 1, int rowSpan = 1);
    QString Message(const char* key) const;
    QString Money(int kind, double value) const;
    void WriteHeading();
    void WriteFilterTable(const TReportFilter& filter);
    void WriteHeadingRows();
    bool WriteRows(const TZuLog& log, const std::vector<uint32_t>& rows);
    void WriteFooter();

    const TMessageLookup& Messages;
    const TKindMoneyAffixes& MoneyAffixes;
    TRecordCostCache& Costs;
    QString Html;
    const TSink* Sink = nullptr;
    bool SinkFailed = false;

    TRecordTotals Sums;
};

}  // namespace orvane
