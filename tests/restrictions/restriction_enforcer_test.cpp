// The checks of the restriction rules on the figures of the live accounting,
// with a hand-moved clock, a log in memory, a link source that records its
// hang-ups and a window that records what it was told to show.
#include "restrictions/restriction_enforcer.h"

#include <gtest/gtest.h>

#include <QPair>
#include <initializer_list>

#include "accounting/connection_fields.h"
#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "accounting/price_rule.h"
#include "log/log_record.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "platform/diagnostic_log.h"
#include "restrictions/rest_rule.h"
#include "settings/options.h"
#include "settings/sound.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString Alice = QStringLiteral("alice");
const QString Office = QStringLiteral("Office");
constexpr TLinkHandle Handle = 7;

class TFakeLinks : public TLinkSource {
  public:
    int Enumerate(QList<TLinkEntry>* out) override {
        out->clear();
        return LinkOk;
    }
    int State(TLinkHandle, int* state, int* error) override {
        *state = LsConnected;
        *error = 0;
        return LinkOk;
    }
    int HangUp(TLinkHandle handle) override {
        HangUps.append(handle);
        return Answer;
    }
    void FailLater(TLinkHandle handle, int error) { ReportHangUpFailed(handle, error); }
    QList<TLinkHandle> HangUps;
    int Answer = LinkOk;

  protected:
    bool ReadCounters(TLinkHandle, qint64*, qint64*) override { return false; }
};

struct TWindow : TRestrictionSink {
    void ShowRestriction(const QString& action, const QString& reason) override {
        Shown.append({action, reason});
        Open = true;
    }
    bool RestrictionShown() const override { return Open; }
    // The user presses OK.
    void Dismiss() { Open = false; }
    QString Action() const { return Shown.isEmpty() ? QString() : Shown.last().first; }
    QString Reason() const { return Shown.isEmpty() ? QString() : Shown.last().second; }
    QList<QPair<QString, QString>> Shown;
    bool Open = false;
};

class Restrictions : public ::testing::Test {
  protected:
    // A Wednesday noon.
    Restrictions()
        : Clock(EncodeDateTime(2024, 3, 13, 12, 0, 0)),
          Log(NewTempDir() + QStringLiteral("/orvane.txt"), Clock),
          Costs(Prices, &Log),
          Live(Costs, Prices, Options, Clock, Messages, nullptr, nullptr),
          Enforcer(Rules, Costs, &Log, Links, Clock, Messages,
                   [this](int event) { Sounds.append(event); }) {
        Enforcer.SetSink(&Window);
        Live.SetRestrictionCheck([this](int, const TConnectionFields& c, const TLiveFigures& f) {
            Enforcer.Check(c, f);
        });
        Links.SetHangUpFailedHook(
            [this](TLinkHandle handle, int error) { Enforcer.HangUpFailed(handle, error); });
        const QPair<const char*, const char*> texts[] = {
            {"MsgReason", "Reason"},
            {"MsgUser", "user"},
            {"RestMsg", "has reached the limit on"},
            {"RestByMoney", "by cost"},
            {"RestActRemind", "Limit reached!"},
            {"RestActDisconnect", "Hanging up"},
            {"RestMsgNoDisconnect", "Could not hang up"},
            {"RestPhoneTime", "line time"},
            {"RestRASTime", "connection time"},
            {"RestTrafficTx", "outgoing traffic"},
            {"RestTrafficRx", "incoming traffic"},
            {"RestTrafficTotal", "total traffic"},
            {"RestSession", "for the session"},
            {"RestDay", "for the day"},
            {"RestMonth", "for the month"},
        };
        for (const auto& [key, text] : texts)
            Messages.Set(QLatin1String(key), QString::fromUtf8(text));
    }
    ~Restrictions() override { Log.SetModified(false); }

