// The tracker on scripted links: counters through a call's states, cuts into
// records, sounds, and the failures a poll can meet.
#include <QFile>

#include "app/poll_loop.h"
#include "platform/local_user.h"
#include "settings/sound.h"
#include "tracker_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs the tracker over scripted links and compares its live counts, written records, signals and
// sounds with numbers worked out from the script. A test sets its options, loads a script, lets
// PollUntil step the clock and poll, then reads Connection for calls still open and Record for
// finished ones. A call's time ends at the poll that last saw it, so with one-second ticks a link
// that disappears at 85 s counts up to 84 s. That is why many expected values are one second short
// of the script. The last test lets TPollLoop do the polling instead.
constexpr const char* DialUpCall = R"(
0   appear 1 "  Home ISP " modem ttyS0 "Connecting device"
20  state 1 "Start authenticating"
25  state 1 Connected
25  rate 1 100 400
85  disappear 1
)";

TEST_F(TrackerTest, DialHoldAndConnectCountFromTheirOwnMoments) {
    Script(DialUpCall);
    PollUntil(85);

    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Tracker->Count(), 0);
    const TLogRecord& r = Record(0);
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.UserName, SystemUserName());
    // The script's name has spaces around it; the record holds it trimmed.
    EXPECT_EQ(r.ConnName, QStringLiteral("Home ISP"));
    EXPECT_EQ(r.DevType, QStringLiteral("modem"));
    EXPECT_EQ(r.DevName, QStringLiteral("ttyS0"));
    // The session begins when the dialling was first seen.
    EXPECT_NEAR(r.Start, StartTime(), 1e-9);
    // Last seen at 84 s: the line held from 20 s, connected from 25 s.
    EXPECT_EQ(r.PhoneSeconds, 64);
    EXPECT_EQ(r.RasSeconds, 59);
    // The rate starts with the connection at 25 s, so bytes and connected seconds cover the same
    // 59 seconds (84 - 25).
    EXPECT_EQ(r.TxBytes, 100 * 59);
    EXPECT_EQ(r.RxBytes, 400 * 59);
    EXPECT_EQ(Sounds, (QList<int>{SndConnect, SndDisconnect}));
    EXPECT_EQ(Written->count(), 1);
    // The record was appended to the file during the poll, as its last line and after a line
    // break; the test calls no save.
    EXPECT_TRUE(LogFileBytes().endsWith(("\r\n" + r.FormatLine()).toUtf8()));
}

// The phone seconds gain 30 and the connected seconds 10, but the start moves back by the phone
// counter alone: from 10:00:00 to 09:59:30.
TEST_F(TrackerTest, InitialCountersMoveTheStartAndAddTheirSeconds) {
    Options.SetInitPhoneCounter(30);
    Options.SetInitRASCounter(10);
    Script(DialUpCall);
    PollUntil(85);

    ASSERT_EQ(Log.Count(), 1);
    EXPECT_NEAR(Record(0).Start, StartTime() - 30 * OneSecond, 1e-9);
    EXPECT_EQ(Record(0).PhoneSeconds, 64 + 30);
    EXPECT_EQ(Record(0).RasSeconds, 59 + 10);
}

// The tick count is 1 at 25 s and 2 at 26 s; at 27 s, the third tick, the rate is taken and the
// count returns to 0. The same happens again at 30 s, which is why both later checks see 0.
TEST_F(TrackerTest, TheRateIsTakenOnTheThirdConnectedTick) {
    Script(DialUpCall);
    PollUntil(25);
    EXPECT_EQ(Connection(0).RateTicks, 1);
    PollUntil(27);
    EXPECT_EQ(Connection(0).RateTicks, 0);
    PollUntil(30);
    EXPECT_EQ(Connection(0).RateTicks, 0);
    EXPECT_EQ(Connection(0).TxRate, 100);
    EXPECT_EQ(Connection(0).RxRate, 400);
}

