// The report of the browser's list: the exact document of a small sorted log
// over two days, and the cases of the day grouping, the heading rows, the
// sums, the escaping and the costs.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "report_fixture.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TDateTime At(int day, int hour, int minute, int second = 0) {
    return EncodeDateTime(2024, 3, day, hour, minute, second);
}

// Two days of records, the third day's record added last; every price kind
// with money affixes of its own and a connection rate that starts at 08:00.
struct TTwoDays : TReportFixture {
    // The base constructor has loaded the texts by now and Locale is set, so this adds just rules
    // and records. After the start, Add() takes the seconds of the call, the seconds connected,
    // and the bytes sent and received. The days come as 11, 11, 12, 12, 11, which splits day 11 in
    // log order.
    TTwoDays() {
        Price(PkPhoneTime, 0.06, 1, QStringLiteral("£"))->Truncate = true;
        TPriceRule* day = Price(PkRasTime, 0.01, 1, QStringLiteral("£"));
        // A fraction of a day: 8.0 / 24 is 08:00. The record dialled at 07:59 connects after 3700
        // - 3600 = 100 seconds, at 08:00:40, and so falls within the period.
        day->PeriodFrom = 8.0 / 24;
        Price(PkTxTraffic, 0.5, 1024, QString(), QStringLiteral(" EUR"));
        Price(PkRxTraffic, 0.25, 1024, QString(), QStringLiteral(" EUR"));
        Rules.SetKindAffixes(PkTotalTraffic, QString(), QStringLiteral(" EUR"));
        Add(QStringLiteral("anna"), QStringLiteral("Provider"), At(11, 9, 15), 125, 100, 1500,
            2500000);
        Add(QStringLiteral("bert"), QStringLiteral("Mobile"), At(11, 21, 40, 10), 30, 0, 0, 0);
        Add(QStringLiteral("anna"), QStringLiteral("Mobile"), At(12, 7, 59), 3700, 3600, 1048576,
            5000000);
        // This call runs past midnight, but a row belongs to the day its start lies on, here the
        // 12th.
        Add(QStringLiteral("bert"), QStringLiteral("Provider"), At(12, 23, 59, 59), 61, 59, 900,
            1023);
        Add(QStringLiteral("anna"), QStringLiteral("Provider"), At(11, 12, 0), 60, 60, 20, 40);
    }
    // A member, so that dates and numbers stay British for as long as the fixture lives; the
    // former locale comes back when it is destroyed.
    TLocaleScope Locale;
};

// Where the day cells stand: the row span of each, in order.
std::vector<int> DaySpans(const QString& html) {
    // Matches just the date cells. A rowspan has to stand directly before the class, which is the
    // order in which Cell() writes them.
    static const QRegularExpression cell(QStringLiteral("<td(?: rowspan=(\\d+))? class=rcell1>"));
    std::vector<int> spans;
    for (auto it = cell.globalMatch(html); it.hasNext();) {
        const QString span = it.next().captured(1);
        // Cell() leaves out a span of 1, so a cell without a number stands for one row. With the
        // date column on, the spans add up to the rows of the list: {2, 2, 1} for five.
        spans.push_back(span.isEmpty() ? 1 : span.toInt());
    }
    return spans;
}

TEST(ReportCell, SpansAndClassOnlyWhereGiven) {
    EXPECT_EQ(TReportWriter::Cell(QStringLiteral("x")), QStringLiteral("<td>x</td>"));
    EXPECT_EQ(TReportWriter::Cell(QStringLiteral("x"), QStringLiteral("rcell2")),
              QStringLiteral("<td class=rcell2>x</td>"));
    EXPECT_EQ(TReportWriter::Cell(QStringLiteral("x"), QStringLiteral("c"), 2, 3),
              QStringLiteral("<td colspan=2 rowspan=3 class=c>x</td>"));
    EXPECT_EQ(TReportWriter::Cell(QString(), QString(), 1, 2),
              QStringLiteral("<td rowspan=2></td>"));
}

// The golden file was read through by eye: two days grouped after sorting by
// the start, every column on, the costs of each kind with its affixes.
TEST(Report, SortedTwoDaysAsTheGoldenFile) {
    TTwoDays f;
    f.Columns.On.fill(true);
    f.Show();
    f.Browser->ListColumnClick(2);  // the start, ascending
    const QByteArray golden = ReadFile(TestDataDir() + QStringLiteral("/report/two_days.htm"));
    ASSERT_FALSE(golden.isEmpty());
    const QByteArray html = f.Report();
    // The file on disk may end with a line break; the report must hold none, so the expected text
    // is trimmed.
    EXPECT_EQ(html, golden.trimmed()) << html.toStdString();
    EXPECT_FALSE(html.contains('\n'));
}

