// The browser's tree, its filters and presets, on plain objects.
#include <gtest/gtest.h>

#include "browser/record_filter.h"
#include "browser/record_tree.h"
#include "browser_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Checks the log browser's tree, record filter and presets by calling the browser's handlers
// directly on a fixture that holds a log, price rules and a clock. Records are added first, then
// the tree is built, then nodes are selected or controls changed. A change that needs a new list
// raises RefillRequested, and the list takes over the controls when Dispatch runs, so tests read
// the flag before it and the rows or the list's filter after it. The filter and the date presets
// are also tested on their own, over tables of cases.
TDateTime Day(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return EncodeDateTime(y, m, d, h, min, s);
}

std::vector<QString> Texts(const TTreeNode* node) {
    std::vector<QString> out;
    for (const auto& child : node->Children) out.push_back(child->Text);
    return out;
}

using Names = std::vector<QString>;

// bert dials first; anna uses Mobile before bert does.
void AddGroups(TBrowserFixture& f) {
    // The order of these rows decides what the tests expect. By connection the tree is Provider
    // (bert, anna), Mobile (anna, bert); by user it is bert (Provider, Mobile), anna (Mobile,
    // Provider).
    f.Add("bert", "Provider", Day(2024, 3, 1, 8));
    f.Add("anna", "Mobile", Day(2024, 3, 2, 9));
    f.Add("anna", "Provider", Day(2024, 3, 3, 10));
    f.Add("bert", "Mobile", Day(2024, 3, 4, 11));
}

TEST(BrowserTree, GroupsInTheOrderNamesFirstOccurInEitherMode) {
    TBrowserFixture f;
    AddGroups(f);
    TRecordTreeModel& tree = f.Browser->Tree();

    tree.Build(f.Log, TmByConnection, QStringLiteral("All"));
    const TTreeNode* root = tree.Root();
    EXPECT_EQ(root->Text, QStringLiteral("All"));
    EXPECT_EQ(root->Image, TiAllRecords);
    EXPECT_EQ(Texts(root), (Names{"Provider", "Mobile"}));
    EXPECT_EQ(Texts(root->Children[0].get()), (Names{"bert", "anna"}));
    EXPECT_EQ(Texts(root->Children[1].get()), (Names{"anna", "bert"}));
    const TTreeNode* conn = root->Children[0].get();
    EXPECT_EQ(conn->Image, TiConnection);
    // A first-level node carries only the name it groups by. The empty user name is what makes it
    // stand for the connection with all its users.
    EXPECT_TRUE(conn->Data.UserName.isEmpty());
    EXPECT_EQ(conn->Data.ConnName, QStringLiteral("Provider"));
    const TTreeNode* user = conn->Children[1].get();
    EXPECT_EQ(user->Image, TiUser);
    EXPECT_EQ(user->Data.UserName, QStringLiteral("anna"));
    EXPECT_EQ(user->Data.ConnName, QStringLiteral("Provider"));
    // One root, two connections and two users under each: 1 + 2 + 4 = 7.
    EXPECT_EQ(tree.NodeCount(), 7);

    tree.Build(f.Log, TmByUserName, QStringLiteral("All"));
    root = tree.Root();
    EXPECT_EQ(Texts(root), (Names{"bert", "anna"}));
    EXPECT_EQ(Texts(root->Children[0].get()), (Names{"Provider", "Mobile"}));
    EXPECT_EQ(root->Children[0]->Image, TiUser);
    EXPECT_EQ(root->Children[0]->Children[0]->Image, TiConnection);

    // Full tree order, root 0, both ways.
    for (int i = 0; i < tree.NodeCount(); ++i) EXPECT_EQ(tree.AbsoluteIndex(tree.NodeAt(i)), i);
    // Valid indexes run from 0 to 6 here, so 7 and -1 are the nearest ones outside and must give
    // null.
    EXPECT_EQ(tree.NodeAt(tree.NodeCount()), nullptr);
    EXPECT_EQ(tree.NodeAt(-1), nullptr);
}

TEST(BrowserTree, NamesThatDifferInCaseAreTwoNodes) {
    TBrowserFixture f;
    f.Add("anna", "Provider", Day(2024, 3, 1));
    f.Add("anna", "provider", Day(2024, 3, 2));
    f.Add("Anna", "Provider", Day(2024, 3, 3));
    TRecordTreeModel& tree = f.Browser->Tree();
    tree.Build(f.Log, TmByConnection, QString());
    EXPECT_EQ(Texts(tree.Root()), (Names{"Provider", "provider"}));
    EXPECT_EQ(Texts(tree.Root()->Children[0].get()), (Names{"anna", "Anna"}));
    // The empty user name asks for a connection node of the first level. The lookup has to respect
    // case as the grouping does, or it would stop at Children[0].
    EXPECT_EQ(tree.FindTreeNode(nullptr, QString(), QStringLiteral("provider")),
              tree.Root()->Children[1].get());
}

