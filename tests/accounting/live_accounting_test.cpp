/*
 * Drives the live accounting one tick at a time and compares what reaches an information panel and
 * a tray icon with hand-worked values. The fixture joins a log, price rules and a cost calculator
 * to a clock that the tests move by hand, and passes in a panel and a tray that record what they
 * are told. A test first sets rules, options or log records, then calls Run with the connections
 * of that tick. Figures taken from the log are cached per call between ticks, so records have to
 * be added before the tick that first reads them.
 */
#include "accounting/live_accounting.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QPair>
#include <tuple>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "platform/link_monitor.h"
#include "settings/options.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct TPanel : TInfoPanelSink {
    // Starts at -1 so that a reported count of 0 can be told from no report.
    int Rows = -1;
    int Begins = 0, Ends = 0;
    QMap<QPair<int, int>, QString> Cells;  // (column, row)
    QList<std::tuple<int, int, int>> Samples;
    void SetRowCount(int count) override { Rows = count; }
    void BeginUpdate() override { ++Begins; }
    void SetCell(int column, int row, const QString& text) override { Cells[{column, row}] = text; }
    void AddGraphSample(int column, int row, int level) override {
        Samples.append({column, row, level});
    }
    void EndUpdate() override { ++Ends; }
    void ResetGraph(int column, int row) override { Resets.append({column, row}); }
    void RemoveRow(int row) override { Removed.append(row); }
    QList<QPair<int, int>> Resets;
    QList<int> Removed;
    // A cell that was never written reads as "<unset>", so a test expecting an empty string also
    // proves that the cell was written.
    QString Cell(int column, int row = 0) const {
        return Cells.value({column, row}, QStringLiteral("<unset>"));
    }
};

struct TTray : TTraySink {
    // Starts as connected, so the first tick without connections has a change to make. CurrentIcon
    // returns the last icon set, and the accounting picks the next one from it.
    int Icon = TrayIconConnected;
    QString Hint;
    QList<int> Icons;
    int Hints = 0;
    int CurrentIcon() const override { return Icon; }
    void SetIcon(int index) override {
        Icon = index;
        Icons.append(index);
    }
    void SetHint(const QString& hint) override {
        Hint = hint;
        ++Hints;
    }
};

const QString Office = QStringLiteral("Office");
const QString Alice = QStringLiteral("alice");

// Fixes the entry and user to the names that Connection() also uses, so the log and the live call
// speak of the same ones.
void AddRecord(TZuLog& log, TDateTime start, int32_t phone, int32_t ras, qint64 tx, qint64 rx) {
    test::AddRecord(log, Office, start, phone, ras, tx, rx, Alice);
}

class LiveAccounting : public ::testing::Test {
  protected:
    // Members are built in the order they are declared, not in the order listed here. Live has to
    // stay last, since it is handed the others, and Log has to follow Clock. The clock stands at
    // noon on 13 March 2024 until a test advances it.
    LiveAccounting()
        : Clock(EncodeDateTime(2024, 3, 13, 12, 0, 0)),
          Log(NewTempDir() + QStringLiteral("/orvane.txt"), Clock),
          Costs(Rules, &Log),
          Live(Costs, Rules, Options, Clock, Messages, &Panel, &Tray) {}

    void SetUp() override {
        Messages.Set(QStringLiteral("MsgDisconnected"), QStringLiteral("Not connected"));
    }
    void TearDown() override { Log.SetModified(false); }

    // Prices one unit: a minute for the time kinds, a kilobyte for the traffic kinds. The list
    // owns the rule.
    TPriceRule* AddRule(int kind, double price) {
        TPriceRule* r = Rules.AddNew(TPriceKind(kind));
        r->UnitSize = 1;
        r->Price = price;
        return r;
    }