TEST_F(TrackerTest, OneConnectionEndsWhileTheOtherGoesOnInTheSameTick) {
    Script(R"(
0   appear 7 First ppp ppp0 Connected
0   appear 8 Second ppp ppp1 Connected
0   rate 8 10 20
30  disappear 7
)");
    PollUntil(29);
    // Takes the flags raised in the first 29 seconds, so the checks at the end speak only of the
    // tick at 30 s.
    Tracker->TakeChanged();
    Tracker->TakeUpdated();
    const int before = Connection(1).RasSeconds;
    PollUntil(30);

    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).ConnName, QStringLiteral("First"));
    ASSERT_EQ(Tracker->Count(), 1);
    // With the first connection gone the second moves from index 1 to 0, and the same tick still
    // adds its second.
    EXPECT_EQ(Connection(0).Handle(), 8u);
    EXPECT_EQ(Connection(0).RasSeconds, before + 1);
    EXPECT_TRUE(Tracker->TakeChanged());
    EXPECT_TRUE(Tracker->TakeUpdated());
}

// The info panel's graphs follow their connections by these rows.
TEST_F(TrackerTest, AddedAndRemovedConnectionsNameTheirRows) {
    QSignalSpy added(Tracker.get(), &TConnectionTracker::ConnectionAdded);
    QSignalSpy removed(Tracker.get(), &TConnectionTracker::ConnectionRemoved);
    Script(R"(
0   appear 1 First ppp ppp0 Connected
0   appear 2 Second ppp ppp1 Connected
0   appear 3 Third ppp ppp2 Connected
5   disappear 2
6   appear 4 Fourth ppp ppp3 Connected
)");
    PollUntil(6);
    ASSERT_EQ(added.count(), 4);
    // A row is the index at the moment of the signal. The third link enters at 2; removing row 1
    // moves it to 1, which leaves 2 free for the fourth.
    EXPECT_EQ(added.at(2).at(0).toInt(), 2);
    EXPECT_EQ(added.at(3).at(0).toInt(), 2);  // after the second went, in its row
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 1);

    // Cleared from the front, each leaves row 0.
    Tracker->ClearConnections();
    ASSERT_EQ(removed.count(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(removed.at(i).at(0).toInt(), 0);
}

// The disconnect sound belongs to the change of state at 40 s. When the link leaves the list at 50
// s the record is written, but the sound is not played again.
TEST_F(TrackerTest, DisconnectedWhileListedSoundsOnceThen) {
    Script(R"(
0   appear 1 Call modem ttyS0
5   state 1 Connected
40  state 1 Disconnected
50  disappear 1
)");
    PollUntil(40);
    EXPECT_EQ(Sounds, (QList<int>{SndConnect, SndDisconnect}));
    PollUntil(50);
    EXPECT_EQ(Sounds, (QList<int>{SndConnect, SndDisconnect}));
    ASSERT_EQ(Log.Count(), 1);
    // The counters stopped when the link stopped being connected.
    EXPECT_EQ(Record(0).RasSeconds, 34);
}

// The polls at 30, 31 and 32 s fail, and each sends the signal. An empty list caused by an error
// must not be taken for links that have gone, or the call would be cut into two records.
TEST_F(TrackerTest, AFailedEnumerationKeepsTheConnectionsAndTheirCounters) {
    Script(R"(
0   appear 1 Call ppp ppp0 Connected
0   rate 1 100 100
30  fail 903
33  fail 0
60  disappear 1
)");
    QSignalSpy failed(Tracker.get(), &TConnectionTracker::EnumerationFailed);
    PollUntil(29);
    const qint64 bytes = Connection(0).TxBytes;
    PollUntil(32);
    ASSERT_EQ(failed.count(), 3);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("??? 903: ") + Source.ErrorText(903));
    EXPECT_EQ(Tracker->ErrorHint(), failed.at(0).at(0).toString());
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).TxBytes, bytes);
    EXPECT_EQ(Log.Count(), 0);

    PollUntil(60);
    EXPECT_TRUE(Tracker->ErrorHint().isEmpty());
    ASSERT_EQ(Log.Count(), 1);
    // No second is missing for the failed polls: the first good one, at 33 s, makes up for the
    // time since 29 s, and the bytes likewise.
    EXPECT_EQ(Record(0).RasSeconds, 59);
    EXPECT_EQ(Record(0).TxBytes, 5900);
    EXPECT_EQ(Sounds, (QList<int>{SndDisconnect}));  // first seen connected: no connect sound
}

