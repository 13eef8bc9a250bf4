/*
 * Shows the price rules of the chosen connection as a tree under fixed kind nodes and edits the
 * selected rule in place. The current tree item leads: SelectionChanged resolves it to a rule,
 * makes that rule Current and fills the controls, or clears them on a fixed node. Control signals
 * write straight into Current and call RuleEdited, while changes to the list go through Model,
 * which calls the same hook. Filling is set while the controls are loaded, so that their signals
 * are not taken for edits. Code that replaces rule nodes blocks the tree's signals and calls
 * SelectionChanged itself afterwards.
 */
#include "accounting/price_rule_editor_widget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "accounting/week_days_form.h"
#include "controls/control_builders_widget.h"
#include "controls/exclamation_guard_widget.h"
#include "controls/icon_strip_widget.h"
#include "controls/zu_num_edit_widget.h"
#include "util/date_time.h"
#include "util/format.h"
#include "util/message_box.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

constexpr int FixedRole = Qt::UserRole;     // the fixed node, -1 on a rule node
constexpr int RuleRole = Qt::UserRole + 1;  // the rule of a rule node
constexpr int NameLength = 24;
constexpr int AffixLength = 4;
constexpr int QuotaLength = 4;
// How long clicks on the weekday button are ignored after the picker has lost the focus; see
// SbPrWeekdaysClick.
constexpr int PickerDelayMs = 500;

// Indexed by TPriceNode, so the order must follow that enum.
const char* const FixedCaptions[PriceFixedNodeCount] = {
    "Price", "Time", "Telephony", "Connection", "Traffic", "Outgoing", "Incoming", "Total"};

QTimeEdit* TimePicker(QWidget* parent, const char* name, const char* hint) {
    auto* t = new QTimeEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setToolTip(QString::fromLatin1(hint));
    t->setDisplayFormat(LongTimeFormat());
    return t;
}

}  // namespace

// Splits a fraction of a day into clock time: 0.75 becomes 18:00.
QTime TimeOfFraction(double fraction) {
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(fraction, &h, &m, &s, &ms);
    return QTime(h, m, s, ms);
}

// The reverse of TimeOfFraction: 18:00 is 64800000 ms of 86400000, which gives 0.75. The factor
// 1000.0 keeps the division in floating point; an invalid time counts as midnight.
double FractionOfTime(const QTime& time) {
    return time.isValid() ? time.msecsSinceStartOfDay() / (SecondsPerDay * 1000.0) : 0.0;
}

