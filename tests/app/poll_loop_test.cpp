/*
 * Checks the polling loop alone: the order of its calls, its intervals, the midnight cut,
 * reminders, failures and closing. A fake host stands in for the program, records what the loop
 * asks of it and can throw at a chosen call, while a hand-moved clock supplies the time of day.
 * Most behaviour is reached by calling Tick() directly; tests about the timer itself let it run in
 * a Qt event loop with a time limit. The loop works on the fixture's host, options and clock by
 * reference, and as a local of the test it is destroyed before them. The numbers in the fatal
 * error texts tell which step of a tick or a close threw.
 */
#include "app/poll_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <stdexcept>

#include "platform/diagnostic_log.h"
#include "settings/options.h"
#include "test_support.h"
#include "tray/tray_state.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Records the loop's calls by name; fails the call named in FailAt.
class TFakeHost : public TPollHost {
  public:
    // Holds the calls in the order they came. Tests clear it to look at one tick or at the close
    // alone.
    QStringList Calls;
    QList<int> Sounds;
    QList<double> SoundTimes;  // seconds of the test clock when a sound played
    QList<int> TrayIcons;
    int Connections = 0;
    // Not owned. PlayEventSound() reads it, so a host made outside the fixture has to be given a
    // clock before a sound can play.
    const TClock* Clock = nullptr;
    QString FailAt;
    // Counted before the call can throw, so a poll that fails is included.
    int Polls = 0;

    // The name is recorded before the exception is thrown, so a failing call still shows in Calls.
    // An exception is how a host call reports failure to the loop.
    void Call(const char* name) {
        Calls << QLatin1String(name);
        if (FailAt == QLatin1String(name)) throw std::runtime_error(name);
    }
    void LoadSettings() override { Call("LoadSettings"); }
    void ShowCaption() override { Call("ShowCaption"); }
    void LoadState() override { Call("LoadState"); }
    void OpenLog() override { Call("OpenLog"); }
    void BuildLanguageMenu() override { Call("BuildLanguageMenu"); }
    void BuildRunMenu() override { Call("BuildRunMenu"); }
    void LoadBrowserState() override { Call("LoadBrowserState"); }
    void PrepareTrafficCounters() override { Call("PrepareTrafficCounters"); }
    void StartDispatcher() override { Call("StartDispatcher"); }
    void PollConnections(TPollLoop&) override {
        ++Polls;
        Call("PollConnections");
    }
    int ConnectionCount() const override { return Connections; }
    void EnableDisconnectItem(bool) override { Call("EnableDisconnectItem"); }
    void UpdateInfoPanelVisibility(int) override { Call("UpdateInfoPanelVisibility"); }
    void LiveAccounting() override {
        Call("LiveAccounting");
        // Lets a test run code in the middle of a tick. It is not reached when LiveAccounting
        // itself is the failing call.
        if (OnLive) OnLive();
    }
    std::function<void()> OnLive;
    void SaveState() override { Call("SaveState"); }
    void MoveDateFilterToNewDay() override { Call("MoveDateFilterToNewDay"); }
    void DropAllConnections() override { Call("DropAllConnections"); }
    // Sounds and tray icons go to lists of their own and not through Call(), so they neither
    // appear in Calls nor can be made to fail. The clock counts in days, hence the factor that
    // turns its time into seconds.
    void PlayEventSound(int sound) override {
        Sounds << sound;
        SoundTimes << Clock->Now() * SecondsPerDay;
    }
    void SetTrayIcon(int icon) override { TrayIcons << icon; }
    void RemoveOldRecords() override { Call("RemoveOldRecords"); }
    void ClearConnections() override { Call("ClearConnections"); }
    void MinimizeForSave() override { Call("MinimizeForSave"); }
    void SavePlacement() override { Call("SavePlacement"); }
    void SaveBrowserState() override { Call("SaveBrowserState"); }

    int Count(const char* name) const { return Calls.count(QLatin1String(name)); }
};

class PollLoop : public testing::Test {
  protected:
    // The host has only a pointer to the clock, so the two are joined here before a test plays
    // anything.
    void SetUp() override { Host.Clock = &TestClock; }
    // Ends the diagnostic log for tests that opened one, so that later tests do not write to it.
    void TearDown() override { StopDiagnosticLog(); }
    TManualClock TestClock{EncodeDateTime(2024, 3, 14, 10, 0, 0)};
    TOptions Options;
    TFakeHost Host;
    TMessageBoxRecorder Boxes;
};

