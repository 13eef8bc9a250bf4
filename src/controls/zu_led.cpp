/*
 * Draws the pictures of LED lamps and seven-segment digits as strips with one frame per state, and
 * holds the arithmetic for using such strips. LedStripOf gives the frame count and frame size of a
 * style; DrawLedStrip makes the image and has each frame drawn by DrawDigit or DrawLamp in logical
 * units. KeyOutGround makes a strip's background transparent, going by its bottom-left pixel. The
 * small functions at the end limit states, frame counts and blink times to usable values.
 */
#include "controls/zu_led.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr QSize BigDigit(38, 53);
constexpr QSize SmallDigit(16, 21);

// Segments a to g as bits 0 to 6, for 0-9, A, b, C, d, E, F, minus and blank.
constexpr uint8_t DigitSegments[LedDigitFrames] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D,
                                                   0x7D, 0x07, 0x7F, 0x6F, 0x77, 0x7C,
                                                   0x39, 0x5E, 0x79, 0x71, 0x40, 0x00};

// A frame other than red, yellow and green is drawn as an unlit lamp, in olive or grey.
QColor LampColor(int frame, bool olive) {
    switch (frame) {
        case LedLampRed:
            return QColor(0xE0, 0x24, 0x24);
        case LedLampYellow:
            return QColor(0xF0, 0xC8, 0x1C);
        case LedLampGreen:
            return QColor(0x2C, 0xBC, 0x38);
        default:
            return olive ? QColor(0x55, 0x5B, 0x24) : QColor(0x8E, 0x8E, 0x8E);
    }
}

// A lamp as a lit body: lighter at the top, a dark rim, so an off lamp stays
// visible on a light and on a dark ground alike.
void DrawBarLamp(QPainter& p, const QRectF& body, const QColor& color, qreal radius) {
    // The gradient runs straight down the body, with the plain colour a little above the middle.
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0.0, color.lighter(150));
    shade.setColorAt(0.45, color);
    shade.setColorAt(1.0, color.darker(140));
    p.setPen(QPen(QColor(0x24, 0x24, 0x24), 1.0));
    p.setBrush(shade);
    p.drawRoundedRect(body, radius, radius);
    // The glint along the upper edge.
    const QRectF glint(body.left() + 2.5, body.top() + 2, body.width() - 5,
                       std::max<qreal>(1.0, body.height() * 0.18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawRoundedRect(glint, glint.height() / 2, glint.height() / 2);
}

// The gradient's focal point sits up and to the left of the centre, so the lamp seems lit from
// there. The soft variant has a translucent rim and stronger shading, and returns before the glint
// is drawn.
void DrawRoundLamp(QPainter& p, const QRectF& body, const QColor& color, bool soft) {
    const QPointF light(body.left() + body.width() * 0.36, body.top() + body.height() * 0.34);
    QRadialGradient shade(body.center(), body.width() / 2, light);
    shade.setColorAt(0.0, color.lighter(soft ? 175 : 150));
    shade.setColorAt(soft ? 0.55 : 0.5, color);
    shade.setColorAt(1.0, color.darker(soft ? 170 : 150));
    p.setPen(QPen(soft ? QColor(0, 0, 0, 150) : QColor(0x24, 0x24, 0x24), 1.0));
    p.setBrush(shade);
    p.drawEllipse(body);
    if (soft) return;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 130));
    // The glint is a spot 3 units wide, centred on the focal point.
    p.drawEllipse(QRectF(light.x() - 1.5, light.y() - 1.5, 3, 3));
}

// The rim pen is 1 wide and centred on the body's edge at 1.5, so it covers 1 to 2 and leaves the
// outermost unit free. A 16 by 16 frame gets a body of 13 by 13.
void DrawLamp(QPainter& p, TZuLedStyle style, const QSizeF& frame, int state) {
    // One free pixel all round: the bottom-left pixel shows the ground.
    const QRectF body(1.5, 1.5, frame.width() - 3, frame.height() - 3);
    const QColor color = LampColor(state, style == ldsRound);
    switch (style) {
        case ldsHorizontal:
        case ldsVertical:
            DrawBarLamp(p, body, color, 3);
            break;
        case ldsSquare:
            DrawBarLamp(p, body, color, 1.5);
            break;
        case ldsRound:
            DrawRoundLamp(p, body, color, false);
            break;
        default:
            DrawRoundLamp(p, body, color, true);
            break;
    }
}

// A segment between two points of its middle line, with pointed ends.
QPolygonF Segment(QPointF from, QPointF to, qreal thickness) {
    // An exact comparison is enough, because DrawDigit passes the same value for both ends of a
    // horizontal segment. Anything else is treated as vertical, with from as the upper end. A
    // horizontal one from (0,0) to (10,0) with thickness 2 has its tips there and its long edges
    // at y -1 and 1, from x 1 to 9.
    const bool across = from.y() == to.y();
    const qreal h = thickness / 2;
    if (across)
        return QPolygonF({from,
                          {from.x() + h, from.y() - h},
                          {to.x() - h, to.y() - h},
                          to,
                          {to.x() - h, to.y() + h},
                          {from.x() + h, from.y() + h}});
    return QPolygonF({from,
                      {from.x() + h, from.y() + h},
                      {to.x() + h, to.y() - h},
                      to,
                      {to.x() - h, to.y() - h},
                      {from.x() - h, from.y() + h}});
}

