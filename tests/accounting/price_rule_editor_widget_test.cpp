// The Accounting page as the user works it: the tree, its buttons, the
// details and the weekday picker.
#include "accounting/price_rule_editor_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "accounting/week_days_form.h"
#include "controls/exclamation_guard_widget.h"
#include "controls/zu_num_edit_widget.h"
#include "test_support.h"
#include "util/format.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs the page against a rule list that the fixture owns, so a test can work the widgets and
// check Rules directly, or change Rules and look at the widgets. The tree shows that list for the
// chosen entry. A rule put in through Add gets its node when Choose rebuilds the tree, which is
// why the tests go Add, Choose, Select in that order.
class PricePage : public testing::Test {
  protected:
    PricePage()
        : Messages({{QStringLiteral("MsgMinutes"), QStringLiteral("minutes")},
                    {QStringLiteral("MsgKilobytes"), QStringLiteral("kilobytes")},
                    {QStringLiteral("MsgOptions"), QStringLiteral("Options")},
                    {QStringLiteral("WeekDayAll"), QStringLiteral("Every day")},
                    {QStringLiteral("WeekDayNone"), QStringLiteral("No days")}}) {}
    // The entry names go in before Choose(1), because index 1 means Office just through the order
    // of the two items. Each test starts on Office with an empty rule list.
    void SetUp() override {
        Page = std::make_unique<TPriceRuleEditorWidget>(Rules, Messages, Days);
        Page->CbPrConnName->addItems(
            {QStringLiteral("(all connections)"), QStringLiteral("Office")});
        Page->show();
        Choose(1);
    }
    // Rebuilds explicitly, because setCurrentIndex sends no change signal when the entry is
    // already chosen. That is the case whenever a test calls Choose(1) again after adding rules,
    // since SetUp has left entry 1 chosen.
    void Choose(int entry) {
        Page->CbPrConnName->setCurrentIndex(entry);
        Page->RebuildRuleNodes();
    }
    // Changes the list but not the tree. Rules takes over ownership, and the returned pointer is
    // borrowed: it must not be used once the rule has been removed.
    TPriceRule* Add(TPriceKind kind, const char* name, const char* entry = "Office") {
        auto rule = std::make_unique<TPriceRule>(kind);
        rule->Name = QString::fromUtf8(name);
        rule->ConnName = QString::fromUtf8(entry);
        return Rules.Add(std::move(rule));
    }
    void Select(const TPriceRule* rule) { Page->TreePr->setCurrentItem(Page->ItemOfRule(rule)); }
    void SelectNode(int node) { Page->TreePr->setCurrentItem(Page->FixedItem(node)); }
    // The rule must already have its node, that is after Choose, because the item found is
    // dereferenced directly.
    int Picture(const TPriceRule* rule) const {
        return Page->ItemOfRule(rule)->data(0, TPriceRuleEditorWidget::PictureRole).toInt();
    }

    // Declared before Page, so the page is destroyed first and does not outlive the list it shows.
    TPriceRules Rules;
    TMessageTable Messages;
    TWeekDayNames Days;
    std::unique_ptr<TPriceRuleEditorWidget> Page;
    // Answers Yes until a test sets Answer, and keeps the requests so that their number can be
    // checked.
    TMessageBoxRecorder Boxes{IdYes};
};

