// The "Accounting" page of the options dialog: for the entry chosen in the
// connection box, a tree of the five price kinds with their rules, buttons to
// append, remove and move rules, and the details of the selected rule on the
// pages "Basic" and "Quotas". Every edit acts on the rules at once.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "accounting/price_rule_editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTime;
class QTimeEdit;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class TFrmWeekDays;
class TIconStrip;
class TMessageLookup;
class TWeekDayNames;
class TZuNumEdit;

class TPriceRuleEditorWidget : public QWidget {
    Q_OBJECT
  public:
    // Nothing is owned; each must outlive the page.
    TPriceRuleEditorWidget(TPriceRules& rules, const TMessageLookup& messages,
                           const TWeekDayNames& dayNames, QWidget* parent = nullptr);
    ~TPriceRuleEditorWidget() override;

    TPriceRuleEditor& Editor() { return Model; }
    // Called after every change of a rule, so the costs follow at once.
    void SetChangedHook(std::function<void()> hook);

    // The rule nodes of the entry chosen in the connection box (position 0:
    // the rules of every entry; no choice: none); the tree expanded.
    void RebuildRuleNodes();
    // Every rule node goes; the selection moves to the nearest node that is
    // not a rule, or to the first node.
    void RemoveRuleNodes();
    // The picker of weekdays while the dialog is shown; none otherwise.
    void SetWeekDaysPicker(TFrmWeekDays* picker);
    // After the page was translated: the texts it builds from captions.
    // caption(key) is the translated caption of a component, empty when none.
    void Localized(const std::function<QString(const QString& key)>& caption);

    // Each node keeps the number of its picture here.
    static constexpr int PictureRole = Qt::UserRole + 2;

    // The rule whose details are shown; none when a fixed node is selected.
    TPriceRule* CurrentRule() const { return Current; }
    QTreeWidgetItem* FixedItem(int node) const;
    QTreeWidgetItem* ItemOfRule(const TPriceRule* rule) const;
    TPriceRule* RuleOf(QTreeWidgetItem* item) const;

    QGroupBox* GrpPrice;
    QComboBox* CbPrConnName;
    QTreeWidget* TreePr;
    QToolButton* SbPrAppend;
    QToolButton* SbPrRemove;
    QToolButton* SbPrUp;
    QToolButton* SbPrDown;
    QGroupBox* GrpPrDetails;
    QTabWidget* PgPrDetails;
    QWidget* TabPrBasic;
    QWidget* TabPrQuotas;
    QLabel* LblPrName;
    QLineEdit* EdPrName;
    QCheckBox* CbPrEnabled;
    QCheckBox* CbPrTransparent;
    QLabel* LblPrUnit;
    TZuNumEdit* NEdPrUnit;
    QLabel* LblUnit1;
    QLabel* LblPrPrice;
    QLineEdit* EdPrPrefix;
    TZuNumEdit* NEdPrPrice;
    QLineEdit* EdPrSuffix;
    QCheckBox* CbPrTruncate;
    QCheckBox* CbPrRemind;
    QLabel* LblPrPeriod;
    QTimeEdit* TPicPrFrom;
    QLabel* LblPrPeriodTo;
    QTimeEdit* TPicPrTo;
    QLabel* LblPrWeekdays;
    QPushButton* SbPrWeekdays;
    QGroupBox* GrpPrSessionQuota;
    QLabel* LblPrSessionQuota;
    TZuNumEdit* NEdPrSessionQuota1;
    QLabel* LblPrSessionQuotaTo;
    TZuNumEdit* NEdPrSessionQuota2;
    QLabel* LblPrSessionQuotaApply;
    QRadioButton* RbPrSessionQuotaApplyWhole;
    QRadioButton* RbPrSessionQuotaApplyInterval;
    QCheckBox* CbPrSessionQuotaEnabled;
    QGroupBox* GrpPrMonthQuota;
    QLabel* LblPrMonthQuota;
    TZuNumEdit* NEdPrMonthQuota1;
    QLabel* LblPrMonthQuotaTo;
    TZuNumEdit* NEdPrMonthQuota2;
    QLabel* LblPrMonthQuotaApply;
    QRadioButton* RbPrMonthQuotaApplyWhole;
    QRadioButton* RbPrMonthQuotaApplyInterval;
    QCheckBox* CbPrMonthQuotaEnabled;
    // Runs for 500 ms after the picker closed by itself: the click that
    // closed it does not open it again.
    QTimer* Timer;

    // The buttons' handlers.
    void SbPrAppendClick();
    void SbPrRemoveClick();
    void SbPrMoveClick(int direction);
    void SbPrWeekdaysClick();

  private:
    void BuildBasicPage();
    void BuildQuotasPage();
    void SelectionChanged();
    void FillDetails(TPriceRule* rule);
    void ClearDetails();
    void UpdateButtons();
    void UpdateCaption();
    void UpdateQuotaLabels(const QString& unit);
    void ApplyQuotaEnabling();
    void ShowWeekDays();
    void Select(QTreeWidgetItem* item);
    QTreeWidgetItem* AddRuleItem(TPriceRule* rule);
    void SetPicture(QTreeWidgetItem* item, int picture);
    void RefreshKindItems(int kind, const TPriceRule* select);
    void RuleEdited();
    // The selected fixed node, or the rule node's kind node.
    int SelectedNode() const;

    TPriceRuleEditor Model;
    const TMessageLookup& Messages;
    const TWeekDayNames& DayNames;
    std::unique_ptr<TIconStrip> Pictures;
    QTreeWidgetItem* Fixed[PriceFixedNodeCount] = {};
    TPriceRule* Current = nullptr;
    bool Filling = false;
    QPointer<TFrmWeekDays> Picker;
    std::function<void()> ChangedHook;
    QString SessionQuotaCaption = QStringLiteral("Interval");
    QString MonthQuotaCaption = QStringLiteral("Interval");
    QString DetailsCaption = QStringLiteral("Price Rule Details");
};

// The time of day of a fraction, to the millisecond, and back.
QTime TimeOfFraction(double fraction);
double FractionOfTime(const QTime& time);

}  // namespace orvane