TPriceRuleEditorWidget::TPriceRuleEditorWidget(TPriceRules& rules, const TMessageLookup& messages,
                                               const TWeekDayNames& dayNames, QWidget* parent)
    : QWidget(parent), Model(rules), Messages(messages), DayNames(dayNames) {
    Pictures = std::make_unique<TIconStrip>(QStringLiteral(":/IDB_PRTREE.svg"), PricePictureCount);
    const TIconStrip buttons(QStringLiteral(":/IDB_BUTTONS.svg"), 6, TIconStrip::InText);
    // Fetches the message when it is called, not when the guards are set up.
    const auto noBang = [this] { return Messages.Message(QStringLiteral("MsgNoExclamation")); };

    GrpPrice = new QGroupBox(QStringLiteral("Price Rules"), this);
    GrpPrice->setObjectName(QStringLiteral("GrpPrice"));
    CbPrConnName = ConnectionBox(GrpPrice, "CbPrConnName");
    TreePr = RuleTree(GrpPrice, "TreePr", "Price rules of the connection");
    TreePr->setRootIsDecorated(false);
    // The captions of the tree are its own; hints on hover would repeat them.
    TreePr->setMouseTracking(false);
    // Parents have lower numbers than their children, so Fixed[parentNode] is already filled when
    // a child needs it.
    for (int node = 0; node < PriceFixedNodeCount; ++node) {
        const int parentNode = FixedNodeParent(node);
        auto* item =
            parentNode < 0 ? new QTreeWidgetItem(TreePr) : new QTreeWidgetItem(Fixed[parentNode]);
        item->setText(0, QString::fromLatin1(FixedCaptions[node]));
        SetPicture(item, FixedNodePicture(node));
        item->setData(0, FixedRole, node);
        Fixed[node] = item;
    }
    TreePr->expandAll();
    SbPrAppend = ToolButton(GrpPrice, "SbPrAppend", "Append price rule", buttons.Icon(0));
    SbPrRemove = ToolButton(GrpPrice, "SbPrRemove", "Remove current price rule", buttons.Icon(1));
    SbPrUp = ToolButton(GrpPrice, "SbPrUp", "Move up current price rule", buttons.Icon(2));
    SbPrDown = ToolButton(GrpPrice, "SbPrDown", "Move down current price rule", buttons.Icon(3));
    LayOutRuleList(GrpPrice, CbPrConnName, TreePr, {SbPrAppend, SbPrRemove, SbPrUp, SbPrDown});

    GrpPrDetails = new QGroupBox(DetailsCaption, this);
    GrpPrDetails->setObjectName(QStringLiteral("GrpPrDetails"));
    PgPrDetails = new QTabWidget(GrpPrDetails);
    PgPrDetails->setObjectName(QStringLiteral("PgPrDetails"));
    TabPrBasic = new QWidget;
    TabPrBasic->setObjectName(QStringLiteral("TabPrBasic"));
    TabPrQuotas = new QWidget;
    TabPrQuotas->setObjectName(QStringLiteral("TabPrQuotas"));
    PgPrDetails->addTab(TabPrBasic, QStringLiteral("Basic"));
    PgPrDetails->addTab(TabPrQuotas, QStringLiteral("Quotas"));
    auto* right = new QVBoxLayout(GrpPrDetails);
    right->addWidget(PgPrDetails);
    // Both pages must be built before the guards and connections below, which use the controls
    // created there.
    BuildBasicPage();
    BuildQuotasPage();
    // These three texts go into the stored rule string, where "!" ends a field; a rule holding one
    // could not be saved.
    new TExclamationGuard(EdPrName, noBang);
    new TExclamationGuard(EdPrPrefix, noBang);
    new TExclamationGuard(EdPrSuffix, noBang);

    auto* page = new QHBoxLayout(this);
    page->addWidget(GrpPrice, 2);
    page->addWidget(GrpPrDetails, 3);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Measures one pause per start. The weekday button asks isActive and nothing is connected to
    // the timeout.
    Timer->setSingleShot(true);
    Timer->setInterval(PickerDelayMs);

    connect(TreePr, &QTreeWidget::currentItemChanged, this,
            &TPriceRuleEditorWidget::SelectionChanged);
    connect(SbPrAppend, &QToolButton::clicked, this, &TPriceRuleEditorWidget::SbPrAppendClick);
    connect(SbPrRemove, &QToolButton::clicked, this, &TPriceRuleEditorWidget::SbPrRemoveClick);
    // The direction is the one Model.Move expects: -1 towards the start of the list, 1 towards its
    // end.
    connect(SbPrUp, &QToolButton::clicked, this, [this] { SbPrMoveClick(-1); });
    connect(SbPrDown, &QToolButton::clicked, this, [this] { SbPrMoveClick(1); });
    connect(SbPrWeekdays, &QPushButton::clicked, this, &TPriceRuleEditorWidget::SbPrWeekdaysClick);

    connect(EdPrName, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The same test opens the other edit handlers: while the controls are being filled, or
        // with no rule selected, a signal is not an edit by the user.
        if (Filling || !Current) return;
        Current->Name = text;
        // The tree node shows the name too, so it is changed along with the rule and needs no
        // rebuild.
        if (QTreeWidgetItem* item = ItemOfRule(Current)) item->setText(0, text);
        RuleEdited();
    });
    // Ties a check box to a bool member of whatever rule is Current when the box is toggled, so
    // the connections are made once and survive changes of selection.
    auto flag = [this](QCheckBox* box, bool TPriceRule::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (Filling || !Current) return;
            Current->*field = on;
            // Enabled and Transparent choose among the four rule pictures; for the other flags
            // this sets the same picture again.
            if (QTreeWidgetItem* item = ItemOfRule(Current))
                SetPicture(item, RulePicture(*Current));
            // The reminder works together with Truncate alone, so its box follows. The stored
            // Remind value is kept while the box is disabled.
            if (field == &TPriceRule::Truncate) CbPrRemind->setEnabled(on);
            if (field == &TPriceRule::SessionQuotaEnabled ||
                field == &TPriceRule::MonthQuotaEnabled)
                ApplyQuotaEnabling();
            RuleEdited();
        });
    };
    flag(CbPrEnabled, &TPriceRule::Enabled);
    flag(CbPrTransparent, &TPriceRule::Transparent);
    flag(CbPrTruncate, &TPriceRule::Truncate);
    flag(CbPrRemind, &TPriceRule::Remind);
    flag(CbPrSessionQuotaEnabled, &TPriceRule::SessionQuotaEnabled);
    flag(CbPrMonthQuotaEnabled, &TPriceRule::MonthQuotaEnabled);
    // The whole-number counterpart of flag. The unit size and the quota bounds are stored as
    // int32_t, while the price below is a double and has its own handler.
    auto whole = [this](TZuNumEdit* edit, int32_t TPriceRule::*field) {
        connect(edit, &TZuNumEdit::Change, this, [this, edit, field] {
            if (Filling || !Current) return;
            Current->*field = edit->AsInteger();
            RuleEdited();
        });
    };
    whole(NEdPrUnit, &TPriceRule::UnitSize);
    whole(NEdPrSessionQuota1, &TPriceRule::SessionQuotaFrom);
    whole(NEdPrSessionQuota2, &TPriceRule::SessionQuotaTo);
    whole(NEdPrMonthQuota1, &TPriceRule::MonthQuotaFrom);
    whole(NEdPrMonthQuota2, &TPriceRule::MonthQuotaTo);
    connect(NEdPrPrice, &TZuNumEdit::Change, this, [this] {
        if (Filling || !Current) return;
        Current->Price = NEdPrPrice->AsDouble();
        RuleEdited();
    });
    // The pickers deliver a QTime, the rule stores a fraction of a day.
    auto period = [this](QTimeEdit* picker, double TPriceRule::*field) {
        connect(picker, &QTimeEdit::timeChanged, this, [this, field](const QTime& time) {
            if (Filling || !Current) return;
            Current->*field = FractionOfTime(time);
            RuleEdited();
        });
    };
    period(TPicPrFrom, &TPriceRule::PeriodFrom);
    period(TPicPrTo, &TPriceRule::PeriodTo);
    // Prefix and suffix belong to the kind, so an edit changes all rules of that kind, those of
    // other connections included. Both texts are sent each time because the model sets them as a
    // pair. Model notifies by itself, hence no RuleEdited here.
    auto affixes = [this] {
        if (Filling || !Current) return;
        Model.SetAffixes(Current->Kind, EdPrPrefix->text(), EdPrSuffix->text());
    };
    connect(EdPrPrefix, &QLineEdit::textChanged, this, affixes);
    connect(EdPrSuffix, &QLineEdit::textChanged, this, affixes);
    // Listening to the interval button is enough: the two buttons exclude each other, so choosing
    // the whole session or month switches the interval button off and stores 0.
    auto apply = [this](QRadioButton* interval, int32_t TPriceRule::*field) {
        connect(interval, &QRadioButton::toggled, this, [this, field](bool on) {
            if (Filling || !Current) return;
            Current->*field = on ? 1 : 0;
            RuleEdited();
        });
    };
    apply(RbPrSessionQuotaApplyInterval, &TPriceRule::SessionQuotaApply);
    apply(RbPrMonthQuotaApplyInterval, &TPriceRule::MonthQuotaApply);

    TreePr->setCurrentItem(Fixed[PnPrice]);
    // Called directly so that caption, buttons and cleared details get their starting state even
    // if the tree reported no change of item.
    SelectionChanged();
}

