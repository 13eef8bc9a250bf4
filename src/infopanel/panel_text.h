// The info panel's counters (times, byte counts, money, speeds) measured and
// drawn without shaping them anew: they change every second, and shaping a
// text costs more than the rest of the tick. In a font where the characters
// of such texts neither kern nor join, a text's glyphs are its characters'
// glyphs side by side. Whether the font is such a font is asked of Qt's own
// layout and drawing, once per font and pixel ratio; a text with any other
// character, or a font that is not, goes the usual way.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QPainter;
class QRect;

namespace orvane {

class TPanelText {
  public:
    explicit TPanelText(const QFont& font);

    // QFontMetrics(font).horizontalAdvance(text); -1 when that must be asked of Qt.
    int Width(const QString& text);
    // Draws as painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop |
    // Qt::TextSingleLine, text) does, in the painter's pen, on a device of the
    // pixel ratio; false, with nothing drawn, when that must be done by Qt.
    // only, when given, limits the drawing to the glyphs whose ink may reach
    // into it: the painter is clipped to it already (a paint of part of a cell).
    bool Draw(QPainter& painter, const QRect& rect, const QString& text, qreal pixelRatio,
              const QRect* only = nullptr);
    // Where in rect a pixel may differ when after is drawn in place of before
    // (both as Draw draws them): the glyphs from the first that differs to the
    // last, with the reach of their ink, the full height of rect. A null
    // rectangle when that is not known: a text Draw leaves to Qt, or a pixel
    // ratio not drawn at yet.
    QRect Changed(const QRect& rect, const QString& before, const QString& after,
                  qreal pixelRatio) const;

    // The characters a counter is made of.
    static const QString& Characters();

  private:
    // Each character's glyph and advance as one layout of them all gave them.
    struct TFace {
        bool Usable = false;
        QRawFont Raw;
        qreal Baseline = 0;
        qreal LineHeight = 0;
        qreal Left = 0;
        std::array<quint32, 128> Glyph{};
        std::array<qreal, 128> Advance{};
        // How far the glyph's ink reaches past its advance, 0 when it does not.
        std::array<qreal, 128> Overhang{};
        // Where each glyph's pixels fall when it is drawn first in a rectangle
        // at (0, 0); empty for a blank.
        std::array<QRectF, 128> Ink{};
        qreal InkRatio = 1;  // the device's pixels it was measured in
        // In the raw font; each draw points it at Indexes and Positions.
        QGlyphRun Run;
    };
    // The face of a layout on this device (null: the screen), checked against
    // the layout of a text holding every pair of the characters.
    TFace Measure(class QPaintDevice* device) const;
    bool Covered(const QString& text) const;
    const TFace* FaceFor(qreal pixelRatio) const;
    void MeasureInk(TFace& face, qreal pixelRatio) const;
    // Where the ink of a glyph standing at x may fall, in the rectangle's
    // coordinates; null for a blank.
    static QRectF InkAt(const TFace& f, char16_t c, qreal x);

    QFont Font;
    bool Plain = false;  // no line to draw under, through or over the text
    std::array<bool, 128> Known{};
    bool MetricsDone = false;
    TFace Metrics;
    struct TRatioFace {
        qreal Ratio = 0;
        TFace Face;
    };
    std::vector<TRatioFace> Faces;
    // Made once per call to Draw, kept for its storage (the runs point into them).
    QList<quint32> Indexes;
    QList<QPointF> Positions;
};

}  // namespace orvane
