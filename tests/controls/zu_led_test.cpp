// The LED: its states, sizes and blinking, and what it paints.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

#include "controls/zu_led_widget.h"

using namespace orvane;

namespace {

// The control as it paints itself, over a ground of the colour given.
QImage Rendered(TZuLed& led, const QColor& ground = Qt::black) {
    // The ground is filled in first, so pixels the control leaves alone or paints transparently
    // keep its colour.
    QImage image(led.size(), QImage::Format_ARGB32);
    image.fill(ground);
    // Leaving out DrawWindowBackground keeps the widget's own background from covering the ground.
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor Centre(TZuLed& led, const QColor& ground = Qt::black) {
    const QImage image = Rendered(led, ground);
    // Integer division: widths of 16 and 17 both give column 8.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(ZuLed, StatesAreKeptInsideTheFrames) {
    struct TCase {
        TZuLedStyle Style;
        int Set;
        int Shown;
    } const cases[] = {
        {ldsSoft, 7, 3},
        {ldsSoft, -1, 0},
        {ldsSoft, 2, 2},
        {ldsDrawing, 5, 1},  // a drawn lamp has two states
        {ldsDigitBigRed, 30, LedDigitBlank},
        {ldsHorizontal, 4, 3},
    };
    // A state outside the frames is moved to a valid one: 7 of a four-frame strip becomes 3, -1
    // becomes 0, and 30 on a digit shows the blank.
    for (const TCase& c : cases) {
        TZuLed led;
        led.SetLedStyle(c.Style);
        led.SetState(c.Set);
        EXPECT_EQ(led.State(), c.Shown) << int(c.Style) << " set " << c.Set;
    }
    TZuLed led;
    led.SetLedStyle(ldsRound);
    // The two setters differ: the off state is cut to the last frame, 9 to 3, while the on state
    // is not.
    led.SetStateOff(9);
    EXPECT_EQ(led.StateOff(), 3);
    led.SetStateOn(9);  // kept as given
    EXPECT_EQ(led.StateOn(), 9);
}

TEST(ZuLed, EachStyleHasTheSizeAndTheFramesOfItsStrip) {
    struct TCase {
        TZuLedStyle Style;
        QSize Size;
        int States;
    } const cases[] = {
        {ldsDrawing, {16, 16}, 2},
        {ldsDigitBigRed, {38, 53}, 18},
        {ldsDigitBigGreen, {38, 53}, 18},
        {ldsDigitSmallRed, {16, 21}, 18},
        {ldsDigitSmallGreen, {16, 21}, 18},
        {ldsHorizontal, {22, 14}, 4},
        {ldsVertical, {14, 22}, 4},
        {ldsSquare, {16, 16}, 4},
        {ldsRound, {16, 16}, 4},
        {ldsSoft, {17, 17}, 4},
        {ldsUserDefined, {16, 16}, 2},
    };
    for (const TCase& c : cases) {
        TZuLed led;
        // Starts from a lit state so that a reset to 0 can be seen. The spy is made after these
        // calls, so only the change of style under test is counted.
        led.SetLedStyle(ldsSquare);
        led.SetState(3);
        QSignalSpy changed(&led, &TZuLed::Change);
        led.SetLedStyle(c.Style);
        EXPECT_EQ(led.size(), c.Size) << int(c.Style);
        EXPECT_EQ(led.StatesCount(), c.States) << int(c.Style);
        // A new style starts dark; the same style again changes nothing.
        const bool same = c.Style == ldsSquare;
        EXPECT_EQ(led.State(), same ? 3 : 0) << int(c.Style);
        EXPECT_EQ(led.StateOn(), 1);
        EXPECT_EQ(changed.count(), same ? 0 : 1) << int(c.Style);
    }
}

TEST(ZuLed, OurStripsAreDrawnForThePixelRatioOnATransparentGround) {
    // Walks the enum by number, so the styles with a strip of their own must stay next to each
    // other from ldsDigitBigRed to ldsSoft.
    for (int style = ldsDigitBigRed; style <= ldsSoft; ++style) {
        const TLedStrip strip = LedStripOf(TZuLedStyle(style));
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = DrawLedStrip(TZuLedStyle(style), ratio);
            ASSERT_FALSE(image.isNull()) << style;
            // The frames lie side by side: four frames of 17 x 17 at ratio 2 make 136 x 34 pixels.
            // The cast to int is exact for the two ratios used.
            EXPECT_EQ(image.size(), QSize(strip.Frame.width() * strip.Frames * int(ratio),
                                          strip.Frame.height() * int(ratio)))
                << style;
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            // The bottom-left pixel is the ground, drawn transparently.
            EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0) << style << " at " << ratio;
        }
    }
    // A drawn lamp has no strip, and a ratio of 0 leaves no pixels; both give a null image.
    EXPECT_TRUE(DrawLedStrip(ldsDrawing, 1).isNull());
    EXPECT_TRUE(DrawLedStrip(ldsSoft, 0).isNull());
}