    TRestRule* Rule(int type, int period, double value, int action = RaRemind,
                    const QString& user = Alice, const QString& conn = QString()) {
        auto rule = std::make_unique<TRestRule>();
        rule->UserName = user;
        rule->ConnName = conn;
        rule->Type = TRestType(type);
        rule->Period = TRestPeriod(period);
        rule->Value = value;
        rule->Action = TRestAction(action);
        rule->Name = QStringLiteral("rule") + QString::number(Rules.Count());
        return Rules.Add(std::move(rule));
    }

    // A call of alice on Office that starts dialling now.
    TConnectionFields Call(quint64 id = 1, TLinkHandle handle = Handle) {
        TConnectionFields c;
        c.CallId = id;
        c.RasConn.Handle = handle;
        c.RasConn.EntryName = Office;
        c.UserName = Alice;
        c.RasStatus.State = LsConnectDevice;
        c.SessionStart = Clock.Now();
        return c;
    }
    // Time passes: the line counts, and while connected the connection and
    // the traffic too.
    void Pass(TConnectionFields& c, int seconds, qint64 bytesPerSecond = 0) {
        Clock.AdvanceMs(qint64(seconds) * 1000);
        c.PhoneSeconds += seconds;
        if (!c.Connected()) return;
        c.RasSeconds += seconds;
        c.TxBytes += bytesPerSecond * seconds;
        c.RxBytes += 2 * bytesPerSecond * seconds;
    }
    void TickAll(std::initializer_list<const TConnectionFields*> calls) {
        const QList<const TConnectionFields*> list(calls);
        Live.Run(list);
        Enforcer.TickDone(list);
    }
    void Tick(const TConnectionFields& c) { TickAll({&c}); }
    void TickNone() { TickAll({}); }
    int Fired() const { return int(Sounds.count(SndRestriction)); }
    void AddRecord(TDateTime start, int32_t phone, int32_t ras, qint64 tx = 0, qint64 rx = 0,
                   const QString& user = Alice) {
        test::AddRecord(Log, Office, start, phone, ras, tx, rx, user);
    }

    TManualClock Clock;
    TMessageTable Messages;
    TPriceRules Prices;
    TZuLog Log;
    TCostCalculator Costs;
    TOptions Options;
    TLiveAccounting Live;
    TRestRules Rules;
    TFakeLinks Links;
    QList<int> Sounds;
    TWindow Window;
    TRestrictionEnforcer Enforcer;
};

TEST_F(Restrictions, ADayLimitPassedByTodaysLogFiresOnTheFirstTickItsFigureIsKnown) {
    AddRecord(EncodeDateTime(2024, 3, 13, 9, 0, 0), 7300, 7200);
    Rule(RtPhoneTime, RpDay, 120);  // the line time is known from the first tick
    Rule(RtRasTime, RpDay, 120);    // the connection time once the call is connected
    TConnectionFields c = Call();
    Tick(c);
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(Window.Action(), QStringLiteral("Limit reached!"));
    EXPECT_EQ(Window.Reason(),
              QStringLiteral("Reason: user alice has reached the limit on line time for the day"));
    Pass(c, 5);
    Tick(c);
    EXPECT_EQ(Fired(), 1);
    c.RasStatus.State = LsConnected;
    Pass(c, 1);
    Tick(c);
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(
        Window.Reason(),
        QStringLiteral("Reason: user alice has reached the limit on connection time for the day"));
    Pass(c, 1);
    Tick(c);
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(Window.Shown.size(), 2);
}

