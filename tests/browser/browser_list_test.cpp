// The record list: its model, the sort, the log's changes, the totals and
// their costs, the commands and the stored state, on plain objects.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <random>

#include "browser/record_costs.h"
#include "browser/record_sort.h"
#include "browser_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The hour defaults to noon, so Day(3) lies inside the third of March while Day(3, 0) is the
// midnight that starts it.
TDateTime Day(int d, int h = 12, int min = 0, int s = 0) {
    return EncodeDateTime(2024, 3, d, h, min, s);
}

// A browser showing the whole of March, all records.
void ShowMarch(TBrowserFixture& f) {
    // The tree comes first, then the preset; the rows appear with the dispatcher's run. The
    // fixture's clock stands at 13 March 2024, so the current month is March, including days after
    // the 13th.
    f.Browser->BuildTree();
    f.Browser->SetPreset(DpCurrentMonth);
    f.Dispatch();
}

TEST(ListSort, TextsGoShortestFirstThenByCharacterCode) {
    // Length decides first: "Zed" goes before "Anton" because 3 is less than 5. At equal length
    // the codes decide, so "Tom" goes before "ann", T being 84 and a being 97.
    const std::pair<const char*, const char*> firstGoesFirst[] = {
        {"Zed", "Anton"}, {"Tom", "ann"}, {"Bob", "Ada1"}, {"Z", "AA"}, {"", "a"}, {"Ab", "Ac"},
    };
    for (const auto& [a, b] : firstGoesFirst) {
        // Both directions are checked, since a comparison that is not antisymmetric would break
        // the sorts built on it.
        EXPECT_LT(CompareLengthFirst(QString::fromUtf8(a), QString::fromUtf8(b)), 0) << a << b;
        EXPECT_GT(CompareLengthFirst(QString::fromUtf8(b), QString::fromUtf8(a)), 0) << a << b;
    }
    EXPECT_EQ(CompareLengthFirst(QStringLiteral("anna"), QStringLiteral("anna")), 0);
}

TEST(ListSort, ThreeClicksGoUpDownAndBackToLogOrder) {
    TBrowserFixture f;
    // Names and sent bytes are chosen to disagree with each other and with the log order, so each
    // sort below gives an order of its own.
    f.Add("Anton", "P", Day(1), 60, 50, 1000);
    f.Add("Zed", "P", Day(2), 60, 50, 999);
    f.Add("ann", "P", Day(3), 60, 50, 5);
    f.Add("Tom", "P", Day(4), 60, 50, 1000000);
    ShowMarch(f);
    TLogBrowser& b = *f.Browser;
    TRecordListModel& list = b.List();
    const auto caption = [&](int column) {
        return list.headerData(column, Qt::Horizontal).toString();
    };
    EXPECT_EQ(caption(0), QStringLiteral("User"));

    b.ListColumnClick(0);
    // The three names of three letters come first by code, T, Z, a, and Anton with five letters
    // goes last. The click sorts at once, without a dispatcher run.
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"Tom", "Zed", "ann", "Anton"}));
    EXPECT_EQ(caption(0), QStringLiteral("+ User"));
    b.ListColumnClick(0);
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"Anton", "ann", "Zed", "Tom"}));
    EXPECT_EQ(caption(0), QStringLiteral("- User"));
    b.ListColumnClick(0);
    EXPECT_EQ(caption(0), QStringLiteral("User"));
    // The third click drops the mark at once, but the log order returns only with the refill it
    // has asked for.
    EXPECT_TRUE(b.Dispatcher().RefillRequested);
    f.Dispatch();
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"Anton", "Zed", "ann", "Tom"}));
    // One sound, event 0, for each of the three clicks.
    EXPECT_EQ(f.Sounds, (std::vector<int>{0, 0, 0}));

    // Bytes by value: 999 before 1000; the mark follows a right-aligned caption.
    b.ListColumnClick(5);
    EXPECT_EQ(f.Rows(ckTxBytes), (std::vector<QString>{"5", "999", "1000", "1000000"}));
    EXPECT_EQ(caption(5), QStringLiteral("Sent +"));
    EXPECT_EQ(caption(0), QStringLiteral("User"));
    // A refill keeps the order but drops the mark.
    b.SbUpdateListClick();
    f.Dispatch();
    EXPECT_EQ(f.Rows(ckTxBytes), (std::vector<QString>{"5", "999", "1000", "1000000"}));
    EXPECT_EQ(caption(5), QStringLiteral("Sent"));

    // Fewer columns than the sort position: refills go on without a sort.
    for (TOptionId id :
         {TOptionId::LogConnName, TOptionId::LogConnStart, TOptionId::LogPhoneDuration,
          TOptionId::LogRasDuration, TOptionId::LogTxBytes, TOptionId::LogRxBytes})
        f.Options.SetValue(id, false);
    // The sort still names position 5 while the columns left are 0 to 2, so the fill must not look
    // up a kind for it.
    f.Dispatch();
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.RowCount(), 4);
}