// The period is in minutes: cuts fall at 1800 s and 3600 s, and the last part holds the remaining
// 4499 - 3600 = 899 seconds. Each cut has to move the byte base forward as well, or a later part
// would count the earlier bytes again.
TEST_F(TrackerTest, PeriodicCutsOfALongCallAddUpToItsTotals) {
    Options.SetDropEach(true);
    Options.SetDropPeriod(30);
    // Counters far from 0 and past 4 GiB: each part holds only its own bytes.
    Script(R"(
0     appear 1 Mobile wwan wwan0 Connected
0     counters 1 5000000000 9000000000
0     rate 1 1000 3000
4500  disappear 1
)");
    PollUntil(4500);

    ASSERT_EQ(Log.Count(), 3);
    EXPECT_EQ(Record(0).RasSeconds, 1800);
    EXPECT_EQ(Record(1).RasSeconds, 1800);
    EXPECT_EQ(Record(2).RasSeconds, 899);
    qint64 tx = 0, rx = 0;
    int phone = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Record(i).TxBytes, 1000LL * Record(i).RasSeconds) << i;
        tx += Record(i).TxBytes;
        rx += Record(i).RxBytes;
        phone += Record(i).PhoneSeconds;
    }
    EXPECT_EQ(tx, 4499 * 1000LL);
    EXPECT_EQ(rx, 4499 * 3000LL);
    EXPECT_EQ(phone, 4499);
    // Each part begins where the one before ended.
    EXPECT_NEAR(Record(1).Start, Record(0).Start + Record(0).PhoneSeconds * OneSecond, 1e-9);
    EXPECT_NEAR(Record(2).Start, Record(1).Start + Record(1).PhoneSeconds * OneSecond, 1e-9);
    EXPECT_EQ(Sounds, (QList<int>{SndDrop, SndDrop, SndDisconnect}));
    EXPECT_EQ(Written->count(), 3);
}

// The first cut comes at tick 64, at 60.8 s. Throwing away the 0.8 s at each of the six cuts would
// leave 35 whole seconds for the last part and a sum of 360 + 35 = 395 instead of 399.
TEST_F(TrackerTest, CutsKeepTheFractionOfASecondForTheNextPart) {
    Options.SetDropEach(true);
    Options.SetDropPeriod(1);
    Script(R"(
0    appear 1 Call ppp ppp0 Connected
400  disappear 1
)");
    // Ticks of 950 ms: every cut falls up to 0.95 s past the whole minute.
    PollUntil(401, 950);
    int ras = 0;
    for (const TLogRecord* r : Log.Records()) ras += r->RasSeconds;
    EXPECT_EQ(Log.Count(), 7);
    EXPECT_EQ(ras, 399);  // last seen at 399.95 s
}

// With KeepZero on, a call without connected seconds gives one record; with it off, none.
struct TKeepZeroCase {
    bool KeepZero;
    int Records;
};

class KeepZero : public TrackerTest, public testing::WithParamInterface<TKeepZeroCase> {};

// The line is held from 10 s and last seen at 19 s, which makes 9 phone seconds, but the call
// never reaches the connected state, so there are no connected seconds, no bytes and no sounds.
TEST_P(KeepZero, ACallThatNeverConnected) {
    Options.SetKeepZero(GetParam().KeepZero);
    Script(R"(
0   appear 1 Call modem ttyS0
10  state 1 "Start authenticating"
20  disappear 1
)");
    PollUntil(20);
    ASSERT_EQ(Log.Count(), GetParam().Records);
    EXPECT_EQ(Written->count(), GetParam().Records);
    EXPECT_TRUE(Sounds.isEmpty());
    if (GetParam().Records == 0) {
        // Nothing was appended, so the log file was never created. The return keeps the checks
        // below from reading a record that does not exist.
        EXPECT_FALSE(QFile::exists(Log.FileName()));
        return;
    }
    EXPECT_EQ(Record(0).RasSeconds, 0);
    EXPECT_EQ(Record(0).PhoneSeconds, 9);
    EXPECT_EQ(Record(0).TxBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Tracker, KeepZero,
                         testing::Values(TKeepZeroCase{true, 1}, TKeepZeroCase{false, 0}));

// At 20 s the sent counter falls from 5000 to 300. The 5000 bytes are kept and 300 becomes the new
// base, so 800 at 30 s adds 500 and gives 5500. The received bytes go the same way: 20000 + (1500
// - 1000) = 20500.
TEST_F(TrackerTest, ACounterGoingBackStartsANewBaseAndKeepsTheBytes) {
    Script(R"(
0   appear 1 Mobile wwan wwan0 Connected
10  counters 1 5000 20000
20  counters 1 300 1000
30  counters 1 800 1500
40  disappear 1
)");
    PollUntil(25);
    EXPECT_EQ(Connection(0).TxBytes, 5000);
    EXPECT_EQ(Connection(0).RxBytes, 20000);
    PollUntil(40);
    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).TxBytes, 5500);
    EXPECT_EQ(Record(0).RxBytes, 20500);
}

