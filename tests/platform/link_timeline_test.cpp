// The state numbering, the timeline format and the scripted source.
#include "platform/link_timeline.h"

#include <gtest/gtest.h>

#include "platform/scripted_link_source.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;

// Numbers that name no state, such as 22 and -1, must give an empty name and false from both
// predicates. A connected row also holds the line, but not the other way round: 5, 21 and 4097
// hold it without being connected.
TEST(LinkStates, NamesAndColumnsOfTheNumbering) {
    struct TCase {
        int State;
        const char* Name;
        bool LineHeld;
        bool Connected;
    };
    const TCase cases[] = {
        {0, "Opening port", false, false},
        {2, "Connecting device", false, false},
        {4, "All devices connected", false, false},
        {5, "Start authenticating", true, false},
        {10, "Authentication: projecting", true, true},
        {14, "Authenticated", true, true},
        {21, "Logging on network", true, false},
        {4097, "Retry Authentication", true, false},
        {8192, "Connected", true, true},
        {8193, "Disconnected", false, false},
        {22, "", false, false},
        {-1, "", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.State);
        EXPECT_EQ(LinkStateName(c.State), QString::fromUtf8(c.Name));
        EXPECT_EQ(LinkStateLineHeld(c.State), c.LineHeld);
        EXPECT_EQ(LinkStateConnected(c.State), c.Connected);
    }
    EXPECT_EQ(LinkStates().size(), 28);
    // The lookup by name ignores case, since the table spells this state "Connected". An unknown
    // name gives -1, which the table above shows is no state either.
    EXPECT_EQ(LinkStateByName(QStringLiteral("connected")), 8192);
    EXPECT_EQ(LinkStateByName(QStringLiteral("nope")), -1);
}

namespace {

// A line is a time in seconds, an event and its values. Quotes keep a name with a space as one
// value, # starts a comment, and a state may be given by number or by name, as the two state lines
// show.
const char* SmallTimeline = R"(# two links
0     appear 7 "My ISP" modem ttyUSB0
10    state 7 5                 # line held
15    state 7 Connected
15    ramp 7 1000 5000 10       # to 1000/5000 at 25 s
30    rate 7 10 100
40    counters 7 0 0
50    disappear 7
60    appear 7 "My ISP" modem ttyUSB0

# lines need not be in time order
20    error 9 3
15.5  appear 9 Mobile wwan wwan0 "Connected"
)";

}  // namespace

TEST(LinkTimeline, StatesAndCountersAtEachMoment) {
    const QString text = QString::fromUtf8(SmallTimeline);
    TLinkTimeline t;
    ASSERT_TRUE(t.Parse(text)) << t.Errors().join(u'\n').toStdString();

    struct TRow {
        double Seconds;
        QString Links;  // "handle:state:error:tx:rx" in appearance order
    };
    // An event counts from its own moment on: 9.999 s still shows state 2, 10 s shows 5. The ramp
    // runs from 15 to 25 s, so at 20 s it is halfway, at 500/2500. The rate adds 5 × 10 and 5 ×
    // 100 by 35 s, giving 1050/5500. An appearance without a state starts at 2, and link 7 moves
    // behind link 9 once it has gone and come back.
    const QList<TRow> rows = {
        {0, QStringLiteral("7:2:0:0:0")},
        {9.999, QStringLiteral("7:2:0:0:0")},
        {10, QStringLiteral("7:5:0:0:0")},
        {15, QStringLiteral("7:8192:0:0:0")},
        {20, QStringLiteral("7:8192:0:500:2500 9:8192:3:0:0")},
        {25, QStringLiteral("7:8192:0:1000:5000 9:8192:3:0:0")},
        {29, QStringLiteral("7:8192:0:1000:5000 9:8192:3:0:0")},  // the ramp holds
        {35, QStringLiteral("7:8192:0:1050:5500 9:8192:3:0:0")},  // 5 s of the rate
        {45, QStringLiteral("7:8192:0:0:0 9:8192:3:0:0")},        // set back to 0
        {50, QStringLiteral("9:8192:3:0:0")},
        {65, QStringLiteral("9:8192:3:0:0 7:2:0:0:0")},  // a new session
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Seconds);
        QStringList seen;
        // At takes milliseconds. The cast cuts off any fraction, so 9.999 s stays below 10000
        // however the product is rounded, and the state change at 10 s is not yet seen.
        for (const TTimelineLink& l : t.At(qint64(r.Seconds * 1000)).Links)
            seen << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(l.Entry.Handle)
                        .arg(l.State)
                        .arg(l.Error)
                        .arg(l.Tx)
                        .arg(l.Rx);
        EXPECT_EQ(seen.join(u' '), r.Links);
    }
    const TTimelineSnapshot start = t.At(0);
    const TTimelineLink* isp = start.Find(7);
    ASSERT_NE(isp, nullptr);
    EXPECT_EQ(isp->Entry.EntryName, QStringLiteral("My ISP"));
    EXPECT_EQ(isp->Entry.DeviceType, QStringLiteral("modem"));
    EXPECT_EQ(isp->Entry.DeviceName, QStringLiteral("ttyUSB0"));
}