// Defined here, where TIconStrip is a complete type, so that the strip held by Pictures can be
// deleted.
TPriceRuleEditorWidget::~TPriceRuleEditorWidget() = default;

// Creates the controls of the basic page and stores them in members; the constructor connects them
// later, so no edit handler runs while they are built.
void TPriceRuleEditorWidget::BuildBasicPage() {
    QWidget* p = TabPrBasic;
    LblPrName = Label(p, "LblPrName", "Name:");
    EdPrName = LineEdit(p, "EdPrName", "Symbolic name of price rule", NameLength);
    LblPrName->setBuddy(EdPrName);
    CbPrEnabled = CheckBox(p, "CbPrEnabled", "Enabled");
    CbPrTransparent = CheckBox(p, "CbPrTransparent", "Transparent");
    LblPrUnit = Label(p, "LblPrUnit", "Unit:");
    NEdPrUnit = NumEdit(p, "NEdPrUnit", true);
    NEdPrUnit->setToolTip(QStringLiteral("Size of one unit"));
    LblPrUnit->setBuddy(NEdPrUnit);
    LblUnit1 = Label(p, "LblUnit1", "");
    LblPrPrice = Label(p, "LblPrPrice", "Price per unit:");
    EdPrPrefix = LineEdit(p, "EdPrPrefix", "Money prefix", AffixLength);
    LblPrPrice->setBuddy(EdPrPrefix);
    NEdPrPrice = NumEdit(p, "NEdPrPrice", false);
    NEdPrPrice->setToolTip(QStringLiteral("Price for one unit"));
    EdPrSuffix = LineEdit(p, "EdPrSuffix", "Money suffix", AffixLength);
    // Room for four of the widest letters, in step with AffixLength, plus 12 pixels. Both fields
    // get the same width, measured with the prefix field's font.
    const int affixWidth = EdPrPrefix->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12;
    EdPrPrefix->setFixedWidth(affixWidth);
    EdPrSuffix->setFixedWidth(affixWidth);
    CbPrTruncate = CheckBox(p, "CbPrTruncate", "Truncate counter to whole unit");
    CbPrRemind = CheckBox(p, "CbPrRemind", "Remind to me about end of unit");
    LblPrPeriod = Label(p, "LblPrPeriod", "Period:");
    TPicPrFrom = TimePicker(p, "TPicPrFrom", "Beginning of price period");
    LblPrPeriod->setBuddy(TPicPrFrom);
    LblPrPeriodTo = Label(p, "LblPrPeriodTo", "...");
    TPicPrTo = TimePicker(p, "TPicPrTo", "End of price period");
    LblPrWeekdays = Label(p, "LblPrWeekdays", "Week days:");
    SbPrWeekdays = new QPushButton(p);
    SbPrWeekdays->setObjectName(QStringLiteral("SbPrWeekdays"));
    SbPrWeekdays->setToolTip(QStringLiteral("Days of the week the price applies on"));
    // The button stays down while the weekday picker is open. A click toggles it before the
    // handler runs, so each path there sets the state explicitly.
    SbPrWeekdays->setCheckable(true);
    // In a dialog, an auto-default button could be pressed by Enter typed in another field.
    SbPrWeekdays->setAutoDefault(false);
    SbPrWeekdays->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LblPrWeekdays->setBuddy(SbPrWeekdays);

    // Four columns: captions, first field, separator and second field. Rows without a second field
    // span the remaining columns.
    auto* grid = new QGridLayout(p);
    grid->addWidget(LblPrName, 0, 0);
    grid->addWidget(EdPrName, 0, 1, 1, 3);
    auto* flags = new QHBoxLayout;
    flags->addWidget(CbPrEnabled);
    flags->addWidget(CbPrTransparent);
    flags->addStretch(1);
    grid->addLayout(flags, 1, 1, 1, 3);
    grid->addWidget(LblPrUnit, 2, 0);
    grid->addWidget(NEdPrUnit, 2, 1);
    grid->addWidget(LblUnit1, 2, 2, 1, 2);
    grid->addWidget(LblPrPrice, 3, 0);
    auto* price = new QHBoxLayout;
    price->addWidget(EdPrPrefix);
    price->addWidget(NEdPrPrice, 1);
    price->addWidget(EdPrSuffix);
    grid->addLayout(price, 3, 1, 1, 3);
    grid->addWidget(CbPrTruncate, 4, 0, 1, 4);
    grid->addWidget(CbPrRemind, 5, 0, 1, 4);
    grid->addWidget(LblPrPeriod, 6, 0);
    grid->addWidget(TPicPrFrom, 6, 1);
    grid->addWidget(LblPrPeriodTo, 6, 2, Qt::AlignCenter);
    grid->addWidget(TPicPrTo, 6, 3);
    grid->addWidget(LblPrWeekdays, 7, 0);
    grid->addWidget(SbPrWeekdays, 7, 1, 1, 3);
    // Equal stretch gives the two time pickers the same share of the extra width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Row 8 is empty and takes the spare height, so the controls stay together at the top.
    grid->setRowStretch(8, 1);
}