TEST_F(Restrictions, ARuleFiresAgainOnlyAfterItsFigureWasBelowTheLimit) {
    TRestRule* rule = Rule(RtRasTime, RpSession, 1);
    TConnectionFields c = Call();
    c.RasStatus.State = LsConnected;
    for (int i = 0; i < 70; ++i) {
        Pass(c, 1);
        Tick(c);
    }
    EXPECT_EQ(Fired(), 1);
    // Below the new limit on the last tick: it fires when the figure reaches it.
    rule->Value = 1.5;
    for (int i = 0; i < 30; ++i) {
        Pass(c, 1);
        Tick(c);
    }
    EXPECT_EQ(Fired(), 2);
    // A limit the figure is already past never fires.
    rule->Value = 1;
    Pass(c, 1);
    Tick(c);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(Restrictions, ALimitOfZeroNeverFiresOnAFirstTickButCanAfterANegativeFigure) {
    Rule(RtRasTime, RpSession, 0);  // 0 while dialling, then above: 0 < 0 never holds
    Rule(RtPhoneTime, RpDay, 0);    // 0 on its first tick
    TRestRule* day = Rule(RtTotalCost, RpDay, 0);  // negative until connected
    TConnectionFields c = Call();
    Tick(c);
    Pass(c, 3);
    Tick(c);
    EXPECT_EQ(Fired(), 0);
    EXPECT_LT(Enforcer.History(1, day), 0);
    c.RasStatus.State = LsConnected;
    Pass(c, 1);
    Tick(c);
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(Window.Reason().endsWith(QStringLiteral("total traffic (by cost) for the day")));
    for (int i = 0; i < 5; ++i) {
        Pass(c, 1);
        Tick(c);
    }
    EXPECT_EQ(Fired(), 1);
}

TEST_F(Restrictions, OnlyTheFirstSixteenMatchingRulesAreCheckedAndDisabledOnesTakeASlot) {
    TRestRule* disabled = Rule(RtPhoneTime, RpSession, 0.5);
    disabled->Enabled = false;
    for (int i = 0; i < 14; ++i) Rule(RtPhoneTime, RpSession, 1000);
    // Neither of these takes a slot.
    Rule(RtPhoneTime, RpSession, 0.5, RaRemind, QStringLiteral("bob"));
    Rule(RtPhoneTime, RpSession, 0.5, RaRemind, Alice, QStringLiteral("Other ISP"));
    Rule(RtPhoneTime, RpSession, 1000, RaRemind, Alice, Office);  // the 16th
    TRestRule* seventeenth = Rule(RtPhoneTime, RpSession, 0.5);
    TConnectionFields c = Call();
    Tick(c);
    Pass(c, 60);
    Tick(c);
    EXPECT_EQ(Fired(), 0);
    EXPECT_FALSE(Enforcer.HasHistory(1, seventeenth));
    EXPECT_FALSE(Enforcer.HasHistory(1, disabled));

    // With the disabled rule gone it is the 16th: its history starts at 0.
    Rules.Delete(Rules.IndexOf(disabled));
    Pass(c, 1);
    Tick(c);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(Restrictions, ARemindTextNeverHidesADisconnectTextOfTheSameTick) {
    struct TCase {
        const char* Why;
        QList<int> Actions;  // in list order, each firing on the same tick
        const char* Shown;
    };
    const TCase cases[] = {
        {"disconnect, then remind", {RaDisconnect, RaRemind}, "Hanging up Office"},
        {"remind, then disconnect", {RaRemind, RaDisconnect}, "Hanging up Office"},
        {"two reminders: the later", {RaRemind, RaRemind}, "Limit reached!"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Why);
        Rules.Clear();
        Window.Shown.clear();
        Rule(RtPhoneTime, RpSession, 0.5, k.Actions[0]);
        Rule(RtRasTime, RpSession, 0.01, k.Actions[1]);  // 0.6 seconds
        TConnectionFields c = Call(&k - cases + 1);
        c.RasStatus.State = LsConnected;
        Tick(c);
        Pass(c, 31);
        Tick(c);
        EXPECT_EQ(Window.Action(), QLatin1String(k.Shown));
        if (k.Actions[1] == RaRemind && k.Actions[0] == RaRemind) {
            EXPECT_TRUE(Window.Reason().contains(QStringLiteral("connection time")));
        }
        TickNone();
        Window.Dismiss();
    }

    // Across the connections of one tick too.
    Rules.Clear();
    Window.Shown.clear();
    Rule(RtPhoneTime, RpSession, 0.5, RaDisconnect, Alice, Office);
    Rule(RtPhoneTime, RpSession, 0.5, RaRemind, Alice, QStringLiteral("Mobile"));
    Rule(RtPhoneTime, RpSession, 1, RaRemind, Alice, QStringLiteral("Mobile"));
    TConnectionFields first = Call(10, 1);
    TConnectionFields second = Call(11, 2);
    second.RasConn.EntryName = QStringLiteral("Mobile");
    TickAll({&first, &second});
    Pass(first, 31);
    second.PhoneSeconds = 40;
    TickAll({&first, &second});
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
}

TEST_F(Restrictions, AReminderOnALaterTickNeverReplacesAHangUpNoticeUntilItIsDismissed) {
    Rule(RtPhoneTime, RpSession, 0.5, RaDisconnect);
    Rule(RtPhoneTime, RpSession, 1, RaRemind);
    Rule(RtPhoneTime, RpSession, 1.5, RaRemind);
    // Still dialling: the hang-up is not judged, the line time counts.
    TConnectionFields c = Call();
    Tick(c);
    Pass(c, 31);
    Tick(c);
    ASSERT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
    Pass(c, 30);
    Tick(c);
    EXPECT_EQ(Fired(), 2);  // the reminder's sound all the same
    EXPECT_EQ(Window.Shown.size(), 1);
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));

    // Dismissed: the reminder held back shows at the next tick, then the next one.
    Window.Dismiss();
    Tick(c);
    EXPECT_EQ(Window.Action(), QStringLiteral("Limit reached!"));
    EXPECT_TRUE(Window.Reason().endsWith(QStringLiteral("line time for the session")));
    EXPECT_EQ(Window.Shown.size(), 2);
    EXPECT_EQ(Fired(), 2);
    Window.Dismiss();
    Pass(c, 30);
    Tick(c);
    EXPECT_EQ(Window.Shown.size(), 3);
    EXPECT_EQ(Fired(), 3);
}