// The glyph indexes DigitSegments directly, so it must lie from 0 to LedDigitFrames - 1. All
// measures are fractions of the frame, which lets both digit sizes share this code.
void DrawDigit(QPainter& p, const QSizeF& frame, int glyph, bool green) {
    const qreal w = frame.width(), h = frame.height();
    // The minimum of 4 applies to the small digit, where 16 * 0.12 is only 1.92; the big one gets
    // 4.56.
    const qreal corner = std::max<qreal>(4, w * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(0, 0, w, h), corner, corner);

    const qreal t = w * 0.14;    // segment thickness
    const qreal gap = t * 0.22;  // between two segments
    // These are the middle lines of the segments, hence the half thickness. For a width of 38, t
    // is 5.32, left 6.84 + 2.66 = 9.5 and right 31.16 - 2.66 = 28.5.
    const qreal left = w * 0.18 + t / 2, right = w * 0.82 - t / 2;
    const qreal top = h * 0.1 + t / 2, bottom = h * 0.9 - t / 2;
    const qreal middle = (top + bottom) / 2;
    // The order must follow the bits of DigitSegments, as the loop below tests bit s for
    // segments[s].
    const QPolygonF segments[7] = {
        Segment({left + gap, top}, {right - gap, top}, t),         // a
        Segment({right, top + gap}, {right, middle - gap}, t),     // b
        Segment({right, middle + gap}, {right, bottom - gap}, t),  // c
        Segment({left + gap, bottom}, {right - gap, bottom}, t),   // d
        Segment({left, middle + gap}, {left, bottom - gap}, t),    // e
        Segment({left, top + gap}, {left, middle - gap}, t),       // f
        Segment({left + gap, middle}, {right - gap, middle}, t),   // g
    };
    const QColor lit = green ? QColor(0x3C, 0xFF, 0x50) : QColor(0xFF, 0x30, 0x20);
    const QColor dark = green ? QColor(0x0A, 0x30, 0x0E) : QColor(0x38, 0x0C, 0x08);
    for (int s = 0; s < 7; ++s) {
        // Unlit segments are drawn too, in a dark shade, so the whole figure stays faintly
        // visible.
        p.setBrush((DigitSegments[glyph] >> s) & 1 ? lit : dark);
        p.drawPolygon(segments[s]);
    }
}

}  // namespace

// The size is that of a single frame in logical units; DrawLedStrip multiplies it by the frame
// count and the pixel ratio.
TLedStrip LedStripOf(TZuLedStyle style) {
    switch (style) {
        case ldsDigitBigRed:
        case ldsDigitBigGreen:
            return {LedDigitFrames, BigDigit};
        case ldsDigitSmallRed:
        case ldsDigitSmallGreen:
            return {LedDigitFrames, SmallDigit};
        case ldsHorizontal:
            return {LedLampFrames, QSize(22, 14)};
        case ldsVertical:
            return {LedLampFrames, QSize(14, 22)};
        case ldsSquare:
        case ldsRound:
            return {LedLampFrames, QSize(16, 16)};
        case ldsSoft:
            return {LedLampFrames, QSize(17, 17)};
        default:
            return {};
    }
}

QImage DrawLedStrip(TZuLedStyle style, qreal ratio) {
    const TLedStrip strip = LedStripOf(style);
    // Written as !(ratio > 0) so that NaN is turned away along with zero and negative ratios.
    if (strip.Frames == 0 || !(ratio > 0)) return QImage();
    // Rounded up so that a fractional ratio does not cut off the edge: a height of 14 at 1.25 is
    // 17.5 and becomes 18 pixels.
    const QSize pixels(int(std::ceil(strip.Frame.width() * strip.Frames * ratio)),
                       int(std::ceil(strip.Frame.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null and cannot be painted on.
    if (image.isNull()) return image;
    // Must be set before the painter opens, so that the drawing below can use logical units at any
    // ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame count alone tells digits from lamps, so the two counts must stay different.
    const bool digits = strip.Frames == LedDigitFrames;
    const bool green = style == ldsDigitBigGreen || style == ldsDigitSmallGreen;
    for (int frame = 0; frame < strip.Frames; ++frame) {
        // Saving and restoring undoes the shift as well as the pen and brush, so each frame starts
        // from its own origin. Frame 2 of ldsSquare begins at x 32.
        p.save();
        p.translate(frame * strip.Frame.width(), 0);
        if (digits)
            DrawDigit(p, strip.Frame, frame, green);
        else
            DrawLamp(p, style, strip.Frame, frame);
        p.restore();
    }
    return image;
}

QImage KeyOutGround(const QImage& strip) {
    if (strip.isNull()) return strip;
    // In this format each pixel is a QRgb with plain, not premultiplied, alpha, so the scan lines
    // can be compared and written directly.
    QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The match is exact and covers the whole strip: a pixel of the same colour inside a
        // picture turns transparent too, while a blended edge pixel stays.
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == ground) line[x] = qRgba(0, 0, 0, 0);
    }
    image.setDevicePixelRatio(strip.devicePixelRatio());
    return image;
}

// With 4 frames, state 7 gives 3 and -1 gives 0. An empty strip also gives 0, so the caller has to
// check the count before using the result as an index.
int ClampLedState(int state, int count) {
    if (count <= 0 || state < 0) return 0;
    return state >= count ? count - 1 : state;
}

// A partial frame at the end is not counted: 70 / 16 gives 4. The test also guards the division
// against a zero width.
int LedFrameCount(int stripWidth, int controlWidth) {
    if (controlWidth <= 0 || stripWidth <= 0) return 0;
    return stripWidth / controlWidth;
}

int LedBlinkPeriod(int v) { return std::max(v, MinBlinkPeriod); }

// Keeps at least MinBlinkDuration for the lit part and as much for the rest of the period. The
// upper limit is applied last and wins if the period is too short for both, so pass a period that
// has been through LedBlinkPeriod.
int LedBlinkDuration(int v, int period) {
    return std::min(std::max(v, MinBlinkDuration), period - MinBlinkDuration);
}

}  // namespace orvane