void TPriceRuleEditorWidget::BuildQuotasPage() {
    // Builds one quota group and hands its controls back through the pointer arguments, so the
    // session and the month group share one layout. The arguments are nearly all plain strings,
    // which the compiler cannot tell apart, so their order needs care.
    auto group = [this](const char* name, const char* caption, const char* label, const char* edit1,
                        const char* to, const char* edit2, const char* applyLabel,
                        const char* whole, const char* wholeCaption, const char* interval,
                        const char* enabled, QLabel** lbl, TZuNumEdit** e1, QLabel** lblTo,
                        TZuNumEdit** e2, QLabel** lblApply, QRadioButton** rbWhole,
                        QRadioButton** rbInterval, QCheckBox** cb) {
        auto* g = new QGroupBox(QString::fromLatin1(caption), TabPrQuotas);
        g->setObjectName(QLatin1String(name));
        *lbl = Label(g, label, "Interval (minutes):");
        *e1 = NumEdit(g, edit1, true, QuotaLength);
        (*e1)->setToolTip(QStringLiteral("First minute of the quota"));
        (*lbl)->setBuddy(*e1);
        *lblTo = Label(g, to, "...");
        *e2 = NumEdit(g, edit2, true, QuotaLength);
        (*e2)->setToolTip(QStringLiteral("Minute after the quota"));
        *lblApply = Label(g, applyLabel, "Apply to:");
        *rbWhole = new QRadioButton(QString::fromLatin1(wholeCaption), g);
        (*rbWhole)->setObjectName(QLatin1String(whole));
        *rbInterval = new QRadioButton(QStringLiteral("Interval"), g);
        (*rbInterval)->setObjectName(QLatin1String(interval));
        // The exclusive choice is what lets the constructor connect the interval button alone.
        auto* exclusive = new QButtonGroup(g);
        exclusive->addButton(*rbWhole);
        exclusive->addButton(*rbInterval);
        *cb = CheckBox(g, enabled, "Enabled");
        auto* grid = new QGridLayout(g);
        grid->addWidget(*lbl, 0, 0);
        grid->addWidget(*e1, 0, 1);
        grid->addWidget(*lblTo, 0, 2, Qt::AlignCenter);
        grid->addWidget(*e2, 0, 3);
        grid->addWidget(*lblApply, 1, 0);
        auto* radios = new QHBoxLayout;
        radios->addWidget(*rbWhole);
        radios->addWidget(*rbInterval);
        radios->addStretch(1);
        grid->addLayout(radios, 1, 1, 1, 3);
        grid->addWidget(*cb, 2, 0, 1, 4);
        // An empty column takes the spare width and keeps the short number fields at the left.
        grid->setColumnStretch(4, 1);
        return g;
    };
    GrpPrSessionQuota = group(
        "GrpPrSessionQuota", "Sessionly", "LblPrSessionQuota", "NEdPrSessionQuota1",
        "LblPrSessionQuotaTo", "NEdPrSessionQuota2", "LblPrSessionQuotaApply",
        "RbPrSessionQuotaApplyWhole", "Whole session", "RbPrSessionQuotaApplyInterval",
        "CbPrSessionQuotaEnabled", &LblPrSessionQuota, &NEdPrSessionQuota1, &LblPrSessionQuotaTo,
        &NEdPrSessionQuota2, &LblPrSessionQuotaApply, &RbPrSessionQuotaApplyWhole,
        &RbPrSessionQuotaApplyInterval, &CbPrSessionQuotaEnabled);
    GrpPrMonthQuota = group(
        "GrpPrMonthQuota", "Monthly", "LblPrMonthQuota", "NEdPrMonthQuota1", "LblPrMonthQuotaTo",
        "NEdPrMonthQuota2", "LblPrMonthQuotaApply", "RbPrMonthQuotaApplyWhole", "Whole month",
        "RbPrMonthQuotaApplyInterval", "CbPrMonthQuotaEnabled", &LblPrMonthQuota, &NEdPrMonthQuota1,
        &LblPrMonthQuotaTo, &NEdPrMonthQuota2, &LblPrMonthQuotaApply, &RbPrMonthQuotaApplyWhole,
        &RbPrMonthQuotaApplyInterval, &CbPrMonthQuotaEnabled);
    auto* column = new QVBoxLayout(TabPrQuotas);
    column->addWidget(GrpPrSessionQuota);
    column->addWidget(GrpPrMonthQuota);
    column->addStretch(1);
}

// Two copies of the hook are needed: edits of single fields are made here and do not pass through
// Model, while changes of the list are reported by Model.
void TPriceRuleEditorWidget::SetChangedHook(std::function<void()> hook) {
    // The copy comes first, because the hook has no dependable contents once it has been moved
    // from.
    ChangedHook = hook;
    Model.Changed = std::move(hook);
}

// To be called after a direct write to Current. Changes made through Model must not call it as
// well, or the hook would run twice.
void TPriceRuleEditorWidget::RuleEdited() {
    if (ChangedHook) ChangedHook();
}