TEST_F(Restrictions, ARuleWithoutAUserOrForAnotherEntryNeverMatches) {
    Rule(RtPhoneTime, RpSession, 0.5, RaRemind, QString());
    Rule(RtPhoneTime, RpSession, 0.5, RaRemind, Alice, QStringLiteral("office"));
    TConnectionFields c = Call();
    for (const QString& user : {Alice, QString()}) {
        c.UserName = user;
        Tick(c);
        Pass(c, 60);
        Tick(c);
    }
    EXPECT_EQ(Fired(), 0);
}

// Names as the log keeps them: a comma of a user or entry name is a semicolon there.
TEST_F(Restrictions, NamesAreComparedInTheFormTheLogKeepsThem) {
    const QString logged = QStringLiteral("Smith; John");
    AddRecord(EncodeDateTime(2024, 3, 13, 9, 0, 0), 600, 600, 0, 0, logged);
    Rule(RtPhoneTime, RpDay, 10.5, RaRemind, logged, QStringLiteral("Office"));
    TConnectionFields c = Call();
    c.UserName = QStringLiteral("Smith, John");
    Tick(c);
    Pass(c, 31);
    Tick(c);
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(Window.Reason().contains(QStringLiteral("user Smith, John ")));
}

// Moving or removing rules while a call runs never hands one rule's history to another.
TEST_F(Restrictions, TheHistoryBelongsToTheRuleNotToItsSlot) {
    TRestRule* minutes = Rule(RtPhoneTime, RpSession, 1);
    TRestRule* kilobytes = Rule(RtTxTraffic, RpSession, 100);
    TConnectionFields c = Call();
    c.RasStatus.State = LsConnected;
    Tick(c);
    Pass(c, 61, 2048);  // 1.02 minutes and 122 kilobytes: both fire
    Tick(c);
    ASSERT_EQ(Fired(), 2);

    Rules.Move(1, 0);
    Pass(c, 1, 2048);
    Tick(c);
    Rules.Delete(Rules.IndexOf(kilobytes));
    Pass(c, 1, 2048);
    Tick(c);
    EXPECT_EQ(Fired(), 2);
    EXPECT_NEAR(Enforcer.History(1, minutes), 63.0 / 60.0, 1e-9);
}

