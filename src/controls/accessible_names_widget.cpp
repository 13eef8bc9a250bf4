/*
 * Gives controls without a caption an accessible name, taken from the label whose buddy they are
 * or else from their tooltip. One pass over the labels builds the lookup, a second names the
 * controls.
 */
#include "controls/accessible_names_widget.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace orvane {

namespace {

// "&User\nname :" becomes "User name"; the second trim drops the blank left before the colon.
QString LabelCaption(const QLabel* label) {
    QString text = label->text();
    text.remove(u'&');
    text.replace(u'\n', u' ');
    text = text.trimmed();
    if (text.endsWith(u':')) text.chop(1);
    return text.trimmed();
}

bool NeedsName(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // A button with a picture only; one with a caption is read by it.
    const auto* button = qobject_cast<const QToolButton*>(w);
    return button && button->text().isEmpty();
}

}  // namespace

void NameForScreenReaders(QWidget* window) {
    if (!window) return;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    QHash<const QWidget*, const QLabel*> buddies;
    for (const QWidget* w : widgets)
        if (const auto* label = qobject_cast<const QLabel*>(w))
            if (label->buddy()) buddies.insert(label->buddy(), label);
    for (QWidget* w : widgets) {
        // findChildren also returns the contents of child dialogs, whose window() is a different
        // one; they are skipped, as are widgets without an object name.
        if (w->window() != window || w->objectName().isEmpty() || !NeedsName(w)) continue;
        const QLabel* label = buddies.value(w);
        QString name = label ? LabelCaption(label) : QString();
        if (name.isEmpty()) name = w->toolTip();
        // With neither caption nor tooltip, an existing accessible name is kept.
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

}  // namespace orvane