    // Call 1 unless told: a call is known to the accounting by its number.
    TConnectionFields Connection(bool connected, int32_t phone = 60, int32_t ras = 50) {
        TConnectionFields c;
        c.CallId = 1;
        c.RasConn.EntryName = Office;
        c.UserName = Alice;
        c.RasStatus.State = connected ? LsConnected : 0x7fff;  // no state name
        // Moments are counted in days, so the seconds are divided by the length of a day. With the
        // default 60 the call began at 11:59:00.
        c.SessionStart = Clock.Now() - phone / SecondsPerDay;
        c.PhoneSeconds = phone;
        // A call that is not up has neither connection time nor bytes, whatever was asked for. The
        // speeds below are set either way.
        c.RasSeconds = connected ? ras : 0;
        c.TxBytes = connected ? 1536 : 0;
        c.RxBytes = connected ? 2048 : 0;
        c.TxRate = 512;
        c.RxRate = 1024;
        return c;
    }
    // The views point into the caller's list, so they hold for this one tick and no longer.
    void Run(const QList<TConnectionFields>& connections) {
        QList<const TConnectionFields*> views;
        for (const TConnectionFields& c : connections) views.append(&c);
        Live.Run(views);
    }
    // Works before any tick has seen the call, which lets a test fill in figures ahead of Run. To
    // ask whether a cache exists, use HasCache.
    TAccountingCache& Cache() { return Live.CacheOf(1); }

    void AllCellsOff() {
        for (TOptionId id :
             {TOptionId::IpConnName, TOptionId::IpPhoneTime, TOptionId::IpPhoneCost,
              TOptionId::IpPhoneMonthTime, TOptionId::IpPhoneMonthCost, TOptionId::IpConnTime,
              TOptionId::IpConnCost, TOptionId::IpConnMonthTime, TOptionId::IpConnMonthCost,
              TOptionId::IpTrafficCount, TOptionId::IpTrafficCost, TOptionId::IpTrafficAverage,
              TOptionId::IpTrafficRx, TOptionId::IpTrafficTx, TOptionId::IpTrafficTot})
            Options.SetValue(id, false);
    }

    TManualClock Clock;
    TMessageTable Messages;
    TPriceRules Rules;
    TZuLog Log;
    TCostCalculator Costs;
    TOptions Options;
    TPanel Panel;
    TTray Tray;
    TLiveAccounting Live;
};

TEST_F(LiveAccounting, NoConnectionShowsDisconnectedOnce) {
    Run({});
    EXPECT_EQ(Panel.Rows, 0);
    EXPECT_EQ(Panel.Begins, 0);
    EXPECT_EQ(Tray.Icons, QList<int>{TrayIconDisconnected});
    EXPECT_EQ(Tray.Hint, QStringLiteral("Not connected"));
    Run({});
    EXPECT_EQ(Tray.Icons.size(), 1);  // already showing icon 0
    EXPECT_EQ(Tray.Hints, 1);
}

TEST_F(LiveAccounting, TelephoneCellWithMonthFigures) {
    // The four flags switch time, cost, month time and month cost. The month part adds the running
    // call to what was logged: 3600 + 312 seconds is 1:05:12, and 10 + 1.20 is 11.20. An equals
    // sign appears only between a time and a cost that are both shown.
    EXPECT_EQ(Live.TimeCell(true, true, true, true, PkPhoneTime, 312, 1.2, 3600, 10),
              QStringLiteral("0:05:12=$1.20 [1:05:12=$11.20]"));
    EXPECT_EQ(Live.TimeCell(false, true, false, true, PkPhoneTime, 312, 1.2, 3600, 10),
              QStringLiteral("$1.20 [$11.20]"));
    EXPECT_EQ(Live.TimeCell(false, false, true, false, PkPhoneTime, 312, 1.2, 3600, 10),
              QStringLiteral("[1:05:12]"));

    // The same through a tick, with the month figures already taken.
    AddRule(PkPhoneTime, 1.2 / 5.2);
    // Figures already in the cache are kept by the tick. The log is empty here, so reading it
    // instead would give 0 and the bracketed part would show the call alone.
    Cache().DayPhoneSeconds = 0;
    Cache().DayPhoneCost = 0;
    Cache().MonthPhoneSeconds = 3600;
    Cache().MonthPhoneCost = 10;
    Options.SetIpPhoneMonthTime(true);
    Options.SetIpPhoneMonthCost(true);
    Run({Connection(false, 312)});
    EXPECT_EQ(Panel.Cell(1), QStringLiteral("0:05:12=$1.20 [1:05:12=$11.20]"));
    EXPECT_EQ(Panel.Cell(0), Office);
}

