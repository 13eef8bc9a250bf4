/*
 * Draws the panel's cells with QPainter and picks text colours that stay readable on their
 * background. A data cell has one drawing routine, DrawDataCell, which paints on any painter;
 * RenderDataCell and PaintDataCell wrap it with an image, new or reused. It layers background,
 * bars, glyph and text in that order, so the text ends up on top. The colour functions all rest on
 * the contrast ratio of two relative luminances and keep no state.
 */
#include "infopanel/info_panel_paint.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "infopanel/panel_text.h"

namespace orvane {

namespace {

// Beyond this a window system cannot show the picture anyway; asking for it
// would only try to take memory that is not there.
constexpr int MaxImageSide = 32767;

// The contrast WCAG asks of normal-size text at level AA; both functions that choose a text colour
// test against it.
constexpr double ReadableContrast = 4.5;

// Sizes are logical and round up to whole device pixels: 101 x 17 at ratio 1.5 gives 152 x 26. The
// sides are compared as doubles, before the cast to int could overflow. The negated test also
// turns away a ratio that is not a number.
QImage MakeImage(const QSize& size, qreal pixelRatio, QImage::Format format) {
    if (size.isEmpty() || !(pixelRatio > 0)) return QImage();
    const double w = std::ceil(size.width() * pixelRatio);
    const double h = std::ceil(size.height() * pixelRatio);
    if (w > MaxImageSide || h > MaxImageSide) return QImage();
    QImage image(int(w), int(h), format);
    if (image.isNull()) return image;
    // From here a painter on the image works in logical coordinates.
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// Undoes the sRGB gamma curve, giving 0 to 1; luminance weights must be applied to linear light.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double Luminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * Linear(c.red()) + 0.7152 * Linear(c.green()) + 0.0722 * Linear(c.blue());
}

// t = 0 gives from and t = 1 gives to. Any alpha is dropped: the result is opaque.
QColor Mix(const QColor& from, const QColor& to, double t) {
    const QColor a = from.toRgb(), b = to.toRgb();
    auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);

}  // namespace

int GraphBarCount(int cellWidth) {
    if (cellWidth <= GraphBarWidth) return 0;
    // The division rounds up: a cell 10 wide has 7 pixels for bars and shows (10 - 3 - 1) / 3 + 1
    // = 3, the last one starting at x = 6.
    return std::min((cellWidth - GraphBarWidth - 1) / GraphBarWidth + 1, GraphSamples);
}

int GraphBarHeight(int sample, int cellHeight) {
    // A full sample leaves the top pixel row free: in a cell 18 high, 255 gives 17 and 128 gives
    // 8.53, rounded to 9.
    return int(std::lround(std::clamp(sample, 0, 255) * (cellHeight - 1) / 255.0));
}

QImage RenderDataCell(const QSize& size, qreal pixelRatio, const QString& text, const QFont& font,
                      const TCellColors& colors, const TGraphHistory* history, const QImage* glyph,
                      TPanelText* quick) {
    QImage image;
    PaintDataCell(image, size, pixelRatio, text, font, colors, history, glyph, quick);
    return image;
}

bool PaintDataCell(QImage& image, const QSize& size, qreal pixelRatio, const QString& text,
                   const QFont& font, const TCellColors& colors, const TGraphHistory* history,
                   const QImage* glyph, TPanelText* quick) {
    // The image of the cell's last picture keeps its painting engine: making
    // one for each new picture costs more than the picture.
    const QSize pixels(int(std::ceil(size.width() * pixelRatio)),
                       int(std::ceil(size.height() * pixelRatio)));
    // The pixel size above must round as MakeImage does, or a fractional ratio would make a new
    // image each time. A shared image is replaced because painting on it would first copy it in
    // full.
    if (image.isNull() || image.devicePixelRatio() != pixelRatio || image.size() != pixels ||
        !image.isDetached())
        image = MakeImage(size, pixelRatio, QImage::Format_RGB32);
    if (image.isNull()) return false;
    // Clears the previous picture and also the outermost pixels, which the cell's rectangle covers
    // only in part when a fractional size was rounded up.
    image.fill(colors.Background);
    QPainter p(&image);
    DrawDataCell(p, QRect(QPoint(0, 0), size), pixelRatio, text, font, colors, history, glyph,
                 quick);
    return true;
}

QRect DataCellTextPlace(const QRect& cell, const QImage* glyph) {
    // The glyph's width is taken in logical pixels, so one 12 wide puts the text at 13 at any
    // pixel ratio.
    const int x =
        glyph && !glyph->isNull() ? int(std::ceil(glyph->deviceIndependentSize().width())) + 1 : 1;
    return QRect(cell.left() + x, cell.top(), std::max(0, cell.width() - x), cell.height());
}

void DrawDataCell(QPainter& p, const QRect& cell, qreal pixelRatio, const QString& text,
                  const QFont& font, const TCellColors& colors, const TGraphHistory* history,
                  const QImage* glyph, TPanelText* quick, const QRect* dirty) {
    if (cell.isEmpty()) return;
    const int left = cell.left(), top = cell.top(), w = cell.width(), h = cell.height();
    // dirty narrows the fill and lets the glyph be skipped, but the bars are drawn whole; the
    // caller's clip keeps them inside the part.
    p.fillRect(dirty ? *dirty & cell : cell, colors.Background);
    if (history) {
        const int bars = GraphBarCount(w);
        for (int i = 0; i < bars; ++i) {
            const int bar = GraphBarHeight((*history)[size_t(i)], h);
            if (bar > 0)
                p.fillRect(QRect(left + GraphBarWidth * i, top + h - bar, GraphBarWidth, bar),
                           colors.Graph);
        }
    }
    // A cell without text shows no glyph either.
    if (glyph && !glyph->isNull() && !text.isEmpty()) {
        const QSizeF g = glyph->deviceIndependentSize();
        // Rounding down keeps the glyph on a whole logical pixel: 12 high in a cell of 17 it
        // starts at 2, and in a cell of 10 at -1, which spills.
        const QRectF at(QPointF(left, top + std::floor((h - g.height()) / 2)), g);
        // Nothing of a cell shows outside it, as nothing of its image would.
        const bool spills = !QRectF(cell).contains(at);
        if (spills) {
            // Saving the painter's state is paid for only when the glyph spills; intersecting
            // keeps the clip the caller had set.
            p.save();
            p.setClipRect(cell, Qt::IntersectClip);
        }
        if (!dirty || dirty->intersects(at.toAlignedRect())) p.drawImage(at, *glyph);
        if (spills) p.restore();
    }
    if (!text.isEmpty()) {
        p.setPen(colors.Text);
        const QRect place = DataCellTextPlace(cell, glyph);
        // When quick is absent or returns false, QPainter draws the text in the same place; only
        // this path needs the font set.
        if (!quick || !quick->Draw(p, place, text, pixelRatio, dirty)) {
            p.setFont(font);
            p.drawText(place, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        }
    }
}

QImage RenderHeaderCell(const QSize& size, qreal pixelRatio, const QString& text, const QFont& font,
                        const QColor& fill, const QColor& textColor) {
    QImage image = MakeImage(size, pixelRatio, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const int w = size.width(), h = size.height();
    image.fill(fill);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(QRect(1, 1, std::max(0, w - 1), std::max(0, h - 1)),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // The lines come after the text so that no glyph overhang covers them.
    p.fillRect(QRect(0, 0, 1, h), Black);
    p.fillRect(QRect(0, 0, w, 1), Black);
    return image;
}

QImage TintedGlyph(const QImage& glyph, const QColor& color) {
    if (glyph.isNull()) return QImage();
    QImage out(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    out.fill(color.toRgb());
    QPainter p(&out);
    // DestinationIn keeps the solid fill only as far as the glyph is opaque, so soft edges stay
    // soft: a pixel of alpha 128 becomes the colour at alpha 128.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPoint(0, 0), glyph);
    return out;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor HeaderTextColor(const QColor& fill) {
    const QColor f = fill.toRgb();
    const QColor complement(255 - f.red(), 255 - f.green(), 255 - f.blue());
    if (ContrastRatio(complement, f) >= ReadableContrast) return complement;
    // For the grey 128 the complement is 127, almost the same; black then gives about 5.3 and
    // white about 3.9, so black is taken.
    return ContrastRatio(Black, f) >= ContrastRatio(White, f) ? Black : White;
}

QColor ReadableTextColor(const QColor& text, const QColor& background) {
    if (ContrastRatio(text, background) >= ReadableContrast) return text.toRgb();
    // The contrasts with black and with white multiply to 21, so the better one is at least 4.58
    // and the target itself always reads.
    const QColor target =
        ContrastRatio(White, background) > ContrastRatio(Black, background) ? White : Black;
    // The way may first pass the background's own lightness, so it is walked,
    // not bisected.
    constexpr int Steps = 64;
    // Takes the first of the 63 mixes that reaches the contrast, the one nearest the wanted
    // colour; step 64 would be the target, returned below.
    for (int step = 1; step < Steps; ++step) {
        const QColor c = Mix(text, target, double(step) / Steps);
        if (ContrastRatio(c, background) >= ReadableContrast) return c;
    }
    return target;
}

}  // namespace orvane
