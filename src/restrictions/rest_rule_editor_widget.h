// The "Restrictions" page of the options dialog: for the entry chosen in the
// connection box, a tree of the users with their restriction rules, buttons
// to append, remove and move rules, and the details of the selected rule.
// Every edit acts on the rules at once.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "restrictions/rest_rule_editor.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class TIconStrip;
class TKindMoneyAffixes;
class TMessageLookup;
class TZuLog;
class TZuNumEdit;

class TRestRuleEditorWidget : public QWidget {
    Q_OBJECT
  public:
    // Nothing is owned; each must outlive the page. The log may be absent.
    TRestRuleEditorWidget(TRestRules& rules, const TKindMoneyAffixes& affixes, const TZuLog* log,
                          const TMessageLookup& messages, QWidget* parent = nullptr);
    ~TRestRuleEditorWidget() override;

    TRestRuleEditor& Editor() { return Model; }
    // The user of this session, listed also without records.
    void SetCurrentUser(const QString& user) { CurrentUser = user; }

    // The users and their rules for the entry chosen in the connection box;
    // the user selected before stays selected, else the first one.
    void RebuildUsersTree();
    // The tree empty (while the dialog is hidden).
    void ClearUsersTree();

    // Each node keeps the number of its picture here: 0 a user, 1 an
    // enabled rule, 2 a disabled one.
    static constexpr int PictureRole = Qt::UserRole + 1;

    TRestRule* CurrentRule() const;
    QTreeWidgetItem* UserItem(const QString& user) const;
    QTreeWidgetItem* ItemOfRule(const TRestRule* rule) const;
    TRestRule* RuleOf(QTreeWidgetItem* item) const;

    QGroupBox* GrpRestUsers;
    QComboBox* CbRestConnName;
    QTreeWidget* TreeRest;
    QToolButton* SbRrAppend;
    QToolButton* SbRrRemove;
    QToolButton* SbRrUp;
    QToolButton* SbRrDown;
    QGroupBox* GrpRestDetails;
    QLabel* LblRrName;
    QLineEdit* EdRrName;
    QLabel* LblRrAction;
    QComboBox* CbRrAction;
    QCheckBox* CbRrEnabled;
    QLabel* LblRrType;
    QComboBox* CbRrType;
    QLabel* LblRrPeriod;
    QComboBox* CbRrPeriod;
    QLabel* LblRrValue;
    QLabel* LblRrPrefix;
    TZuNumEdit* NEdRrValue;
    QLabel* LblRrSuffix;

    void SbRrAppendClick();
    void SbRrRemoveClick();
    void SbRrMoveClick(int direction);

  private:
    void SelectionChanged();
    void FillDetails(TRestRule* rule);
    void ClearDetails();
    void UpdateButtons();
    void UpdateUnitLabels(int type);
    QTreeWidgetItem* AddRuleItem(QTreeWidgetItem* userItem, TRestRule* rule);
    void SetPicture(QTreeWidgetItem* item, int picture);
    void RefreshUserItems(const QString& user, const TRestRule* select);
    QString UserOf(QTreeWidgetItem* item) const;

    TRestRuleEditor Model;
    const TKindMoneyAffixes& Affixes;
    const TZuLog* Log;
    const TMessageLookup& Messages;
    std::unique_ptr<TIconStrip> Pictures;
    QString CurrentUser;
    bool Filling = false;
};

}  // namespace orvane
