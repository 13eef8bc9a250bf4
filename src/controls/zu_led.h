// The LED's rules apart from the widget: its styles and their picture strips,
// which we draw ourselves at the pixel ratio of the screen, and the limits of
// its states and of its blinking.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>

namespace orvane {

enum TZuLedStyle : uint8_t {
    ldsDrawing,          // a drawn square lamp in two colours
    ldsDigitBigRed,      // seven-segment digits 0-9, A-F, minus, blank
    ldsDigitBigGreen,    //
    ldsDigitSmallRed,    //
    ldsDigitSmallGreen,  //
    ldsHorizontal,       // four-colour lamps: off, red, yellow, green
    ldsVertical,         //
    ldsSquare,           //
    ldsRound,            //
    ldsSoft,             //
    ldsUserDefined,      // whatever picture strip is given
};

// The frames of a digit strip.
enum TLedDigitFrame { LedDigitMinus = 16, LedDigitBlank = 17, LedDigitFrames = 18 };
// The frames of a lamp strip.
enum TLedLampFrame { LedLampOff = 0, LedLampRed, LedLampYellow, LedLampGreen, LedLampFrames };

struct TLedStrip {
    int Frames = 0;  // 0: the style has no strip of ours
    QSize Frame;     // one frame, in device-independent pixels
};
TLedStrip LedStripOf(TZuLedStyle style);

// The strip of a style with one (frames side by side, frame 0 at the left),
// drawn for the pixel ratio on a transparent ground; a null image for the
// others.
QImage DrawLedStrip(TZuLedStyle style, qreal ratio);

// The strip with every pixel of its ground colour (the bottom-left pixel's)
// made transparent.
QImage KeyOutGround(const QImage& strip);

// A state number brought inside 0 .. count - 1; 0 when there are no states.
int ClampLedState(int state, int count);
// How many frames a strip of that width holds for a control of that width;
// 0 for a control without width.
int LedFrameCount(int stripWidth, int controlWidth);

inline constexpr int MinBlinkPeriod = 50;
inline constexpr int MinBlinkDuration = 10;
// The period stored for v, and the lit time stored for v within a period.
int LedBlinkPeriod(int v);
int LedBlinkDuration(int v, int period);

}  // namespace orvane