TEST(ListSort, SelectedRecordsStaySelectedThroughASort) {
    TBrowserFixture f;
    f.Add("c", "P", Day(1));
    f.Add("a", "P", Day(2));
    f.Add("b", "P", Day(3));
    ShowMarch(f);
    // Before the sort the rows are c, a, b in log order.
    f.View.Selected = {{0, 0}, {2, 2}};  // c and b
    f.Browser->ListColumnClick(0);
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"a", "b", "c"}));
    // b and c now stand at rows 1 and 2. As neighbours they come back as one range, not two.
    EXPECT_EQ(f.View.Selected, (std::vector<TRowRange>{{1, 2}}));
}

// The fast sorts and the place of an appended record, against a plain
// stable sort with the comparison, on random records.
TEST(ListSort, AgreesWithAPlainStableSort) {
    TBrowserFixture f;
    // A fixed seed, so a failure can be repeated.
    std::mt19937 random(11);
    const QString names[] = {"ann", "Tom", "Zed", "Anton", "", "a", "bob", "ÄÖ"};
    // The ranges are small on purpose: 5000 records share 8 names, 7 ras durations and 50 sent
    // values, so ties abound and an unstable sort shows. Negative durations and byte counts and
    // received values far beyond 32 bits are among them.
    for (int i = 0; i < 5000; ++i)
        f.Add(names[random() % 8], names[random() % 8], Day(1) + double(random() % 40000) / 1000,
              int32_t(random() % 100) - 3, int32_t(random() % 7), qint64(random() % 50) - 10,
              qint64(random()) * 7919, names[random() % 8]);
    const TRecordView records = f.Log.Records();
    // The sorts order row numbers into the log, not the records themselves.
    std::vector<uint32_t> all(records.size());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    for (int kind = 0; kind < ColumnKindCount; ++kind) {
        for (const bool descending : {false, true}) {
            std::vector<uint32_t> fast = all, plain = all;
            SortRecordRows(records, fast, kind, descending);
            std::stable_sort(plain.begin(), plain.end(), [&](uint32_t a, uint32_t b) {
                const int c = CompareRecords(*records[a], *records[b], kind);
                // Descending swaps the test instead of reversing the result, so equal records keep
                // their log order in both directions.
                return descending ? c > 0 : c < 0;
            });
            EXPECT_EQ(fast, plain) << "kind " << kind << (descending ? " descending" : "");
            // The last record, inserted into the others, goes where the sort puts it.
            std::vector<uint32_t> others = plain;
            others.erase(std::find(others.begin(), others.end(), uint32_t(all.size() - 1)));
            // The rows passed in must already be sorted in the same kind and direction. The record
            // has the highest log index, so among equal values it belongs after the others,
            // whichever the direction.
            const size_t at =
                SortedPosition(records, others, uint32_t(all.size() - 1), kind, descending);
            others.insert(others.begin() + qsizetype(at), uint32_t(all.size() - 1));
            EXPECT_EQ(others, plain) << "kind " << kind;
        }
    }
    // Rows that are in order already, or in the reverse order, with equal
    // values among them: a log's starts.
    TBrowserFixture g;
    // Starts rise in groups of three equal ones. Phone durations fall in pairs from 3000 to 1501,
    // so sorting them upwards must begin with rows 2998, 2999: simply reversing the rows would
    // swap each pair.
    for (int i = 0; i < 3000; ++i) g.Add("a", "P", Day(1) + (i / 3) * 0.001, 3000 - i / 2);
    const TRecordView ordered = g.Log.Records();
    std::vector<uint32_t> logOrder(ordered.size());
    for (uint32_t i = 0; i < logOrder.size(); ++i) logOrder[i] = i;
    for (const int kind : {int(ckConnStart), int(ckPhoneDuration)}) {
        for (const bool descending : {false, true}) {
            std::vector<uint32_t> fast = logOrder, plain = logOrder;
            SortRecordRows(ordered, fast, kind, descending);
            std::stable_sort(plain.begin(), plain.end(), [&](uint32_t a, uint32_t b) {
                const int c = CompareRecords(*ordered[a], *ordered[b], kind);
                return descending ? c > 0 : c < 0;
            });
            EXPECT_EQ(fast, plain)
                << "in order, kind " << kind << (descending ? " descending" : "");
        }
    }
}

// ---- following the log