TEST(LinkTimeline, BadLinesSayWhereAndWhy) {
    struct TCase {
        const char* Line;
        const char* Message;
    };
    // Some rows fix a limit rather than a typing error. "1e3" is refused although it is a common
    // way to write a number, and handles must fit 32 bits without being 0, so both 0 and
    // 4294967296 fail. The "0.5 state 1 5" row shows that a link's existence is judged by time:
    // its appear stands on an earlier line but happens later, at 1 s.
    const TCase cases[] = {
        {"x appear 1 a b c", "\"x\" is not a time in seconds"},
        {"-1 appear 1 a b c", "\"-1\" is not a time in seconds"},
        {"1e3 appear 1 a b c", "\"1e3\" is not a time in seconds"},
        {"5", "no event after the time"},
        {"5 apear 1 a b c", "unknown event \"apear\""},
        {"5 appear 1 a b", "\"appear\" takes 4 or 5 values, not 3"},
        {"5 appear 0 a b c", "\"0\" is not a link handle (1 to 4294967295)"},
        {"5 appear 4294967296 a b c", "\"4294967296\" is not a link handle (1 to 4294967295)"},
        {"5 appear 1 \"open quote b c", "a quote is not closed"},
        {"5 appear 2 a b c Dialling", "\"Dialling\" is not a state"},
        {"5 state 2 5", "link 2 has not appeared"},
        {"0.5 state 1 5", "link 1 has not appeared"},  // earlier than its appear
        {"5 state 1 5 6", "\"state\" takes 2 values, not 3"},
        {"5 counters 1 -5 0", "\"-5\" is not a byte count"},
        {"5 ramp 1 5 5 soon", "\"soon\" is not a duration in seconds"},
        {"5 fail x", "\"x\" is not a valid error code"},
        {"5 appear 1 a b c", "link 1 is already there"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TLinkTimeline t;
        // Line 2 makes link 1 exist; the case is line 3.
        const QString text =
            QStringLiteral("# start\n1 appear 1 a b c\n") + QString::fromUtf8(c.Line);
        // Parse answers false for a single bad line but keeps the events it could read, so a false
        // result does not mean an empty timeline.
        EXPECT_FALSE(t.Parse(text));
        // This has to be an ASSERT, because the next line reads element 0. It also demands that
        // one bad line gives one message and no follow-up errors.
        ASSERT_EQ(t.Errors().size(), 1);
        EXPECT_EQ(t.Errors()[0], QStringLiteral("line 3: ") + QString::fromUtf8(c.Message));
        EXPECT_EQ(t.Events().size(), 1);  // the good line stays
    }
}

// An unreadable file is reported through the same error list as a bad line, but with the file's
// name in place of a line number.
TEST(LinkTimeline, MissingFileIsReported) {
    TLinkTimeline t;
    EXPECT_FALSE(t.LoadFile(orvane::test::TempRoot() + QStringLiteral("/none.txt")));
    ASSERT_EQ(t.Errors().size(), 1);
    EXPECT_TRUE(t.Errors()[0].contains(QStringLiteral("none.txt: cannot be read")));
}

// The manual clock moves only when the test advances it, so every expected value follows from the
// sum of the advances: 0, 7, 10.5, 11.5 and at last 31.5 s into the script.
TEST(ScriptedLinkSource, FollowsTheClockAndHangsUp) {
    TManualClock clock;
    TScriptedLinkSource source(clock);
    const QString file =
        orvane::test::WriteFile(orvane::test::NewTempDir() + QStringLiteral("/t.txt"),
                                "0 appear 1 ISP modem ttyS0\n"
                                "5 state 1 8192\n"
                                "5 rate 1 100 1000\n"
                                "10 fail 901\n"
                                "11 fail 0\n"
                                "30 appear 2 Other wwan wwan0 8192\n");
    ASSERT_TRUE(source.LoadFile(file)) << source.Errors().join(u'\n').toStdString();
    QList<TLinkEntry> links;
    int state = 0, error = 0;
    qint64 tx = 0, rx = 0;

    ASSERT_EQ(source.Enumerate(&links), LinkOk);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].EntryName, QStringLiteral("ISP"));
    ASSERT_EQ(source.State(1, &state, &error), LinkOk);
    EXPECT_EQ(state, LsConnectDevice);

    clock.AdvanceSeconds(7);
    ASSERT_EQ(source.State(1, &state, &error), LinkOk);
    // At 7 s the rate set at 5 s has run for 2 s, which makes 2 × 100 sent and 2 × 1000 received.
    EXPECT_EQ(state, LsConnected);
    EXPECT_TRUE(source.Counters(1, &tx, &rx));
    EXPECT_EQ(tx, 200);
    EXPECT_EQ(rx, 2000);
    source.SetCheckPerf(false);
    EXPECT_FALSE(source.Counters(1, &tx, &rx));
    // Before this call tx and rx held 200 and 2000, so the zero sum shows that a refused call
    // clears its outputs instead of leaving old values.
    EXPECT_EQ(tx + rx, 0);
    source.SetCheckPerf(true);

    // The enumeration fails for one second; the link is still there after it.
    clock.AdvanceSeconds(3.5);
    // The script stands at 10.5 s, between "fail 901" and "fail 0". The list still held one entry
    // from the first call, so it must be emptied on failure too.
    EXPECT_EQ(source.Enumerate(&links), 901);
    EXPECT_TRUE(links.isEmpty());
    clock.AdvanceSeconds(1);
    ASSERT_EQ(source.Enumerate(&links), LinkOk);
    EXPECT_EQ(links.size(), 1);

    // Hang-up: gone from now on, and its later events are passed over.
    EXPECT_EQ(source.HangUp(1), LinkOk);
    // The link is already gone, so the second request fails, yet the log checked below records it
    // as well: it lists requests, not successes.
    EXPECT_EQ(source.HangUp(1), LinkErrNoSuchLink);
    EXPECT_EQ(source.State(1, &state, &error), LinkErrNoSuchLink);
    EXPECT_FALSE(source.Counters(1, &tx, &rx));
    clock.AdvanceSeconds(20);
    ASSERT_EQ(source.Enumerate(&links), LinkOk);
    // At 31.5 s link 2 has appeared, and link 1 stays away because the script has no new
    // appearance for it.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].Handle, 2u);
    EXPECT_EQ(source.HangUpLog(), (QList<TLinkHandle>{1, 1}));

    // Restart plays the script from its start again.
    source.Restart();
    // The script is back at 0 s although the clock is not: the hang-up is forgotten and link 2 has
    // not appeared yet.
    ASSERT_EQ(source.Enumerate(&links), LinkOk);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].Handle, 1u);
}