TEST(BrowserTree, SwitchingTheModeReselectsTheGroup) {
    TBrowserFixture f;
    AddGroups(f);
    TLogBrowser& b = *f.Browser;
    b.BuildTree();
    EXPECT_EQ(b.CurrentNode(), b.Tree().Root());

    // Level 2, anna on Provider: the same pair in the other mode.
    b.SelectNode(f.Node("anna", "Provider"));
    b.CbTreeModeChange(TmByUserName);
    ASSERT_NE(b.CurrentNode(), nullptr);
    EXPECT_EQ(b.CurrentNode()->Level(), 2);
    EXPECT_EQ(b.CurrentNode()->Parent->Text, QStringLiteral("anna"));
    EXPECT_EQ(b.CurrentNode()->Text, QStringLiteral("Provider"));
    EXPECT_EQ(b.StatusText(0), QStringLiteral("anna, Provider"));

    // Level 1, the connection Mobile: the first node in tree order that names
    // it, which is Mobile under bert, who comes first in the log.
    b.CbTreeModeChange(TmByConnection);
    b.SelectNode(b.Tree().FindTreeNode(b.Tree().Root(), QString(), QStringLiteral("Mobile")));
    EXPECT_EQ(b.StatusText(0), QStringLiteral("Mobile"));
    EXPECT_EQ(b.SelConnName(), QStringLiteral("Mobile"));
    EXPECT_TRUE(b.SelUserName().isEmpty());
    b.CbTreeModeChange(TmByUserName);
    EXPECT_EQ(b.CurrentNode()->Parent->Text, QStringLiteral("bert"));
    EXPECT_EQ(b.CurrentNode()->Text, QStringLiteral("Mobile"));
    // Before the switch the user name was empty and all Mobile records were meant. The node found
    // is a leaf, so the selection is now narrowed to bert's.
    EXPECT_EQ(b.SelUserName(), QStringLiteral("bert"));
    EXPECT_EQ(b.SelConnName(), QStringLiteral("Mobile"));
}

TEST(BrowserTree, AGroupWhoseRecordsWentSelectsTheRoot) {
    TBrowserFixture f;
    AddGroups(f);
    TLogBrowser& b = *f.Browser;
    b.BuildTree();
    b.SelectNode(f.Node("anna", "Mobile"));
    // Row 1 is anna's only Mobile record, so the rebuilt tree has no such pair. Mobile itself
    // stays because of bert's row 3, yet the selection goes to the root and not to the former
    // parent.
    f.Log.Delete(1);
    b.ReloadLog();  // the log is modified, so only the tree is rebuilt
    EXPECT_EQ(b.CurrentNode(), b.Tree().Root());
    EXPECT_EQ(b.StatusText(0), QStringLiteral("All records"));
}

TEST(BrowserTree, AnEmptyLogHasTheRootAndAListWithColumnsAndNoRows) {
    TBrowserFixture f;
    TLogBrowser& b = *f.Browser;
    b.BuildTree();
    EXPECT_EQ(b.Tree().NodeCount(), 1);
    f.Dispatch();
    EXPECT_EQ(b.List().columnCount(), ColumnKindCount);
    EXPECT_EQ(b.List().RowCount(), 0);
    EXPECT_EQ(b.StatusText(1), QStringLiteral("0/0"));
}

// ---- the two record tests