TEST_F(LiveAccounting, EveryCellOffGivesAnEmptyHintPart) {
    AllCellsOff();
    Run({Connection(true)});
    // Each of the six columns is still written, with empty text, so a cell switched off does not
    // keep its old contents.
    for (int column = 0; column < 6; ++column) EXPECT_EQ(Panel.Cell(column), QString()) << column;
    // With the name off too, the hint keeps its fixed parts: the space and the brackets.
    EXPECT_EQ(Tray.Hint, QStringLiteral(" []"));
}

TEST_F(LiveAccounting, DiallingConnectionAndTheTrayIcon) {
    AddRule(PkPhoneTime, 1);
    // A second call under its own number, so that its figures stay apart from those of call 1.
    TConnectionFields dialling = Connection(false, 120);
    dialling.CallId = 2;
    dialling.RasConn.EntryName = QStringLiteral("Home");
    TConnectionFields connecting = dialling;
    connecting.RasStatus.State = LsConnectDevice;

    Tray.Icon = TrayIconDisconnected;
    // One connection still dialling is enough to keep the icon switching between 2 and 3 on each
    // tick, although the other is up. Each choice depends on the icon the tray reports.
    for (int tick = 0; tick < 4; ++tick) Run({Connection(true), dialling});
    EXPECT_EQ(Tray.Icons, (QList<int>{2, 3, 2, 3}));
    EXPECT_EQ(Panel.Rows, 2);
    // 120 seconds are two minutes at a price of 1.
    EXPECT_EQ(Panel.Cell(1, 1), QStringLiteral("0:02:00=$2.00"));
    EXPECT_EQ(Panel.Cell(2, 1), QStringLiteral("Dialing"));
    for (int column = 3; column < 6; ++column) EXPECT_EQ(Panel.Cell(column, 1), QString());
    // No rule prices connection time, so Office costs 0.00. A row that is not up shows its state
    // in place of the time.
    EXPECT_EQ(Tray.Hint, QStringLiteral("Office [0:00:50=$0.00], Home [Dialing]"));
    // One batch of changes a tick, for both rows.
    EXPECT_EQ(Panel.Begins, 4);
    EXPECT_EQ(Panel.Ends, 4);

    Run({connecting});
    EXPECT_EQ(Tray.Icon, TrayIconDialling);
    EXPECT_EQ(Panel.Cell(2, 0), QStringLiteral("Connecting device"));
    // The dialling icon gives way once every connection in the tick is up.
    Run({Connection(true), Connection(true)});
    EXPECT_EQ(Tray.Icon, TrayIconConnected);
}

