/*
 * Shows the restriction rules as a tree of users with their rules beneath, and edits the selected
 * rule in a detail panel. Model decides what is shown and changes the rule list, while the detail
 * controls write straight into the selected rule, without an apply step. After a change of the
 * list the affected tree nodes are made anew with the tree's signals blocked, and SelectionChanged
 * is then called once by hand to bring the buttons and the panel up to date. Filling is set while
 * the panel is loaded, so that loading is not taken for editing.
 */
#include "restrictions/rest_rule_editor_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "accounting/price_rule.h"
#include "controls/accessible_views_widget.h"
#include "controls/control_builders_widget.h"
#include "controls/exclamation_guard_widget.h"
#include "controls/icon_strip_widget.h"
#include "controls/zu_num_edit_widget.h"
#include "util/message_box.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

constexpr int RuleRole = Qt::UserRole;  // the rule of a rule node; none on a user node
// Indexes into the three-picture strip held by Pictures; SetPicture also stores the number on the
// item.
constexpr int UserPicture = 0;
constexpr int RulePictureEnabled = 1;
constexpr int RulePictureDisabled = 2;

// The order is that of the TRestType codes, because the box index is cast to the type and back:
// index 3, "Cost of connection time", is RtRasCost. A new type needs its caption at the place of
// its code.
const char* const TypeCaptions[RestTypeCount] = {
    "Telephone time",   "Cost of telephone time",   "Connection time",  "Cost of connection time",
    "Outgoing traffic", "Cost of outgoing traffic", "Incoming traffic", "Cost of incoming traffic",
    "Total traffic",    "Cost of total traffic"};

// Builds a box whose entry positions serve as enum codes, so the callers list the entries in code
// order: "To Disconnect" at index 1 is RaDisconnect, "Month" at index 2 is RpMonth.
QComboBox* List(QWidget* parent, const char* name, std::initializer_list<const char*> entries) {
    auto* c = new QComboBox(parent);
    KeepComboBoxName(c);
    c->setObjectName(QLatin1String(name));
    for (const char* e : entries) c->addItem(QString::fromLatin1(e));
    return c;
}

}  // namespace