TEST(ZuLed, AFrameIsPaintedInTheColourOfItsState) {
    TZuLed led;
    led.SetLedStyle(ldsSoft);
    // The grey frame of state 0, on a dark ground and a light one alike.
    for (const QColor ground : {QColor(Qt::black), QColor(Qt::white)}) {
        const QColor off = Centre(led, ground).toHsv();
        // Low saturation means grey. The band for the value leaves out both 0 and 255, so neither
        // the black nor the white ground can pass for the lamp.
        EXPECT_LT(off.hsvSaturation(), 40);
        EXPECT_GT(off.value(), 100);
        EXPECT_LT(off.value(), 230);
    }
    // Windows of hue in degrees: state 1 is red, 2 yellow and 3 green.
    struct TCase {
        int State;
        int HueFrom, HueTo;
    } const lit[] = {{1, -1, 15}, {2, 40, 60}, {3, 100, 140}};
    for (const TCase& c : lit) {
        led.SetState(c.State);
        const QColor colour = Centre(led).toHsv();
        EXPECT_GT(colour.hsvSaturation(), 120) << c.State;
        // Hue is a circle and red lies on its seam, so hues above 300 are made negative: 359
        // becomes -1 and passes the window from -1 to 15.
        const int hue = colour.hsvHue() > 300 ? colour.hsvHue() - 360 : colour.hsvHue();
        EXPECT_GE(hue, c.HueFrom) << c.State;
        EXPECT_LE(hue, c.HueTo) << c.State;
    }
    // The ground shows around the lamp.
    EXPECT_EQ(Rendered(led, Qt::blue).pixelColor(0, 16), QColor(Qt::blue));

    // The round lamp's dark state is olive, not grey.
    led.SetLedStyle(ldsRound);
    const QColor olive = Centre(led).toHsv();
    EXPECT_GE(olive.hsvHue(), 45);
    EXPECT_LE(olive.hsvHue(), 90);

    // A digit: frame 8 lights every segment, the blank none.
    led.SetLedStyle(ldsDigitBigGreen);
    // One pixel decides: the centre of a 38 x 53 digit is (19, 26), which must be bright green for
    // 8 and dark for the blank.
    led.SetState(8);
    const QColor eight = Centre(led).toHsv();
    led.SetState(LedDigitBlank);
    const QColor blank = Centre(led).toHsv();
    EXPECT_GE(eight.hsvHue(), 100);
    EXPECT_LE(eight.hsvHue(), 140);
    EXPECT_GT(eight.value(), 200);
    EXPECT_LT(blank.value(), 80);
}

TEST(ZuLed, ADrawnLampTakesItsColoursAtOnce) {
    TZuLed led;
    led.SetLedStyle(ldsSoft);
    led.SetLedStyle(ldsDrawing);
    EXPECT_EQ(Centre(led), QColor(0xC0, 0xC0, 0xC0));  // ColorOff
    led.SetLit(true);
    EXPECT_TRUE(led.Lit());
    EXPECT_EQ(Centre(led), QColor(Qt::red));
    led.SetColorOn(Qt::blue);
    EXPECT_EQ(Centre(led), QColor(Qt::blue));
    // The raised frame: white at the top left, grey at the bottom right.
    const QImage image = Rendered(led);
    // Row 8 is halfway down the 16 x 16 lamp, so columns 0 and 15 meet its left and right edges
    // away from the corners.
    EXPECT_EQ(image.pixelColor(0, 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 8), QColor(Qt::gray));
}