TEST_F(Restrictions, AnEndedCallTakesItsHistoryAndANewCallOnTheSameHandleStartsClean) {
    TRestRule* rule = Rule(RtPhoneTime, RpSession, 0.5);
    TConnectionFields c = Call(1);
    Tick(c);
    Pass(c, 31);
    Tick(c);
    EXPECT_EQ(Fired(), 1);
    // The link goes on as a new call (it was out of the connected state too long).
    TConnectionFields next = Call(2);
    next.PhoneSeconds = 40;
    Tick(next);
    EXPECT_FALSE(Enforcer.HasHistory(1, rule));
    EXPECT_EQ(Fired(), 2);
    TickNone();
    EXPECT_FALSE(Enforcer.HasHistory(2, rule));
}

// A call that leaves the connected state for a moment does not fire its
// rules again when it comes back.
TEST_F(Restrictions, ALinkThatFlickersDoesNotFireItsRulesAgain) {
    Rule(RtRasTime, RpSession, 1);
    Rule(RtTotalTraffic, RpDay, 10);
    TConnectionFields c = Call();
    c.RasStatus.State = LsConnected;
    Tick(c);
    Pass(c, 61, 100);
    Tick(c);
    ASSERT_EQ(Fired(), 2);
    c.RasStatus.State = LsConnectDevice;
    Pass(c, 2);
    Tick(c);
    c.RasStatus.State = LsConnected;
    Pass(c, 1, 100);
    Tick(c);
    EXPECT_EQ(Fired(), 2);
}

// The day and month figures are those of the tick's day and month: a call
// that runs past midnight counts only its part after it towards the new day.
TEST_F(Restrictions, AtMidnightADayOrMonthRuleNoLongerCountsThePastDay) {
    struct TCase {
        const char* Why;
        int Period;
        TDateTime CallStart;
    };
    const TCase cases[] = {
        {"day", RpDay, EncodeDateTime(2024, 3, 13, 23, 50, 0)},
        {"month", RpMonth, EncodeDateTime(2024, 3, 31, 23, 50, 0)},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Why);
        Rules.Clear();
        Sounds.clear();
        Log.Clear();
        Clock.Set(k.CallStart - 4 * 3600 * OneSecond);
        AddRecord(Clock.Now(), 1200, 1200);  // 20 minutes earlier that day
        Clock.Set(k.CallStart);
        Rule(RtRasTime, k.Period, 30, RaDisconnect);
        TConnectionFields c = Call(&k - cases + 1);
        c.RasStatus.State = LsConnected;
        Tick(c);
        // 29.98 minutes before midnight, 5 after: the new period holds 5.
        for (int i = 0; i < 15 * 60; ++i) {
            Pass(c, 1);
            Tick(c);
        }
        EXPECT_EQ(Fired(), 0);
        EXPECT_TRUE(Links.HangUps.isEmpty());
        // The new period's own 30 minutes.
        for (int i = 0; i < 25 * 60; ++i) {
            Pass(c, 1);
            Tick(c);
        }
        EXPECT_EQ(Fired(), 1);
        TickNone();
        Links.HangUps.clear();
    }
}