TEST(Report, OneDaysRowsShareADateCellUnlessTheSortSplitsThem) {
    TTwoDays f;
    f.Show();
    // In log order day 11 comes twice: two records, one of day 12, two of day 12, one of day 11.
    EXPECT_EQ(DaySpans(f.ReportText()), (std::vector<int>{2, 2, 1}));
    // By start the days run 11, 11, 11, 12, 12, which makes spans of 3 and 2.
    f.Browser->ListColumnClick(2);
    EXPECT_EQ(DaySpans(f.ReportText()), (std::vector<int>{3, 2}));
    // Bytes sent, descending: 1048576 (12th), 1500 (11th), 900 (12th), 20 (11th), 0 (11th).
    f.Browser->ListColumnClick(5);
    f.Browser->ListColumnClick(5);
    EXPECT_EQ(DaySpans(f.ReportText()), (std::vector<int>{1, 1, 1, 2}));
    // Without the date column the grouping writes nothing.
    f.Columns.On[RcStartDate] = false;
    EXPECT_TRUE(DaySpans(f.ReportText()).empty());
}

TEST(Report, AnEmptyListGivesTheHeadingsAndZeroSums) {
    TTwoDays f;
    f.Show();
    // All records are of March, so the month before leaves the list empty. Dispatch() has to
    // follow, as in Show(), before the rows are looked at.
    f.Browser->SetPreset(DpPreviousMonth);
    f.Dispatch();
    ASSERT_EQ(f.Browser->List().RowCount(), 0);
    const QString html = f.ReportText();
    EXPECT_TRUE(html.contains(
        QStringLiteral("<table class=report><tr valign=center><td rowspan=2 class=rhead>Date</td>"
                       "<td rowspan=2 class=rhead>Time</td><td colspan=2 class=rhead>Telephone "
                       "line</td><td colspan=2 class=rhead>Network connection</td>")));
    // The sums come even without rows, each in the format of its column: 0:00:00 for a duration,
    // £0.00 for a cost, 0b for a volume. The date and time cells have nothing to add up and hold a
    // space.
    EXPECT_TRUE(html.endsWith(QStringLiteral(
        "<tr valign=center><td class=rfoot1>&nbsp;</td><td class=rfoot1>&nbsp;</td>"
        "<td class=rfoot2>0:00:00</td><td class=rfoot2>£0.00</td><td class=rfoot2>0:00:00</td>"
        "<td class=rfoot2>£0.00</td><td class=rfoot2>0b</td><td class=rfoot2>0b</td></tr>"
        "</table></body></html>")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("rcell")));
    // The filter table shows the range of the empty list.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=fcell>&nbsp;&nbsp;01/02/2024</td>")));
}

// The heading has two rows, the groups above and their columns below. Date and time reach through
// both with rowspan=2, and a group spans as many columns as it has switched on, so with one alone
// colspan is left out. With every group off nothing reaches down, yet the empty second row is
// still written.
TEST(Report, HeadingRowsFollowTheGroupsSwitchedOn) {
    struct TCase {
        const char* Name;
        std::vector<int> On;
        const char* Headings;
    };
    const TCase cases[] = {
        {"every group off",
         {RcStartDate, RcStartTime},
         "<tr valign=center><td class=rhead>Date</td><td class=rhead>Time</td></tr>"
         "<tr valign=center></tr>"},
        {"only the total group",
         {RcStartDate, RcStartTime, RcTotCount, RcTotCost},
         "<tr valign=center><td rowspan=2 class=rhead>Date</td><td rowspan=2 class=rhead>Time</td>"
         "<td colspan=2 class=rhead>Total traffic</td></tr><tr valign=center>"
         "<td class=rhead>Volume</td><td class=rhead>Cost</td></tr>"},
        {"a cost alone, no date",
         {RcStartTime, RcRasCost, RcRxCount},
         "<tr valign=center><td rowspan=2 class=rhead>Time</td><td class=rhead>Network "
         "connection</td><td class=rhead>Received</td></tr><tr valign=center>"
         "<td class=rhead>Cost</td><td class=rhead>Volume</td></tr>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoDays f;
        f.Columns.On.fill(false);
        for (int column : c.On) f.Columns.On[size_t(column)] = true;
        f.Show();
        const QString html = f.ReportText();
        // Tied to the table tag in front and with the closing row tags inside, the text fails on a
        // column too many as well as on one missing.
        EXPECT_TRUE(
            html.contains(QStringLiteral("<table class=report>") + QString::fromUtf8(c.Headings)))
            << html.toStdString();
    }
}

// With Css2 off the spacing and the lines between cells must come from the attributes of the
// tables: no border for the filter table, which comes first, and a border of 1 for the report
// table after it.
TEST(Report, WithoutCss2TheTablesCarryTheirOwnBorders) {
    TTwoDays f;
    f.Css2 = false;
    f.Show();
    const QString html = f.ReportText();
    EXPECT_TRUE(
        html.contains(QStringLiteral("</table><table border=0 cellspacing=0 cellpadding=0>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<br><table border=1 width=100% cellspacing=1 cellpadding=1>")));
    EXPECT_FALSE(html.contains(QStringLiteral("class=filter")));
    EXPECT_FALSE(html.contains(QStringLiteral("class=report")));
}

TEST(Report, NamesAndMoneyAffixesAreEscaped) {
    TReportFixture f;
    TLocaleScope locale;
    // Markup as affixes: these come from the price rules, not from the log, and have to be escaped
    // as well.
    f.Price(PkPhoneTime, 1, 1, QStringLiteral("<b>"), QStringLiteral("&"));
    f.Add(QStringLiteral("<script>Tom & Jerry</script>"), QStringLiteral("A&B>C"), At(12, 10, 0));
    f.Show();
    // The filter table names a user and a connection when their node is selected; at the root it
    // says all of them.
    f.Browser->SelectNode(
        f.Node(QStringLiteral("<script>Tom & Jerry</script>"), QStringLiteral("A&B>C")));
    f.Dispatch();
    const QString html = f.ReportText();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td colspan=4 class=fcell>&nbsp;&nbsp;A&amp;B&gt;C</td>")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td colspan=4 class=fcell>&nbsp;&nbsp;&lt;script&gt;Tom "
                                     "&amp; Jerry&lt;/script&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=rcell2>&lt;b&gt;1.00&amp;</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
}

TEST(Report, TheRootNamesAllConnectionsAndAllUsers) {
    TTwoDays f;
    f.Show();
    const QString html = f.ReportText();
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<table class=filter><tr valign=center><td class=fhead>Connection:</td><td colspan=4 "
        "class=fcell>&nbsp;&nbsp;all connections</td></tr><tr valign=center><td "
        "class=fhead>User:</td><td colspan=4 class=fcell>&nbsp;&nbsp;all users</td></tr>")));
}