TEST(RecordFilter, DateAndTimeTests) {
    const TDateTime march13 = Day(2024, 3, 13);
    // One record start against one filter. First and Last are whole days, FirstTime and LastTime
    // fractions of a day. Passes is the result of both tests together, each with its own exclude
    // flag.
    struct TCase {
        const char* Edge;
        TDateTime Start;
        TDateTime First, Last;
        bool Exclude;
        double FirstTime, LastTime;
        bool AdvExclude;
        bool Passes;
    };
    // 6:00 is 0.25 and 22:00 about 0.9167 of a day. A range from ten to six does not wrap over
    // midnight but is empty: 23:00 fails it, and with AdvExclude noon passes. The night is
    // therefore written as six to ten excluded, where 6:00:00 fails because the bound belongs to
    // the range.
    const double six = 6.0 / 24, ten = 22.0 / 24;
    // A last date of 0 lies before the first date, so the date range is empty: the record fails,
    // and with Exclude it passes. In the last case a start 1e-11 days below March 14, less than a
    // microsecond, must count as 0:00 on the 14th in both the date and the time test.
    const TCase cases[] = {
        {"last second of the day, full day", Day(2024, 3, 13, 23, 59, 59), march13, march13, false,
         0, FullDayLastTime, false, true},
        {"last second, design last time", Day(2024, 3, 13, 23, 59, 59), march13, march13, false, 0,
         DesignLastTime, false, true},
        {"day after the range", Day(2024, 3, 14), march13, march13, false, 0, FullDayLastTime,
         false, false},
        {"outside with Exclude", Day(2024, 3, 14), march13, march13, true, 0, FullDayLastTime,
         false, true},
        {"inside with Exclude", Day(2024, 3, 13, 9), march13, march13, true, 0, FullDayLastTime,
         false, false},
        {"empty last date", Day(2024, 3, 13, 9), march13, 0, false, 0, FullDayLastTime, false,
         false},
        {"empty last date, Exclude", Day(2024, 3, 13, 9), march13, 0, true, 0, FullDayLastTime,
         false, true},
        {"first time after the last", Day(2024, 3, 13, 23), march13, march13, false, ten, six,
         false, false},
        {"first after last, Exclude", Day(2024, 3, 13, 12), march13, march13, false, ten, six, true,
         true},
        {"night: before six", Day(2024, 3, 13, 5, 59, 59), march13, march13, false, six, ten, true,
         true},
        {"night: at six", Day(2024, 3, 13, 6), march13, march13, false, six, ten, true, false},
        {"night: after ten", Day(2024, 3, 13, 22, 0, 1), march13, march13, false, six, ten, true,
         true},
        {"a hair below midnight is midnight", Day(2024, 3, 14) - 1e-11, Day(2024, 3, 14),
         Day(2024, 3, 14), false, 0, 0, false, true},
    };
    for (const TCase& c : cases) {
        TRecordFilter f;
        f.FirstDate = c.First;
        f.LastDate = c.Last;
        f.Exclude = c.Exclude;
        f.FirstTime = c.FirstTime;
        f.LastTime = c.LastTime;
        f.AdvExclude = c.AdvExclude;
        // The filter's names stay unset, and a record that has names must pass all the same.
        EXPECT_EQ(f.PassesDate(c.Start) && f.PassesTime(c.Start), c.Passes) << c.Edge;
        TLogRecord r;
        r.UserName = QStringLiteral("anna");
        r.ConnName = QStringLiteral("Provider");
        r.Start = c.Start;
        EXPECT_EQ(f.Passes(r), c.Passes) << c.Edge;
    }
    // 0.999999 of a day is 23:59:59.91.
    EXPECT_NEAR(FullDayLastTime * SecondsPerDay, 86399.91, 0.01);
}

TEST(RecordFilter, NamesMustMatchExactly) {
    TBrowserFixture f;
    f.Add("anna", "Provider", Day(2024, 3, 13, 9));
    f.Add("Anna", "Provider", Day(2024, 3, 13, 9));
    f.Add("anna", "Mobile", Day(2024, 3, 13, 9));
    TRecordFilter filter;
    // All three records lie on this day, so only the names separate them. Row 1 drops out for its
    // capital letter, and the connection name then removes row 2.
    filter.FirstDate = filter.LastDate = Day(2024, 3, 13);
    filter.UserName = QStringLiteral("anna");
    EXPECT_EQ(FilteredRows(f.Log, filter), (std::vector<uint32_t>{0, 2}));
    filter.ConnName = QStringLiteral("Provider");
    EXPECT_EQ(FilteredRows(f.Log, filter), (std::vector<uint32_t>{0}));
}

// ---- the presets

