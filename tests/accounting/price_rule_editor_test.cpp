// What the price rule editor does to the one rule list, without its widgets.
#include "accounting/price_rule_editor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// Puts a rule straight into the list, past the editor, so a test can set up entries the editor is
// not showing. The list takes ownership, and the returned pointer is good only while the rule
// stays in it.
TPriceRule* AddRule(TPriceRules& rules, TPriceKind kind, const char* entry, const char* name) {
    auto rule = std::make_unique<TPriceRule>(kind);
    rule->ConnName = QString::fromUtf8(entry);
    rule->Name = QString::fromUtf8(name);
    return rules.Add(std::move(rule));
}

// Gives the names in list order, which makes the effect of a move or removal visible.
QStringList Names(const TPriceRules& rules) {
    QStringList names;
    for (const auto& rule : rules) names << rule->Name;
    return names;
}

TEST(PriceTree, FixedNodesAndPictures) {
    EXPECT_EQ(KindOfNode(PnTelephony), PkPhoneTime);
    EXPECT_EQ(KindOfNode(PnTotal), PkTotalTraffic);
    // The traffic node groups other nodes and has no price kind of its own.
    EXPECT_EQ(KindOfNode(PnTraffic), -1);
    EXPECT_EQ(FixedNodeParent(PnIncoming), PnTraffic);
    EXPECT_EQ(FixedNodePicture(PnConnection), 7);
    TPriceRule rule(PkRxTraffic);  // the kind node's picture is 18
    // Counted from the kind's picture: 1 for a plain rule, 1 more if it is transparent and 2 more
    // if it is disabled. Both together give 18 + 1 + 1 + 2 = 22.
    EXPECT_EQ(RulePicture(rule), 19);
    rule.Transparent = true;
    EXPECT_EQ(RulePicture(rule), 20);
    rule.Enabled = false;
    EXPECT_EQ(RulePicture(rule), 22);
    rule.Transparent = false;
    EXPECT_EQ(RulePicture(rule), 21);
    // A kind outside the known ones gets -1 instead of a picture number worked out from it.
    rule.Kind = TPriceKind(9);
    EXPECT_EQ(RulePicture(rule), -1);
    EXPECT_EQ(UnitMessageKey(PkRasTime), QStringLiteral("MsgMinutes"));
    EXPECT_EQ(UnitMessageKey(PkTxTraffic), QStringLiteral("MsgKilobytes"));
}

TEST(PriceEditor, TheFirstTotalRuleGivesItsKindItsPrefix) {
    TPriceRules rules;
    ASSERT_EQ(rules.KindMoneyAffixes().Of(PkTotalTraffic).Prefix, QString());
    TPriceRuleEditor editor(rules);
    EXPECT_EQ(editor.Append(PkTotalTraffic), nullptr);  // no connection chosen
    // The flag says that a connection is chosen, so an empty name here is a choice in itself and
    // Append works.
    editor.SetConnection(true, QString());
    TPriceRule* rule = editor.Append(PkTotalTraffic);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->UnitSize, 1);
    EXPECT_EQ(rule->Prefix, QStringLiteral("$"));
    EXPECT_EQ(rule->ConnName, QString());
    // The costs show what the editor shows.
    EXPECT_EQ(rules.KindMoneyAffixes().Of(PkTotalTraffic).Prefix, QStringLiteral("$"));
    // A later rule of the kind, for another entry, takes the kind's prefix.
    editor.SetAffixes(PkTotalTraffic, QStringLiteral("EUR"), QStringLiteral("c"));
    editor.SetConnection(true, QStringLiteral("Office"));
    TPriceRule* second = editor.Append(PkTotalTraffic);
    EXPECT_EQ(second->Prefix, QStringLiteral("EUR"));
    EXPECT_EQ(second->Suffix, QStringLiteral("c"));
    EXPECT_EQ(second->ConnName, QStringLiteral("Office"));
}

TEST(PriceEditor, APrefixReachesEveryRuleOfTheKindOfEveryEntry) {
    TPriceRules rules;
    TPriceRule* a = AddRule(rules, PkTxTraffic, "A", "a");
    TPriceRule* b = AddRule(rules, PkTxTraffic, "B", "b");
    TPriceRule* other = AddRule(rules, PkRxTraffic, "A", "other");
    TPriceRuleEditor editor(rules);
    editor.SetConnection(true, QStringLiteral("A"));
    int changes = 0;
    // Counts notifications: one call to SetAffixes gives one, even though it changes two rules.
    editor.Changed = [&changes] { ++changes; };
    // Affixes are kept alike across a kind, so rule b changes too, though its entry is not the one
    // being edited. The rule of the other kind keeps its dollar sign.
    editor.SetAffixes(a->Kind, QStringLiteral("RUB"), QString());
    EXPECT_EQ(b->Prefix, QStringLiteral("RUB"));
    EXPECT_EQ(a->Prefix, QStringLiteral("RUB"));
    EXPECT_EQ(other->Prefix, QStringLiteral("$"));
    EXPECT_EQ(rules.KindMoneyAffixes().Of(PkTxTraffic).Prefix, QStringLiteral("RUB"));
    EXPECT_EQ(changes, 1);
}