// After a restart the call's parts already in the log are in the log's
// figures and in the session's: they count once.
TEST_F(Restrictions, APartAlreadyInTheLogCountsOnceAlsoAfterARestart) {
    const TDateTime start = EncodeDateTime(2024, 3, 13, 11, 0, 0);
    AddRecord(start, 1200, 1200, 1000, 2000);  // the first 20 minutes, cut before the restart
    Rule(RtRasTime, RpDay, 30);
    Rule(RtRasTime, RpMonth, 30);
    Rule(RtRasTime, RpSession, 24);
    TConnectionFields c = Call();
    c.SessionStart = start;
    c.PhoneSecondsLogged = c.RasSecondsLogged = 1200;
    c.TxBytesLogged = 1000;
    c.RxBytesLogged = 2000;
    c.RasStatus.State = LsConnected;
    Clock.Set(start + 1200 * OneSecond);
    Tick(c);
    for (int i = 0; i < 5; ++i) {
        Pass(c, 60);
        Tick(c);
    }
    // 25 minutes in all: the session rule only.
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(Window.Reason().endsWith(QStringLiteral("for the session")));
}

TEST_F(Restrictions, ToDisconnectHangsUpOnceAndTheLinksEndClosesTheWatch) {
    Rule(RtPhoneTime, RpSession, 0.5, RaDisconnect);
    Rule(RtPhoneTime, RpSession, 0.4, RaDisconnect);
    Rule(RtPhoneTime, RpSession, 0.6, RaDisconnect);
    TConnectionFields c = Call();
    Tick(c);
    Pass(c, 31);
    Tick(c);
    EXPECT_EQ(Links.HangUps, QList<TLinkHandle>{Handle});
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
    EXPECT_EQ(Enforcer.PendingHangUps(), 1);
    // Another rule reaches its limit while the link goes down: no second hang-up.
    c.RasStatus.State = LsAuthenticate;
    Pass(c, 5);
    Tick(c);
    EXPECT_EQ(Fired(), 3);
    EXPECT_EQ(Links.HangUps.size(), 1);
    TickNone();
    EXPECT_EQ(Enforcer.PendingHangUps(), 0);
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
}

class RestrictionHangUp : public Restrictions {
  protected:
    void SetUp() override {
        Trace = NewTempDir() + QStringLiteral("/errlog.txt");
        SetDiagnosticLog(Trace, StillClock());
        Rule(RtPhoneTime, RpSession, 0.5, RaDisconnect);
        Rule(RtPhoneTime, RpSession, 0.5, RaRemind);
        C = Call();
        C.RasStatus.State = LsConnected;
        Tick(C);
        Pass(C, 31);
    }
    void TearDown() override { StopDiagnosticLog(); }
    QString TraceText() const { return QString::fromUtf8(ReadFile(Trace)); }
    QString Trace;
    TConnectionFields C;
};

TEST_F(RestrictionHangUp, AHangUpRefusedAtOnceIsSaidInTheWindowAndTheTrace) {
    Links.Answer = LinkErrNotPermitted;
    Tick(C);
    EXPECT_EQ(Links.HangUps.size(), 1);
    EXPECT_EQ(Window.Action(), QStringLiteral("Could not hang up Office"));
    EXPECT_TRUE(Window.Reason().endsWith(QStringLiteral("line time for the session")));
    EXPECT_TRUE(TraceText().contains(QStringLiteral("Office could not be disconnected: ") +
                                     LinkErrorText(LinkErrNotPermitted)))
        << TraceText().toStdString();
    EXPECT_EQ(Enforcer.PendingHangUps(), 0);
}

TEST_F(RestrictionHangUp, AHangUpThatFailsLaterReplacesTheWindowsText) {
    Tick(C);
    ASSERT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
    Links.FailLater(Handle, LinkErrHangUpFailed);
    EXPECT_EQ(Window.Action(), QStringLiteral("Could not hang up Office"));
    EXPECT_TRUE(TraceText().contains(LinkErrorText(LinkErrHangUpFailed)));
    // Told once: the watch is over.
    Links.FailLater(Handle, LinkErrHangUpFailed);
    EXPECT_EQ(Window.Shown.size(), 2);
}

