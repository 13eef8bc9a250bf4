#include "util/message_box_widget.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "util/message_box.h"

namespace orvane {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case MbIconError:
            return QMessageBox::Critical;
        case MbIconQuestion:
            return QMessageBox::Question;
        case MbIconWarning:
            return QMessageBox::Warning;
        case MbIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The buttons in the order they stand on the box.
QList<QMessageBox::StandardButton> ButtonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case MbOkCancel:
            return {QMessageBox::Ok, QMessageBox::Cancel};
        case MbYesNoCancel:
            return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        case MbYesNo:
            return {QMessageBox::Yes, QMessageBox::No};
        default:
            return {QMessageBox::Ok};
    }
}

int AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Cancel:
            return IdCancel;
        case QMessageBox::Yes:
            return IdYes;
        case QMessageBox::No:
            return IdNo;
        default:
            return IdOk;
    }
}

// Qt sizes a box for its text and buttons and gives the caption a rough
// allowance; window managers draw it bold, between a picture and three buttons
// of about the bar's height, and cut it off when the box is narrower.
void FitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * bar;
    // Within the screen, and within what Qt gives a box before it breaks its
    // text anywhere.
    if (const QScreen* screen = box.screen()) {
        const int screenWidth = screen->availableGeometry().width();
        const int most = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
        const QMargins margins = grid->contentsMargins();
        wanted = std::min(wanted, most - margins.left() - margins.right());
    }
    // An empty item across the first row widens the box and adds no height.
    grid->addItem(new QSpacerItem(std::max(wanted, 0), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  0, 0, 1, std::max(grid->columnCount(), 1));
}

int ShowWidgetMessageBox(const TMessageBoxRequest& request) {
    QString text = request.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QMessageBox box(IconOf(request.Flags), request.Caption, text, QMessageBox::NoButton,
                    qobject_cast<QWidget*>(request.Owner));
    box.setTextFormat(Qt::PlainText);
    const QList<QMessageBox::StandardButton> buttons = ButtonsOf(request.Flags);
    QList<QPushButton*> pushButtons;
    for (QMessageBox::StandardButton b : buttons) pushButtons << box.addButton(b);
    const int defaultIndex = (request.Flags & MbDefButton2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(pushButtons[defaultIndex]);
    // Closing the box counts as Cancel where there is one; a lone OK box answers OK.
    if (buttons.contains(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(pushButtons[0]);
    FitCaption(box);
    box.exec();
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    if (pressed != QMessageBox::NoButton) return AnswerOf(pressed);
    return buttons.contains(QMessageBox::Cancel) ? IdCancel : AnswerOf(buttons.last());
}

}  // namespace

void InstallWidgetMessageBox() { SetMessageBoxHandler(ShowWidgetMessageBox); }

void WidgetBeep() { QApplication::beep(); }

}  // namespace orvane