TEST(PriceEditor, RulesShownAreThoseOfTheEntry) {
    TPriceRules rules;
    AddRule(rules, PkPhoneTime, "", "every");
    TPriceRule* office = AddRule(rules, PkPhoneTime, "Office", "office");
    AddRule(rules, PkPhoneTime, "office", "other case");
    TPriceRuleEditor editor(rules);
    EXPECT_TRUE(editor.Rules(PkPhoneTime).isEmpty());  // nothing chosen
    editor.SetConnection(true, QStringLiteral("Office"));
    // Names are compared exactly, case included, and a rule with an empty name is not listed under
    // Office.
    EXPECT_EQ(editor.Rules(PkPhoneTime), QList<TPriceRule*>{office});
    editor.SetConnection(true, QString());
    // The empty name matches just the rule whose own name is empty. It does not list the whole
    // kind.
    EXPECT_EQ(editor.Rules(PkPhoneTime).size(), 1);
}

TEST(PriceEditor, RemovingSelectsTheNearestRuleElseTheKindNode) {
    TPriceRules rules;
    TPriceRule* r1 = AddRule(rules, PkRasTime, "", "1");
    TPriceRule* r2 = AddRule(rules, PkRasTime, "", "2");
    TPriceRule* r3 = AddRule(rules, PkRasTime, "", "3");
    TPriceRuleEditor editor(rules);
    editor.SetConnection(true, QString());
    // Remove returns the rule to select next, so the choice is made among the rules shown: with 1,
    // 2 and 3, removing 2 leads to 3.
    EXPECT_EQ(editor.Remove(r2), r3);       // the next one
    EXPECT_EQ(editor.Remove(r3), r1);       // else the previous one
    EXPECT_EQ(editor.Remove(r1), nullptr);  // else the kind's node
    EXPECT_TRUE(rules.IsEmpty());
    // With no rule left the kind's node is selected, where a rule can be added but there is
    // nothing to remove.
    const TEditorButtons kind = editor.ButtonsForNode(PnConnection);
    EXPECT_TRUE(kind.Append);
    EXPECT_FALSE(kind.Remove);
}

TEST(PriceEditor, MovingExchangesTwoRulesOfTheKindAndLeavesTheOthers) {
    TPriceRules rules;
    // Just the first and last of these four are shown for the empty name and this kind. They are
    // neighbours in the editor but three places apart in the list.
    TPriceRule* first = AddRule(rules, PkPhoneTime, "", "first");
    AddRule(rules, PkRasTime, "", "between");
    AddRule(rules, PkPhoneTime, "Other", "other entry");
    TPriceRule* disabled = AddRule(rules, PkPhoneTime, "", "disabled");
    disabled->Enabled = false;
    TPriceRuleEditor editor(rules);
    editor.SetConnection(true, QString());
    // The buttons agree with Move: the top rule has no way up, and trying it returns false.
    EXPECT_FALSE(editor.ButtonsForRule(first).Up);
    EXPECT_TRUE(editor.ButtonsForRule(first).Down);
    EXPECT_FALSE(editor.Move(first, -1));
    ASSERT_TRUE(editor.Move(disabled, -1));
    // The two rules trade places 0 and 3, and the ones between stay where they were. Shifting the
    // rule up by one place in the list would have passed over a rule the editor does not show.
    EXPECT_EQ(Names(rules), (QStringList{"disabled", "between", "other entry", "first"}));
    // The picture goes with its rule.
    EXPECT_EQ(RulePicture(*editor.Rules(PkPhoneTime)[0]), 2 + 1 + 2);
    EXPECT_EQ(RulePicture(*editor.Rules(PkPhoneTime)[1]), 2 + 1);
}

TEST(PriceEditor, RemoveAllTakesOnlyTheRulesShown) {
    TPriceRules rules;
    AddRule(rules, PkTxTraffic, "A", "a1");
    AddRule(rules, PkTxTraffic, "B", "b1");
    AddRule(rules, PkTxTraffic, "A", "a2");
    TPriceRuleEditor editor(rules);
    editor.SetConnection(true, QStringLiteral("A"));
    // Removes both rules of entry A, which are not next to each other in the list, and passes over
    // the one for B between them.
    editor.RemoveAll(PkTxTraffic);
    EXPECT_EQ(Names(rules), QStringList{"b1"});
}

}  // namespace
