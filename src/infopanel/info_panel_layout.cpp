/*
 * Turns measured text widths and font, frame and screen sizes into the panel's pixel geometry. The
 * functions keep no state and move no window: rectangles and sizes go in, and the caller applies
 * what comes back. The column widths serve twice, as a total that sizes the window or leaves the
 * rest to the last column, and one by one to find the column under a point.
 */
#include "infopanel/info_panel_layout.h"

#include <algorithm>

namespace orvane {

TColumnLayout LayOutColumns(const TInfoPanelContent& content, const TLayoutOptions& options,
                            const TTextWidth& width, const QString& label) {
    TColumnLayout layout;
    const int rows = content.ShownRows();
    if (rows <= 0) {
        layout.ContentWidth = width(label) + 3;
        return layout;
    }
    for (int column = 0; column < PanelColumns; ++column) {
        int w = options.ShowHeader ? width(content.Header(column)) : 0;
        for (int row = 0; row < rows; ++row) w = std::max(w, width(content.Cell(column, row)));
        // The cap applies to the text alone, so the gap and the glyph can still take a column to
        // 8212.
        w = std::min(w, MaxAutoWidth);
        const bool last = column == PanelColumns - 1;
        // A text 40 wide before the last column gives 40 + 8 + 12 = 60 with glyphs on.
        if (w != 0 && !last) w += ColumnGap;
        if (w >= 1 && options.ShowGlyphs) w += GlyphSize;
        layout.Widths[size_t(column)] = w;
        if (!last || options.AutoSize) layout.ContentWidth += w;
    }
    return layout;
}

int AutoWidth(int contentWidth, int frameWidth) {
    return std::min(contentWidth + frameWidth + 1, MaxAutoWidth);
}

QRect KeepRightEdge(const QRect& window, int width) {
    // QRect::right() is left + width - 1, so the edge is added up by hand.
    const int right = window.left() + window.width();
    return QRect(right - width, window.top(), width, window.height());
}

int LastColumnFill(int clientWidth, int contentWidth) {
    return std::max(0, clientWidth - contentWidth - GridLineWidth);
}

int RowHeight(int textHeight, bool showGlyphs) {
    return std::max(textHeight - 1, showGlyphs ? GlyphSize : 1);
}

int PanelHeight(int rowHeight, int shownRows, bool showHeader, int frameHeight) {
    if (shownRows <= 0) return rowHeight + frameHeight;
    const int gridRows = shownRows + (showHeader ? 1 : 0);
    return (rowHeight + GridLineWidth) * gridRows + frameHeight;
}

int ColumnAt(const std::array<int, PanelColumns>& widths, int x) {
    if (x < 0) return -1;
    int left = 0;
    for (int column = 0; column < PanelColumns; ++column) {
        left += widths[size_t(column)];
        // A column 0 wide leaves left unchanged and so is never found.
        if (x < left) return column;
    }
    return -1;
}

QPoint DragPosition(const QPoint& mouse, const QPoint& grab) { return mouse - grab; }

QPoint SnapToEdges(const QRect& window, const QRect& screen) {
    QPoint at = window.topLeft();
    if (at.y() - screen.top() < SnapDistance) at.setY(screen.top());
    if (at.x() - screen.left() < SnapDistance) at.setX(screen.left());
    const int screenRight = screen.left() + screen.width();
    // Works on the x already snapped to the left, so the right edge wins when both are near: a
    // window 996 wide on a screen from 0 to 1000 ends at x = 4.
    if (screenRight - (at.x() + window.width()) < SnapDistance)
        at.setX(screenRight - window.width());
    return at;
}

QPoint KeepInside(const QRect& window, const QRect& screen) {
    QPoint at = window.topLeft();
    const int screenRight = screen.left() + screen.width();
    const int screenBottom = screen.top() + screen.height();
    // The lower bound is applied last, so it wins when the window is larger than the screen.
    at.setX(std::max(std::min(at.x(), screenRight - window.width()), screen.left()));
    at.setY(std::max(std::min(at.y(), screenBottom - window.height()), screen.top()));
    return at;
}

}  // namespace orvane