// The selected node decides the kind of the new rule and the chosen entry its ConnName; both show
// up in the group title.
TEST_F(PricePage, AppendingFillsTheDetailsAndTheCaption) {
    SelectNode(PnTelephony);
    EXPECT_FALSE(Page->SbPrRemove->isEnabled());  // no rules yet
    QTest::mouseClick(Page->SbPrAppend, Qt::LeftButton);
    ASSERT_EQ(Rules.Count(), 1);
    TPriceRule* rule = Rules.Item(0);
    EXPECT_EQ(Page->CurrentRule(), rule);
    EXPECT_EQ(rule->ConnName, QStringLiteral("Office"));
    EXPECT_EQ(Page->EdPrName->text(), QStringLiteral("New Rule"));
    EXPECT_EQ(Page->NEdPrUnit->AsInteger(), 60);
    EXPECT_EQ(Page->LblUnit1->text(), QStringLiteral("minutes"));
    EXPECT_EQ(Page->LblPrSessionQuota->text(), QStringLiteral("Interval (minutes):"));
    EXPECT_EQ(Page->GrpPrDetails->title(), QStringLiteral("Price-Time-Telephony (Office)"));
    EXPECT_EQ(Page->SbPrWeekdays->text(), QStringLiteral("Every day"));
    EXPECT_TRUE(Page->EdPrName->isEnabled());
    EXPECT_FALSE(Page->CbPrRemind->isEnabled());  // only with truncate
    Page->CbPrTruncate->click();
    EXPECT_TRUE(rule->Truncate);
    EXPECT_TRUE(Page->CbPrRemind->isEnabled());
    // Edits reach the rule at once.
    Page->EdPrName->setFocus();
    // Selecting the old text makes the typed letters replace "New Rule" instead of joining it.
    Page->EdPrName->selectAll();
    QTest::keyClicks(Page->EdPrName, QStringLiteral("Day"));
    EXPECT_EQ(rule->Name, QStringLiteral("Day"));
    EXPECT_EQ(Page->ItemOfRule(rule)->text(0), QStringLiteral("Day"));
    // A value set by code must reach the rule just as typed text does.
    Page->NEdPrPrice->SetAsDouble(0.25);
    EXPECT_DOUBLE_EQ(rule->Price, 0.25);
}

// "!" separates the fields of a stored rule, so a text holding one could not be written. The guard
// drops that character alone: "!x" typed after "Day" leaves "Dayx".
TEST_F(PricePage, AnExclamationMarkIsRefusedInANameAndAnAffix) {
    TPriceRule* rule = Add(PkPhoneTime, "Day");
    Choose(1);
    Select(rule);
    QSignalSpy refused(Page->EdPrName->findChild<TExclamationGuard*>(),
                       &TExclamationGuard::Refused);
    Page->EdPrName->setFocus();
    Page->EdPrName->end(false);
    QTest::keyClicks(Page->EdPrName, QStringLiteral("!x"));
    EXPECT_EQ(rule->Name, QStringLiteral("Dayx"));
    // Lets pending events run first, so a refusal reported through the event loop is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(refused.count(), 1);
    Page->EdPrPrefix->setFocus();
    QTest::keyClicks(Page->EdPrPrefix, QStringLiteral("!"));
    EXPECT_EQ(rule->Prefix, QStringLiteral("$"));
    // WriteToString gives an empty string when a text holds "!", so a result here shows that none
    // slipped in.
    EXPECT_FALSE(rule->WriteToString().isEmpty());
}

// With no sibling left, the selection falls back to the kind's fixed node. Remove goes off because
// the kind is empty, while Append stays on. After the click the rule pointer is dead, so the
// checks go through Rules and the page.
TEST_F(PricePage, RemovingTheOnlyRuleSelectsTheKindNode) {
    TPriceRule* rule = Add(PkTxTraffic, "only");
    Choose(1);
    Select(rule);
    EXPECT_TRUE(Page->SbPrRemove->isEnabled());
    QTest::mouseClick(Page->SbPrRemove, Qt::LeftButton);
    EXPECT_TRUE(Rules.IsEmpty());
    EXPECT_EQ(Page->TreePr->currentItem(), Page->FixedItem(PnOutgoing));
    EXPECT_FALSE(Page->SbPrRemove->isEnabled());
    EXPECT_TRUE(Page->SbPrAppend->isEnabled());
    EXPECT_EQ(Page->CurrentRule(), nullptr);
    EXPECT_FALSE(Page->EdPrName->isEnabled());
}