TEST(Report, IsUtf8AndSaysSo) {
    TReportFixture f;
    TLocaleScope locale;
    f.Add(QStringLiteral("Пётр Ильич"), QStringLiteral("Μέγα δίκτυο"), At(12, 10, 0));
    f.Show();
    f.Browser->SelectNode(f.Node(QStringLiteral("Пётр Ильич"), QStringLiteral("Μέγα δίκτυο")));
    f.Dispatch();
    // The checks need the bytes of Report(); ReportText() has decoded them already and could not
    // show the encoding.
    const QByteArray html = f.Report();
    EXPECT_TRUE(
        html.startsWith("<html><head><meta charset=\"utf-8\"><title>Orvane Report</title>"));
    EXPECT_TRUE(html.contains(
        QByteArray(QByteArray("&nbsp;&nbsp;") + QStringLiteral("Пётр Ильич").toUtf8())));
    EXPECT_TRUE(html.contains(
        QByteArray(QByteArray("&nbsp;&nbsp;") + QStringLiteral("Μέγα δίκτυο").toUtf8())));
}

// The connection time and the traffic are priced from the start of the
// connection, as the status bar prices them: a call dialled at 07:58 whose
// connection started at 08:00 pays the rate from 07:59.
TEST(Report, CostsAreTheStatusBarsOnes) {
    TReportFixture f;
    TLocaleScope locale;
    // The telephone cost is zero, so that a cell with £1.00 cannot come from it.
    f.Price(PkPhoneTime, 0, 1, QStringLiteral("£"));
    const double from = (7 * 60 + 59) / 1440.0;  // 07:59
    f.Price(PkRasTime, 1, 1, QStringLiteral("£"))->PeriodFrom = from;
    f.Price(PkTxTraffic, 1, 1, QStringLiteral("£"))->PeriodFrom = from;
    // Dialled at 07:58:00, connected 180 - 60 = 120 seconds later at 08:00:00. Priced from the
    // dialling, the call would miss both rates. The 60 seconds are one unit of a minute, 1.00, and
    // the 10240 bytes are ten units of 1024, 10.00.
    f.Add(QStringLiteral("anna"), QStringLiteral("Provider"), At(12, 7, 58), 180, 60, 10240, 0);
    f.Columns.On.fill(true);
    f.Show();
    f.Browser->UpdateTotals();
    const TRecordTotals& totals = f.Browser->Totals();
    EXPECT_DOUBLE_EQ(totals.RasCost, 1.0);
    EXPECT_DOUBLE_EQ(totals.TxCost, 10.0);
    const QString html = f.ReportText();
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=rcell2>£1.00</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=rfoot2>£1.00</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=rfoot2>£10.00</td>")));
}

}  // namespace