TEST(DatePresets, WeeksRunMondayToSundayAndMonthsKnowTheirLength) {
    struct TCase {
        const char* Edge;
        int Preset;
        TDateTime Today, First, Last;
    };
    // March 17, 2024 is a Sunday and closes the week begun on the 11th. January 3, 2024 is a
    // Wednesday whose week starts on January 1, so the previous one is December 25 to 31. March 31
    // gives the whole of February, although February has no 31st. A time of day in Today must not
    // show in the range.
    const TCase cases[] = {
        {"today", DpToday, Day(2024, 3, 13, 15), Day(2024, 3, 13), Day(2024, 3, 13)},
        {"yesterday over a month end", DpYesterday, Day(2024, 3, 1, 0, 0, 1), Day(2024, 2, 29),
         Day(2024, 2, 29)},
        {"current week on a Sunday", DpCurrentWeek, Day(2024, 3, 17, 20), Day(2024, 3, 11),
         Day(2024, 3, 17)},
        {"current week on a Monday", DpCurrentWeek, Day(2024, 3, 11, 8), Day(2024, 3, 11),
         Day(2024, 3, 17)},
        {"previous week over a year end", DpPreviousWeek, Day(2024, 1, 3), Day(2023, 12, 25),
         Day(2023, 12, 31)},
        {"current month in a leap February", DpCurrentMonth, Day(2024, 2, 10), Day(2024, 2, 1),
         Day(2024, 2, 29)},
        {"current month in a common February", DpCurrentMonth, Day(2023, 2, 10), Day(2023, 2, 1),
         Day(2023, 2, 28)},
        {"previous month in January", DpPreviousMonth, Day(2024, 1, 31), Day(2023, 12, 1),
         Day(2023, 12, 31)},
        {"previous month in March of a leap year", DpPreviousMonth, Day(2024, 3, 31),
         Day(2024, 2, 1), Day(2024, 2, 29)},
    };
    for (const TCase& c : cases) {
        // No case expects -1, so an output left unwritten cannot pass.
        TDateTime first = -1, last = -1;
        ASSERT_TRUE(DatePresetRange(c.Preset, c.Today, &first, &last)) << c.Edge;
        EXPECT_EQ(first, c.First) << c.Edge;
        EXPECT_EQ(last, c.Last) << c.Edge;
    }
    // Without a range to give, for user defined as for an unknown number, the function returns
    // false and leaves both outputs as the caller had them.
    TDateTime first = 7, last = 8;
    EXPECT_FALSE(DatePresetRange(DpUserDefined, Day(2024, 3, 13), &first, &last));
    EXPECT_FALSE(DatePresetRange(9, Day(2024, 3, 13), &first, &last));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 8);
}

TEST(DatePresets, EditingADateIsUserDefinedAndWaitsForARefill) {
    TBrowserFixture f;
    TLogBrowser& b = *f.Browser;
    b.BuildTree();
    f.Dispatch();
    b.SetPreset(DpCurrentMonth);
    EXPECT_TRUE(b.Dispatcher().RefillRequested);
    EXPECT_EQ(b.Controls().FirstDate, Day(2024, 3, 1));
    EXPECT_EQ(b.Controls().LastDate, Day(2024, 3, 31));
    f.Dispatch();

    b.DEdFirstChange(Day(2024, 3, 5, 14));
    EXPECT_EQ(b.Controls().Preset, DpUserDefined);
    EXPECT_EQ(b.Controls().FirstDate, Day(2024, 3, 5));
    EXPECT_FALSE(b.Dispatcher().RefillRequested);
    // The range counts from the next refill on.
    EXPECT_EQ(b.List().Filter().FirstDate, Day(2024, 3, 1));
    b.SbUpdateListClick();
    f.Dispatch();
    EXPECT_EQ(b.List().Filter().FirstDate, Day(2024, 3, 5));

    // Midnight moves a preset to the new day; "User defined" stays.
    b.SetPreset(DpToday);
    f.Dispatch();
    // MoveDateFilterToNewDay takes the day from the clock, so the clock has to be set first.
    f.Clock.Set(Day(2024, 3, 14, 0, 0, 1));
    b.MoveDateFilterToNewDay();
    EXPECT_EQ(b.Controls().FirstDate, Day(2024, 3, 14));
    EXPECT_TRUE(b.Dispatcher().RefillRequested);
    f.Dispatch();
    // This edit makes the preset user defined, so the second move has no range to work out again:
    // the 20th stays and no refill is requested.
    b.DEdLastChange(Day(2024, 3, 20));
    b.MoveDateFilterToNewDay();
    EXPECT_EQ(b.Controls().LastDate, Day(2024, 3, 20));
    EXPECT_FALSE(b.Dispatcher().RefillRequested);
}

// The periods are fractions of a day, as Hms makes them. A rule with an empty conn is offered at
// the root but not at a connection's node.
TPriceRule* AddRule(TPriceRules& rules, const QString& conn, const QString& name, double from,
                    double to) {
    TPriceRule* r = rules.AddNew(PkPhoneTime);
    r->ConnName = conn;
    r->Name = name;
    r->PeriodFrom = from;
    r->PeriodTo = to;
    return r;
}