// Builds the controls and connects them, but puts neither users into the tree nor entries into the
// connection box. The users appear with RebuildUsersTree, which reads the box, so the box has to
// be filled and set before that call.
TRestRuleEditorWidget::TRestRuleEditorWidget(TRestRules& rules, const TKindMoneyAffixes& affixes,
                                             const TZuLog* log, const TMessageLookup& messages,
                                             QWidget* parent)
    : QWidget(parent), Model(rules), Affixes(affixes), Log(log), Messages(messages) {
    Pictures = std::make_unique<TIconStrip>(QStringLiteral(":/IDB_USRTREE.svg"), 3);
    const TIconStrip buttons(QStringLiteral(":/IDB_BUTTONS.svg"), 6, TIconStrip::InText);

    GrpRestUsers = new QGroupBox(QStringLiteral("Users"), this);
    GrpRestUsers->setObjectName(QStringLiteral("GrpRestUsers"));
    CbRestConnName = ConnectionBox(GrpRestUsers, "CbRestConnName");
    TreeRest = RuleTree(GrpRestUsers, "TreeRest", "Users and their restriction rules");
    SbRrAppend = ToolButton(GrpRestUsers, "SbRrAppend", "Append restriction rule", buttons.Icon(0));
    SbRrRemove =
        ToolButton(GrpRestUsers, "SbRrRemove", "Remove current restriction rule", buttons.Icon(1));
    SbRrUp =
        ToolButton(GrpRestUsers, "SbRrUp", "Move up current restriction rule", buttons.Icon(2));
    SbRrDown =
        ToolButton(GrpRestUsers, "SbRrDown", "Move down current restriction rule", buttons.Icon(3));
    LayOutRuleList(GrpRestUsers, CbRestConnName, TreeRest,
                   {SbRrAppend, SbRrRemove, SbRrUp, SbRrDown});

    GrpRestDetails = new QGroupBox(QStringLiteral("User Restrictions Rule Detail"), this);
    GrpRestDetails->setObjectName(QStringLiteral("GrpRestDetails"));
    QWidget* g = GrpRestDetails;
    LblRrName = Label(g, "LblRrName", "Name:");
    EdRrName = LineEdit(g, "EdRrName", "Symbolic name of restriction rule");
    LblRrName->setBuddy(EdRrName);
    // In a stored rule "!" ends a field and has no escape, so WriteToString answers an empty text
    // for a name that holds one, and the rule could not be saved.
    new TExclamationGuard(EdRrName,
                          [this] { return Messages.Message(QStringLiteral("MsgNoExclamation")); });
    LblRrAction = Label(g, "LblRrAction", "Action:");
    CbRrAction = List(g, "CbRrAction", {"To Remind", "To Disconnect"});
    CbRrAction->setMaxVisibleItems(2);
    LblRrAction->setBuddy(CbRrAction);
    CbRrEnabled = CheckBox(g, "CbRrEnabled", "Enabled");
    LblRrType = Label(g, "LblRrType", "Type:");
    CbRrType = new QComboBox(g);
    KeepComboBoxName(CbRrType);
    CbRrType->setObjectName(QStringLiteral("CbRrType"));
    for (const char* caption : TypeCaptions) CbRrType->addItem(QString::fromLatin1(caption));
    CbRrType->setMaxVisibleItems(10);
    LblRrType->setBuddy(CbRrType);
    LblRrPeriod = Label(g, "LblRrPeriod", "Period:");
    CbRrPeriod = List(g, "CbRrPeriod", {"Session", "Day", "Month"});
    LblRrPeriod->setBuddy(CbRrPeriod);
    LblRrValue = Label(g, "LblRrValue", "Value:");
    LblRrPrefix = Label(g, "LblRrPrefix", "");
    NEdRrValue = NumEdit(g, "NEdRrValue", false);
    NEdRrValue->setToolTip(QStringLiteral("The limit"));
    LblRrValue->setBuddy(NEdRrValue);
    LblRrSuffix = Label(g, "LblRrSuffix", "");

    auto* grid = new QGridLayout(g);
    grid->addWidget(LblRrName, 0, 0);
    grid->addWidget(EdRrName, 0, 1);
    grid->addWidget(LblRrAction, 1, 0);
    grid->addWidget(CbRrAction, 1, 1);
    grid->addWidget(CbRrEnabled, 2, 1);
    grid->addWidget(LblRrType, 3, 0);
    grid->addWidget(CbRrType, 3, 1);
    grid->addWidget(LblRrPeriod, 4, 0);
    grid->addWidget(CbRrPeriod, 4, 1);
    grid->addWidget(LblRrValue, 5, 0);
    auto* value = new QHBoxLayout;
    value->addWidget(LblRrPrefix);
    value->addWidget(NEdRrValue, 1);
    value->addWidget(LblRrSuffix);
    grid->addLayout(value, 5, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    auto* page = new QHBoxLayout(this);
    page->addWidget(GrpRestUsers, 2);
    page->addWidget(GrpRestDetails, 3);

    connect(TreeRest, &QTreeWidget::currentItemChanged, this,
            &TRestRuleEditorWidget::SelectionChanged);
    connect(SbRrAppend, &QToolButton::clicked, this, &TRestRuleEditorWidget::SbRrAppendClick);
    connect(SbRrRemove, &QToolButton::clicked, this, &TRestRuleEditorWidget::SbRrRemoveClick);
    connect(SbRrUp, &QToolButton::clicked, this, [this] { SbRrMoveClick(-1); });
    connect(SbRrDown, &QToolButton::clicked, this, [this] { SbRrMoveClick(1); });
    // Typing renames the rule and its node in place. The tree is not rebuilt, so the selection
    // stays where it is while the user types.
    connect(EdRrName, &QLineEdit::textChanged, this, [this](const QString& text) {
        TRestRule* rule = CurrentRule();
        if (Filling || !rule) return;
        rule->Name = text;
        if (QTreeWidgetItem* item = ItemOfRule(rule)) item->setText(0, text);
    });
    connect(CbRrEnabled, &QCheckBox::toggled, this, [this](bool on) {
        TRestRule* rule = CurrentRule();
        if (Filling || !rule) return;
        rule->Enabled = on;
        if (QTreeWidgetItem* item = ItemOfRule(rule))
            SetPicture(item, on ? RulePictureEnabled : RulePictureDisabled);
    });
    connect(CbRrAction, &QComboBox::currentIndexChanged, this, [this](int index) {
        TRestRule* rule = CurrentRule();
        // An index of -1 means that the box shows no choice. Cast to the one-byte enum it would
        // become 255, so it must not reach the rule; the period and type handlers do the same.
        if (Filling || !rule || index < 0) return;
        rule->Action = TRestAction(index);
    });
    connect(CbRrPeriod, &QComboBox::currentIndexChanged, this, [this](int index) {
        TRestRule* rule = CurrentRule();
        if (Filling || !rule || index < 0) return;
        rule->Period = TRestPeriod(index);
    });
    connect(CbRrType, &QComboBox::currentIndexChanged, this, [this](int index) {
        TRestRule* rule = CurrentRule();
        if (Filling || !rule || index < 0) return;
        // Only the unit changes, the number stays: a limit of 60 minutes switched to "Outgoing
        // traffic" becomes a limit of 60 kilobytes.
        rule->Type = TRestType(index);
        UpdateUnitLabels(index);
    });
    connect(NEdRrValue, &TZuNumEdit::Change, this, [this] {
        TRestRule* rule = CurrentRule();
        if (Filling || !rule) return;
        rule->Value = NEdRrValue->AsDouble();
    });
    // The tree is still empty, so this disables the detail panel and sets the buttons for no
    // selection.
    SelectionChanged();
}

TRestRuleEditorWidget::~TRestRuleEditorWidget() = default;

// Answers the rule behind a rule node, and null for no item or for a user node, which has no
// parent. The stored address is only compared with the rules Model shows for that user and is not
// followed, so a node left over from a removed rule gives null instead of a dangling pointer.
TRestRule* TRestRuleEditorWidget::RuleOf(QTreeWidgetItem* item) const {
    if (!item || !item->parent()) return nullptr;
    auto* rule = reinterpret_cast<TRestRule*>(item->data(0, RuleRole).value<quintptr>());
    // Only a rule the list still holds.
    return Model.Rules(item->parent()->text(0)).contains(rule) ? rule : nullptr;
}

TRestRule* TRestRuleEditorWidget::CurrentRule() const { return RuleOf(TreeRest->currentItem()); }

// A rule node answers with its parent's name, so that commands work for the same user whether the
// user or one of the rules is selected. No item gives an empty name.
QString TRestRuleEditorWidget::UserOf(QTreeWidgetItem* item) const {
    if (!item) return QString();
    return (item->parent() ? item->parent() : item)->text(0);
}

QTreeWidgetItem* TRestRuleEditorWidget::UserItem(const QString& user) const {
    for (int i = 0; i < TreeRest->topLevelItemCount(); ++i)
        if (TreeRest->topLevelItem(i)->text(0) == user) return TreeRest->topLevelItem(i);
    return nullptr;
}

// Finds the node by the rule's address, not by its name, since two rules may be called the same.
// The user is read from the rule itself, so the rule must still exist; null is allowed and gives
// null.
QTreeWidgetItem* TRestRuleEditorWidget::ItemOfRule(const TRestRule* rule) const {
    QTreeWidgetItem* user = rule ? UserItem(rule->UserName) : nullptr;
    if (!user) return nullptr;
    for (int i = 0; i < user->childCount(); ++i)
        if (user->child(i)->data(0, RuleRole).value<quintptr>() == reinterpret_cast<quintptr>(rule))
            return user->child(i);
    return nullptr;
}

// The new node goes behind the user's other children, so callers add the rules in list order. The
// node keeps the rule's address as a number and does not own the rule.
QTreeWidgetItem* TRestRuleEditorWidget::AddRuleItem(QTreeWidgetItem* userItem, TRestRule* rule) {
    auto* item = new QTreeWidgetItem(userItem);
    item->setText(0, rule->Name);
    SetPicture(item, rule->Enabled ? RulePictureEnabled : RulePictureDisabled);
    item->setData(0, RuleRole, QVariant::fromValue(reinterpret_cast<quintptr>(rule)));
    return item;
}

void TRestRuleEditorWidget::SetPicture(QTreeWidgetItem* item, int picture) {
    item->setIcon(0, Pictures->Icon(picture));
    // The number is kept beside the icon, because an icon does not tell which picture of the strip
    // it shows.
    item->setData(0, PictureRole, picture);
}

void TRestRuleEditorWidget::ClearUsersTree() {
    {
        // Without the blocker, clearing could run SelectionChanged in the middle of the change.
        // The inner block ends the blocking before the one call below.
        const QSignalBlocker quiet(TreeRest);
        TreeRest->clear();
    }
    SelectionChanged();
}

// Needed whenever the chosen entry, the log or the current user has changed, as all three decide
// what the tree holds. It reselects the user who was selected before, but not the rule: the
// selection moves to the user's node.
void TRestRuleEditorWidget::RebuildUsersTree() {
    // Taken as text before the tree is cleared, since the items themselves are deleted.
    const QString remembered = UserOf(TreeRest->currentItem());
    const int index = CbRestConnName->currentIndex();
    // Index 0 stands for all entries and is passed on as an empty name, while -1 means that no
    // entry is chosen at all. This has to come before the loop below, because Model.Rules filters
    // by the entry set here.
    Model.SetConnection(index >= 0, index > 0 ? CbRestConnName->currentText() : QString());
    {
        const QSignalBlocker quiet(TreeRest);
        TreeRest->setUpdatesEnabled(false);
        TreeRest->clear();
        for (const QString& user : RestUserNames(Log, Model.AllRules(), CurrentUser)) {
            auto* userItem = new QTreeWidgetItem(TreeRest);
            userItem->setText(0, user);
            SetPicture(userItem, UserPicture);
            for (TRestRule* rule : Model.Rules(user)) AddRuleItem(userItem, rule);
        }
        QTreeWidgetItem* select = UserItem(remembered);
        // The remembered user may be gone, for instance when only a rule had named that user; the
        // first user is then taken. An empty tree leaves select null, which clears the current
        // item.
        if (!select && TreeRest->topLevelItemCount() > 0) select = TreeRest->topLevelItem(0);
        TreeRest->setCurrentItem(select);
        TreeRest->expandAll();
        TreeRest->setUpdatesEnabled(true);
    }
    SelectionChanged();
}

// Makes one user's rule nodes anew after Model has changed the list, and leaves the other users'
// nodes alone. With select null, or not among the rules shown, the user's node becomes current. A
// rule passed as select must still be in the list, because ItemOfRule reads its user name.
void TRestRuleEditorWidget::RefreshUserItems(const QString& user, const TRestRule* select) {
    QTreeWidgetItem* userItem = UserItem(user);
    if (!userItem) return;
    {
        const QSignalBlocker quiet(TreeRest);
        // takeChildren hands the nodes over to the caller, so they have to be deleted here. The
        // rules they point to are not touched.
        qDeleteAll(userItem->takeChildren());
        for (TRestRule* rule : Model.Rules(user)) AddRuleItem(userItem, rule);
        userItem->setExpanded(true);
        QTreeWidgetItem* item = ItemOfRule(select);
        TreeRest->setCurrentItem(item ? item : userItem);
    }
    SelectionChanged();
}

// Runs on the tree's own signal and, after a change made with signals blocked, by a direct call.
// Filling must cover the whole load: setting a control fires its change handler, which would
// otherwise write the value back into the selected rule as if the user had entered it.
void TRestRuleEditorWidget::SelectionChanged() {
    UpdateButtons();
    Filling = true;
    if (TRestRule* rule = CurrentRule())
        FillDetails(rule);
    else
        ClearDetails();
    Filling = false;
}

void TRestRuleEditorWidget::FillDetails(TRestRule* rule) {
    GrpRestDetails->setEnabled(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{EdRrName, CbRrAction, CbRrPeriod, CbRrType, NEdRrValue})
        SetFaceColor(w, false);
    EdRrName->setText(rule->Name);
    CbRrEnabled->setChecked(rule->Enabled);
    // ReadFromString takes over the stored codes without a range check, so a rule may carry one
    // the box has no entry for. An Action of 7 against 2 entries gives -1, an empty box, and the
    // rule keeps its 7 until the user picks an entry.
    CbRrAction->setCurrentIndex(rule->Action < CbRrAction->count() ? int(rule->Action) : -1);
    CbRrPeriod->setCurrentIndex(rule->Period < CbRrPeriod->count() ? int(rule->Period) : -1);
    CbRrType->setCurrentIndex(rule->Type < CbRrType->count() ? int(rule->Type) : -1);
    // Called directly because the type handler, which otherwise does this, returns early while
    // Filling is set. It gets the rule's own code, not the box index, so an unknown type such as
    // 12 shows "?" on both sides of the limit.
    UpdateUnitLabels(rule->Type);
    NEdRrValue->SetAsDouble(rule->Value);
}

// The state for a user node or no selection. It relies on Filling being set by SelectionChanged,
// as the setters below fire the same handlers as user input.
void TRestRuleEditorWidget::ClearDetails() {
    GrpRestDetails->setEnabled(false);
    EdRrName->clear();
    CbRrEnabled->setChecked(false);
    CbRrAction->setCurrentIndex(-1);
    CbRrPeriod->setCurrentIndex(-1);
    CbRrType->setCurrentIndex(-1);
    NEdRrValue->SetAsDouble(0);
    LblRrPrefix->clear();
    LblRrPrefix->hide();
    LblRrSuffix->clear();
    LblRrSuffix->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{EdRrName, CbRrAction, CbRrPeriod, CbRrType, NEdRrValue})
        SetFaceColor(w, true);
}