TEST(ZuLed, AGivenStripLosesItsGroundAndWithoutOneTheControlIsHatched) {
    TZuLed led;
    led.SetLedStyle(ldsUserDefined);
    // Without a picture: the white hatch.
    QImage hatch = Rendered(led, Qt::black);
    int white = 0;
    // Each comparison adds 0 or 1. A count from 1 to 15 means a pattern, neither an empty row nor
    // a solid white one.
    for (int x = 0; x < 16; ++x) white += hatch.pixelColor(x, 8) == QColor(Qt::white);
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 16);

    // Three frames of 10 x 10 on a magenta ground, a green dot in the middle of each.
    QImage strip(30, 10, QImage::Format_RGB32);
    strip.fill(Qt::magenta);
    // The dots land at columns 5, 15 and 25, which is column 5 of each frame.
    for (int frame = 0; frame < 3; ++frame) strip.setPixelColor(frame * 10 + 5, 5, Qt::green);
    led.SetItems(strip);
    EXPECT_EQ(led.size(), QSize(10, 10));
    EXPECT_EQ(led.StatesCount(), 3);
    led.SetState(2);
    // State 2 takes columns 20 to 29 of the strip. Pixel (1, 1) was magenta there, so blue proves
    // that the strip's ground was dropped.
    const QImage shown = Rendered(led, Qt::blue);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::blue));

    // Taken away, the control goes back to 16 x 16 and two states.
    led.SetItems(QImage());
    EXPECT_EQ(led.size(), QSize(16, 16));
    EXPECT_EQ(led.StatesCount(), 2);
}

TEST(ZuLed, WithoutWidthOrStatesNothingIsPainted) {
    TZuLed led;
    led.SetLedStyle(ldsUserDefined);
    QImage strip(40, 10, QImage::Format_RGB32);
    strip.fill(Qt::green);
    // The bottom-left pixel differs from the rest, so a ground colour taken from that corner would
    // not remove the green, and a frame painted by mistake would show below.
    strip.setPixelColor(0, 9, Qt::black);
    led.SetItems(strip);
    led.setFixedWidth(0);
    EXPECT_EQ(led.StatesCount(), 0);
    // With no states the upper limit would be -1; the state must still end at 0.
    led.SetState(3);
    EXPECT_EQ(led.State(), 0);
    // The image has a size of its own because Rendered would make a null image for a control of
    // width 0.
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));

    // A strip narrower than the control holds no frame at all.
    led.setFixedWidth(60);
    EXPECT_EQ(led.StatesCount(), 0);
    image.fill(Qt::blue);
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
}

TEST(ZuLed, BlinkingKeepsItsPeriodAndDuration) {
    TZuLed led;
    // The duration is set first so that the short period has something to pull down: 30 is raised
    // to 50, and 200 is cut to 40, ten less than the period.
    led.SetBlinkDuration(200);
    led.SetBlinkPeriod(30);
    EXPECT_EQ(led.BlinkPeriod(), 50);
    EXPECT_EQ(led.BlinkDuration(), 40);
    led.SetBlinkDuration(5);
    EXPECT_EQ(led.BlinkDuration(), 10);

    // The period goes first here, so that a duration of 200 fits inside it.
    led.SetBlinkPeriod(1000);
    led.SetBlinkDuration(200);
    led.SetLit(true);
    led.SetBlinking(true);
    EXPECT_FALSE(led.Lit());  // blinking starts dark
    EXPECT_TRUE(led.BlinkTimer()->isActive());
    EXPECT_EQ(led.BlinkTimer()->interval(), 1000);
    // Ticks are called by hand, so the test does not wait. The first dark stretch lasts the whole
    // 1000; after that the lamp is lit for 200 and dark for 1000 - 200 = 800.
    led.BlinkTimerTick();
    EXPECT_TRUE(led.Lit());
    EXPECT_EQ(led.BlinkTimer()->interval(), 200);
    led.BlinkTimerTick();
    EXPECT_FALSE(led.Lit());
    EXPECT_EQ(led.BlinkTimer()->interval(), 800);
    led.SetBlinking(false);
    EXPECT_FALSE(led.BlinkTimer()->isActive());
}

TEST(ZuLed, AScreenReaderHearsTheState) {
    TZuLed led;
    led.SetLedStyle(ldsSoft);
    led.setToolTip(QStringLiteral("What the colours say"));
    // The texts are indexed by state, so the empty one belongs to state 2.
    led.SetStateTexts(
        {QStringLiteral("off"), QStringLiteral("refused"), QString(), QStringLiteral("works")});
    // Qt's accessibility cache owns the interface, so it is not deleted here. The same pointer is
    // asked again after each change and must answer with the current state.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&led);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("off"));
    led.SetState(3);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("works"));
    led.setAccessibleName(QStringLiteral("Hot key"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Hot key: works"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("What the colours say"));
}

}  // namespace