QTreeWidgetItem* TPriceRuleEditorWidget::FixedItem(int node) const {
    return node >= 0 && node < PriceFixedNodeCount ? Fixed[node] : nullptr;
}

// Null for no item, for a fixed node and for a rule that the model does not show at present.
TPriceRule* TPriceRuleEditorWidget::RuleOf(QTreeWidgetItem* item) const {
    if (!item || item->data(0, FixedRole).toInt() >= 0) return nullptr;
    // Until it is found among the model's rules, the pointer is compared as an address and never
    // followed.
    auto* rule = reinterpret_cast<TPriceRule*>(item->data(0, RuleRole).value<quintptr>());
    // A node never outlives its rule on purpose; this keeps it from ever using a freed one.
    for (int kind = 0; kind < PriceKindCount; ++kind)
        if (Model.Rules(kind).contains(rule)) return rule;
    return nullptr;
}

// Reads the kind from the rule, so the rule must still exist. Only the children of that kind's
// node are searched; null when the rule has no node there.
QTreeWidgetItem* TPriceRuleEditorWidget::ItemOfRule(const TPriceRule* rule) const {
    if (!rule) return nullptr;
    const int node = NodeOfKind(rule->Kind);
    if (node < 0) return nullptr;
    QTreeWidgetItem* kindItem = Fixed[node];
    for (int i = 0; i < kindItem->childCount(); ++i) {
        QTreeWidgetItem* child = kindItem->child(i);
        if (child->data(0, RuleRole).value<quintptr>() == reinterpret_cast<quintptr>(rule))
            return child;
    }
    return nullptr;
}

// The new node becomes the last child, so callers must add rules in list order.
QTreeWidgetItem* TPriceRuleEditorWidget::AddRuleItem(TPriceRule* rule) {
    const int node = NodeOfKind(rule->Kind);
    if (node < 0) return nullptr;
    auto* item = new QTreeWidgetItem(Fixed[node]);
    item->setText(0, rule->Name);
    SetPicture(item, RulePicture(*rule));
    // Must be set explicitly: an unset role reads as 0, which is the number of "Price", and the
    // rule would pass for a fixed node.
    item->setData(0, FixedRole, -1);
    // The address is stored as a plain integer, which makes clear that the node does not own the
    // rule.
    item->setData(0, RuleRole, QVariant::fromValue(reinterpret_cast<quintptr>(rule)));
    return item;
}

void TPriceRuleEditorWidget::SetPicture(QTreeWidgetItem* item, int picture) {
    item->setIcon(0, Pictures->Icon(picture));
    // An icon does not tell which picture it came from, so the number is kept beside it.
    item->setData(0, PictureRole, picture);
}

// Climbs from a rule node to the fixed node above it, so a selected outgoing rule answers
// PnOutgoing; -1 when nothing is selected.
int TPriceRuleEditorWidget::SelectedNode() const {
    QTreeWidgetItem* item = TreePr->currentItem();
    while (item && item->data(0, FixedRole).toInt() < 0) item = item->parent();
    return item ? item->data(0, FixedRole).toInt() : -1;
}

void TPriceRuleEditorWidget::Select(QTreeWidgetItem* item) {
    TreePr->setCurrentItem(item);
    // Also when the item was current already: the details and buttons follow.
    SelectionChanged();
}

void TPriceRuleEditorWidget::RemoveRuleNodes() {
    // Read before the nodes go, as the current item may be one of those deleted.
    const int node = SelectedNode();
    // Deleting the current item would otherwise report new current items while the tree is half
    // emptied.
    const QSignalBlocker quiet(TreePr);
    // Only the kind nodes are emptied; the children of "Price", "Time" and "Traffic" are fixed
    // nodes that Fixed still points to.
    for (QTreeWidgetItem* kindItem : Fixed)
        if (KindOfNode(kindItem->data(0, FixedRole).toInt()) >= 0)
            qDeleteAll(kindItem->takeChildren());
    TreePr->setCurrentItem(node >= 0 ? Fixed[node] : Fixed[PnPrice]);
    // The blocked tree reports nothing, so the details, which may still show a rule without a
    // node, are cleared by this call.
    SelectionChanged();
}

// Follows a change of the connection box or of the rule list. The old nodes go before the model
// learns the new connection, and the selection ends on a fixed node, not on a rule.
void TPriceRuleEditorWidget::RebuildRuleNodes() {
    RemoveRuleNodes();
    const int index = CbPrConnName->currentIndex();
    // No selection (-1) means that no connection is chosen. Entry 0 stands for all connections and
    // is passed as an empty name, the same value that a rule for every entry has in ConnName;
    // later entries pass their text.
    Model.SetConnection(index >= 0, index > 0 ? CbPrConnName->currentText() : QString());
    if (!Model.HasConnection()) {
        // RemoveRuleNodes refreshed these while the model still had its previous connection, so
        // they are brought up to date again. The details are already empty.
        UpdateCaption();
        UpdateButtons();
        return;
    }
    {
        // Keeps the tree from reporting selections until all rule nodes are in place; the block
        // ends before SelectionChanged runs.
        const QSignalBlocker quiet(TreePr);
        for (int kind = 0; kind < PriceKindCount; ++kind)
            for (TPriceRule* rule : Model.Rules(kind)) AddRuleItem(rule);
        TreePr->expandAll();
    }
    SelectionChanged();
}