TEST(ListModel, AnAppendedRecordIsOneRowWhereTheSortPutsItAndOtherChangesRefill) {
    TBrowserFixture f;
    f.Add("bert", "Provider", Day(1));
    f.Add("anna", "Provider", Day(2));
    f.Add("dora", "Provider", Day(3));
    ShowMarch(f);
    TLogBrowser& b = *f.Browser;
    TRecordListModel& list = b.List();
    // The testers check the model's signals and indexes at each change and abort the run on the
    // first inconsistency.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester treeTester(&b.Tree(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    b.ListColumnClick(0);  // by user name
    // The spies are made after the click, so they count only what the log's changes cause.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy treeReset(&b.Tree(), &QAbstractItemModel::modelReset);
    QSignalSpy nodes(&b.Tree(), &QAbstractItemModel::rowsInserted);
    const int nodesBefore = b.Tree().NodeCount();

    f.Add("carl", "Provider", Day(4));
    // Goes behind the anna already shown, as an equal record appended later.
    f.Add("anna", "Provider", Day(5, 1));  // names the tree knows: no node
    f.Add("eve", "Provider", Day(20), 60, 50, 1, 2);
    f.Add("zed", "Provider", EncodeDateTime(2024, 4, 1));  // outside the dates: no row
    // Takes in the four records at once, without a dispatcher run; three lie within the dates and
    // each arrives as an insertion of its own.
    b.FollowLog();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(treeReset.count(), 0);
    ASSERT_EQ(inserted.count(), 3);
    // Argument 1 of rowsInserted is the first new row. The rows were anna, bert, dora, so carl
    // goes to row 2.
    EXPECT_EQ(inserted[0][1].toInt(), 2);  // carl between bert and dora
    // Shorter names first: eve leads.
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"eve", "anna", "anna", "bert", "carl", "dora"}));
    // The tree is not bound by the dates: zed has no row but gets a node.
    EXPECT_EQ(b.Tree().NodeCount(), nodesBefore + 3);  // carl, eve and zed
    EXPECT_EQ(nodes.count(), 3);
    // The rows are there already, but the status texts wait for the totals job.
    EXPECT_TRUE(b.Dispatcher().TotalsRequested);
    f.Dispatch();
    EXPECT_EQ(b.StatusText(1), QStringLiteral("6/6"));

    // Any other change: the tree is built anew and the list refilled.
    f.Log.Delete(0);
    // Between the removal and the refill the rows point at log positions that have shifted, so the
    // model gives null and an invalid value rather than another record's data.
    EXPECT_EQ(list.Record(0), nullptr);  // no row stands for a record now
    EXPECT_FALSE(list.data(list.index(0, 0)).isValid());
    f.Dispatch();
    EXPECT_EQ(treeReset.count(), 1);
    EXPECT_GE(reset.count(), 1);
    EXPECT_EQ(f.Rows(), (std::vector<QString>{"eve", "anna", "anna", "carl", "dora"}));
}

// After a removal from the log the rows are those a new fill would give, in
// log order and in the order of a sort.
TEST(ListModel, ARemovalLeavesTheRowsAFillWouldGive) {
    for (const bool sorted : {false, true}) {
        TBrowserFixture f;
        std::mt19937 random(3);
        // Days 1 to 28 against a filter of 3 to 20: some of the indexes removed below never had a
        // row.
        for (int i = 0; i < 300; ++i)
            f.Add(QString::number(random() % 40), "P", Day(1 + i % 28), 60, 50, random() % 1000);
        TRecordListModel list(f.Log);
        TRecordFilter filter;
        filter.FirstDate = Day(3, 0);
        filter.LastDate = Day(20, 0);
        filter.LastTime = FullDayLastTime;
        std::vector<int> kinds;
        for (int k = 0; k < ColumnKindCount; ++k) kinds.push_back(k);
        // The sort is set before the fill, as it is for the fresh list below, so both are filled
        // under the same order.
        if (sorted) list.SetSort({ckTxBytes, SsDescending});
        list.Fill(kinds, filter);
        std::vector<int> gone;
        // Collected in rising order, and as indexes from before the removal.
        for (int i = 0; i < f.Log.Count(); ++i)
            if (random() % 4 == 0) gone.push_back(i);
        f.Log.RemoveAt(gone);
        // Told after the log has changed, yet with the old indexes: the list drops the rows of
        // these records and shifts the log positions in the others.
        list.RemoveLogIndexes(gone);
        // An assertion, because comparing rows means nothing if the list still waits for a refill.
        ASSERT_TRUE(list.InStep());
        TRecordListModel fresh(f.Log);
        fresh.SetSort(list.Sort());
        fresh.Fill(kinds, filter);
        // Compares the log positions row by row, so a wrong shift shows as well as a row too many
        // or too few.
        EXPECT_EQ(list.Rows(), fresh.Rows()) << (sorted ? "sorted" : "in log order");
    }
}

TEST(ListModel, RefillKeepsTheSelectionAndTheWidthsByPosition) {
    TBrowserFixture f;
    for (int d = 1; d <= 5; ++d) f.Add("anna", "Provider", Day(d));
    f.Browser->BuildTree();
    f.Browser->SetPreset(DpCurrentMonth);
    // Set before the first fill, to show that widths held by a list without rows are not kept.
    f.View.Widths = {10, 20, 30};
    f.Dispatch();
    // After a list without rows every column fits its widest cell.
    EXPECT_EQ(f.View.Widths, std::vector<int>(ColumnKindCount, -1));
    f.View.Widths = {10, 20, 30};
    f.View.Selected = {{2, 3}};
    f.Browser->SbUpdateListClick();
    f.Dispatch();
    // Two rows were selected, but the refill restores only the first of them, by its position.
    EXPECT_EQ(f.View.Selected, (std::vector<TRowRange>{{2, 2}}));
    // The view reported three widths, so these positions keep theirs and each later column gets
    // -1, the request to fit.
    std::vector<int> kept(ColumnKindCount, -1);
    kept[0] = 10, kept[1] = 20, kept[2] = 30;
    EXPECT_EQ(f.View.Widths, kept);
    // Fewer rows than the remembered one: the first row.
    f.View.Selected = {{4, 4}};
    // Leaves the two records of days 1 and 2, so the remembered row 4 no longer exists.
    f.Browser->DEdLastChange(Day(2));
    f.Browser->SbUpdateListClick();
    f.Dispatch();
    EXPECT_EQ(f.View.Selected, (std::vector<TRowRange>{{0, 0}}));
}

