// Painting one cell of the info panel into an image of its own (the window
// copies the finished image to the screen), and the colours the cells use.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include "infopanel/graph_history.h"

namespace orvane {

class TPanelText;

// Each speed bar is this wide, the newest at the left.
inline constexpr int GraphBarWidth = 3;

// How many bars a cell of this width shows: bar i while 3i < width - 3, at
// most one per sample.
int GraphBarCount(int cellWidth);
// How high a sample's bar rises from the cell's bottom.
int GraphBarHeight(int sample, int cellHeight);

struct TCellColors {
    QColor Background;
    QColor Text;   // also the glyph's colour
    QColor Graph;  // the speed bars
};

// A data cell: the background, the bars of the history (when any sample is
// not 0), then the glyph at the left edge, centred, and the text after it (or
// the text at x = 1 without a glyph), over the bars. glyph is already in the
// text's colour and may be null. A null image when the cell's image cannot be
// made; an empty size gives an empty image.
// quick, when given, draws the texts it can (see TPanelText).
QImage RenderDataCell(const QSize& size, qreal pixelRatio, const QString& text, const QFont& font,
                      const TCellColors& colors, const TGraphHistory* history, const QImage* glyph,
                      TPanelText* quick = nullptr);
// The same into image, which is made anew only when it is not of the size and
// pixel ratio or is shared; false (and a null image) when it cannot be made.
bool PaintDataCell(QImage& image, const QSize& size, qreal pixelRatio, const QString& text,
                   const QFont& font, const TCellColors& colors, const TGraphHistory* history,
                   const QImage* glyph, TPanelText* quick);
// The same drawn in cell on a painter whose pixel ratio is pixelRatio, as it
// would show the cell's image there: the panel draws the cells that change
// straight on the screen.
// dirty, when given, is the part of the cell the painter is clipped to.
void DrawDataCell(QPainter& p, const QRect& cell, qreal pixelRatio, const QString& text,
                  const QFont& font, const TCellColors& colors, const TGraphHistory* history,
                  const QImage* glyph, TPanelText* quick, const QRect* dirty = nullptr);
// Where a data cell's text is drawn: after its glyph, or 1 pixel in without one.
QRect DataCellTextPlace(const QRect& cell, const QImage* glyph);
// A header cell: the fill, the text at (1, 1), and a black line down the left
// edge and along the top.
QImage RenderHeaderCell(const QSize& size, qreal pixelRatio, const QString& text, const QFont& font,
                        const QColor& fill, const QColor& textColor);

// The glyph in one colour: its shape (every pixel that is not transparent)
// painted in the colour.
QImage TintedGlyph(const QImage& glyph, const QColor& color);

// The contrast ratio of two colours, 1 to 21, from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// The header's text: the complement of the fill colour; where that contrasts
// less than 4.5:1 with the fill (a mid grey), black or white, whichever
// contrasts more.
QColor HeaderTextColor(const QColor& fill);
// The text colour moved towards white or black, just so far that it contrasts
// 4.5:1 with the background (or as far as it can); unchanged when it already does.
QColor ReadableTextColor(const QColor& text, const QColor& background);

}  // namespace orvane
