/*
 * Builds the report as one HTML page: heading, filter table, a table with two heading rows, a row
 * per record and a footer of sums. The parts append text to a shared buffer, which is converted to
 * UTF-8 and passed to the caller's sink whenever it has grown large enough, and once more at the
 * end. The rows add up the sums that the footer prints, so the footer must come after them. Which
 * columns appear is decided by the same flags in headings, rows and footer, and these must agree
 * for the cells to line up.
 */
#include "report/report_writer.h"

#include "accounting/price_rule.h"
#include "browser/record_costs.h"
#include "browser/record_totals.h"
#include "log/zu_log.h"
#include "settings/options.h"
#include "util/format.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

const QString Spaces = QStringLiteral("&nbsp;&nbsp;");
const QString RowStart = QStringLiteral("<tr valign=center>");
const QString RowEnd = QStringLiteral("</tr>");

// The first and second column of each group: duration or counter, and cost.
constexpr int GroupColumns[TReportColumns::GroupCount][2] = {
    {RcPhoneTime, RcPhoneCost}, {RcRasTime, RcRasCost},  {RcTxCount, RcTxCost},
    {RcRxCount, RcRxCost},      {RcTotCount, RcTotCost},
};
// Runs parallel to GroupColumns: the same index must mean the same group in both.
const char* const GroupKeys[TReportColumns::GroupCount] = {"RepTelephone", "RepRAS", "RepTransfer",
                                                           "RepReceive", "RepTotal"};

// Zero stands for no date, so an open end of the period leaves its cell blank.
QString DateCellText(TDateTime date) { return date == 0 ? QString() : DateToText(date); }

}  // namespace

// Relies on the column options having consecutive ids from Column0 on, in the order of the
// report's columns.
TReportColumns TReportColumns::FromOptions(const TOptions& options) {
    TReportColumns c;
    for (int i = 0; i < ReportColumnCount; ++i)
        c.On[size_t(i)] = options.Value(TOptionId(int(TOptionId::Column0) + i)).toBool();
    return c;
}

// Gives 0, 1 or 2, the number of columns shown in the group, which is also the colspan of its
// heading. A group with the cost on and the time off has width 1; a group number out of range
// gives 0.
int TReportColumns::GroupWidth(int group) const {
    if (group < 0 || group >= GroupCount) return 0;
    return int((*this)[GroupColumns[group][0]]) + int((*this)[GroupColumns[group][1]]);
}

// Works in one pass over the source, so the ampersand of a replacement is not escaped again.
// Quotes pass unchanged: the result is meant for text between tags, not for attribute values.
QString HtmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

TReportWriter::TReportWriter(const TMessageLookup& messages, const TKindMoneyAffixes& money,
                             TRecordCostCache& costs)
    : Messages(messages), MoneyAffixes(money), Costs(costs) {}

// The content goes in as it is, so a caller must escape text that is not markup. The class name is
// written without quotes and therefore must not contain blanks. Spans of 1 are the HTML default
// and are left out.
QString TReportWriter::Cell(const QString& content, const QString& className, int colSpan,
                            int rowSpan) {
    QString cell = QStringLiteral("<td");
    if (colSpan > 1) cell += QStringLiteral(" colspan=") + QString::number(colSpan);
    if (rowSpan > 1) cell += QStringLiteral(" rowspan=") + QString::number(rowSpan);
    if (!className.isEmpty()) cell += QStringLiteral(" class=") + className;
    return cell + u'>' + content + QStringLiteral("</td>");
}

void TReportWriter::PutCell(const QString& content, const char* className, int colSpan,
                            int rowSpan) {
    Put(Cell(content, QLatin1String(className), colSpan, rowSpan));
}

QString TReportWriter::Message(const char* key) const {
    return Messages.Message(QLatin1String(key));
}

QString TReportWriter::Money(int kind, double value) const {
    // The affixes come from the user's rule strings and may hold any character.
    return HtmlEscaped(MoneyAffixes.Money(kind, value));
}