TEST_F(RestrictionHangUp, ALinkStillUpFiveSecondsAfterTheHangUpHasNotBeenHungUp) {
    Tick(C);
    for (int i = 0; i < 4; ++i) {
        Pass(C, 1);
        Tick(C);
    }
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
    Pass(C, 1);
    Tick(C);
    EXPECT_EQ(Window.Action(), QStringLiteral("Could not hang up Office"));
    EXPECT_TRUE(TraceText().contains(QStringLiteral("still up 5 seconds")));

    // A link that goes down in time is not judged.
    TConnectionFields next = Call(2);
    next.RasStatus.State = LsConnected;
    Window.Shown.clear();
    Tick(next);
    Pass(next, 31);
    Tick(next);
    next.RasStatus.State = LsDisconnected;
    Pass(next, 10);
    Tick(next);
    TickNone();
    EXPECT_EQ(Window.Action(), QStringLiteral("Hanging up Office"));
}

TEST(RestrictionFigures, EachTypeMeasuresItsOwnFigure) {
    TPeriodUsage session, day, month;
    auto fill = [](TPeriodUsage& u, double scale) {
        u.PhoneSeconds = 600 * scale;
        u.RasSeconds = 300 * scale;
        u.TxBytes = 2048 * scale;
        u.RxBytes = 4096 * scale;
        u.PhoneCost = 1 * scale;
        u.RasCost = 2 * scale;
        u.TxCost = 3 * scale;
        u.RxCost = 4 * scale;
        u.TotalCost = 5 * scale;
    };
    fill(session, 1);
    fill(day, 10);
    fill(month, 100);
    const double perType[] = {10, 1, 5, 2, 2, 3, 4, 4, 6, 5};
    for (int type = 0; type < 10; ++type) {
        EXPECT_DOUBLE_EQ(RestFigure(type, RpSession, session, day, month, true), perType[type]);
        EXPECT_DOUBLE_EQ(RestFigure(type, RpDay, session, day, month, true), 10 * perType[type]);
        EXPECT_DOUBLE_EQ(RestFigure(type, RpMonth, session, day, month, true), 100 * perType[type]);
        // Not connected yet: the line figures are known, the others not.
        EXPECT_EQ(RestFigure(type, RpSession, session, day, month, false) == 0, type >= 2);
        EXPECT_EQ(RestFigure(type, RpDay, session, day, month, false) < 0, type >= 2);
    }
    EXPECT_EQ(RestFigure(10, RpSession, session, day, month, true), 0);
    EXPECT_EQ(RestFigure(0, 3, session, day, month, true), 0);
}

// A logged part that runs past midnight counts towards each day with its
// share; its traffic and prices go with the connection seconds of that day.
TEST(RestrictionFigures, APartCountsTowardsARangeWithItsShare) {
    TPriceRules prices;
    TPriceRule* perMinute = prices.AddNew(PkRasTime);
    perMinute->UnitSize = 1;
    perMinute->Price = 0.5;
    TPriceRule* perKilobyte = prices.AddNew(PkTxTraffic);
    perKilobyte->UnitSize = 1;
    perKilobyte->Price = 1;
    TCostCalculator costs(prices, nullptr);
    const TDateTime midnight = EncodeDateTime(2024, 3, 14, 0, 0, 0);
    // 20 minutes of line, the last 16 of them connected, 10 before and 10 after midnight.
    const TCallPart part{midnight - 600 * OneSecond, 1200, 960, 960 * 1024, 0};
    const TPeriodUsage before = PartUsage(costs, Office, part, midnight - 1, midnight, true, true);
    const TPeriodUsage after =
        PartUsage(costs, Office, part, midnight, midnight + DayEndFraction, true, true);
    EXPECT_EQ(before.PhoneSeconds, 600);
    EXPECT_EQ(after.PhoneSeconds, 600);
    EXPECT_EQ(before.RasSeconds, 360);
    EXPECT_EQ(after.RasSeconds, 600);
    EXPECT_DOUBLE_EQ(after.TxBytes, 600 * 1024);
    EXPECT_DOUBLE_EQ(after.RasCost, 5);
    EXPECT_DOUBLE_EQ(after.TxCost, 600);
    EXPECT_DOUBLE_EQ(after.TotalCost, after.TxCost + after.RxCost);
    const TPeriodUsage outside =
        PartUsage(costs, Office, part, midnight + 1, midnight + 2, true, true);
    EXPECT_EQ(outside.PhoneSeconds, 0);
    EXPECT_EQ(outside.TxBytes, 0);
}

