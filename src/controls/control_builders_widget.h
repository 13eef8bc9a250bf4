// Small builders of named controls for the pages of the options dialog. The
// name is the control's objectName, its key in the language files; captions
// and hints are the English texts a language file replaces.
#pragma once

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QIcon;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace orvane {

class TZuNumEdit;

QLabel* Label(QWidget* parent, const char* name, const char* caption);
QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption);
// maxLength 0: no limit of its own.
QLineEdit* LineEdit(QWidget* parent, const char* name, const char* hint, int maxLength = 0);
TZuNumEdit* NumEdit(QWidget* parent, const char* name, bool integer, int maxLength = 0);
// A flat picture button that still takes the focus from the keyboard.
QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon);

// The parts of a rule page's list: the box of connections above a tree of
// rules, with the buttons that append, remove and move rules below it.
QComboBox* ConnectionBox(QWidget* parent, const char* name);
QTreeWidget* RuleTree(QWidget* parent, const char* name, const char* hint);
// The three laid out in the group, the buttons in a row to the left.
void LayOutRuleList(QWidget* group, QComboBox* connections, QTreeWidget* tree,
                    std::initializer_list<QToolButton*> buttons);

}  // namespace orvane
