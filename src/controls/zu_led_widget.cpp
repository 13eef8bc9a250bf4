/*
 * Shows one frame of a picture strip, or a plain square in two colours, and can blink by timer.
 * Painting, blinking and the screen reader's text share one state number, which SetState holds
 * within the available frames before it asks for a repaint and signals. That frame count follows
 * from the widths of strip and control together, so a strip and its control size have to be in
 * place before a state is chosen.
 */
#include "controls/zu_led_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace orvane {

namespace {

constexpr int DefaultSide = 16;

// The LED as a screen reader sees it: a text that says its state, its hint as
// the description.
class TLedAccessible : public QAccessibleWidget {
  public:
    explicit TLedAccessible(TZuLed* led) : QAccessibleWidget(led, QAccessible::StaticText) {}

    // The name carries the state: a lamp named "Link" in state "Online" reads "Link: Online".
    // Without a state text the name stands alone, and without either, the first line of the hint
    // does. The cast holds because the factory builds this only for a TZuLed.
    QString text(QAccessible::Text t) const override {
        const TZuLed* led = static_cast<const TZuLed*>(widget());
        switch (t) {
            case QAccessible::Name: {
                const QString name = led->accessibleName();
                const QString state = led->StateText();
                if (state.isEmpty())
                    return name.isEmpty() ? led->toolTip().section(u'\n', 0, 0) : name;
                return name.isEmpty() ? state : name + QStringLiteral(": ") + state;
            }
            case QAccessible::Value:
                return led->StateText();
            case QAccessible::Description:
                return led->accessibleDescription().isEmpty() ? led->toolTip()
                                                              : led->accessibleDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

}  // namespace

QAccessibleInterface* TZuLed::AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TZuLed::staticMetaObject.className())) return nullptr;
    auto* led = qobject_cast<TZuLed*>(object);
    return led ? new TLedAccessible(led) : nullptr;
}

