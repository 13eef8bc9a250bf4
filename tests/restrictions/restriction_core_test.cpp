// The restriction rules in the program core: read from the settings on the
// first tick, checked on a scripted call, and a "To Disconnect" rule ending it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "app/orvane_core.h"
#include "log/log_names.h"
#include "platform/local_user.h"
#include "platform/scripted_link_source.h"
#include "test_core.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Nothing dismisses this window: from the first text on it reports itself as shown.
struct TWindow : TRestrictionSink {
    void ShowRestriction(const QString& action, const QString& reason) override {
        Actions.append(action);
        Reasons.append(reason);
    }
    bool RestrictionShown() const override { return !Actions.isEmpty(); }
    QStringList Actions, Reasons;
};

class RestrictionCore : public ::testing::Test {
  protected:
    RestrictionCore() : Clock(EncodeDateTime(2024, 3, 13, 12, 0, 0)) {}

    // Rules in the settings, as a saved options dialog leaves them.
    void StoreRules(const QList<TRestRule>& rules) {
        // This store writes the same file under Home that the core reads later, so the rules have
        // to be stored before the first tick.
        TSettingsStore store(Home + QStringLiteral("/Orvane.conf"));
        for (int i = 0; i < rules.size(); ++i)
            store.WriteText(QStringLiteral("Options"), RestValueName(i), rules[i].WriteToString());
        store.WriteInteger(QStringLiteral("Options"), QStringLiteral("RestCount"),
                           int(rules.size()));
        store.Sync();
    }
    TRestRule Rule(int type, double value, int action, const QString& entry) {
        TRestRule rule;
        // The user name is stored in the cleaned form the log uses, because that is the form rules
        // are matched in.
        rule.UserName = CleanLogName(SystemUserName());
        rule.ConnName = entry;
        rule.Name = entry;
        rule.Type = TRestType(type);
        rule.Value = value;
        rule.Action = TRestAction(action);
        return rule;
    }
    void Make(const char* script) {
        auto source = std::make_unique<TScriptedLinkSource>(Clock);
        ASSERT_TRUE(source->LoadText(QString::fromUtf8(script)));
        // The core takes ownership of the source, so a plain pointer is kept first for the later
        // questions about hang-ups. It is valid only while Core lives.
        Source = source.get();
        Core = std::make_unique<TOrvaneCore>(std::move(source), Clock, Player, HomeCoreFiles(Home));
        // The window is attached before any tick, so that no restriction can fire without it.
        Core->Restrictions().SetSink(&Window);
    }
    // The qualified name is needed because this member hides the free function of the same name.
    void TickUntil(int seconds) { test::TickUntil(*Core, *Source, Clock, seconds); }

    QString Home = NewTempDir(QStringLiteral("core"));
    TManualClock Clock;
    TRecordingSoundPlayer Player;
    TScriptedLinkSource* Source = nullptr;
    std::unique_ptr<TOrvaneCore> Core;
    TWindow Window;
    TMessageBoxRecorder Boxes;
};

TEST_F(RestrictionCore, AToDisconnectRuleEndsTheCallAndTheNextPollLogsIt) {
    // Limits are in minutes: 0.1 is 6 seconds and 0.2 is 12. Each rule names one entry, so the
    // reminder concerns Mobile alone and the hang-up My ISP alone.
    StoreRules({Rule(RtRasTime, 0.1, RaRemind, QStringLiteral("Mobile")),
                Rule(RtRasTime, 0.2, RaDisconnect, QStringLiteral("My ISP"))});
    Make(R"(
0   appear 1 "My ISP" modem ttyS0
2   state 1 Connected
2   rate 1 1000 4000
0   appear 2 Mobile wwan wwan0 Connected
)");
    // Mobile is connected from the start and passes its 6 seconds. My ISP connects at 2 s, so at 9
    // s it has 7 of its 12 seconds and must not be hung up yet.
    TickUntil(9);
    ASSERT_EQ(Core->RestRules().Count(), 2);
    ASSERT_EQ(Window.Actions.size(), 1);
    EXPECT_EQ(Window.Actions[0], Core->Messages().Message(QStringLiteral("RestActRemind")));
    EXPECT_TRUE(Source->HangUpLog().isEmpty());

    TickUntil(16);  // 12 seconds connected at 14 s
    // The list must hold handle 1 exactly once: neither a second request for My ISP nor one for
    // Mobile, whose rule only reminds.
    EXPECT_EQ(Source->HangUpLog(), QList<TLinkHandle>{1});
    ASSERT_EQ(Window.Actions.size(), 2);
    EXPECT_EQ(Window.Actions[1], Core->Messages().Message(QStringLiteral("RestActDisconnect")) +
                                     QStringLiteral(" My ISP"));
    EXPECT_TRUE(
        Window.Reasons[1].contains(QStringLiteral(" ") + SystemUserName() + QStringLiteral(" ")));
    // The poll after the hang-up no longer lists the call: its record is written.
    ASSERT_EQ(Core->Log().Count(), 1);
    EXPECT_EQ(Core->Log().Item(0)->ConnName, QStringLiteral("My ISP"));
    EXPECT_EQ(Core->Log().Item(0)->RasSeconds, 12);
    // Mobile is still tracked, while the call that was hung up has left both the tracker and the
    // list of pending hang-ups.
    EXPECT_EQ(Core->Tracker().Count(), 1);
    EXPECT_EQ(Core->Restrictions().PendingHangUps(), 0);
    // The restriction sound is played once for each rule that fired, the reminder and the
    // disconnect.
    EXPECT_EQ(Player.Played.count(Core->Sounds()[SndRestriction].FileName), 2);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

}  // namespace