// Rebuilds the nodes of one kind after a removal or a move and leaves the rest of the tree alone.
// The rule to select may be null but must not be a deleted one, since ItemOfRule reads it.
void TPriceRuleEditorWidget::RefreshKindItems(int kind, const TPriceRule* select) {
    const int node = NodeOfKind(kind);
    if (node < 0) return;
    {
        const QSignalBlocker quiet(TreePr);
        qDeleteAll(Fixed[node]->takeChildren());
        for (TPriceRule* rule : Model.Rules(kind)) AddRuleItem(rule);
        Fixed[node]->setExpanded(true);
    }
    QTreeWidgetItem* item = ItemOfRule(select);
    // Falls back to the kind's node, as after the removal of its last shown rule.
    Select(item ? item : Fixed[node]);
}

// Brings caption, buttons and details in line with the current item. Besides answering the tree's
// signal, it is called directly wherever that signal was blocked or might not come.
void TPriceRuleEditorWidget::SelectionChanged() {
    UpdateCaption();
    UpdateButtons();
    // From here to the reset below, the setters of the controls emit their change signals, and the
    // handlers drop them.
    Filling = true;
    TPriceRule* rule = RuleOf(TreePr->currentItem());
    if (rule)
        FillDetails(rule);
    else
        ClearDetails();
    Filling = false;
}

// Builds the path from the root down by putting each fixed ancestor in front and leaving out the
// rule's own name. With the captions set here, an outgoing rule of the connection Office gives
// "Price-Traffic-Outgoing (Office)".
void TPriceRuleEditorWidget::UpdateCaption() {
    QStringList parts;
    for (QTreeWidgetItem* item = TreePr->currentItem(); item; item = item->parent())
        if (item->data(0, FixedRole).toInt() >= 0) parts.prepend(item->text(0));
    QString caption = parts.isEmpty() ? DetailsCaption : parts.join(u'-');
    // The all-connections entry brings its own brackets.
    const int connection = CbPrConnName->currentIndex();
    if (!parts.isEmpty() && connection == 0)
        caption += u' ' + CbPrConnName->currentText();
    else if (!parts.isEmpty() && connection > 0)
        caption += QStringLiteral(" (") + CbPrConnName->currentText() + u')';
    GrpPrDetails->setTitle(caption);
}

void TPriceRuleEditorWidget::UpdateButtons() {
    QTreeWidgetItem* item = TreePr->currentItem();
    TEditorButtons b;
    if (TPriceRule* rule = RuleOf(item))
        b = Model.ButtonsForRule(rule);
    else if (item)
        b = Model.ButtonsForNode(item->data(0, FixedRole).toInt());
    // The model's button answers do not look at the connection, but its Append refuses to work
    // without one.
    if (!Model.HasConnection()) b.Append = false;
    SbPrAppend->setEnabled(b.Append);
    SbPrRemove->setEnabled(b.Remove);
    SbPrUp->setEnabled(b.Up);
    SbPrDown->setEnabled(b.Down);
}

// With a unit the labels read like "Interval (minutes):", without one like "Interval:". The bare
// captions are kept apart in members, so the unit can be exchanged without taking a label's text
// to pieces.
void TPriceRuleEditorWidget::UpdateQuotaLabels(const QString& unit) {
    auto caption = [&unit](const QString& base) {
        return unit.isEmpty() ? QString(base + u':')
                              : QString(base + QStringLiteral(" (") + unit + QStringLiteral("):"));
    };
    LblPrSessionQuota->setText(caption(SessionQuotaCaption));
    LblPrMonthQuota->setText(caption(MonthQuotaCaption));
}

// Expects Filling to be set by SelectionChanged; otherwise setting the first controls would
// already write into the rule being shown. ClearDetails disables the controls one by one, so they
// have to be enabled one by one here.
void TPriceRuleEditorWidget::FillDetails(TPriceRule* rule) {
    Current = rule;
    const bool time = rule->Kind == PkPhoneTime || rule->Kind == PkRasTime;
    for (QWidget* w : std::initializer_list<QWidget*>{
             EdPrName, CbPrEnabled, CbPrTransparent, NEdPrUnit, EdPrPrefix, NEdPrPrice, EdPrSuffix,
             CbPrTruncate, TPicPrFrom, TPicPrTo, SbPrWeekdays, LblUnit1})
        w->setEnabled(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{EdPrName, NEdPrUnit, EdPrPrefix, NEdPrPrice, EdPrSuffix})
        SetFaceColor(w, false);
    EdPrName->setText(rule->Name);
    CbPrEnabled->setChecked(rule->Enabled);
    CbPrTransparent->setChecked(rule->Transparent);
    NEdPrUnit->SetAsInteger(rule->UnitSize);
    CbPrTruncate->setChecked(rule->Truncate);
    CbPrRemind->setChecked(rule->Remind);
    // Done here as well, because the handler of the Truncate box returns early during filling.
    CbPrRemind->setEnabled(rule->Truncate);
    EdPrPrefix->setText(rule->Prefix);
    NEdPrPrice->SetAsDouble(rule->Price);
    EdPrSuffix->setText(rule->Suffix);
    TPicPrFrom->setTime(TimeOfFraction(rule->PeriodFrom));
    TPicPrTo->setTime(TimeOfFraction(rule->PeriodTo));
    SbPrWeekdays->setText(WeekDaysText(rule->WeekDays, DayNames, Messages));
    // The key is empty for a kind outside the known five, and MissingText then takes the place of
    // the unit.
    const QString unitKey = UnitMessageKey(rule->Kind);
    LblUnit1->setText(unitKey.isEmpty() ? MissingText : Messages.Message(unitKey));
    // Quota bounds count minutes for every kind, and only the times have quotas.
    UpdateQuotaLabels(Messages.Message(QStringLiteral("MsgMinutes")));
    NEdPrSessionQuota1->SetAsInteger(rule->SessionQuotaFrom);
    NEdPrSessionQuota2->SetAsInteger(rule->SessionQuotaTo);
    NEdPrMonthQuota1->SetAsInteger(rule->MonthQuotaFrom);
    NEdPrMonthQuota2->SetAsInteger(rule->MonthQuotaTo);
    (rule->SessionQuotaApply != 0 ? RbPrSessionQuotaApplyInterval : RbPrSessionQuotaApplyWhole)
        ->setChecked(true);
    (rule->MonthQuotaApply != 0 ? RbPrMonthQuotaApplyInterval : RbPrMonthQuotaApplyWhole)
        ->setChecked(true);
    CbPrSessionQuotaEnabled->setChecked(rule->SessionQuotaEnabled);
    CbPrMonthQuotaEnabled->setChecked(rule->MonthQuotaEnabled);
    // Disabling a group disables the controls in it whatever their own state, so enabling the two
    // boxes below does not open the quotas of a traffic rule.
    GrpPrSessionQuota->setEnabled(time);
    GrpPrMonthQuota->setEnabled(time);
    CbPrSessionQuotaEnabled->setEnabled(true);
    CbPrMonthQuotaEnabled->setEnabled(true);
    // Comes after the boxes have been set, because it reads their state and not the rule's.
    ApplyQuotaEnabling();
}

