// What an edit in the options dialog does to the calls in progress, with the
// core run in-process on a scripted call.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "accounting/price_rule_editor.h"
#include "app/orvane_core.h"
#include "log/log_names.h"
#include "platform/local_user.h"
#include "platform/scripted_link_source.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(OptionsAndTheCore, AnEditedRuleRepricesARunningCallButNeverRecountsIt) {
    const QString home = NewTempDir(QStringLiteral("reprice"));
    const QString settings = home + QStringLiteral("/Orvane.conf");
    {
        TSettingsStore store(settings);
        // A cut every minute puts parts of the running call into the log.
        store.WriteText(QStringLiteral("Options"), QStringLiteral("DropEach"), QStringLiteral("1"));
        store.WriteText(QStringLiteral("Options"), QStringLiteral("DropPeriod"),
                        QStringLiteral("1"));
        store.Sync();
    }
    TManualClock clock(EncodeDateTime(2024, 3, 13, 12, 0, 0));
    TRecordingSoundPlayer player;
    auto source = std::make_unique<TScriptedLinkSource>(clock);
    ASSERT_TRUE(source->LoadText(QStringLiteral(R"(
0    appear 1 "My ISP" modem ttyS0
2    state 1 Connected
100  disappear 1
110  appear 2 "My ISP" modem ttyS0 Connected
)")));
    TScriptedLinkSource* script = source.get();
    TOrvaneCore core(std::move(source), clock, player, HomeCoreFiles(home));
    auto tickUntil = [&](int seconds) { TickUntil(core, *script, clock, seconds); };
    core.Loop().Tick();  // the settings are loaded: the rules are ours from here
    TPriceRuleEditor editor(core.PriceRules());
    editor.SetConnection(true, QString());
    TPriceRule* rule = editor.Append(PkPhoneTime);
    rule->UnitSize = 1;  // a minute
    rule->Price = 1.0;
    // A day's limit on the cost of the line, far off: only its figure is watched.
    auto limit = std::make_unique<TRestRule>();
    limit->UserName = CleanLogName(SystemUserName());
    limit->Type = RtPhoneCost;
    limit->Period = RpDay;
    limit->Value = 1e9;
    const TRestRule* dayCost = core.RestRules().Add(std::move(limit));

    tickUntil(180);  // the second call is a minute and more old: one part of it is logged
    ASSERT_EQ(core.Log().Count(), 3);
    ASSERT_EQ(core.Live().Figures().size(), 1);
    const TAccountingCache before = core.Live().Figures()[0].Logged;
    EXPECT_EQ(before.MonthPhoneSeconds, 97);  // the first call alone
    EXPECT_NEAR(before.MonthPhoneCost, 97.0 / 60.0, 1e-9);
    const double sessionBefore = core.Live().Figures()[0].PhoneCost;
    const quint64 call = core.Tracker().Fields()[0]->CallId;
    const double dayBefore = core.Restrictions().History(call, dayCost);
    EXPECT_GT(dayBefore, 157.0 / 60.0);  // both calls so far, the logged parts and the rest

    rule->Price = 2.0;
    core.PricesChanged();
    core.Loop().Tick();
    QCoreApplication::processEvents();
    const TLiveFigures& after = core.Live().Figures()[0];
    EXPECT_NEAR(after.Logged.MonthPhoneCost, 2 * 97.0 / 60.0, 1e-9);
    EXPECT_NEAR(after.Logged.DayPhoneCost, 2 * 97.0 / 60.0, 1e-9);
    // The seconds and bytes stay as taken: the logged part of this call is in
    // the session's own figures already.
    EXPECT_EQ(after.Logged.MonthPhoneSeconds, before.MonthPhoneSeconds);
    EXPECT_EQ(after.Logged.DayRasSeconds, before.DayRasSeconds);
    EXPECT_EQ(after.Logged.MonthTxBytes, before.MonthTxBytes);
    EXPECT_GT(after.PhoneCost, 1.9 * sessionBefore);
    // The restriction checks price the logged part of the day anew too.
    EXPECT_GT(core.Restrictions().History(call, dayCost), 1.9 * dayBefore);
}

}  // namespace