// Kept widths are widened to what the rows shown need, except where the user
// sized a column by hand; appended records are measured alone.
TEST(ListModel, ArrivingRowsWidenEveryColumnButTheHandSized) {
    TBrowserFixture f;
    for (int d = 1; d <= 5; ++d) f.Add("anna", "Provider", Day(d));
    ShowMarch(f);
    const int columns = f.Browser->List().columnCount();
    std::vector<int> fitted;
    // Column 1 is the one sized by hand below.
    for (int i = 0; i < columns; ++i)
        if (i != 1) fitted.push_back(i);
    f.Browser->ListColumnResized(1);
    f.View.Widths.assign(size_t(columns), 50);
    // Drops what the first fill recorded, so the sizes below count from here.
    f.View.Widened.clear();
    f.Browser->SbUpdateListClick();
    f.Dispatch();
    ASSERT_EQ(f.View.Widened.size(), 1u);
    EXPECT_EQ(f.View.Widened[0].Columns, fitted);
    // An empty row list means the whole list is to be measured, not that nothing is.
    EXPECT_TRUE(f.View.Widened[0].Rows.empty());

    // Sorted by date, descending: the oldest goes last, then the newest first
    // and moves the other down.
    f.Browser->ListColumnClick(ckConnStart);
    f.Browser->ListColumnClick(ckConnStart);
    // Six in the morning is earlier than anna's noon of the same day, so in descending order this
    // record is the last.
    f.Add("bert", "A provider with a long name", Day(1, 6));
    f.Add("bert", "A provider with a long name", Day(20));
    f.Browser->FollowLog();
    ASSERT_EQ(f.View.Widened.size(), 2u);
    EXPECT_EQ(f.View.Widened[1].Columns, fitted);
    // The first bert arrived at row 5, below five annas; the second, put at row 0, moved him to 6.
    // The rows must be given as they stand after the last insertion, or the wrong cells would be
    // measured.
    EXPECT_EQ(f.View.Widened[1].Rows, (std::vector<int>{6, 0}));
    // Too many to measure one by one: the view fits them as it fits a list.
    for (int i = 0; i <= TRecordListModel::RowsReportedMost; ++i) f.Add("cora", "Mobile", Day(21));
    // The loop added one record more than RowsReportedMost.
    f.Browser->FollowLog();
    ASSERT_EQ(f.View.Widened.size(), 3u);
    EXPECT_TRUE(f.View.Widened[2].Rows.empty());

    // After an empty list the columns are fitted anew, the hand-sized one kept.
    f.Browser->DEdFirstChange(Day(25));
    // No record lies on day 25, so the list becomes empty.
    f.Browser->DEdLastChange(Day(25));
    f.Browser->SbUpdateListClick();
    f.Dispatch();
    ASSERT_EQ(f.Browser->List().RowCount(), 0);
    // The last date stays at day 25, so the records return.
    f.Browser->DEdFirstChange(Day(1));
    f.Browser->SbUpdateListClick();
    f.Dispatch();
    // Column 1 keeps its 50; the others, which were 50 too, are fitted again.
    std::vector<int> widths(size_t(columns), -1);
    widths[1] = 50;
    EXPECT_EQ(f.View.Widths, widths);
}

// ---- totals and their costs

TPriceRule* Rule(TPriceRules& rules, int kind, double price) {
    // The rules keep the rule; the pointer lets a test set further fields afterwards. With a unit
    // size of 1 the price is per minute for phone time and per kilobyte for traffic, as the
    // amounts below show.
    TPriceRule* r = rules.AddNew(TPriceKind(kind));
    r->UnitSize = 1;
    r->Price = price;
    return r;
}

TEST(Totals, FocusDecidesBetweenSelectedAndAllRows) {
    TBrowserFixture f;
    // The expected sums: 25 times 120 seconds is 3000, or 0:50:00, and 25 times 1024 bytes is
    // 25.00kb.
    for (int i = 0; i < 25; ++i) f.Add("anna", "Provider", Day(1 + i % 28, 9), 120, 60, 1024, 2048);
    ShowMarch(f);
    TLogBrowser& b = *f.Browser;
    EXPECT_EQ(b.StatusText(1), QStringLiteral("25/25"));
    EXPECT_EQ(b.StatusText(3), QStringLiteral("0:50:00"));
    EXPECT_EQ(b.StatusText(7), QStringLiteral("25.00kb"));

    f.View.ListFocused = true;
    // Two ranges holding three rows: 3 times 120 seconds gives 0:06:00.
    f.View.Selected = {{0, 1}, {7, 7}};
    b.ListEnter();
    f.Dispatch();
    EXPECT_EQ(b.StatusText(1), QStringLiteral("25/3"));
    EXPECT_EQ(b.StatusText(3), QStringLiteral("0:06:00"));
    // The selection stays; losing the focus is enough to make the totals cover the whole list
    // again.
    f.View.ListFocused = false;
    b.TreeEnter();
    f.Dispatch();
    EXPECT_EQ(b.StatusText(1), QStringLiteral("25/25"));

    // With a cost, the sum and its amount.
    Rule(f.Rules, PkPhoneTime, 0.5);
    Rule(f.Rules, PkTxTraffic, 2);
    // Adding rules directly does not ask for new totals, so the flag is raised by hand.
    b.Dispatcher().TotalsRequested = true;
    f.Dispatch();
    // 50 minutes at 0.5 give 25.00, and 25 kilobytes at 2 give 50.00. The ras time has no rule, so
    // its text stays without an amount.
    EXPECT_EQ(b.StatusText(3), QStringLiteral("0:50:00=$25.00"));
    EXPECT_EQ(b.StatusText(5), QStringLiteral("0:25:00"));
    EXPECT_EQ(b.StatusText(7), QStringLiteral("25.00kb=$50.00"));
}