// The check takes the live accounting's prices of the very span it prices, and
// prices every other span itself. The live figures here carry prices no rule
// gives, so a price taken from them shows.
TEST(RestrictionFigures, ThePricesOfTheLiveSessionServeOnlyTheSameSpan) {
    TPriceRules prices;
    for (const TPriceKind kind :
         {PkPhoneTime, PkRasTime, PkTxTraffic, PkRxTraffic, PkTotalTraffic}) {
        TPriceRule* rule = prices.AddNew(kind);
        rule->UnitSize = 1;
        rule->Price = 0.5;
    }
    TCostCalculator costs(prices, nullptr);
    const TDateTime start = EncodeDateTime(2024, 3, 13, 12, 0, 0);
    TLiveFigures live;
    live.PricedEntry = Office;
    live.Start = start;
    live.PhoneSeconds = 600;
    live.RasSeconds = 540;
    live.RasStart = start + (600.0 - 540.0) / SecondsPerDay;  // as the live accounting has it
    live.RasPriced = true;
    live.TxBytes = 4096;
    live.RxBytes = 8192;
    live.TotalBytes = live.TxBytes + live.RxBytes;
    live.PhoneCost = live.RasCost = live.TxCost = live.RxCost = live.TotalCost = 1000;
    TLiveFigures dialling = live;
    dialling.RasPriced = false;

    const TDateTime day = EncodeDateTime(2024, 3, 13, 0, 0, 0);
    const TCallPart session{start, 600, 540, 4096, 8192};
    struct TCase {
        const char* Why;
        TCallPart Part;
        QString Entry;
        TDateTime From;
        const TLiveFigures* Live;
        bool PhoneTaken, RasTaken;
    };
    const TCase cases[] = {
        {"the session itself", session, Office, day, &live, true, true},
        {"while dialling, only the line", session, Office, day, &dialling, true, false},
        {"after a cut",
         {start + 60 * OneSecond, 540, 480, 4096, 8192},
         Office,
         day,
         &live,
         false,
         false},
        {"another traffic", {start, 600, 540, 1024, 8192}, Office, day, &live, true, true},
        {"under another name", session, QStringLiteral("Home"), day, &live, false, false},
        {"a range that starts within the call", session, Office, start + 300 * OneSecond, &live,
         false, false},
        {"figures the live accounting did not price", session, Office, day, nullptr, false, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Why);
        const TDateTime to = day + DayEndFraction;
        const TPeriodUsage own = PartUsage(costs, k.Entry, k.Part, k.From, to, false, true);
        const TPeriodUsage u = PartUsage(costs, k.Entry, k.Part, k.From, to, false, true, k.Live);
        EXPECT_EQ(u.PhoneCost, k.PhoneTaken ? 1000 : own.PhoneCost);
        EXPECT_EQ(u.RasCost, k.RasTaken ? 1000 : own.RasCost);
        // Each amount of traffic is its own span: another one is priced anew.
        const bool txTaken = k.RasTaken && k.Part.TxBytes == live.TxBytes;
        EXPECT_EQ(u.TxCost, txTaken ? 1000 : own.TxCost);
        EXPECT_EQ(u.RxCost, k.RasTaken ? 1000 : own.RxCost);
        EXPECT_EQ(u.TotalCost, txTaken ? 1000 : own.TotalCost);
        EXPECT_LT(own.PhoneCost, 1000);
    }
    // A part already in the log is never the live session's.
    const TPeriodUsage logged =
        PartUsage(costs, Office, session, day, day + DayEndFraction, true, true, &live);
    EXPECT_LT(logged.PhoneCost, 1000);
}

}  // namespace
