// The info panel's grid: draws every cell of the panel (each into an image of
// its own first) and tells a screen reader the cells as a table. It takes no
// mouse input: the panel's window handles it all.
#pragma once

#include <QImage>
#include <QVarLengthArray>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "infopanel/graph_history.h"
#include "infopanel/info_panel_paint.h"

class QAccessibleInterface;
class QPainter;
class QRegion;

namespace orvane {

class TFrmInfoPanel;

class TInfoPanelGrid : public QWidget {
    Q_OBJECT
  public:
    explicit TInfoPanelGrid(TFrmInfoPanel& panel);
    TFrmInfoPanel& Panel() const { return PanelRef; }

    // The grid's rows or columns changed: a screen reader reads the table anew.
    void TableChanged();
    // Asks to repaint only the cells whose picture would differ from the one
    // shown: most ticks change a time or two, and many change nothing seen.
    // Of a cell whose text alone changed, only the glyphs that changed.
    void UpdateChanged();
    // The same for the given cells only (column, row of the content). With
    // TPaintWhen::Now it paints them before returning, in one paint: the end of
    // a tick's changes asks so, since a repaint posted for later wakes the event
    // loop once more.
    enum class TPaintWhen { Later, Now };
    void UpdateCells(const QList<QPoint>& cells, TPaintWhen when = TPaintWhen::Later);

    // The table interface of a grid; installed once as an accessibility factory.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

  signals:
    // The cells in region were drawn, by a paint event or straight into the window.
    void Painted(const QRegion& region);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct TGridLook;
    // The cells' changed parts; rarely more than a few.
    using TDirtyRects = QVarLengthArray<QRect, 16>;
    // Adds the part of a cell that must be painted again, if any.
    void DirtyOf(const TGridLook& grid, int index, TDirtyRects& dirty) const;
    // What a cell's picture is drawn from: a cell whose text, place, colours,
    // font, glyph and bars are as before is not drawn again (most keep their
    // text from one tick to the next, and text costs the most to draw). The
    // bars, not the history: a history that moves on under bars of no height
    // looks the same.
    struct TCellLook {
        QString Text;
        QRect Rect;
        qreal Ratio = 0;
        QString FontKey;
        QRgb Background = 0, TextColor = 0, Graph = 0;
        qint64 Glyph = 0;
        bool Header = false;
        bool HasGraph = false;
        int BarCount = 0;
        std::array<int, GraphSamples> Bars{};
        bool operator==(const TCellLook& o) const {
            return Text == o.Text && Rect == o.Rect && Ratio == o.Ratio && FontKey == o.FontKey &&
                   Background == o.Background && TextColor == o.TextColor && Graph == o.Graph &&
                   Glyph == o.Glyph && Header == o.Header && HasGraph == o.HasGraph &&
                   BarCount == o.BarCount &&
                   std::equal(Bars.begin(), Bars.begin() + BarCount, o.Bars.begin());
        }
        bool operator!=(const TCellLook& o) const { return !(*this == o); }
    };
    // A cell as last painted; a header keeps its picture.
    struct TCellPicture {
        TCellLook Look;
        QImage Image;
        bool Painted = false;
    };
    // What every cell's look takes from the panel, asked for once per paint.
    struct TGridLook {
        qreal Ratio = 0;
        bool ShowHeader = false, ShowGlyphs = false;
        TCellColors Colors;
        QColor HeaderFill, HeaderText;
    };
    TGridLook GridLook(qreal ratio) const;
    // The cells in region (the grid's coordinates), on a painter clipped to it.
    void PaintRegion(QPainter& p, const QRegion& region, qreal ratio);
    // Paints region straight into the window's backing store and shows it, as
    // a repaint would, without the round through Qt's repaint manager (a
    // quarter of the painting's cost, every second). False, with nothing
    // done, where that is not sure to show what a repaint would. The region
    // was found at the pixel ratio measuredAt; on a device of another, the
    // whole grid is painted again later.
    bool PaintNow(const QRegion& region, qreal measuredAt);
    // The pixel ratio the grid is painted at.
    qreal KnownRatio() const;
    // Nothing but the grid shows in region, and the window can be painted straight.
    bool CanPaintStraight(const QRegion& region) const;
    // The look of a cell of the grid now, with its history and glyph when it has them.
    TCellLook LookOf(const TGridLook& grid, int gridRow, int column, const TGraphHistory** history,
                     const QImage** glyph) const;

    TFrmInfoPanel& PanelRef;
    std::vector<TCellPicture> Pictures;  // by grid row, then column
    // The device's pixel ratio at the last paint; 0: asked of the widget anew.
    qreal PaintedRatio = 0;
};

}  // namespace orvane
