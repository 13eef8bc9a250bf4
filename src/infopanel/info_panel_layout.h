// The info panel's geometry: column widths from the texts, the window's width
// and height, where a column lies, and where the window goes when it is
// dragged, dropped near a screen edge or shown off the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

#include "infopanel/info_panel_content.h"

namespace orvane {

inline constexpr int GlyphSize = 12;
inline constexpr int GridLineWidth = 1;
// The room between a column's text and the next column.
inline constexpr int ColumnGap = 8;
// The width the user may give the panel while it does not size itself.
inline constexpr int MinPanelWidth = 100;
inline constexpr int MaxPanelWidth = 640;
// No window system makes a window wider than this; a name that long is cut.
inline constexpr int MaxAutoWidth = 8192;
// Dropped this close to a screen edge (or beyond it), the panel snaps to it.
inline constexpr int SnapDistance = 8;

struct TLayoutOptions {
    bool ShowHeader = false;
    bool ShowGlyphs = true;
    bool AutoSize = true;
};

// The width of a text in the panel's font.
using TTextWidth = std::function<int(const QString&)>;

struct TColumnLayout {
    std::array<int, PanelColumns> Widths{};
    // The columns' widths added up (without the last one when the panel does
    // not size itself); with no rows, the label's text width plus 3.
    int ContentWidth = 0;
};

// Each column as wide as its widest text over the header (when shown) and the
// rows shown, plus the gap (not after the last column) and the glyph when
// glyphs are on; a column whose texts are all empty is 0 wide.
TColumnLayout LayOutColumns(const TInfoPanelContent& content, const TLayoutOptions& options,
                            const TTextWidth& width, const QString& label);

// The window's width that shows the content exactly: the content, the frame
// (window width minus client width) and one pixel, at most MaxAutoWidth.
int AutoWidth(int contentWidth, int frameWidth);
// The window at a new width with its right edge where it was.
QRect KeepRightEdge(const QRect& window, int width);
// The last column's width when the panel does not size itself: the rest of the
// client width.
int LastColumnFill(int clientWidth, int contentWidth);

// The row height: the font's text height minus 1, at least the glyph's height
// when glyphs are on.
int RowHeight(int textHeight, bool showGlyphs);
// The window's height that shows exactly the rows (one row's height when there
// are none), the header row and the frame (window height minus client height).
int PanelHeight(int rowHeight, int shownRows, bool showHeader, int frameHeight);

// The column under x (client coordinates), -1 when none.
int ColumnAt(const std::array<int, PanelColumns>& widths, int x);

// While dragging: the window's top left for the mouse at this screen point,
// grabbed at grab (window coordinates).
QPoint DragPosition(const QPoint& mouse, const QPoint& grab);
// Dropped: a top or left edge less than 8 pixels inside the screen (or beyond
// it) goes to the screen's edge, and so does a right edge 7 pixels or less
// from the screen's right edge.
QPoint SnapToEdges(const QRect& window, const QRect& screen);
// Shown: wholly inside the screen; a window larger than the screen keeps its
// top left corner on it.
QPoint KeepInside(const QRect& window, const QRect& screen);

}  // namespace orvane
