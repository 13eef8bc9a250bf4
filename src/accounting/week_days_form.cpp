/*
 * Shows seven day check boxes in a popup and converts their ticks to and from a bit mask. SetDays
 * and Days both reach the boxes through Box, so they share one numbering. A user's click emits
 * Changed, and hiding emits Deactivated unless Close has set ClosingByCode.
 */
#include "accounting/week_days_form.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "util/placement.h"

namespace orvane {

TFrmWeekDays::TFrmWeekDays(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmWeekDays"));
    setWindowTitle(QStringLiteral("Days of week"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    auto box = [&](const char* name, const char* caption) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        layout->addWidget(b);
        // clicked comes from the user and not from setChecked, so SetDays raises no Changed.
        connect(b, &QCheckBox::clicked, this, &TFrmWeekDays::Changed);
        return b;
    };
    CbMon = box("CbMon", "Monday");
    CbTue = box("CbTue", "Tuesday");
    CbWed = box("CbWed", "Wednesday");
    CbThu = box("CbThu", "Thursday");
    CbFri = box("CbFri", "Friday");
    CbSat = box("CbSat", "Saturday");
    CbSun = box("CbSun", "Sunday");
    // Sunday in red, as calendars mark it; a colour the palette cannot hide.
    QPalette red = CbSun->palette();
    red.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
    red.setColor(QPalette::ButtonText, QColor(0xd3, 0x2f, 0x2f));
    CbSun->setPalette(red);
}

// Null outside 1 to 7; both callers loop over exactly that range and do not test the result.
QCheckBox* TFrmWeekDays::Box(int day) const {
    switch (day) {
        case 1:
            return CbSun;
        case 2:
            return CbMon;
        case 3:
            return CbTue;
        case 4:
            return CbWed;
        case 5:
            return CbThu;
        case 6:
            return CbFri;
        case 7:
            return CbSat;
        default:
            return nullptr;
    }
}

void TFrmWeekDays::SetDays(int32_t days) {
    // Shifted as unsigned, so a negative mask brings in no copies of its sign bit. With days = 6,
    // bits 1 and 2 tick Sunday and Monday.
    for (int day = 1; day <= 7; ++day) Box(day)->setChecked((uint32_t(days) >> day & 1u) != 0);
}

int32_t TFrmWeekDays::Days() const {
    int32_t days = 0;
    for (int day = 1; day <= 7; ++day)
        if (Box(day)->isChecked()) days |= int32_t(1u << day);
    return days;
}

void TFrmWeekDays::ShowAt(const QRect& anchor) {
    adjustSize();
    const QSize size(std::max(width(), anchor.width()), height());
    resize(size);
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QPoint at(anchor.left(), anchor.bottom() + 1);
    if (area.isValid()) {
        // bottom() is the last row inside a QRect, hence the + 1. With an area of rows 0 to 1079
        // and an anchor on rows 1000 to 1023, a picker 160 high would end at 1184 > 1080, so it
        // goes to 840.
        if (at.y() + size.height() > area.bottom() + 1) at.setY(anchor.top() - size.height());
        at = PlaceInArea(at, size, area);
    }
    move(at);
    ClosingByCode = false;
    show();
    raise();
    activateWindow();
    CbMon->setFocus();
}

void TFrmWeekDays::Close() {
    // hide() runs hideEvent before it returns, so the flag need only be set around the call.
    ClosingByCode = true;
    hide();
    ClosingByCode = false;
}

void TFrmWeekDays::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            hide();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TFrmWeekDays::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!ClosingByCode) emit Deactivated();
}

}  // namespace orvane
