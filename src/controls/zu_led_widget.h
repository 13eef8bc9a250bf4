// TZuLed: a small indicator, either a drawn square lamp in two colours or one
// frame out of a strip of pictures (four-colour lamps in several shapes, or
// seven-segment digits). A state number selects the frame; the lamp can blink
// by itself. It takes no focus; a screen reader reads the text of its state.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include "controls/zu_led.h"

class QAccessibleInterface;
class QTimer;

namespace orvane {

class TZuLed : public QWidget {
    Q_OBJECT
  public:
    explicit TZuLed(QWidget* parent = nullptr);

    bool Blinking() const { return IsBlinking; }
    // Either way the lamp goes to StateOff first.
    void SetBlinking(bool on);
    int BlinkPeriod() const { return Period; }
    // At least 50 ms; the lit time is brought inside the new period.
    void SetBlinkPeriod(int ms);
    int BlinkDuration() const { return Duration; }
    // At least 10 ms and at most BlinkPeriod - 10.
    void SetBlinkDuration(int ms);
    QColor ColorOn() const { return OnColor; }
    void SetColorOn(const QColor& color);
    QColor ColorOff() const { return OffColor; }
    void SetColorOff(const QColor& color);

    // The picture strip; a null image clears it. The control becomes square,
    // as high as the strip (16 x 16 without one).
    const QImage& Items() const { return Strip; }
    void SetItems(const QImage& strip);
    TZuLedStyle LedStyle() const { return Style; }
    // Sets the style's strip and size; StateOff becomes 0, StateOn 1, and the
    // lamp goes dark.
    void SetLedStyle(TZuLedStyle style);

    int State() const { return Current; }
    // Brought inside 0 .. StatesCount - 1; Change follows a new state.
    void SetState(int state);
    int StateOn() const { return OnState; }
    void SetStateOn(int state) { OnState = state; }
    int StateOff() const { return OffState; }
    void SetStateOff(int state);
    bool Lit() const { return Current == OnState; }
    void SetLit(bool on) { SetState(on ? OnState : OffState); }
    // 2 for a drawn lamp or without a picture; else the frames of the strip
    // at the control's width (0 when the control has no width).
    int StatesCount() const;

    // What a screen reader says of each state, by state number.
    void SetStateTexts(const QStringList& texts);
    QString StateText() const;

    QTimer* BlinkTimer() const { return Timer; }
    // One step of the blinking: lit for BlinkDuration of every BlinkPeriod.
    void BlinkTimerTick();

    QSize sizeHint() const override { return size(); }

    // The interface a screen reader reads a LED through; installed once as an
    // accessibility factory.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

  signals:
    void Change();
    void Clicked();
    void MouseEnter();
    void MouseLeave();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void SetControlSize(int width, int height);
    // The strip of a style of ours at the ratio now shown.
    void DrawOwnStrip();
    void PaintDrawing(QPainter& p);
    void StateShown();

    TZuLedStyle Style = ldsDrawing;
    QImage Strip;
    bool PicturesGiven = false;
    qreal StripRatio = 0;  // the ratio our own strip was drawn for
    bool IsBlinking = false;
    int Period = 1000;
    int Duration = 200;
    QColor OnColor = QColor(0xFF, 0, 0);
    QColor OffColor = QColor(0xC0, 0xC0, 0xC0);
    int Current = 0;
    int OnState = 1;
    int OffState = 0;
    bool Pressed = false;
    QStringList StateTexts;
    QTimer* Timer;
};

}  // namespace orvane