TEST_F(PricePage, AKindNodeRemovesItsRulesAfterTheQuestion) {
    Add(PkRxTraffic, "a");
    Add(PkRxTraffic, "b");
    // Has the same kind but an empty entry name, so it is not among the rules of Office and must
    // survive the removal.
    Add(PkRxTraffic, "other entry", "");
    Choose(1);
    SelectNode(PnIncoming);
    Boxes.Answer = IdNo;
    QTest::mouseClick(Page->SbPrRemove, Qt::LeftButton);
    EXPECT_EQ(Rules.Count(), 3);
    Boxes.Answer = IdYes;
    QTest::mouseClick(Page->SbPrRemove, Qt::LeftButton);
    ASSERT_EQ(Rules.Count(), 1);
    EXPECT_EQ(Rules.Item(0)->Name, QStringLiteral("other entry"));
    // One question for each click, not one for each rule: the refused and the accepted removal
    // make two.
    EXPECT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_EQ(Page->FixedItem(PnIncoming)->childCount(), 0);
}

// A move must carry the flags into the picture number. A disabled rule's number lies 2 above that
// of an enabled one, here 10 against 8, and Transparent adds 1 more, giving 11.
TEST_F(PricePage, MovingADisabledRuleKeepsItsPicture) {
    TPriceRule* enabled = Add(PkRasTime, "enabled");
    TPriceRule* disabled = Add(PkRasTime, "disabled");
    disabled->Enabled = false;
    Choose(1);
    Select(disabled);
    QTest::mouseClick(Page->SbPrUp, Qt::LeftButton);
    EXPECT_EQ(Rules.Item(0), disabled);
    EXPECT_EQ(Page->CurrentRule(), disabled);
    EXPECT_EQ(Page->FixedItem(PnConnection)->child(0)->text(0), QStringLiteral("disabled"));
    EXPECT_EQ(Picture(disabled), 7 + 1 + 2);
    EXPECT_EQ(Picture(enabled), 7 + 1);
    // The rule is now first of two, so it can go down but not up.
    EXPECT_FALSE(Page->SbPrUp->isEnabled());
    EXPECT_TRUE(Page->SbPrDown->isEnabled());
    Page->CbPrTransparent->click();  // the picture follows the flags
    EXPECT_EQ(Picture(disabled), 7 + 1 + 1 + 2);
}

TEST_F(PricePage, OnePrefixForTheWholeKind) {
    TPriceRule* mine = Add(PkTxTraffic, "mine");
    // Belongs to another entry than the chosen one, yet takes the new prefix, because affixes are
    // kept per kind and not per entry.
    TPriceRule* other = Add(PkTxTraffic, "other", "Home");
    Choose(1);
    Select(mine);
    Page->EdPrPrefix->setFocus();
    Page->EdPrPrefix->selectAll();
    QTest::keyClicks(Page->EdPrPrefix, QStringLiteral("EUR"));
    EXPECT_EQ(other->Prefix, QStringLiteral("EUR"));
    EXPECT_EQ(Rules.KindMoneyAffixes().Of(PkTxTraffic).Prefix, QStringLiteral("EUR"));
}

TEST_F(PricePage, OnlyTimeRulesHaveQuotas) {
    TPriceRule* time = Add(PkPhoneTime, "time");
    TPriceRule* traffic = Add(PkTotalTraffic, "traffic");
    Choose(1);
    Select(traffic);
    EXPECT_EQ(Page->LblUnit1->text(), QStringLiteral("kilobytes"));
    EXPECT_FALSE(Page->GrpPrSessionQuota->isEnabled());
    EXPECT_FALSE(Page->GrpPrMonthQuota->isEnabled());
    Select(time);
    EXPECT_TRUE(Page->GrpPrSessionQuota->isEnabled());
    EXPECT_FALSE(Page->NEdPrSessionQuota1->isEnabled());  // until the quota is on
    // The quota fields open with this box, so it is clicked before the numbers are set.
    Page->CbPrSessionQuotaEnabled->click();
    EXPECT_TRUE(time->SessionQuotaEnabled);
    EXPECT_TRUE(Page->NEdPrSessionQuota1->isEnabled());
    Page->NEdPrSessionQuota2->SetAsInteger(10);
    Page->RbPrSessionQuotaApplyInterval->click();
    EXPECT_EQ(time->SessionQuotaTo, 10);
    EXPECT_EQ(time->SessionQuotaApply, 1);
}

