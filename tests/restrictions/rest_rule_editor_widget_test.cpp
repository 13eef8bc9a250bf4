// The Restrictions page as the user works it.
#include "restrictions/rest_rule_editor_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "accounting/price_rule.h"
#include "controls/zu_num_edit_widget.h"
#include "test_support.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Rules, affixes and messages are declared before the page that is built on them, so they are
// destroyed after it. The tests change the page through its widgets and then look into Rules, the
// same list the page edits.
class RestPage : public testing::Test {
  protected:
    RestPage()
        : Messages(
              {{QStringLiteral("MsgMin"), QStringLiteral("min")},
               {QStringLiteral("MsgOptions"), QStringLiteral("Options")},
               {QStringLiteral("MsgMaxRestQuota"), QStringLiteral("At most 16.")},
               {QStringLiteral("MsgRestDeletePrompt"), QStringLiteral("Delete the rules of")}}) {
        Affixes.Set(1, QStringLiteral("EUR"), QString());
    }
    void SetUp() override {
        // No log: the users come from the rules and this session.
        Page = std::make_unique<TRestRuleEditorWidget>(Rules, Affixes, nullptr, Messages);
        // The session's user is set before the tree is built, because with no log and no rules it
        // is the only source of a user row.
        Page->SetCurrentUser(QStringLiteral("Guest"));
        // Index 0 stands for rules that hold for every entry, and index 1 for those of ISP.
        Page->CbRestConnName->addItems(
            {QStringLiteral("(all connections)"), QStringLiteral("ISP")});
        Page->show();
        Page->RebuildUsersTree();
    }
    void Click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    TRestRules Rules;
    TKindMoneyAffixes Affixes;
    TMessageTable Messages;
    std::unique_ptr<TRestRuleEditorWidget> Page;
    // Message boxes are recorded instead of shown, and each is answered with Yes, so a delete
    // prompt goes through.
    TMessageBoxRecorder Boxes{IdYes};
};

TEST_F(RestPage, WithoutRecordsTheSessionsUserTakesRules) {
    ASSERT_EQ(Page->TreeRest->topLevelItemCount(), 1);
    EXPECT_EQ(Page->TreeRest->currentItem(), Page->UserItem(QStringLiteral("Guest")));
    EXPECT_TRUE(Page->SbRrAppend->isEnabled());
    EXPECT_FALSE(Page->SbRrRemove->isEnabled());
    Click(Page->SbRrAppend);
    // Appending makes the new rule current, so the user's row is selected again to append from
    // there a second time.
    Page->TreeRest->setCurrentItem(Page->UserItem(QStringLiteral("Guest")));
    Click(Page->SbRrAppend);
    ASSERT_EQ(Rules.Count(), 2);
    EXPECT_EQ(Rules.Item(1)->Name, QStringLiteral("Guest1"));
    EXPECT_EQ(Page->CurrentRule(), Rules.Item(1));
    EXPECT_EQ(Page->EdRrName->text(), QStringLiteral("Guest1"));
}

TEST_F(RestPage, ATypeChangeSwitchesTheUnitLabels) {
    Click(Page->SbRrAppend);
    TRestRule* rule = Page->CurrentRule();
    ASSERT_NE(rule, nullptr);
    // The index in the type box is the type number of the rule, so the enum value can be used to
    // select it.
    Page->CbRrType->setCurrentIndex(RtRasTime);
    EXPECT_EQ(rule->Type, RtRasTime);
    EXPECT_EQ(Page->LblRrSuffix->text(), QStringLiteral("min"));
    EXPECT_EQ(Page->LblRrPrefix->text(), QString());
    Page->CbRrType->setCurrentIndex(RtRasCost);
    EXPECT_EQ(Page->LblRrPrefix->text(), QStringLiteral("EUR"));
    EXPECT_EQ(Page->LblRrSuffix->text(), QString());
    // The edit widgets write straight into the rule: there is no separate step to apply the new
    // limit.
    Page->NEdRrValue->SetAsDouble(2.5);
    EXPECT_DOUBLE_EQ(rule->Value, 2.5);
    Page->CbRrEnabled->click();
    EXPECT_FALSE(rule->Enabled);
    // The row of a rule carries its picture number under PictureRole, and it has to follow the
    // check box.
    EXPECT_EQ(Page->ItemOfRule(rule)->data(0, TRestRuleEditorWidget::PictureRole).toInt(), 2);
}

TEST_F(RestPage, TheSeventeenthRuleIsRefusedWithAWarning) {
    for (int i = 0; i < MaxUserRestRules; ++i) {
        Page->TreeRest->setCurrentItem(Page->UserItem(QStringLiteral("Guest")));
        Click(Page->SbRrAppend);
    }
    ASSERT_EQ(Rules.Count(), MaxUserRestRules);
    EXPECT_FALSE(Page->SbRrAppend->isEnabled());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
    // A mouse click has no effect on a disabled button, so the slot is called directly to reach
    // the refusal behind it. The list must stay at the limit and the user must get exactly one
    // box.
    Page->SbRrAppendClick();  // as a click that reached the button anyway
    EXPECT_EQ(Rules.Count(), MaxUserRestRules);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("At most 16."));
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Options"));
}

TEST_F(RestPage, RemovingAUsersRulesKeepsTheUser) {
    Click(Page->SbRrAppend);
    Page->TreeRest->setCurrentItem(Page->UserItem(QStringLiteral("Guest")));
    Click(Page->SbRrAppend);
    Page->TreeRest->setCurrentItem(Page->UserItem(QStringLiteral("Guest")));
    // With a user's row selected, Remove takes all of that user's rules after a single question.
    // The question is made of the message, a space, the user name and "?".
    Click(Page->SbRrRemove);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Delete the rules of Guest?"));
    EXPECT_TRUE(Rules.IsEmpty());
    // The row outlives its rules because Guest is the session's user. Append is possible again,
    // while Remove has nothing left to act on.
    EXPECT_EQ(Page->TreeRest->topLevelItemCount(), 1);
    EXPECT_TRUE(Page->SbRrAppend->isEnabled());
    EXPECT_FALSE(Page->SbRrRemove->isEnabled());
}

TEST_F(RestPage, RulesOfOtherEntriesAndUsersAreShownAndKept) {
    auto rule = std::make_unique<TRestRule>();
    rule->UserName = QStringLiteral("alice");
    rule->ConnName = QStringLiteral("ISP");
    rule->Name = QStringLiteral("alice's");
    Rules.Add(std::move(rule));
    Page->RebuildUsersTree();
    QTreeWidgetItem* alice = Page->UserItem(QStringLiteral("alice"));
    ASSERT_NE(alice, nullptr);
    // alice gets a row because she has a rule somewhere, but under "(all connections)" her rule
    // for ISP is not listed.
    EXPECT_EQ(alice->childCount(), 0);  // not a rule for every entry
    Page->CbRestConnName->setCurrentIndex(1);
    Page->RebuildUsersTree();
    // The row is looked up again, since the earlier pointer was taken before the tree was rebuilt.
    // Switching the entry changes what is shown, not what is in the list.
    ASSERT_EQ(Page->UserItem(QStringLiteral("alice"))->childCount(), 1);
    EXPECT_EQ(Rules.Count(), 1);
}

}  // namespace