TEST_F(PollLoop, FirstTickDoesTheDeferredStartThenTheTickInOrder) {
    TPollLoop loop(Host, Options, TestClock);
    EXPECT_EQ(loop.Timer()->objectName(), QStringLiteral("Timer"));
    EXPECT_EQ(loop.Timer()->interval(), 200);
    // The first tick on time; those after it may be woken with other timers.
    EXPECT_EQ(loop.Timer()->timerType(), Qt::PreciseTimer);
    // Making the loop does not start the timer. Here Tick() is called without Start(), and the
    // tick itself leaves the timer running at the normal pace.
    EXPECT_FALSE(loop.Timer()->isActive());

    loop.Tick();
    // The nine calls up to StartDispatcher are the deferred start and come once; the last four
    // belong to the tick. Settings come first, and the state and the log are loaded before the
    // first poll.
    EXPECT_EQ(Host.Calls,
              QStringList({"LoadSettings", "ShowCaption", "LoadState", "OpenLog",
                           "BuildLanguageMenu", "BuildRunMenu", "LoadBrowserState",
                           "PrepareTrafficCounters", "StartDispatcher", "PollConnections",
                           "EnableDisconnectItem", "UpdateInfoPanelVisibility", "LiveAccounting"}));
    EXPECT_FALSE(loop.FirstTick());
    EXPECT_TRUE(loop.Timer()->isActive());
    EXPECT_EQ(loop.Timer()->interval(), 1000);
    EXPECT_EQ(loop.Timer()->timerType(), Qt::CoarseTimer);

    Host.Calls.clear();
    loop.Tick();
    // Nothing changed, so no live accounting this time.
    EXPECT_EQ(Host.Calls, QStringList({"PollConnections", "EnableDisconnectItem",
                                       "UpdateInfoPanelVisibility"}));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(PollLoop, IntervalFollowsQuickPollingFromTheFirstTickOn) {
    TPollLoop loop(Host, Options, TestClock);
    Options.SetQuickPolling(true);
    EXPECT_EQ(loop.Timer()->interval(), 200);  // the first tick still comes after 200 ms
    loop.Tick();
    EXPECT_EQ(loop.Timer()->interval(), 250);
    // From here on a changed option reaches the running timer at once, without a tick in between.
    Options.SetQuickPolling(false);
    EXPECT_EQ(loop.Timer()->interval(), 1000);
    Options.SetQuickPolling(true);
    EXPECT_EQ(loop.Timer()->interval(), 250);
}

// Loading the settings is the exception among the start steps: its failure goes to the log and the
// rest of the tick runs. A failing OpenLog, by contrast, ends the loop as step 0.
TEST_F(PollLoop, FailedSettingsLoadIsLoggedAndTheTickGoesOn) {
    const QString log = NewTempDir() + QStringLiteral("/errlog.txt");
    SetDiagnosticLog(log, StillClock());
    Host.FailAt = QStringLiteral("LoadSettings");
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    EXPECT_TRUE(ReadFile(log).contains(" Load options error\r\n"));
    EXPECT_EQ(Host.Count("StartDispatcher"), 1);
    EXPECT_EQ(Host.Count("PollConnections"), 1);
    EXPECT_FALSE(loop.Failed());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(PollLoop, StateIsSavedOnEveryTenthTickAfterTheAccountingRan) {
    TPollLoop loop(Host, Options, TestClock);
    // The first tick runs the accounting and makes a save due. Ticks 1 to 9 do not save, the tenth
    // does.
    for (int i = 0; i < 9; ++i) loop.Tick();
    EXPECT_EQ(Host.Count("SaveState"), 0);
    loop.Tick();
    EXPECT_EQ(Host.Count("SaveState"), 1);
    // Nothing ran the accounting since, so nothing is pending.
    for (int i = 0; i < 20; ++i) loop.Tick();
    EXPECT_EQ(Host.Count("SaveState"), 1);
    // A change starts the count again.
    loop.ConnectionsChanged = true;
    for (int i = 0; i < 10; ++i) loop.Tick();
    EXPECT_EQ(Host.Count("SaveState"), 2);
}

// Call is the host call that is made to throw, Step the number expected in the message.
struct TFailCase {
    const char* Call;
    int Step;
};

class PollLoopFailure : public PollLoop, public testing::WithParamInterface<TFailCase> {};

TEST_P(PollLoopFailure, ShowsTheFailingStepOnce) {
    Host.Connections = 1;
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    loop.Tick();
    loop.Tick();
    // Set after two good ticks, so the failure falls in an ordinary tick and not in the deferred
    // start. The loop below adds at most eight ticks (i from 2 to 9), which makes ten in all and
    // just reaches the state save.
    Host.FailAt = QLatin1String(GetParam().Call);
    // The state save comes on the tenth tick.
    for (int i = 2; i < 10 && !loop.Failed(); ++i) loop.Tick();
    EXPECT_TRUE(loop.Failed());
    EXPECT_FALSE(loop.Timer()->isActive());
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Orvane"));
    EXPECT_EQ(Boxes.Boxes[0].Text,
              QStringLiteral("T1.Fatal error: ") + QString::number(GetParam().Step));
    EXPECT_EQ(Boxes.Boxes[0].Flags, unsigned(MbOk | MbIconError));
    // The error icon is the only one the loop sets itself, and it sets it once.
    EXPECT_EQ(Host.TrayIcons, QList<int>({TrayIconError}));
}

// Steps 4 and 6 are missing here because they need more than an ordinary tick: the accounting is
// skipped when nothing changed, and the cut needs a new day. They have a test of their own.
INSTANTIATE_TEST_SUITE_P(
    Steps, PollLoopFailure,
    testing::Values(TFailCase{"PollConnections", 1}, TFailCase{"EnableDisconnectItem", 2},
                    TFailCase{"UpdateInfoPanelVisibility", 3}, TFailCase{"SaveState", 5}),
    [](const testing::TestParamInfo<TFailCase>& p) { return std::string(p.param.Call); });

TEST_F(PollLoop, FailedTickStopsTheRunningTimer) {
    Options.SetQuickPolling(true);
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    // The ticks run on the real timer; the failing call comes on the third.
    int ticks = 0;
    // Qt calls slots in the order they were connected, and the loop's own connection is older, so
    // this runs after the tick. Setting FailAt at the second timeout therefore fails the third
    // tick, which gives the 3 polls expected below.
    QObject::connect(loop.Timer(), &QTimer::timeout, [&] {
        if (++ticks == 2) Host.FailAt = QStringLiteral("PollConnections");
    });
    QElapsedTimer waited;
    waited.start();
    // Three ticks take about 700 ms (200, then twice 250). The limit of 5 s only keeps a timer
    // that never fires from hanging the test.
    while (!loop.Failed() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(loop.Failed());
    const int pollsAtFailure = Host.Polls;
    // Two more quick intervals: a live timer would have ticked again.
    waited.restart();
    while (waited.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    EXPECT_EQ(pollsAtFailure, 3);
    EXPECT_EQ(Host.Polls, pollsAtFailure);
    EXPECT_EQ(Boxes.Boxes.size(), 1);
    // Starting again (as a later enable would) does not bring the ticks back.
    loop.Start();
    EXPECT_FALSE(loop.Timer()->isActive());
}

// A failure in the deferred start ends the tick at once, so no poll follows on data that was not
// loaded.
TEST_F(PollLoop, FailureInTheFirstTickWorkIsStepZero) {
    Host.FailAt = QStringLiteral("OpenLog");
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("T1.Fatal error: 0"));
    EXPECT_EQ(Host.Count("PollConnections"), 0);
    loop.Tick();  // a stray call after the failure runs nothing
    EXPECT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Host.Count("PollConnections"), 0);
}

TEST_F(PollLoop, FailingLiveAccountingIsStepFourAndMidnightCutIsStepSix) {
    Host.FailAt = QStringLiteral("LiveAccounting");
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("T1.Fatal error: 4"));

    Boxes.Boxes.clear();
    // A second host is needed because the first still fails its accounting, which would stop the
    // night loop at step 4.
    TFakeHost host;
    host.FailAt = QStringLiteral("DropAllConnections");
    host.Connections = 1;
    TestClock.Set(EncodeDateTime(2024, 3, 14, 23, 59, 59, 500));
    host.Clock = &TestClock;
    TPollLoop night(host, Options, TestClock);
    // This tick lets the loop see the old day. One second later it is 00:00:00.5 and the next tick
    // finds a new date. The cut is attempted with the option left at its default.
    night.Tick();
    TestClock.AdvanceMs(1000);
    night.Tick();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("T1.Fatal error: 6"));
}