void TPriceRuleEditorWidget::ClearDetails() {
    // Reset before the picker is closed, so a late change signal from it finds no rule to write
    // to.
    Current = nullptr;
    if (Picker && Picker->isVisible()) Picker->Close();
    SbPrWeekdays->setChecked(false);
    EdPrName->clear();
    CbPrEnabled->setChecked(false);
    CbPrTransparent->setChecked(false);
    NEdPrUnit->SetAsInteger(0);
    LblUnit1->clear();
    CbPrTruncate->setChecked(false);
    CbPrRemind->setChecked(false);
    EdPrPrefix->clear();
    NEdPrPrice->SetAsDouble(0);
    EdPrSuffix->clear();
    TPicPrFrom->setTime(QTime(0, 0, 0));
    // Together with midnight above, this shows the whole day, the period a new rule starts with.
    TPicPrTo->setTime(TimeOfFraction(DayEndFraction));
    SbPrWeekdays->setText(QString());
    UpdateQuotaLabels(QString());
    // Emptied rather than set to 0, so that no quota bound seems to be given.
    for (TZuNumEdit* e :
         {NEdPrSessionQuota1, NEdPrSessionQuota2, NEdPrMonthQuota1, NEdPrMonthQuota2})
        e->clear();
    RbPrSessionQuotaApplyWhole->setChecked(true);
    RbPrMonthQuotaApplyWhole->setChecked(true);
    CbPrSessionQuotaEnabled->setChecked(false);
    CbPrMonthQuotaEnabled->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{EdPrName,
                                                      CbPrEnabled,
                                                      CbPrTransparent,
                                                      NEdPrUnit,
                                                      EdPrPrefix,
                                                      NEdPrPrice,
                                                      EdPrSuffix,
                                                      CbPrTruncate,
                                                      CbPrRemind,
                                                      TPicPrFrom,
                                                      TPicPrTo,
                                                      SbPrWeekdays,
                                                      NEdPrSessionQuota1,
                                                      NEdPrSessionQuota2,
                                                      NEdPrMonthQuota1,
                                                      NEdPrMonthQuota2,
                                                      RbPrSessionQuotaApplyWhole,
                                                      RbPrSessionQuotaApplyInterval,
                                                      RbPrMonthQuotaApplyWhole,
                                                      RbPrMonthQuotaApplyInterval,
                                                      CbPrSessionQuotaEnabled,
                                                      CbPrMonthQuotaEnabled}) {
        // Disabled singly, not through the tab widget, so the pages can still be switched while no
        // rule is selected.
        w->setEnabled(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             EdPrName, NEdPrUnit, EdPrPrefix, NEdPrPrice, EdPrSuffix, NEdPrSessionQuota1,
             NEdPrSessionQuota2, NEdPrMonthQuota1, NEdPrMonthQuota2})
        SetFaceColor(w, true);
}

// Makes the bounds and the choice of each quota follow its Enabled box. The box itself is left
// alone, or a quota once switched off could not be switched on again.
void TPriceRuleEditorWidget::ApplyQuotaEnabling() {
    auto apply = [](bool on, std::initializer_list<QWidget*> radios,
                    std::initializer_list<QWidget*> edits) {
        for (QWidget* w : radios) w->setEnabled(on);
        for (QWidget* w : edits) {
            w->setEnabled(on);
            SetFaceColor(w, !on);
        }
    };
    apply(CbPrSessionQuotaEnabled->isChecked(),
          {RbPrSessionQuotaApplyWhole, RbPrSessionQuotaApplyInterval},
          {NEdPrSessionQuota1, NEdPrSessionQuota2});
    apply(CbPrMonthQuotaEnabled->isChecked(),
          {RbPrMonthQuotaApplyWhole, RbPrMonthQuotaApplyInterval},
          {NEdPrMonthQuota1, NEdPrMonthQuota2});
}