TZuLed::TZuLed(QWidget* parent) : QWidget(parent), Timer(new QTimer(this)) {
    static const bool accessible = [] {
        QAccessible::installFactory(&TZuLed::AccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetControlSize(DefaultSide, DefaultSide);
    // The first step comes a whole second after the blinking starts.
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, &TZuLed::BlinkTimerTick);
}

void TZuLed::SetControlSize(int width, int height) {
    setFixedSize(std::max(width, 0), std::max(height, 0));
    updateGeometry();
}

// Both widths are in device-independent pixels: a strip 128 pixels wide at ratio 2 counts as 64,
// which makes 4 states for a control 16 wide.
int TZuLed::StatesCount() const {
    if (Style == ldsDrawing || !PicturesGiven) return 2;
    const qreal ratio = Strip.devicePixelRatio();
    return LedFrameCount(int(std::lround(Strip.width() / ratio)), width());
}

// Current is stored before the signal, so a slot on Change already reads the new state. With 18
// digit frames, a request for 20 ends at 17.
void TZuLed::SetState(int state) {
    if (state == Current) return;
    Current = ClampLedState(state, StatesCount());
    StateShown();
    emit Change();
}

void TZuLed::SetStateOff(int state) {
    if (state == OffState) return;
    OffState = ClampLedState(state, StatesCount());
}

void TZuLed::StateShown() {
    update();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TZuLed::SetItems(const QImage& strip) {
    Strip = KeyOutGround(strip);
    PicturesGiven = !Strip.isNull();
    StripRatio = 0;
    const int height =
        PicturesGiven ? int(std::lround(Strip.height() / Strip.devicePixelRatio())) : 0;
    if (height > 0)
        SetControlSize(height, height);
    else
        SetControlSize(DefaultSide, DefaultSide);
    update();
}

// Replaces the picture alone. SetItems would also resize the control and ask for another paint,
// and this runs inside paintEvent.
void TZuLed::DrawOwnStrip() {
    const qreal ratio = devicePixelRatioF();
    Strip = DrawLedStrip(Style, ratio);
    StripRatio = ratio;
}

void TZuLed::SetLedStyle(TZuLedStyle style) {
    if (style == Style) return;
    Style = style;
    const TLedStrip own = LedStripOf(style);
    if (own.Frames > 0) {
        // SetItems makes the control square and resets StripRatio, so the ratio and the frame's
        // own width must be set after it. A strip 64 wide with 4 frames gives a control 16 wide;
        // with a wrong width both StatesCount and the part painted would be wrong.
        SetItems(DrawLedStrip(style, devicePixelRatioF()));
        StripRatio = devicePixelRatioF();
        SetControlSize(int(std::lround(Strip.width() / Strip.devicePixelRatio())) / own.Frames,
                       height());
    } else {
        SetItems(QImage());
    }
    OffState = 0;
    OnState = 1;
    // Comes after the resizing, when StatesCount fits the new strip. A lamp already in state 0
    // emits no Change.
    SetState(OffState);
    update();
}

void TZuLed::SetBlinking(bool on) {
    if (on == IsBlinking) return;
    IsBlinking = on;
    SetState(OffState);
    if (on)
        Timer->start();
    else
        Timer->stop();
}

// The lit time is stored again so that the dark time, Period - Duration, stays positive for the
// timer. A lit time shortened here does not grow back with a longer period. A running timer takes
// up the new times at its next tick.
void TZuLed::SetBlinkPeriod(int ms) {
    Period = LedBlinkPeriod(ms);
    SetBlinkDuration(Duration);
}

void TZuLed::SetBlinkDuration(int ms) { Duration = LedBlinkDuration(ms, Period); }

// The interval set is the wait for the state just shown: with 1000 and 200, the lamp is lit for
// 200 ms, then dark for 800.
void TZuLed::BlinkTimerTick() {
    if (Current == OnState) {
        SetState(OffState);
        Timer->setInterval(Period - Duration);
    } else {
        SetState(OnState);
        Timer->setInterval(Duration);
    }
}

void TZuLed::SetColorOn(const QColor& color) {
    if (color == OnColor) return;
    OnColor = color;
    if (!PicturesGiven) update();
}

void TZuLed::SetColorOff(const QColor& color) {
    if (color == OffColor) return;
    OffColor = color;
    if (!PicturesGiven) update();
}

void TZuLed::SetStateTexts(const QStringList& texts) {
    StateTexts = texts;
    StateShown();
}

QString TZuLed::StateText() const {
    return Current >= 0 && Current < StateTexts.size() ? StateTexts[Current] : QString();
}

void TZuLed::PaintDrawing(QPainter& p) {
    const int right = width(), bottom = height();
    p.fillRect(rect(), Current == OffState ? OffColor : OnColor);
    p.setPen(Qt::white);
    p.drawLine(0, bottom - 1, 0, 0);
    p.drawLine(0, 0, right - 1, 0);
    // Drawn after the white edges, so the top right and bottom left corners end up grey. A line
    // includes its end points, hence the - 1.
    p.setPen(Qt::gray);
    p.drawLine(right - 1, 0, right - 1, bottom - 1);
    p.drawLine(right - 1, bottom - 1, 0, bottom - 1);
    p.setPen(Qt::white);
    p.drawLine(3, 3, 5, 3);
    p.drawLine(5, 3, 3, 5);
    p.drawLine(3, 5, 3, 3);
}

void TZuLed::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w <= 0 || h <= 0 || StatesCount() <= 0) return;
    QPainter p(this);
    if (Style == ldsDrawing) {
        PaintDrawing(p);
        return;
    }
    if (!PicturesGiven) {
        p.fillRect(rect(), QBrush(Qt::white, Qt::DiagCrossPattern));
        return;
    }
    // A strip of ours follows the screen the control is on, so it stays sharp.
    if (Style != ldsUserDefined && StripRatio != devicePixelRatioF()) DrawOwnStrip();
    // Read after the possible redraw, because the source rectangle counts the strip's own pixels.
    // State 3 of a control 16 wide at ratio 2 starts at 96 and is 32 wide.
    const qreal ratio = Strip.devicePixelRatio();
    const QRectF source(Current * w * ratio, 0, w * ratio, h * ratio);
    p.drawImage(QRectF(0, 0, w, h), Strip, source);
}

void TZuLed::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Pressed = true;
    QWidget::mousePressEvent(event);
}

// Qt sends the release here even when the pointer has left the control, so dragging off cancels
// the click. The release of another button clears Pressed as well.
void TZuLed::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        Pressed && event->button() == Qt::LeftButton && rect().contains(event->pos());
    Pressed = false;
    if (click) emit Clicked();
    QWidget::mouseReleaseEvent(event);
}

void TZuLed::enterEvent(QEnterEvent* event) {
    emit MouseEnter();
    QWidget::enterEvent(event);
}

void TZuLed::leaveEvent(QEvent* event) {
    emit MouseLeave();
    QWidget::leaveEvent(event);
}

void TZuLed::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
    QWidget::changeEvent(event);
}

}  // namespace orvane