void TRestRuleEditorWidget::UpdateUnitLabels(int type) {
    // For RtTxTraffic the prefix is empty and its label disappears, while the suffix shows the
    // text of MsgKb.
    const TUnitLabels labels = RestUnitLabels(type, Affixes, Messages);
    // An empty label is hidden: a screen reader would read the group's title for it.
    for (const auto& [label, text] :
         {std::pair{LblRrPrefix, labels.Prefix}, std::pair{LblRrSuffix, labels.Suffix}}) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    }
}

void TRestRuleEditorWidget::UpdateButtons() {
    QTreeWidgetItem* item = TreeRest->currentItem();
    TEditorButtons b;
    if (TRestRule* rule = RuleOf(item))
        b = Model.ButtonsForRule(rule);
    else if (item && !item->parent())
        b = Model.ButtonsForUser(item->text(0));
    SbRrAppend->setEnabled(b.Append);
    SbRrRemove->setEnabled(b.Remove);
    SbRrUp->setEnabled(b.Up);
    SbRrDown->setEnabled(b.Down);
}

// Works from a user node and from a rule node alike; in both cases the new rule goes to the end of
// the list, not behind the selected one. It is then selected, so its details can be filled in at
// once.
void TRestRuleEditorWidget::SbRrAppendClick() {
    const QString user = UserOf(TreeRest->currentItem());
    if (user.isEmpty() || !Model.HasConnection()) return;
    TRestRuleEditor::TAppendResult why = TRestRuleEditor::Appended;
    TRestRule* rule = Model.Append(user, &why);
    // UpdateButtons already disables the button at MaxUserRestRules rules; the limit is still
    // checked by Append, and this tells the user why nothing was added.
    if (why == TRestRuleEditor::TooMany) {
        ShowMessageBox(this, Messages.Message(QStringLiteral("MsgOptions")),
                       Messages.Message(QStringLiteral("MsgMaxRestQuota")), MbOk | MbIconWarning);
        return;
    }
    if (rule) RefreshUserItems(user, rule);
}