void TPriceRuleEditorWidget::SbPrAppendClick() {
    // With a rule selected, this is the kind of the node above it, so appending works from a rule
    // as well as from its kind node.
    const int kind = KindOfNode(SelectedNode());
    TPriceRule* rule = kind >= 0 ? Model.Append(kind) : nullptr;
    if (!rule) {
        QApplication::beep();
        return;
    }
    // The model puts the new rule at the end of the list, so adding one node as the last child
    // keeps tree and list in the same order without a rebuild.
    QTreeWidgetItem* item = AddRuleItem(rule);
    Fixed[NodeOfKind(kind)]->setExpanded(true);
    Select(item);
}

void TPriceRuleEditorWidget::SbPrRemoveClick() {
    QTreeWidgetItem* item = TreePr->currentItem();
    if (TPriceRule* rule = RuleOf(item)) {
        // Copied now, as the rule must not be read once the model has removed it.
        const int kind = rule->Kind;
        // Removing the rule runs the changed hook before the tree is refreshed; Current must not
        // point to the removed rule by then.
        if (Current == rule) Current = nullptr;
        TPriceRule* next = Model.Remove(rule);
        // Selects the neighbour chosen by the model, or the kind's node when next is null.
        RefreshKindItems(kind, next);
        return;
    }
    // On a kind node the button stands for all rules shown below it, so it asks first. Nodes that
    // price no kind and empty kind nodes just beep.
    const int kind = item ? KindOfNode(item->data(0, FixedRole).toInt()) : -1;
    if (kind < 0 || Model.Rules(kind).isEmpty()) {
        QApplication::beep();
        return;
    }
    const int answer = ShowMessageBox(this, Messages.Message(QStringLiteral("MsgOptions")),
                                      Messages.Message(QStringLiteral("MsgPrDeletePrompt")),
                                      MbYesNo | MbIconQuestion);
    if (answer != IdYes) {
        QApplication::beep();
        return;
    }
    Model.RemoveAll(kind);
    // Drops the nodes of the deleted rules at once; no rule is left to select, so the kind's node
    // becomes current.
    RefreshKindItems(kind, nullptr);
}

void TPriceRuleEditorWidget::SbPrMoveClick(int direction) {
    TPriceRule* rule = RuleOf(TreePr->currentItem());
    // Move answers false at either end of the shown rules, and the tree then stays as it is.
    if (!rule || !Model.Move(rule, direction)) return;
    // A move exchanges places in the list and keeps the rule itself, so the pointer is still good
    // and the rule stays selected.
    RefreshKindItems(rule->Kind, rule);
}

// The picker is handed in from outside and may be null, in which case the weekday button does
// nothing but spring back.
void TPriceRuleEditorWidget::SetWeekDaysPicker(TFrmWeekDays* picker) {
    // Cuts the connections of the previous picker, which could otherwise go on changing the rule
    // after being replaced.
    if (Picker) disconnect(Picker, nullptr, this, nullptr);
    Picker = picker;
    SbPrWeekdays->setChecked(false);
    if (!picker) return;
    connect(picker, &TFrmWeekDays::Changed, this, [this] {
        // Looks at Current when the signal arrives, so the days go to the rule selected then; both
        // pointers may have become null since the connection was made.
        if (!Current || !Picker) return;
        Current->WeekDays = Picker->Days();
        SbPrWeekdays->setText(WeekDaysText(Current->WeekDays, DayNames, Messages));
        RuleEdited();
    });
    connect(picker, &TFrmWeekDays::Deactivated, this, [this] {
        SbPrWeekdays->setChecked(false);
        // Pressing the weekday button while the picker is open takes the focus from the picker
        // first and delivers the click afterwards. The pause lets that click be ignored, so it
        // does not open the picker again.
        Timer->start();
    });
}

void TPriceRuleEditorWidget::SbPrWeekdaysClick() {
    // The click has already toggled the button, so it is put back up before leaving.
    if (Timer->isActive() || !Current || !Picker) {
        SbPrWeekdays->setChecked(false);
        return;
    }
    if (Picker->isHidden()) {
        // The picker starts from the days of the selected rule, not from what it showed last.
        Picker->SetDays(Current->WeekDays);
        // Converted to screen coordinates, because ShowAt places the picker by the button's
        // position on the screen.
        const QRect button(SbPrWeekdays->mapToGlobal(QPoint(0, 0)), SbPrWeekdays->size());
        Picker->ShowAt(button);
        SbPrWeekdays->setChecked(true);
        return;
    }
    // The picker is still open, so this click accepts its days; they are read before it closes.
    Current->WeekDays = Picker->Days();
    Picker->Close();
    SbPrWeekdays->setChecked(false);
    SbPrWeekdays->setText(WeekDaysText(Current->WeekDays, DayNames, Messages));
    RuleEdited();
}

// Takes translated captions for the texts that this widget composes itself and would otherwise
// overwrite at the next change of selection.
void TPriceRuleEditorWidget::Localized(const std::function<QString(const QString& key)>& caption) {
    auto take = [&caption](const QString& key, QString* target) {
        // Calling an empty function object would throw, so it is tested first. An empty answer
        // leaves the present caption in place.
        const QString text = caption ? caption(key) : QString();
        if (!text.isEmpty()) *target = text;
    };
    // The object names of the controls serve as the translation keys, so renaming one changes the
    // key that is looked up.
    take(LblPrSessionQuota->objectName(), &SessionQuotaCaption);
    take(LblPrMonthQuota->objectName(), &MonthQuotaCaption);
    take(GrpPrDetails->objectName(), &DetailsCaption);
    // Rewrites the labels and the title of the details from the new captions, units and connection
    // name included.
    SelectionChanged();
}

}  // namespace orvane