// Drops is the expected result: a cut needs both the option and at least one connection.
struct TMidnightCase {
    const char* Name;
    bool DropMidnight;
    int Connections;
    bool Drops;
};

class Midnight : public PollLoop, public testing::WithParamInterface<TMidnightCase> {};

// The date filter moves in all three cases; only the cut and its sound depend on the option and
// the connections.
TEST_P(Midnight, NewDayMovesTheFilterAndCutsOnce) {
    const TMidnightCase& c = GetParam();
    Options.SetDropMidnight(c.DropMidnight);
    Host.Connections = c.Connections;
    TestClock.Set(EncodeDateTime(2024, 3, 14, 23, 59, 59, 500));
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    EXPECT_EQ(Host.Count("MoveDateFilterToNewDay"), 0);
    TestClock.AdvanceMs(1000);  // 00:00:00.5
    loop.Tick();
    EXPECT_EQ(Host.Count("MoveDateFilterToNewDay"), 1);
    EXPECT_EQ(Host.Count("DropAllConnections"), c.Drops ? 1 : 0);
    // One sound for the whole cut, even with three connections.
    EXPECT_EQ(Host.Sounds.count(SoundDrop), c.Drops ? 1 : 0);
    // The rest of the new day is no midnight.
    for (int i = 0; i < 5; ++i) {
        TestClock.AdvanceMs(1000);
        loop.Tick();
    }
    EXPECT_EQ(Host.Count("MoveDateFilterToNewDay"), 1);
    EXPECT_EQ(Host.Count("DropAllConnections"), c.Drops ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Midnight,
                         testing::Values(TMidnightCase{"DropWithConnections", true, 3, true},
                                         TMidnightCase{"NoConnections", true, 0, false},
                                         TMidnightCase{"DropMidnightOff", false, 1, false}),
                         [](const testing::TestParamInfo<TMidnightCase>& p) {
                             return std::string(p.param.Name);
                         });

// The time of day falls from 02:59:59 to 02:00:00 but the date stays the same. A test for midnight
// that only looked for a smaller time of day would cut the connections here.
TEST_F(PollLoop, ClockPutBackWithinTheDayIsNoMidnight) {
    Host.Connections = 1;
    TestClock.Set(EncodeDateTime(2024, 10, 27, 2, 59, 59));
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    // The end of summer time: 03:00 becomes 02:00 again.
    TestClock.Set(EncodeDateTime(2024, 10, 27, 2, 0, 0));
    loop.Tick();
    EXPECT_EQ(Host.Count("MoveDateFilterToNewDay"), 0);
    EXPECT_EQ(Host.Count("DropAllConnections"), 0);
}

struct TReminderCase {
    const char* Name;
    bool RemindEach;
    int RemindPeriod;
    QList<double> Minutes;  // when the reminder sounds, after the connection appeared
};

class Reminder : public PollLoop, public testing::WithParamInterface<TReminderCase> {};

// The simulated seconds pass without waiting, as the clock is moved by hand. All sounds played are
// compared, so a reminder too many fails as well as a missing one.
TEST_P(Reminder, SoundsEachPeriodOfAConnection) {
    const TReminderCase& c = GetParam();
    Options.SetRemindEach(c.RemindEach);
    Options.SetRemindPeriod(c.RemindPeriod);
    TPollLoop loop(Host, Options, TestClock);
    // A minute without connections, then one lasting 25 minutes, a tick a second.
    for (int i = 0; i < 60; ++i) {
        loop.Tick();
        TestClock.AdvanceMs(1000);
    }
    Host.Connections = 1;
    // The time of the first tick that sees the connection. The last tick without one was a second
    // earlier, which is where the loop counts from.
    const double begin = TestClock.Now() * SecondsPerDay;
    // Runs from second 0 to second 1500 inclusive. With a period of 10 minutes the reminders fall
    // at about 600 s and 1200 s; a third would be due at 1800 s, after the end.
    for (int i = 0; i <= 25 * 60; ++i) {
        loop.Tick();
        TestClock.AdvanceMs(1000);
    }
    // Another 20 minutes without a connection. A period of 30 minutes that went on counting after
    // the call would sound in this stretch, 5 minutes in.
    Host.Connections = 0;
    for (int i = 0; i < 20 * 60; ++i) {
        loop.Tick();
        TestClock.AdvanceMs(1000);
    }
    // Has to stop the test on a mismatch, since the loop below uses the expected count to index
    // the recorded sounds.
    ASSERT_EQ(Host.SoundTimes.size(), c.Minutes.size());
    for (int i = 0; i < c.Minutes.size(); ++i) {
        EXPECT_EQ(Host.Sounds[i], int(SoundReminder));
        // A tick's worth either way: the period is counted from the last tick without connections.
        EXPECT_NEAR(Host.SoundTimes[i] - begin, c.Minutes[i] * 60.0, 2.5) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reminder,
                         testing::Values(TReminderCase{"EveryTenMinutes", true, 10, {10, 20}},
                                         TReminderCase{"PeriodZeroNever", true, 0, {}},
                                         TReminderCase{"RemindEachOff", false, 10, {}},
                                         TReminderCase{"LongerThanTheCall", true, 30, {}}),
                         [](const testing::TestParamInfo<TReminderCase>& p) {
                             return std::string(p.param.Name);
                         });

// A box that came up inside a tick shows once the tick has returned, with the
// timer running again: no box stops the polling.
TEST_F(PollLoop, ABoxFromInsideATickShowsAfterIt) {
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    // Starts as true so that the check below also fails if the accounting hook never ran.
    bool shownInside = true;
    Host.OnLive = [&] {
        // Inside a tick the call returns IdOk straight away and the box is kept for later, so the
        // caller gets no real answer from the user.
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Orvane"), QStringLiteral("later"), MbOk),
                  IdOk);
        shownInside = !Boxes.Boxes.isEmpty();
    };
    bool timerRan = false;
    Boxes.OnBox = [&] { timerRan = loop.Timer()->isActive(); };
    loop.Tick();
    EXPECT_FALSE(shownInside);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
    // The kept box comes up only when the event loop runs again, not at the end of Tick() itself.
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("later"));
    EXPECT_TRUE(timerRan);
}