TEST_F(LiveAccounting, TrafficCells) {
    AddRule(PkTxTraffic, 1);
    // The affixes belong to the kind and are set before its rule is added. The total then shows
    // "7.00 EUR" while the other kinds keep the dollar sign.
    Rules.SetKindAffixes(PkTotalTraffic, QString(), QStringLiteral(" EUR"));
    AddRule(PkTotalTraffic, 2);
    Run({Connection(true)});
    // 1536 bytes are 1.5 kb at a price of 1, and 512 bytes a second are 0.50 kb/s. The total is
    // priced by its own rule, 3.5 kb at 2, and is not the sum of the two costs beside it.
    EXPECT_EQ(Panel.Cell(3), QStringLiteral("1.50kb=$1.50 (0.50kb/s)"));
    EXPECT_EQ(Panel.Cell(4), QStringLiteral("2.00kb=$0.00 (1.00kb/s)"));
    EXPECT_EQ(Panel.Cell(5), QStringLiteral("3.50kb=7.00 EUR (1.50kb/s)"));
    ASSERT_EQ(Live.Figures().size(), 1);
    EXPECT_DOUBLE_EQ(Live.Figures()[0].TotalCost, 7.0);

    Options.SetIpTrafficCount(false);
    Options.SetIpTrafficCost(false);
    Options.SetIpTrafficRx(false);
    Run({Connection(true)});
    // The speed loses its parentheses when it stands alone.
    EXPECT_EQ(Panel.Cell(3), QStringLiteral("0.50kb/s"));
    EXPECT_EQ(Panel.Cell(4), QString());
    // Costs are computed even when their cells are off.
    EXPECT_DOUBLE_EQ(Live.Figures()[0].RxCost, 0.0);
    EXPECT_DOUBLE_EQ(Live.Figures()[0].TxCost, 1.5);
}

TEST_F(LiveAccounting, GraphSamples) {
    TConnectionFields c = Connection(true);
    // Levels run from 0 to 255 against the highest speed in the options: 3072 of 6144 bytes a
    // second is 127.5, rounded to 128. Higher speeds stop at 255.
    c.TxRate = 3072;    // half of 6 kb/s
    c.RxRate = 100000;  // far above
    Run({c});
    using S = std::tuple<int, int, int>;
    EXPECT_EQ(Panel.Samples, (QList<S>{S{3, 0, 128}, S{4, 0, 255}, S{5, 0, 255}}));

    Panel.Samples.clear();
    c.RateTicks = 3;  // no new speeds on this tick
    Run({c});
    EXPECT_TRUE(Panel.Samples.isEmpty());

    c.RateTicks = 0;
    // A column whose cell is off gets no sample, but the total still includes the sent bytes.
    Options.SetIpTrafficTx(false);
    Run({c});
    EXPECT_EQ(Panel.Samples, (QList<S>{S{4, 0, 255}, S{5, 0, 255}}));

    Panel.Samples.clear();
    // A highest speed of 0 leaves no scale to measure a level against, so nothing is drawn.
    Options.SetIpMaxAverage(0);
    Run({c});
    EXPECT_TRUE(Panel.Samples.isEmpty());
}

TEST_F(LiveAccounting, TheTrackersNewsReachesThePanelsGraphs) {
    Live.ConnectionAdded(2);
    // The three traffic columns hold graphs, and a new row must not begin with samples of an
    // earlier one.
    EXPECT_EQ(Panel.Resets, (QList<QPair<int, int>>{{3, 2}, {4, 2}, {5, 2}}));
    Live.ConnectionRemoved(1);
    EXPECT_EQ(Panel.Removed, QList<int>{1});
    Live.SetPanel(nullptr);
    Live.ConnectionAdded(0);  // no panel: nothing to tell
    EXPECT_EQ(Panel.Resets.size(), 3);
}