TEST_F(TrackerTest, CheckPerfOffCountsNoBytesAndOnAgainCountsFromThen) {
    Options.SetCheckPerf(false);
    Script(R"(
0   appear 1 Call ppp ppp0 Connected
0   rate 1 100 100
60  disappear 1
)");
    PollUntil(20);
    EXPECT_EQ(Connection(0).TxBytes, 0);
    // Set after the poll at 20 s, so the poll at 21 s is the first to read the counters, and it
    // only sets the base.
    Options.SetCheckPerf(true);
    PollUntil(60);
    ASSERT_EQ(Log.Count(), 1);
    // Read from 21 s on; what passed while it was off is not counted.
    EXPECT_EQ(Record(0).TxBytes, 100 * (59 - 21));
    EXPECT_EQ(Record(0).RasSeconds, 59);
}

// The link stays listed while it has no carrier, so the call remains one record; only the state
// changes, and each change plays its sound.
TEST_F(TrackerTest, ALinkThatComesBackWithinAPartGoesOnCounting) {
    Script(R"(
0   appear 1 Mobile wwan wwan0 Connected
0   rate 1 10 10
30  state 1 "Connecting device"
40  state 1 Connected
70  disappear 1
)");
    PollUntil(70);
    ASSERT_EQ(Log.Count(), 1);
    // 0..29 and 40..69: the time without carrier is left out, nothing before it lost.
    EXPECT_EQ(Record(0).RasSeconds, 29 + 29);
    EXPECT_EQ(Record(0).TxBytes, 10 * 29 + 10 * 29);
    // The link was already connected when first seen, which plays nothing, so the list begins with
    // the loss at 30 s.
    EXPECT_EQ(Sounds, (QList<int>{SndDisconnect, SndConnect, SndDisconnect}));
}

TEST_F(TrackerTest, AStatusThatCannotBeReadSkipsTheLinkForTheTick) {
    // A source whose State fails for one handle: the link is neither added nor dropped.
    class TFlakySource : public TScriptedLinkSource {
      public:
        using TScriptedLinkSource::TScriptedLinkSource;
        bool Fail = true;
        // Only the state query fails; the link is still listed, which sets this apart from a link
        // that has gone.
        int State(TLinkHandle handle, int* state, int* error) override {
            if (Fail) return LinkErrNoSuchLink;
            return TScriptedLinkSource::State(handle, state, error);
        }
    } flaky(Clock);
    ASSERT_TRUE(flaky.LoadText(QStringLiteral("0 appear 1 Call ppp ppp0 Connected")));
    Tracker->SetSource(flaky);
    Tracker->PollConnections();
    EXPECT_EQ(Tracker->Count(), 0);
    flaky.Fail = false;
    Tracker->PollConnections();
    EXPECT_EQ(Tracker->Count(), 1);
    flaky.Fail = true;
    // Five seconds pass, but the skipped tick adds none of them: the connected seconds stay at 0
    // and the connection is kept.
    Advance(5);
    Tracker->PollConnections();
    ASSERT_EQ(Tracker->Count(), 1);
    EXPECT_EQ(Connection(0).RasSeconds, 0);
}

TEST_F(TrackerTest, HangUpAllAsksForEveryLinkAndThePollSeesThemGo) {
    Script(R"(
0   appear 3 A ppp ppp0 Connected
0   appear 4 B ppp ppp1 Connected
)");
    PollUntil(10);
    // This only asks the source to hang up. The tracker's own list changes at the next poll, which
    // finds both links gone and writes their records.
    Tracker->HangUpAll();
    EXPECT_EQ(Source.HangUpLog(), (QList<TLinkHandle>{3, 4}));
    EXPECT_EQ(Tracker->Count(), 2);
    PollUntil(11);
    EXPECT_EQ(Tracker->Count(), 0);
    EXPECT_EQ(Log.Count(), 2);
}

