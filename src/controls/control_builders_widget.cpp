/*
 * Creates controls with their object name, texts and behaviour already set, and arranges a rule
 * list inside a group. Each builder hands the parent to the Qt constructor, so the parent deletes
 * the control and the returned pointer is only for use; with a null parent the caller owns it.
 * Names and texts are read as Latin-1, so a UTF-8 literal with other characters would come out
 * wrong.
 */
#include "controls/control_builders_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/accessible_views_widget.h"
#include "controls/zu_num_edit_widget.h"

namespace orvane {

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* LineEdit(QWidget* parent, const char* name, const char* hint, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(QString::fromLatin1(hint));
    // Zero or less keeps Qt's default limit; passing 0 on would make an edit that takes no text.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

TZuNumEdit* NumEdit(QWidget* parent, const char* name, bool integer, int maxLength) {
    auto* e = new TZuNumEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetIntNumber(integer);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setIcon(icon);
    b->setAutoRaise(true);
    // By default a tool button takes the focus from Tab but not from a click; StrongFocus allows
    // both.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QComboBox* ConnectionBox(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    // Marked straight after construction, before anything can have asked for its accessible
    // interface.
    KeepComboBoxName(c);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(QStringLiteral("Connection name"));
    // The width follows the minimum length of 12 characters plus an icon, so a long entry does not
    // widen the box.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(12);
    return c;
}

QTreeWidget* RuleTree(QWidget* parent, const char* name, const char* hint) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setToolTip(QString::fromLatin1(hint));
    t->setHeaderHidden(true);
    t->setHeaderLabel(QString());
    t->setIndentation(19);
    t->setIconSize(QSize(16, 16));
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setMinimumSize(170, 200);
    return t;
}

// The group must have no layout yet, since a widget keeps its first one. Adding the controls to
// the layout also makes them children of the group.
void LayOutRuleList(QWidget* group, QComboBox* connections, QTreeWidget* tree,
                    std::initializer_list<QToolButton*> buttons) {
    auto* strip = new QHBoxLayout;
    strip->setSpacing(2);
    for (QToolButton* b : buttons) strip->addWidget(b);
    strip->addStretch(1);
    auto* column = new QVBoxLayout(group);
    column->addWidget(connections);
    // The stretch of 1 gives the tree the spare height.
    column->addWidget(tree, 1);
    column->addLayout(strip);
}

}  // namespace orvane