TEST(ScriptedLinkSource, DemoTimelinePlays) {
    TManualClock clock;
    TScriptedLinkSource source(clock);
    ASSERT_TRUE(source.LoadText(DemoTimeline())) << source.Errors().join(u'\n').toStdString();
    // Sample the demo every second: the call dials, holds the line, connects
    // and ends; the second link comes and stays; counters never go back.
    bool sawDialling = false, sawLineHeld = false, sawBothConnected = false;
    qint64 lastRx = 0;
    // The clock advances at the end of each round, so the loop variable equals the script's time
    // and the last sample is taken at 600 s.
    for (int second = 0; second <= 600; ++second) {
        QList<TLinkEntry> links;
        ASSERT_EQ(source.Enumerate(&links), LinkOk);
        int connected = 0;
        for (const TLinkEntry& e : links) {
            int state = 0, error = 0;
            ASSERT_EQ(source.State(e.Handle, &state, &error), LinkOk);
            if (e.Handle == 1 && !LinkStateLineHeld(state)) sawDialling = true;
            if (e.Handle == 1 && LinkStateLineHeld(state) && !LinkStateConnected(state))
                sawLineHeld = true;
            if (LinkStateConnected(state)) ++connected;
            qint64 tx = 0, rx = 0;
            source.Counters(e.Handle, &tx, &rx);
            if (e.Handle == 2) {
                // The received bytes of link 2 are compared across rounds, starting from 0. A demo
                // in which link 2 left and came back with fresh counters would fail here.
                EXPECT_GE(rx, lastRx);
                lastRx = rx;
            }
        }
        if (connected == 2) sawBothConnected = true;
        if (second == 600) {
            ASSERT_EQ(links.size(), 1);
            EXPECT_EQ(links[0].Handle, 2u);
        }
        clock.AdvanceSeconds(1);
    }
    EXPECT_TRUE(sawDialling);
    EXPECT_TRUE(sawLineHeld);
    EXPECT_TRUE(sawBothConnected);
    EXPECT_GT(lastRx, 1000000);
}

