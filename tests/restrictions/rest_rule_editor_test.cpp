// What the restriction rule editor does to the one rule list, without its widgets.
#include "restrictions/rest_rule_editor.h"

#include <gtest/gtest.h>

#include <memory>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "test_support.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The list takes ownership of the new rule, so the pointer returned is borrowed and is good only
// while the rule stays in the list. Type, limit and the other fields keep the defaults of a new
// rule.
TRestRule* AddRule(TRestRules& rules, const char* user, const char* entry, const char* name) {
    auto rule = std::make_unique<TRestRule>();
    rule->UserName = QString::fromUtf8(user);
    rule->ConnName = QString::fromUtf8(entry);
    rule->Name = QString::fromUtf8(name);
    return rules.Add(std::move(rule));
}

TEST(RestUsers, TheLogsUsersThenTheRulesUsersThenTheCurrentUser) {
    TZuLog log(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock());
    AddRecord(log, QStringLiteral("ISP"), 45000, 10, 5, 0, 0, QStringLiteral("bob"));
    AddRecord(log, QStringLiteral("ISP"), 45001, 10, 5, 0, 0, QStringLiteral("alice"));
    AddRecord(log, QStringLiteral("ISP"), 45002, 10, 5, 0, 0, QStringLiteral("bob"));
    TRestRules rules;
    AddRule(rules, "Guest", "Other", "g");
    AddRule(rules, "alice", "", "a");
    // Names come in order of first appearance and once each. bob has two records but one place,
    // alice's rule adds nothing since the log already named her, and Guest counts although that
    // rule is for one entry only.
    EXPECT_EQ(RestUserNames(&log, rules, QStringLiteral("me")),
              (QStringList{"bob", "alice", "Guest", "me"}));
    // An empty log still lists the rules' users and this session's user.
    TZuLog empty(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock());
    // The session's user is appended only when still missing: alice already stands in the list
    // through her rule, so she is not repeated at the end.
    EXPECT_EQ(RestUserNames(&empty, rules, QStringLiteral("alice")),
              (QStringList{"Guest", "alice"}));
    EXPECT_EQ(RestUserNames(nullptr, TRestRules(), QStringLiteral("me")), QStringList{"me"});
}