TEST_F(PricePage, TheWeekdayPickerShowsEachTickAtOnce) {
    TPriceRule* rule = Add(PkPhoneTime, "days");
    // An empty day set gives the button the text "No days", so each tick that follows is visible
    // in the caption.
    rule->WeekDays = 0;
    Choose(1);
    Select(rule);
    TFrmWeekDays picker(Page.get());
    Page->SetWeekDaysPicker(&picker);
    EXPECT_EQ(Page->SbPrWeekdays->text(), QStringLiteral("No days"));
    Page->SbPrWeekdays->click();
    ASSERT_TRUE(picker.isVisible());
    EXPECT_TRUE(Page->SbPrWeekdays->isChecked());
    picker.CbMon->click();
    EXPECT_EQ(Page->SbPrWeekdays->text(), QStringLiteral("Mon"));
    picker.CbFri->click();
    EXPECT_EQ(Page->SbPrWeekdays->text(), QStringLiteral("Mon,Fri"));
    // Monday is bit 2 and Friday bit 6, so the value is 4 + 64 = 68.
    EXPECT_EQ(rule->WeekDays, (1 << 2) | (1 << 6));
    // The button closes it again.
    Page->SbPrWeekdays->click();
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(Page->SbPrWeekdays->isChecked());
    // Closing through the button leaves no further click to ignore, so the timer is not started.
    EXPECT_FALSE(Page->Timer->isActive());
}

// Closing the picker from outside starts Timer, and a button click that arrives while it runs does
// not open the picker again. Without that, the click meant to close the picker would reopen it.
TEST_F(PricePage, ThePickerClosedByTheUserStaysClosedForTheClickThatClosedIt) {
    TPriceRule* rule = Add(PkPhoneTime, "days");
    Choose(1);
    Select(rule);
    TFrmWeekDays picker(Page.get());
    Page->SetWeekDaysPicker(&picker);
    Page->SbPrWeekdays->click();
    ASSERT_TRUE(picker.isVisible());
    QTest::keyClick(&picker, Qt::Key_Escape);  // as a click elsewhere closes it
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(Page->SbPrWeekdays->isChecked());
    EXPECT_TRUE(Page->Timer->isActive());
    Page->SbPrWeekdays->click();  // the same click reaching the button
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(Page->SbPrWeekdays->isChecked());
    // Waits 100 ms beyond the interval so that the timer has surely run out and the next click
    // counts as a new one.
    QTest::qWait(Page->Timer->interval() + 100);
    Page->SbPrWeekdays->click();
    EXPECT_TRUE(picker.isVisible());
    picker.Close();
}

// The nodes can go without the rules: the selection moves to the fixed node of the rule's kind and
// the list keeps its entry.
TEST_F(PricePage, RemovingRuleNodesSelectsTheNearestFixedNode) {
    TPriceRule* rule = Add(PkRxTraffic, "rule");
    Choose(1);
    Select(rule);
    Page->RemoveRuleNodes();
    EXPECT_EQ(Page->TreePr->currentItem(), Page->FixedItem(PnIncoming));
    EXPECT_EQ(Page->FixedItem(PnIncoming)->childCount(), 0);
    EXPECT_EQ(Rules.Count(), 1);  // only the nodes went
}

}  // namespace
