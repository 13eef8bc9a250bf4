#include "controls/exclamation_guard_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolTip>

namespace orvane {

TExclamationGuard::TExclamationGuard(QLineEdit* edit, std::function<QString()> message)
    : QValidator(edit), Edit(edit), Message(std::move(message)) {
    edit->setValidator(this);
}

QValidator::State TExclamationGuard::validate(QString& input, int&) const {
    if (!Edit->isModified() || !input.contains(u'!')) return Acceptable;
    // After the key press that brought it, so the box comes up over a settled edit.
    auto* self = const_cast<TExclamationGuard*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->ShowRefusal(); }, Qt::QueuedConnection);
    return Invalid;
}

void TExclamationGuard::ShowRefusal() {
    const QString text = Message ? Message() : QString();
    QApplication::beep();
    if (Edit->isVisible())
        QToolTip::showText(Edit->mapToGlobal(QPoint(0, Edit->height())), text, Edit);
    emit Refused(text);
}

}  // namespace orvane