// The script gives link 1 three lives: 0 to 10 s, 20 to 35 s, and from 40 s on. The samples fall
// at 0, 5, 25 and 45 s, so the first two share a life and the others do not.
TEST(ScriptedLinkSource, ALinkThatAppearsAgainIsAnotherInstance) {
    TManualClock clock;
    TScriptedLinkSource source(clock);
    ASSERT_TRUE(
        source.LoadText(QStringLiteral("0 appear 1 ISP modem ttyS0\n"
                                       "10 disappear 1\n"
                                       "20 appear 1 ISP modem ttyS0\n"
                                       "35 disappear 1\n"
                                       "40 appear 1 ISP modem ttyS0\n")));
    // The lambda returns a value, so it must use EXPECT_EQ: a failing ASSERT_EQ returns without
    // one and would not compile here.
    auto instance = [&source] {
        QList<TLinkEntry> links;
        EXPECT_EQ(source.Enumerate(&links), LinkOk);
        return links.isEmpty() ? QString() : links[0].Instance;
    };
    const QString first = instance();
    EXPECT_FALSE(first.isEmpty());
    clock.AdvanceSeconds(5);
    EXPECT_EQ(instance(), first);
    clock.AdvanceSeconds(20);
    const QString second = instance();
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    // Hung up, it comes back with the script's next appearance.
    EXPECT_EQ(source.HangUp(1), LinkOk);
    EXPECT_TRUE(instance().isEmpty());
    // This goes from 25 to 45 s and passes the "disappear" at 35 s, which concerns a link already
    // hung up and must do no harm.
    clock.AdvanceSeconds(20);
    const QString third = instance();
    EXPECT_FALSE(third.isEmpty());
    EXPECT_NE(third, second);
    EXPECT_NE(third, first);
    // The same script played again gives the same links.
    source.Restart();
    // The clock now stands at 45 s, so an instance name built from the clock or from a running
    // count of appearances would differ here.
    EXPECT_EQ(instance(), first);
}