TEST(RestEditor, RulesAreNamedAfterTheirUserAndCount) {
    TRestRules rules;
    TRestRuleEditor editor(rules);
    TRestRuleEditor::TAppendResult why = TRestRuleEditor::Appended;
    // Until a connection has been set there is no entry to file the rule under. Append then
    // returns null and gives the cause through the optional second argument.
    EXPECT_EQ(editor.Append(QStringLiteral("Guest"), &why), nullptr);
    EXPECT_EQ(why, TRestRuleEditor::NoConnection);
    editor.SetConnection(true, QString());
    TRestRule* first = editor.Append(QStringLiteral("Guest"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, QStringLiteral("Guest0"));
    EXPECT_EQ(first->ConnName, QString());  // every entry
    EXPECT_EQ(first->Type, RtRasCost);
    // The number in a new name is the count of the user's rules, not one read from the existing
    // names. With one rule present the next is Guest1, even though no Guest0 is left.
    first->Name = QStringLiteral("renamed");
    EXPECT_EQ(editor.Append(QStringLiteral("Guest"))->Name, QStringLiteral("Guest1"));
}

TEST(RestEditor, SixteenRulesPerUserAndEntryAtMost) {
    TRestRules rules;
    TRestRuleEditor editor(rules);
    editor.SetConnection(true, QStringLiteral("ISP"));
    for (int i = 0; i < MaxUserRestRules; ++i)
        ASSERT_NE(editor.Append(QStringLiteral("Guest")), nullptr);
    // The button state and Append keep the same limit, so a caller that ignores the disabled
    // button is still refused, and the list does not grow.
    EXPECT_FALSE(editor.ButtonsForUser(QStringLiteral("Guest")).Append);
    TRestRuleEditor::TAppendResult why = TRestRuleEditor::Appended;
    EXPECT_EQ(editor.Append(QStringLiteral("Guest"), &why), nullptr);
    EXPECT_EQ(why, TRestRuleEditor::TooMany);
    EXPECT_EQ(rules.Count(), MaxUserRestRules);
    // Another entry has room of its own.
    editor.SetConnection(true, QStringLiteral("Other"));
    EXPECT_NE(editor.Append(QStringLiteral("Guest")), nullptr);
}

TEST(RestEditor, RemoveAndMoveStayWithinTheUserAndEntry) {
    TRestRules rules;
    TRestRule* a0 = AddRule(rules, "alice", "", "a0");
    AddRule(rules, "bob", "", "b0");
    TRestRule* a1 = AddRule(rules, "alice", "", "a1");
    AddRule(rules, "alice", "ISP", "isp");
    TRestRuleEditor editor(rules);
    editor.SetConnection(true, QString());
    // An empty connection name means the rules for every entry, not the rules of all entries, so
    // alice's rule for ISP is left out.
    EXPECT_EQ(editor.Rules(QStringLiteral("alice")), (QList<TRestRule*>{a0, a1}));
    // A step is counted among the rules of the same user and entry. a1 goes from index 2 to index
    // 0 and a0 takes index 2, with bob's rule between them passed over in one step.
    ASSERT_TRUE(editor.Move(a1, -1));
    EXPECT_EQ(rules.Item(0), a1);
    EXPECT_EQ(rules.Item(2), a0);
    EXPECT_FALSE(editor.Move(a1, -1));
    // Remove returns the rule to select next, here the one that followed a1, and null once the
    // user has no rule left for this entry.
    EXPECT_EQ(editor.Remove(a1), a0);
    EXPECT_EQ(editor.Remove(a0), nullptr);
    const TEditorButtons user = editor.ButtonsForUser(QStringLiteral("alice"));
    EXPECT_TRUE(user.Append);
    EXPECT_FALSE(user.Remove);
    EXPECT_EQ(rules.Count(), 2);  // bob's and the one for ISP
    editor.RemoveAll(QStringLiteral("bob"));
    EXPECT_EQ(rules.Count(), 1);
}

TEST(RestEditor, UnitLabelsFollowTheType) {
    const TMessageTable messages({{QStringLiteral("MsgMin"), QStringLiteral("min")},
                                  {QStringLiteral("MsgKb"), QStringLiteral("KB")}});
    TKindMoneyAffixes affixes;
    // Only this kind gets affixes of its own. The "$" expected for the phone cost below is
    // therefore what a kind gives when nothing was set for it.
    affixes.Set(PkRasTime, QStringLiteral("EUR "), QStringLiteral(" net"));
    struct TCase {
        int Type;
        const char* Prefix;
        const char* Suffix;
    };
    // Time and traffic types take their suffix from the messages and the cost types from the
    // affixes, while the total cost shows no unit. Numbers outside the list of types, such as 10
    // and -1, give "?" on both sides.
    const TCase cases[] = {
        {RtRasTime, "", "min"},
        {RtRasCost, "EUR ", " net"},
        {RtPhoneTime, "", "min"},
        {RtPhoneCost, "$", ""},
        {RtTotalTraffic, "", "KB"},
        {RtTotalCost, "", ""},
        {RtRxTraffic, "", "KB"},
        {10, "?", "?"},
        {-1, "?", "?"},
    };
    for (const auto& c : cases) {
        const TUnitLabels labels = RestUnitLabels(c.Type, affixes, messages);
        EXPECT_EQ(labels.Prefix, QString::fromUtf8(c.Prefix)) << c.Type;
        EXPECT_EQ(labels.Suffix, QString::fromUtf8(c.Suffix)) << c.Type;
    }
}

}  // namespace