TEST(Totals, SumsOfSecondsPassThirtyTwoBits) {
    EXPECT_EQ(FormatSecondsSum(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(FormatSecondsSum(0), QStringLiteral("0:00:00"));
    // 6442450944 seconds: 1789569 hours take 6442448400, and the remaining 2544 are 42:24. The
    // hours run on without turning into days.
    EXPECT_EQ(FormatSecondsSum(qint64(3) << 31), QStringLiteral("1789569:42:24"));
}

TEST(Totals, PanelWidths) {
    // 600 wide, tree pane 200, "25/3" 24 wide, labels 30.
    const auto w = StatusPanelWidths(600, 200, 24, {30, 30, 30, 30});
    EXPECT_EQ(w[1], 33);
    // The first two panels together take the tree pane's width: 167 and 33 make 200.
    EXPECT_EQ(w[0], 167);
    EXPECT_EQ(w[2], 30);
    // What the first two panels and the four labels, 120 in all, leave of the 600 is shared by the
    // four value panels: 280 / 4 = 70.
    EXPECT_EQ(w[3], (600 - 167 - 33 - 120) / 4);
    EXPECT_EQ(w[9], w[3]);
    const auto narrow = StatusPanelWidths(100, 200, 24, {30, 30, 30, 30});
    // Here the remainder is negative, and the width stops at 0.
    EXPECT_EQ(narrow[3], 0);
}

// Costs a cache keeps, against pricing every record anew.
void ExpectCostsAsComputed(TBrowserFixture& f, TRecordCostCache& cache, const char* when) {
    // Must come before Of: it lets the cache notice what changed in the log or the rules since the
    // last call.
    cache.Sync();
    for (int i = 0; i < f.Log.Count(); ++i) {
        const TRecordCosts kept = cache.Of(i);
        // Priced without the cache. As the loop asks for each record, the cache holds costs for
        // the whole log afterwards.
        const TRecordCosts fresh = CostsOfRecord(f.Costs, *f.Log.Item(i));
        EXPECT_DOUBLE_EQ(kept.Phone, fresh.Phone) << when << " record " << i;
        EXPECT_DOUBLE_EQ(kept.Ras, fresh.Ras) << when << " record " << i;
        EXPECT_DOUBLE_EQ(kept.Tx, fresh.Tx) << when << " record " << i;
        EXPECT_DOUBLE_EQ(kept.Rx, fresh.Rx) << when << " record " << i;
    }
}

TEST(CostCache, FollowsAppendsRemovalsAndRulesUnderAMonthQuota) {
    TBrowserFixture f;
    // The first 60 minutes of a month are free, the rest costs 1 a minute.
    TPriceRule* free = Rule(f.Rules, PkPhoneTime, 0);
    free->Transparent = true;
    free->MonthQuotaEnabled = true;
    free->MonthQuotaFrom = 0;
    free->MonthQuotaTo = 60;
    free->MonthQuotaApply = 1;
    TPriceRule* paid = Rule(f.Rules, PkPhoneTime, 1);
    paid->MonthQuotaEnabled = true;
    paid->MonthQuotaFrom = 60;
    paid->MonthQuotaTo = 99999;
    paid->MonthQuotaApply = 1;
    Rule(f.Rules, PkRxTraffic, 0.25);
    // Record 0 uses 50 of the 60 free minutes, so record 1, with 20 minutes, has 10 free and pays
    // 10. The Mobile call counts against a quota of its own.
    f.Add("anna", "Provider", Day(5), 50 * 60, 50 * 60);
    f.Add("anna", "Provider", Day(10), 20 * 60, 20 * 60);
    f.Add("anna", "Mobile", Day(10), 20 * 60, 20 * 60);
    TRecordCostCache cache(f.Log, f.Costs);
    ExpectCostsAsComputed(f, cache, "at first");
    EXPECT_NEAR(cache.Of(1).Phone, 10, 0.01);

    // Earlier in the month: the later call of that connection costs more.
    f.Add("anna", "Provider", Day(1), 30 * 60, 30 * 60);
    ExpectCostsAsComputed(f, cache, "after an append");
    // The new record stands last in the log but first in the month. With 30 and 50 minutes used
    // before it, record 1 is past the quota and pays for its 20 minutes in full.
    EXPECT_NEAR(cache.Of(1).Phone, 20, 0.01);
    EXPECT_EQ(cache.KeptCount(), size_t(f.Log.Count()));

    const std::vector<int> gone = {0};
    // Removing comes while the log still holds the records, and Removed once they are gone;
    // between the two the log positions change.
    cache.Removing(gone);
    f.Log.RemoveAt(gone);
    cache.Removed();
    ExpectCostsAsComputed(f, cache, "after a removal");
    // The former record 1 is now record 0. Only the 30 minutes of day 1 precede it, and 30 + 20
    // stays below 60.
    EXPECT_NEAR(cache.Of(0).Phone, 0, 0.01);

    // Changed through the pointer with no word to the cache; the next Sync has to find it out.
    paid->Price = 3;
    ExpectCostsAsComputed(f, cache, "after a rule changed");
    f.Log.Replace(0, *f.Log.Item(2));
    ExpectCostsAsComputed(f, cache, "after a record changed");
}

TEST(CostCache, KeepsTheOtherCostsWhenRecordsComeOrGo) {
    TBrowserFixture f;
    Rule(f.Rules, PkPhoneTime, 1);
    for (int d = 1; d <= 10; ++d) f.Add("anna", "Provider", Day(d), 60 * d, 30);
    TRecordCostCache cache(f.Log, f.Costs);
    cache.Sync();
    // Costs are worked out on demand, so each record is asked for once to fill the cache.
    for (int i = 0; i < f.Log.Count(); ++i) cache.Of(i);
    f.Add("anna", "Provider", Day(11), 60, 30);
    cache.Sync();
    // Eleven records, but the new one has not been asked for. Without a quota it cannot change the
    // price of the others, so their ten costs stay.
    EXPECT_EQ(cache.KeptCount(), 10u);
    const std::vector<int> gone = {3, 7};
    cache.Removing(gone);
    f.Log.RemoveAt(gone);
    cache.Removed();
    cache.Sync();
    // Of the eleven records, two with kept costs are gone and one was never priced: 8.
    EXPECT_EQ(cache.KeptCount(), 8u);
    ExpectCostsAsComputed(f, cache, "after the removal");
}

// ---- the commands

TEST(DeleteCommand, RemovesTheRowsConcernedAndTellsAfterTheSave) {
    TBrowserFixture f;
    for (int d = 1; d <= 6; ++d) f.Add(d == 3 ? "carl" : "anna", "Provider", Day(d));
    // Puts a log file on disk first, so the command's own save meets an existing file.
    f.Log.Save();
    ShowMarch(f);
    TLogBrowser& b = *f.Browser;
    QAbstractItemModelTester listTester(&b.List(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester treeTester(&b.Tree(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Takes the place of real boxes: it records each request and answers Yes.
    TMessageBoxRecorder boxes(IdYes);

    // The focus on the list and two rows selected: those two.
    f.View.ListFocused = true;
    // Rows 1 and 2 are days 2 and 3, the second being carl's only record.
    f.View.Selected = {{1, 2}};
    b.MnuDeleteClick();
    ASSERT_EQ(boxes.Boxes.size(), 2);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Delete records"));
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Delete 2 record(s)?"));
    EXPECT_EQ(boxes.Boxes[0].Flags, unsigned(MbYesNo | MbIconQuestion));
    EXPECT_EQ(boxes.Boxes[1].Text, QStringLiteral("2 record(s) deleted."));
    EXPECT_EQ(f.Log.Count(), 4);
    // The command saves by itself, and the report comes after it.
    EXPECT_FALSE(f.Log.Modified());
    // A second log reads the file, so the check covers what was written and not just what is in
    // memory.
    TZuLog reread(f.Log.FileName(), f.Clock);
    EXPECT_EQ(reread.LoadFile(f.Log.FileName()), 4);
    // Days 1, 4, 5 and 6 are left, so index 1 is day 4.
    EXPECT_EQ(reread.Item(1)->Start, Day(4));
    // carl's node went with his record.
    EXPECT_EQ(f.Node("carl", "Provider"), nullptr);
    EXPECT_TRUE(QFile::exists(f.Log.BackupFileName()));

    // No: nothing changes.
    boxes.Boxes.clear();
    boxes.Answer = IdNo;
    // Refills the list after the deletion, so the next command works on rows that stand for
    // records.
    f.Dispatch();
    b.MnuDeleteClick();
    // Just the question; no report follows a No.
    EXPECT_EQ(boxes.Boxes.size(), 1);
    EXPECT_EQ(f.Log.Count(), 4);

    // The focus elsewhere: every row of the list.
    boxes.Boxes.clear();
    boxes.Answer = IdYes;
    f.View.ListFocused = false;
    b.MnuDeleteClick();
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Delete 4 record(s)?"));
    EXPECT_EQ(f.Log.Count(), 0);
}

TEST(DeleteCommand, AFailedSaveGivesNoReport) {
    // The folder "gone" is never created, so the log cannot be written there.
    TBrowserFixture f(EncodeDateTime(2024, 3, 13, 12), NewTempDir() + QStringLiteral("/gone"));
    for (int d = 1; d <= 3; ++d) f.Add("anna", "Provider", Day(d));
    ShowMarch(f);
    TMessageBoxRecorder boxes(IdYes);
    f.Browser->MnuDeleteClick();
    // The records leave the log in memory although the save fails.
    EXPECT_EQ(f.Log.Count(), 0);
    EXPECT_TRUE(f.Log.Modified());  // the save on exit tries again
    // The question and a message about the failure may be among the boxes. The question says
    // "Delete 3 record(s)?", which does not contain "deleted".
    for (const TMessageBoxRequest& box : boxes.Boxes)
        EXPECT_FALSE(box.Text.contains(QStringLiteral("deleted"))) << box.Text.toStdString();
}

TEST(Commands, SelectAllHelpAndBugReport) {
    TBrowserFixture f;
    for (int d = 1; d <= 3; ++d) f.Add("anna", "Provider", Day(d));
    ShowMarch(f);
    TLogBrowser& b = *f.Browser;
    b.MnuSelectAllClick();
    EXPECT_EQ(f.View.Selected, (std::vector<TRowRange>{{0, 2}}));
    // The status line shows the selected rows' sums, so selecting them asks for new totals.
    EXPECT_TRUE(b.Dispatcher().TotalsRequested);

    TMessageBoxRecorder boxes;
    // A language folder without index.html is used all the same.
    QDir(f.ManualFolder).mkpath(QStringLiteral("RU"));
    // The page lies in the manual's main folder only, and the folder RU stays empty.
    WriteFile(f.ManualFolder + QStringLiteral("/index.html"), "<html></html>");
    f.Sign = QStringLiteral("RU");
    b.MnuHelpContentsClick();
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_EQ(boxes.Boxes[0].Text,
              QStringLiteral("No manual:\r") + f.ManualFolder + QStringLiteral("/RU/index.html"));
    // The missing page is noticed before anything is handed to the opener.
    EXPECT_TRUE(f.Opened.isEmpty());
    // There is no EN folder, so the page of the main folder is used.
    f.Sign = QStringLiteral("EN");
    b.MnuHelpContentsClick();
    ASSERT_EQ(f.Opened.size(), 1);
    EXPECT_EQ(f.Opened[0], QUrl::fromLocalFile(f.ManualFolder + QStringLiteral("/index.html")));

    b.MnuBugReportClick();
    ASSERT_EQ(f.Opened.size(), 2);
    EXPECT_EQ(f.Opened[1].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:dev@orvane.invalid?subject=Orvane%201.2.3%20Bug%20Report"));
    // A mail address in the options takes the place of the built-in one.
    f.Options.SetMakerMail(QStringLiteral("help@example.org"));
    f.OpenWorks = false;
    boxes.Boxes.clear();
    b.MnuBugReportClick();
    // The failed opening was still asked for and recorded; the box then shows the address and the
    // subject, so the user can write by hand.
    EXPECT_EQ(f.Opened[2].path(), QStringLiteral("help@example.org"));
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_EQ(boxes.Boxes[0].Text,
              QStringLiteral("Cannot open:\rhelp@example.org\rOrvane 1.2.3 Bug Report"));
}

TEST(Dispatcher, RunsThePendingJobsInOrderAndGoesOnAfterAFailure) {
    TBrowserDispatcher d;
    QStringList ran;
    d.SetJobs({[&] { ran << "log"; }, [&] { ran << "presets"; },
               [&] {
                   ran << "fill";
                   throw std::runtime_error("fails");
               },
               [&] { ran << "totals"; }, [&] { ran << "hide"; }});
    // Raised in another order than the jobs run, to show that the order of SetJobs decides.
    d.TotalsRequested = d.HideAppRequested = d.RefillRequested = d.PresetsRequested = true;
    d.Start();
    d.Run();
    // The exception from the fill is held back inside Run, and the totals and hide jobs still
    // follow.
    EXPECT_EQ(ran, (QStringList{"log", "presets", "fill", "totals", "hide"}));
    // The failed fill's flag is cleared too, so it is not tried again at each run.
    EXPECT_FALSE(d.RefillRequested || d.TotalsRequested || d.PresetsRequested ||
                 d.HideAppRequested);
    ran.clear();
    d.Run();
    // The log job has no flag and runs each time.
    EXPECT_EQ(ran, QStringList{"log"});
}

// Nothing asked, nothing runs: an idle window does not wake the program ten
// times a second. A flag raised starts the timer once; a stopped one stays still.
TEST(Dispatcher, TheTimerRunsOnlyForARaisedFlag) {
    TBrowserDispatcher d;
    int totals = 0;
    d.SetJobs({[] {}, [] {}, [] {}, [&] { ++totals; }, [] {}});
    // Raised before Start: the flag is remembered but does not start the timer.
    d.TotalsRequested = true;
    EXPECT_FALSE(d.QuickTimer()->isActive());
    // Finds the raised flag and starts the timer for it.
    d.Start();
    ASSERT_TRUE(d.QuickTimer()->isActive());
    EXPECT_EQ(d.QuickTimer()->interval(), 100);
    d.Run();
    EXPECT_EQ(totals, 1);
    // The run has cleared the last flag, so the timer stops by itself.
    EXPECT_FALSE(d.QuickTimer()->isActive());
    // The assignment itself starts the timer, so the flags are more than plain bools and callers
    // need no second call.
    d.TotalsRequested = true;
    EXPECT_TRUE(d.QuickTimer()->isActive());
    d.Run();
    EXPECT_EQ(totals, 2);
    EXPECT_FALSE(d.QuickTimer()->isActive());
    d.Stop();
    d.RefillRequested = true;
    EXPECT_FALSE(d.QuickTimer()->isActive());
}

// ---- the stored state

TEST(BrowserState, ComesBackAfterARestart) {
    TBrowserFixture f;
    // Periods are fractions of a day, 6.0 / 24 being six o'clock. The two connections get
    // different ones, so a preset taken for the wrong connection would show in FirstTime below.
    TPriceRule* r = Rule(f.Rules, PkPhoneTime, 1);
    r->ConnName = QStringLiteral("Mobile");
    r->PeriodFrom = 6.0 / 24;
    r->PeriodTo = 9.0 / 24;
    TPriceRule* other = Rule(f.Rules, PkPhoneTime, 1);
    other->ConnName = QStringLiteral("Provider");
    other->PeriodFrom = 1.0 / 24;
    other->PeriodTo = 2.0 / 24;
    f.Add("anna", "Provider", Day(1));
    f.Add("anna", "Mobile", Day(2));
    TLogBrowser& b = *f.Browser;
    b.LoadBrowserState();  // nothing stored: the defaults
    EXPECT_EQ(b.Controls().Preset, DpCurrentMonth);
    EXPECT_EQ(b.Controls().AdvPreset, 1);
    EXPECT_EQ(f.View.TreeWidth, 180);
    EXPECT_EQ(b.CurrentNode(), b.Tree().Root());

    b.CbTreeModeChange(TmByUserName);
    // The node is chosen before the preset, since the periods offered from position 2 on depend on
    // its connection.
    b.SelectNode(f.Node("anna", "Mobile"));
    b.CbAdvPresetChange(2);  // Mobile's own period
    // Editing a date turns the preset into the user-defined one, which is what makes the dates
    // themselves worth restoring.
    b.DEdFirstChange(Day(3));
    b.DEdLastChange(Day(9));
    b.SbAdvFilterClick(true);
    f.View.TreeWidth = 222;
    b.SaveBrowserState();

    // A blank view, so the tree width and the filter's visibility can come only from the stored
    // state.
    f.View = TFakeView();
    f.Make();
    TLogBrowser& again = *f.Browser;
    again.LoadBrowserState();
    EXPECT_EQ(again.TreeMode(), TmByUserName);
    // Compared with a node of the new tree, as the old nodes went with the old browser.
    EXPECT_EQ(again.CurrentNode(), f.Node("anna", "Mobile"));
    EXPECT_EQ(again.Controls().Preset, DpUserDefined);
    // Noon was passed in, but the date controls hold whole days.
    EXPECT_EQ(again.Controls().FirstDate, Day(3, 0));
    EXPECT_EQ(again.Controls().LastDate, Day(9, 0));
    EXPECT_EQ(again.Controls().AdvPreset, 2);
    EXPECT_EQ(again.Controls().FirstTime, 6.0 / 24);
    EXPECT_TRUE(f.View.AdvShown);
    EXPECT_EQ(f.View.TreeWidth, 222);

    // "Current week" with the times user defined: the pickers start as designed.
    again.SetPreset(DpCurrentWeek);
    // Changing a time by hand moves the time preset to 0, "User defined".
    again.TPicFirstChange(0.3);
    again.SaveBrowserState();
    f.Make();
    f.Browser->LoadBrowserState();
    // The 13th is a Wednesday, so the week begins on Monday the 11th; the dates are worked out
    // from the clock again.
    EXPECT_EQ(f.Browser->Controls().FirstDate, Day(11, 0));
    EXPECT_EQ(f.Browser->Controls().AdvPreset, 0);
    // The 0.3 does not return: with position 0 stored, the pickers keep their initial times.
    EXPECT_EQ(f.Browser->Controls().FirstTime, 0.0);
    EXPECT_EQ(f.Browser->Controls().LastTime, DesignLastTime);
}

TEST(BrowserState, DamagedValuesFallBack) {
    TBrowserFixture f;
    f.Add("anna", "Provider", Day(1));
    // Each value is bad or at an edge in its own way: a date that does not parse, a tree mode that
    // does not exist and an index far beyond the few nodes of a one-record tree. Each has to fall
    // back without spoiling the others.
    f.Store.WriteInteger(QStringLiteral("Main/Filter"), QStringLiteral("Preset"), 0);
    f.Store.WriteInteger(QStringLiteral("Main/Filter"), QStringLiteral("AdvPreset"), 0);
    f.Store.WriteText(QStringLiteral("Main/Filter"), QStringLiteral("FirstDate"),
                      QStringLiteral("junk"));
    f.Store.WriteInteger(QStringLiteral("Main/Tree"), QStringLiteral("Mode"), 7);
    f.Store.WriteInteger(QStringLiteral("Main/Tree"), QStringLiteral("Index"), 99);
    f.Browser->LoadBrowserState();
    EXPECT_EQ(f.Browser->Controls().Preset, DpUserDefined);
    EXPECT_EQ(f.Browser->Controls().FirstDate, Day(13, 0));  // as it was: today
    EXPECT_EQ(f.Browser->Controls().AdvPreset, 0);
    EXPECT_EQ(f.Browser->TreeMode(), TmByConnection);
    EXPECT_EQ(f.Browser->CurrentNode(), f.Browser->Tree().Root());
}

}  // namespace