// The result of the inner call can be dropped, as this sink always returns true.
QByteArray TReportWriter::Write(const TZuLog& log, const std::vector<uint32_t>& rows,
                                const TReportFilter& filter) {
    QByteArray bytes;
    Write(log, rows, filter, [&bytes](QByteArrayView piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

// The limit counts the UTF-16 units of the buffer, 131072 of them, so the bytes handed on may be
// more when the text is not plain ASCII. With all set, the buffer goes out whatever its size.
// After a failure it keeps returning false until Write() starts again.
bool TReportWriter::Flush(bool all) {
    constexpr qsizetype Piece = 1 << 17;
    if (SinkFailed) return false;
    if (!all && Html.size() < Piece) return true;
    const QByteArray bytes = Html.toUtf8();
    Html.clear();
    if (!(*Sink)(bytes)) SinkFailed = true;
    return !SinkFailed;
}

// Resets the buffer, the sums and the failure flag, so one writer can produce several reports.
// Columns and Css2Browser are not reset and must be set before the call. Sink points to the
// caller's object and is good only during the call.
bool TReportWriter::Write(const TZuLog& log, const std::vector<uint32_t>& rows,
                          const TReportFilter& filter, const TSink& sink) {
    Sink = &sink;
    SinkFailed = false;
    Html.clear();
    Sums = TRecordTotals();
    // The charset is declared, so that names in any script show as written.
    Put(
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Orvane Report</title>"
                       "<meta name=\"generator\" content=\"Orvane\">"
                       "<link rel=\"stylesheet\" href=\"report.css\" type=\"text/css\">"
                       "</head><body>"));
    WriteHeading();
    WriteFilterTable(filter);
    Put(Css2Browser ? QStringLiteral("<table class=report>")
                    : QStringLiteral("<table border=1 width=100% cellspacing=1 cellpadding=1>"));
    WriteHeadingRows();
    // When the sink fails the document is left without its end, and the caller must discard what
    // it has received.
    if (!WriteRows(log, rows)) return false;
    WriteFooter();
    Put(QStringLiteral("</table></body></html>"));
    return Flush(true);
}

void TReportWriter::WriteHeading() {
    Put(
        QStringLiteral("<table border=0 width=100% cellspacing=0 cellpadding=0><tr valign=top>"
                       "<td align=left width=75%><h1>"));
    Put(Message("RepTitle"));
    Put(QStringLiteral("</h1></td><td align=right><a href=\""));
    Put(Message("RepURL"));
    Put(QStringLiteral("\">"));
    Put(Message("RepInvitation"));
    Put(QStringLiteral("</a></td></tr></table>"));
}

void TReportWriter::WriteFilterTable(const TReportFilter& filter) {
    Put(Css2Browser ? QStringLiteral("<table class=filter>")
                    : QStringLiteral("<table border=0 cellspacing=0 cellpadding=0>"));
    // An empty name means no choice was made and prints the "all" text instead. The label and a
    // cell spanning four columns make five, the same as the five cells of a range row below.
    const auto nameRow = [this](const char* label, const QString& name, const char* all) {
        Put(RowStart);
        PutCell(Message(label), "fhead");
        PutCell(Spaces + (name.isEmpty() ? Message(all) : HtmlEscaped(name)), "fcell", 4);
        Put(RowEnd);
    };
    nameRow("RepConnection", filter.SelConnName, "RepAllConnections");
    nameRow("RepUser", filter.SelUserName, "RepAllUsers");
    const auto rangeRow = [this](const char* label, const QString& first, const QString& last) {
        Put(RowStart);
        PutCell(Message(label), "fhead");
        PutCell(Spaces + Message("RepFrom"), "fhead");
        PutCell(Spaces + first, "fcell");
        PutCell(Spaces + Message("RepTo"), "fhead");
        PutCell(Spaces + last, "fcell");
        Put(RowEnd);
    };
    rangeRow("RepPeriod", DateCellText(filter.FirstDate), DateCellText(filter.LastDate));
    rangeRow("RepDailyPeriod", TimeToText(filter.FirstTime), TimeToText(filter.LastTime));
    Put(QStringLiteral("</table><br>"));
}

void TReportWriter::WriteHeadingRows() {
    // Date and time have no second heading line, so their cells reach down over both rows. With
    // the date, the phone time and the phone cost shown, the first row holds the date with rowspan
    // 2 and the group title with colspan 2, and the second holds the duration and cost titles.
    // Without any group the second row is empty and the span stays 1.
    bool anyGroup = false;
    for (int g = 0; g < TReportColumns::GroupCount; ++g)
        anyGroup = anyGroup || Columns.GroupWidth(g);
    const int span = anyGroup ? 2 : 1;
    Put(RowStart);
    if (Columns[RcStartDate]) PutCell(Message("RepDate"), "rhead", 1, span);
    if (Columns[RcStartTime]) PutCell(Message("RepTime"), "rhead", 1, span);
    for (int g = 0; g < TReportColumns::GroupCount; ++g) {
        const int width = Columns.GroupWidth(g);
        // A group without visible columns gets no title; a cell here would shift the titles after
        // it.
        if (width > 0) PutCell(Message(GroupKeys[g]), "rhead", width);
    }
    Put(RowEnd);
    Put(RowStart);
    for (int g = 0; g < TReportColumns::GroupCount; ++g) {
        // The first two groups measure time, the others bytes.
        if (Columns[GroupColumns[g][0]])
            PutCell(Message(g < 2 ? "RepDuration" : "RepCounter"), "rhead");
        if (Columns[GroupColumns[g][1]]) PutCell(Message("RepCost"), "rhead");
    }
    Put(RowEnd);
}

bool TReportWriter::WriteRows(const TZuLog& log, const std::vector<uint32_t>& rows) {
    // The costs are brought up to date once, before the first row asks for them.
    Costs.Sync();
    const TRecordView records = log.Records();
    // Gives null for an index past the log's end. Such rows are left out of both the table and the
    // day counts.
    const auto recordAt = [&](size_t row) -> const TLogRecord* {
        const uint32_t index = rows[row];
        return qsizetype(index) < records.size() ? records[index] : nullptr;
    };
    bool first = true;
    TDateTime day = 0;
    for (size_t row = 0; row < rows.size(); ++row) {
        const TLogRecord* record = recordAt(row);
        if (!record) continue;
        const TRecordCosts& costs = Costs.Of(int(rows[row]));
        Put(RowStart);
        const TDateTime recordDay = DayStart(record->Start);
        // The flag is needed because day starts at 0, which could equal the first record's day.
        if (first || recordDay != day) {
            first = false;
            day = recordDay;
            int count = 1;
            // Counts how many following rows share the day, since one date cell spans them all.
            // Rows without a record are passed over, because no table row is written for them: two
            // rows of a day, a missing one, a third of that day and then another day give 3. A day
            // that comes up again later in the list gets a new cell.
            for (size_t next = row + 1; next < rows.size(); ++next) {
                const TLogRecord* r = recordAt(next);
                if (!r) continue;
                if (DayStart(r->Start) != day) break;
                ++count;
            }
            if (Columns[RcStartDate]) PutCell(DateToText(record->Start), "rcell1", 1, count);
        }
        if (Columns[RcStartTime]) PutCell(TimeToText(record->Start), "rcell2");

        if (Columns[RcPhoneTime]) PutCell(FormatSeconds(record->PhoneSeconds), "rcell2");
        Sums.PhoneSeconds += record->PhoneSeconds;
        if (Columns[RcPhoneCost]) {
            PutCell(Money(PkPhoneTime, costs.Phone), "rcell2");
            Sums.PhoneCost += costs.Phone;
        }
        if (Columns[RcRasTime]) PutCell(FormatSeconds(record->RasSeconds), "rcell2");
        Sums.RasSeconds += record->RasSeconds;
        if (Columns[RcRasCost]) {
            PutCell(Money(PkRasTime, costs.Ras), "rcell2");
            Sums.RasCost += costs.Ras;
        }

        // Bytes and traffic costs are summed even when their columns are hidden, because the
        // footer's total columns are made from the sent and received sums. The phone and RAS costs
        // above feed no other column and are added only when shown.
        if (Columns[RcTxCount]) PutCell(FormatBytes(double(record->TxBytes)), "rcell2");
        Sums.TxBytes += double(record->TxBytes);
        Sums.TxCost += costs.Tx;
        if (Columns[RcTxCost]) PutCell(Money(PkTxTraffic, costs.Tx), "rcell2");

        if (Columns[RcRxCount]) PutCell(FormatBytes(double(record->RxBytes)), "rcell2");
        Sums.RxBytes += double(record->RxBytes);
        Sums.RxCost += costs.Rx;
        if (Columns[RcRxCost]) PutCell(Money(PkRxTraffic, costs.Rx), "rcell2");

        // Both counters become doubles before the addition, so the sum cannot overflow an integer.
        if (Columns[RcTotCount])
            PutCell(FormatBytes(double(record->TxBytes) + double(record->RxBytes)), "rcell2");
        if (Columns[RcTotCost]) PutCell(Money(PkTotalTraffic, costs.Tx + costs.Rx), "rcell2");
        Put(RowEnd);
        // Checked after a complete row, so a long list does not pile up in memory and a failed
        // sink stops the work at once.
        if (!Flush(false)) return false;
    }
    return true;
}

// Follows the column order of the rows; a column added there needs its cell here too. Date and
// time have nothing to sum and get a blank cell, so the sums stay under their columns. With no
// rows the sums are those of a fresh TRecordTotals.
void TReportWriter::WriteFooter() {
    Put(RowStart);
    if (Columns[RcStartDate]) PutCell(QStringLiteral("&nbsp;"), "rfoot1");
    if (Columns[RcStartTime]) PutCell(QStringLiteral("&nbsp;"), "rfoot1");
    if (Columns[RcPhoneTime]) PutCell(FormatSecondsSum(Sums.PhoneSeconds), "rfoot2");
    if (Columns[RcPhoneCost]) PutCell(Money(PkPhoneTime, Sums.PhoneCost), "rfoot2");
    if (Columns[RcRasTime]) PutCell(FormatSecondsSum(Sums.RasSeconds), "rfoot2");
    if (Columns[RcRasCost]) PutCell(Money(PkRasTime, Sums.RasCost), "rfoot2");
    if (Columns[RcTxCount]) PutCell(FormatBytes(Sums.TxBytes), "rfoot2");
    if (Columns[RcTxCost]) PutCell(Money(PkTxTraffic, Sums.TxCost), "rfoot2");
    if (Columns[RcRxCount]) PutCell(FormatBytes(Sums.RxBytes), "rfoot2");
    if (Columns[RcRxCost]) PutCell(Money(PkRxTraffic, Sums.RxCost), "rfoot2");
    if (Columns[RcTotCount]) PutCell(FormatBytes(Sums.TxBytes + Sums.RxBytes), "rfoot2");
    if (Columns[RcTotCost]) PutCell(Money(PkTotalTraffic, Sums.TxCost + Sums.RxCost), "rfoot2");
    Put(RowEnd);
}

}  // namespace orvane