TEST_F(LiveAccounting, DayAndMonthFiguresAreTakenOnceAndPassedToTheChecks) {
    AddRule(PkPhoneTime, 1);
    AddRule(PkRasTime, 2);
    AddRecord(Log, EncodeDateTime(2024, 3, 13, 8, 0, 0), 600, 540, 1000, 3000);   // today
    AddRecord(Log, EncodeDateTime(2024, 3, 1, 8, 0, 0), 1200, 1200, 5000, 7000);  // this month
    AddRecord(Log, EncodeDateTime(2024, 2, 28, 8, 0, 0), 999, 999, 9, 9);         // last month

    QList<TLiveFigures> seen;
    // The check holds a reference to a local list, while Live outlasts the test body. No tick may
    // run after this test returns.
    Live.SetRestrictionCheck([&](int row, const TConnectionFields& c, const TLiveFigures& f) {
        EXPECT_EQ(row, 0);
        EXPECT_EQ(c.RasConn.EntryName, Office);
        seen.append(f);
    });

    // The phone figures are taken on the first tick, but those for connection time and traffic
    // wait until the call is up. Until then they stay at -1, which means not taken and differs
    // from a logged 0.
    Run({Connection(false, 30)});
    EXPECT_EQ(Cache().DayPhoneSeconds, 600);
    EXPECT_EQ(Cache().MonthPhoneSeconds, 1800);
    // 600 + 1200 seconds are 30 minutes at a price of 1. The February record is left out.
    EXPECT_NEAR(Cache().MonthPhoneCost, 30, 1e-9);
    EXPECT_EQ(Cache().DayRasSeconds, -1);  // not before the connection is up
    EXPECT_EQ(Cache().MonthTxBytes, -1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].RasSeconds, 0);
    EXPECT_EQ(seen[0].TxBytes, 0);
    EXPECT_EQ(seen[0].Logged.DayRasSeconds, -1);
    EXPECT_EQ(seen[0].DayTrafficBytes, -1);
    EXPECT_NEAR(seen[0].PhoneCost, 0.5, 1e-9);

    // The clock moves with the phone time, so the call keeps its start of 11:59:30.
    Clock.AdvanceSeconds(30);
    Run({Connection(true, 60, 20)});
    EXPECT_EQ(Cache().DayRasSeconds, 540);
    EXPECT_EQ(Cache().MonthRasSeconds, 1740);
    // 540 + 1200 seconds are 29 minutes, at a price of 2.
    EXPECT_NEAR(Cache().MonthRasCost, 2 * 29, 1e-9);
    EXPECT_EQ(Cache().DayTxBytes, 1000);
    EXPECT_EQ(Cache().MonthRxBytes, 10000);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].RasSeconds, 20);
    EXPECT_DOUBLE_EQ(seen[1].RasStart, Clock.Now() - 20 / SecondsPerDay);
    // Day and month traffic is what the log holds, sent and received together: 1000 + 3000 today,
    // and 12000 more this month. The bytes of the running call are in TotalBytes alone.
    EXPECT_EQ(seen[1].DayTrafficBytes, 4000);
    EXPECT_EQ(seen[1].MonthTrafficBytes, 16000);
    EXPECT_EQ(seen[1].TotalBytes, 1536 + 2048);

    // Kept until the connection ends, whatever reaches the log meanwhile.
    AddRecord(Log, EncodeDateTime(2024, 3, 13, 11, 0, 0), 100, 100, 1, 1);
    Run({Connection(true, 61, 21)});
    EXPECT_EQ(Cache().DayPhoneSeconds, 600);
    EXPECT_EQ(Cache().DayRasSeconds, 540);
}

// The figures belong to the call, not to the link: a call that ended (or was
// split) takes them with it, and the next call on the same link takes its own.
TEST_F(LiveAccounting, FiguresAreKeptPerCallAndDroppedWithIt) {
    AddRecord(Log, EncodeDateTime(2024, 3, 13, 8, 0, 0), 600, 540, 1000, 3000);
    Run({Connection(true)});
    EXPECT_EQ(Cache().DayPhoneSeconds, 600);

    AddRecord(Log, EncodeDateTime(2024, 3, 13, 11, 0, 0), 60, 50, 1, 1);  // call 1 was logged
    // A tick that no longer lists a call drops its cache. Without this tick, the old figures would
    // remain.
    Run({});
    EXPECT_FALSE(Live.HasCache(1));
    TConnectionFields next = Connection(true);
    next.CallId = 2;
    Run({next});
    // 600 + 60: the new call reads the log afresh and so counts the one that just ended.
    EXPECT_EQ(Live.CacheOf(2).DayPhoneSeconds, 660);
    EXPECT_FALSE(Live.HasCache(1));
}

}  // namespace