TEST_F(PollLoop, NoTickStartsInsideAnother) {
    Options.SetQuickPolling(true);
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    // The first tick's live accounting waits in an event loop of its own (as a
    // question box would) for longer than a few intervals of the running timer.
    int pollsInside = -1;
    // Only the first run waits; later ones return at once because pollsInside is no longer -1. The
    // 800 ms cover three quick intervals of 250 ms, so a nested tick would raise Polls above the
    // value taken before.
    Host.OnLive = [&] {
        if (pollsInside >= 0) return;
        const int before = Host.Polls;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 800)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        pollsInside = Host.Polls - before;
    };
    QElapsedTimer waited;
    waited.start();
    while (Host.Polls < 3 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(pollsInside, 0);
    EXPECT_GE(Host.Polls, 3);  // and the ticks go on after it
    EXPECT_TRUE(loop.Timer()->isActive());
}

TEST_F(PollLoop, CloseQueryRunsItsStepsAndStopsTheTimer) {
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    loop.Tick();
    Host.Calls.clear();
    Options.SetMinimized(true);
    loop.CloseQuery();
    // The order counts: the connections are cleared before the state is saved, and MinimizeForSave
    // comes before the placement is stored.
    EXPECT_EQ(Host.Calls, QStringList({"RemoveOldRecords", "ClearConnections", "SaveState",
                                       "MinimizeForSave", "SavePlacement", "SaveBrowserState"}));
    EXPECT_FALSE(loop.Timer()->isActive());
    // A closed loop stays closed: Start() no longer brings the timer back.
    loop.Start();
    EXPECT_FALSE(loop.Timer()->isActive());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

// What was never read is not written over: the state file keeps its calls.
TEST_F(PollLoop, ClosedBeforeTheFirstTickItLeavesTheLogAndTheStateFileAlone) {
    TPollLoop loop(Host, Options, TestClock);
    loop.Start();
    loop.CloseQuery();
    // Of the full close only the placement and the browser state are left. The steps on old
    // records, connections and the state file are skipped, since LoadState and OpenLog never ran.
    EXPECT_EQ(Host.Calls, QStringList({"SavePlacement", "SaveBrowserState"}));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(PollLoop, FailingCloseStepShowsItsNumber) {
    TPollLoop loop(Host, Options, TestClock);
    loop.Tick();
    Host.FailAt = QStringLiteral("SaveState");
    Boxes.Boxes.clear();
    loop.CloseQuery();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    // SaveState is the third step after RemoveOldRecords and ClearConnections, hence the 3. The
    // failure ends the close there, so the placement is not saved.
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Close main form fatal error: 3"));
    EXPECT_EQ(Boxes.Boxes[0].Flags, unsigned(MbOk | MbIconError));
    EXPECT_EQ(Host.Count("SavePlacement"), 0);
}

}  // namespace