// Turns a clock time into a fraction of a day: 8:00:00 is 28800 / 86400, one third. Rules and
// expected values both come from this formula, so the tests can compare the doubles for equality.
double Hms(int h, int m, int s) { return (h * 3600 + m * 60 + s) / SecondsPerDay; }

TEST(TimePresets, EachEntryGivesItsTimes) {
    TBrowserFixture f;
    AddRule(f.Rules, "Provider", "Day", Hms(8, 0, 0), Hms(19, 59, 59));
    // A period counts as the whole day within 8.64 seconds of either end.
    AddRule(f.Rules, "Provider", "All day", Hms(0, 0, 0), Hms(23, 59, 59));  // no entry
    AddRule(f.Rules, "Provider", "Almost", Hms(0, 0, 5), Hms(23, 59, 59));   // no entry
    AddRule(f.Rules, "Mobile", "Late", Hms(0, 0, 9), Hms(23, 59, 59));       // an entry
    AddRule(f.Rules, QString(), "Any", Hms(20, 0, 0), Hms(23, 0, 0));
    f.Add("anna", "Provider", Day(2024, 3, 13, 9));
    f.Add("anna", "Mobile", Day(2024, 3, 13, 9));
    TLogBrowser& b = *f.Browser;
    b.BuildTree();

    // The root lists every rule's period but the whole day's.
    ASSERT_EQ(b.Controls().AdvTexts.size(), 5);
    EXPECT_EQ(b.Controls().AdvTexts[0], QStringLiteral("User defined"));
    EXPECT_EQ(b.Controls().AdvTexts[1], QStringLiteral("Full day"));
    EXPECT_TRUE(b.Controls().AdvTexts[2].endsWith(QStringLiteral(" - Day")));
    EXPECT_TRUE(b.Controls().AdvTexts[2].contains(QStringLiteral(" .. ")));
    struct TCase {
        int Entry;
        double First, Last;
    };
    // The first case expects entry 0 to leave these times alone, so they must be set before the
    // loop. The flag is lowered here and after each case so that a case sees only its own request.
    b.TPicFirstChange(Hms(1, 2, 3));
    b.TPicLastChange(Hms(4, 5, 6));
    b.Dispatcher().RefillRequested = false;
    const TCase cases[] = {
        {0, Hms(1, 2, 3), Hms(4, 5, 6)},  // user defined: the times stay
        {1, 0.0, 0.999999},               // full day: not a whole 1.0
        {2, Hms(8, 0, 0), Hms(19, 59, 59)},
        {3, Hms(0, 0, 9), Hms(23, 59, 59)},
        {4, Hms(20, 0, 0), Hms(23, 0, 0)},
    };
    for (const TCase& c : cases) {
        b.CbAdvPresetChange(c.Entry);
        EXPECT_EQ(b.Controls().AdvPreset, c.Entry);
        EXPECT_EQ(b.Controls().FirstTime, c.First) << c.Entry;
        EXPECT_EQ(b.Controls().LastTime, c.Last) << c.Entry;
        EXPECT_EQ(b.Dispatcher().RefillRequested, c.Entry != 0) << c.Entry;
        b.Dispatcher().RefillRequested = false;
    }
    // Editing a time is user defined.
    b.TPicLastChange(Hms(5, 0, 0));
    EXPECT_EQ(b.Controls().AdvPreset, 0);

    // A connection's node lists the rules of exactly that name.
    b.SelectNode(f.Node(QString(), "Mobile"));
    // The two fixed entries and Late. Any, whose connection name is empty, is not offered here.
    ASSERT_EQ(b.Controls().AdvTexts.size(), 3);
    EXPECT_TRUE(b.Controls().AdvTexts[2].endsWith(QStringLiteral(" - Late")));
    b.SelectNode(f.Node("anna", "Provider"));
    ASSERT_EQ(b.Controls().AdvTexts.size(), 3);
    EXPECT_TRUE(b.Controls().AdvTexts[2].endsWith(QStringLiteral(" - Day")));
    // A chosen entry the new list lacks becomes its last.
    b.SelectNode(b.Tree().Root());
    // Entry 4 at the root is Any, while Mobile's list ends at entry 2, Late. The times move with
    // the entry, so the first time goes from 20:00:00 to 0:00:09.
    b.CbAdvPresetChange(4);
    b.SelectNode(f.Node(QString(), "Mobile"));
    EXPECT_EQ(b.Controls().AdvPreset, 2);
    EXPECT_EQ(b.Controls().FirstTime, Hms(0, 0, 9));
}

}  // namespace