TEST_F(TrackerTest, AFailedAppendKeepsTheRecordForTheNextSave) {
    Script(R"(
0   appear 1 Call ppp ppp0 Connected
10  disappear 1
)");
    // A folder where the log file should be: the append cannot open it.
    QDir().mkpath(Log.FileName());
    // Made before the polling, since the box appears during the poll that writes the record.
    TMessageBoxRecorder boxes;
    PollUntil(10);
    ASSERT_EQ(Log.Count(), 1);
    // The record stays in the list and the log stays marked as modified, so a later save still has
    // it to write.
    EXPECT_TRUE(Log.Modified());
    EXPECT_EQ(boxes.Boxes.size(), 1);  // something not a file stands in its place
    QDir().rmdir(Log.FileName());
}

TEST_F(TrackerTest, CloseDuringACallWritesItAndLeavesNoStateFile) {
    Script("0 appear 1 Call ppp ppp0 Connected");
    PollUntil(30);
    ASSERT_TRUE(Tracker->SaveState());
    ASSERT_TRUE(QFile::exists(StateFile()));

    // Each record written takes its call out of the state file at once.
    Tracker->ClearConnections();
    EXPECT_TRUE(Tracker->TakeChanged());
    EXPECT_FALSE(QFile::exists(StateFile()));
    EXPECT_FALSE(Tracker->SaveState());  // nothing left to delete
    ASSERT_EQ(Log.Count(), 1);
    EXPECT_EQ(Record(0).RasSeconds, 30);
    EXPECT_EQ(Sounds, (QList<int>{SndDisconnect}));
    EXPECT_TRUE(Source.HangUpLog().isEmpty());  // the link itself stays up
}

// The polling loop drives the midnight cut through a host that forwards to the tracker.
class TTrackerHost : public TPollHost {
  public:
    explicit TTrackerHost(TConnectionTracker& tracker) : Tracker(tracker) {}
    void PollConnections(TPollLoop& loop) override {
        Tracker.PollConnections();
        // Taking a flag clears it in the tracker, so it is added to the loop's flag with an or: a
        // change the loop has not dealt with yet is not lost.
        loop.ConnectionsChanged |= Tracker.TakeChanged();
        loop.ConnectionsUpdated |= Tracker.TakeUpdated();
    }
    int ConnectionCount() const override { return Tracker.Count(); }
    void DropAllConnections() override { Tracker.DropAllRecords(); }
    // Holds the sounds the loop asks for, apart from the fixture's Sounds, which holds those of
    // the tracker.
    void PlayEventSound(int sound) override { Played.append(sound); }
    TConnectionTracker& Tracker;
    QList<int> Played;
};

TEST_F(TrackerTest, MidnightCutsEveryConnectionAndSoundsOnce) {
    // Set before the script is loaded, so the script's 0 is 23:59:30 and midnight falls 30 seconds
    // into it.
    Clock.Set(EncodeDateTime(2024, 3, 10, 23, 59, 30));
    Script(R"(
0   appear 1 A ppp ppp0 Connected
0   appear 2 B ppp ppp1 Connected
60  disappear 1
60  disappear 2
)");
    TTrackerHost host(*Tracker);
    TPollLoop loop(host, Options, Clock);
    // 61 ticks, from 0 to 60 s; the last finds both links gone.
    for (int i = 0; i <= 60; ++i) {
        loop.Tick();
        Advance(1);
    }
    // Two records from the cut and two from the end: 0 and 2 are the parts of A, 1 and 3 those of
    // B.
    ASSERT_EQ(Log.Count(), 4);
    EXPECT_EQ(host.Played, (QList<int>{SndDrop}));
    // Cut at the first tick of the new day, in list order.
    EXPECT_EQ(Record(0).ConnName, QStringLiteral("A"));
    EXPECT_EQ(Record(1).ConnName, QStringLiteral("B"));
    EXPECT_EQ(Record(0).RasSeconds, 30);
    EXPECT_NEAR(Record(2).Start, Record(0).Start + Record(0).PhoneSeconds * OneSecond, 1e-9);
    // 30 seconds before midnight and 29 after, up to the last sight at 59 s; the cut loses none.
    EXPECT_EQ(Record(0).RasSeconds + Record(2).RasSeconds, 59);
    EXPECT_EQ(DayStart(Record(2).Start), EncodeDateTime(2024, 3, 11));
}

}  // namespace