// A single rule goes without a question, whereas a user node removes all the rules shown beneath
// it and asks first.
void TRestRuleEditorWidget::SbRrRemoveClick() {
    QTreeWidgetItem* item = TreeRest->currentItem();
    if (!item) return;
    if (TRestRule* rule = RuleOf(item)) {
        // The name is copied before Remove, because the rule must not be read once it has left the
        // list.
        const QString user = rule->UserName;
        TRestRule* next = Model.Remove(rule);
        RefreshUserItems(user, next);
        return;
    }
    // A rule node without a valid rule ends here, and so does a user without rules, for whom there
    // is nothing to ask.
    if (item->parent() || item->childCount() == 0) return;
    // After the box has closed only this copy is used, not item, so a tree rebuilt in the meantime
    // does no harm.
    const QString user = item->text(0);
    const int answer =
        ShowMessageBox(this, Messages.Message(QStringLiteral("MsgOptions")),
                       Messages.Message(QStringLiteral("MsgRestDeletePrompt")) + u' ' + user + u'?',
                       MbYesNo | MbIconQuestion);
    if (answer != IdYes) return;
    Model.RemoveAll(user);
    RefreshUserItems(user, nullptr);
}

void TRestRuleEditorWidget::SbRrMoveClick(int direction) {
    TRestRule* rule = CurrentRule();
    // At the first or last of the user's shown rules Move answers false, and the tree stays as it
    // is.
    if (!rule || !Model.Move(rule, direction)) return;
    // The rule has only changed its place, so its pointer still holds and finds the new node to
    // select. Repeated clicks thus keep moving the same rule.
    RefreshUserItems(rule->UserName, rule);
}

}  // namespace orvane
