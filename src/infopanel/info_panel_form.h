// The info panel: a small frameless window above all others with one row per
// tracked connection, drawn by the panel itself. The live accounting fills it
// through TInfoPanelSink; the main window shows and hides it on each tick.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <memory>

#include "accounting/live_accounting.h"
#include "infopanel/info_panel_content.h"
#include "infopanel/info_panel_layout.h"
#include "infopanel/info_panel_settings.h"

class QLabel;
class QScreen;

namespace orvane {

class TInfoPanelGrid;
class TLngList;
class TOrvaneCore;
class TPanelText;

class TFrmInfoPanel : public QWidget, public TInfoPanelSink {
    Q_OBJECT
  public:
    // The frame around the client area, on each side: a line and a pixel of room.
    static constexpr int FrameWidth = 2;
    // With auto size off, a press this close to the left or right edge sizes the panel.
    static constexpr int SizingBorder = 4;

    // Owned by no other window. Reads the InfoPanel settings of the core's store.
    explicit TFrmInfoPanel(TOrvaneCore& core);
    // Writes them back.
    ~TFrmInfoPanel() override;

    // TInfoPanelSink
    void SetRowCount(int count) override;
    void BeginUpdate() override;
    void SetCell(int column, int row, const QString& text) override;
    void AddGraphSample(int column, int row, int level) override;
    void EndUpdate() override;
    void ResetGraph(int column, int row) override;
    void RemoveRow(int row) override;

    void SetHeader(int column, const QString& text);
    void SetHint(int column, const QString& text);
    void ClearGraph(int column, int row);
    void FreeGraph(int column, int row);

    // The look, as the options will set it.
    void SetShowHeader(bool on);
    void SetShowGlyphs(bool on);  // at the next layout and paint
    void SetAutoSize(bool on);
    void SetRightAlign(bool on);  // takes effect at the next creation
    void SetVisibility(int mode);
    void SetBgColor(int32_t value);  // stored values, TInfoPanelSettings
    void SetFontColor(int32_t value);
    void SetGraphColor(int32_t value);
    void SetPanelFont(const QString& name, int size, int style);
    // The row height from the font; then the rows and the layout again.
    void ApplyFont();

    // The headers, hints and label of the language (section FrmInfoPanel); a
    // text the language lacks stays as it was.
    void Localize(const TLngList& languages);
    // Shows or hides the panel by its visibility mode; called on every tick.
    void ApplyVisibility(int connectionCount);

    const TInfoPanelSettings& Settings() const { return Config; }
    const TInfoPanelContent& Content() const { return Data; }
    const TColumnLayout& Columns() const { return Layout; }
    const QFont& PanelFont() const { return Font; }
    const QString& PanelFontKey() const { return FontKey; }
    // The panel font's counters, drawn and measured without shaping.
    TPanelText& QuickText() const { return *Quick; }
    int RowHeightValue() const { return RowPixels; }
    // The colours painted now, resolved from the settings and the palette.
    QColor BackgroundColor() const;
    QColor TextColor() const;
    QColor GraphColor() const;
    QColor HeaderFill() const;
    QColor HeaderText() const;
    // The column's glyph in the text colour at the pixel ratio, null when none.
    const QImage& Glyph(int column, qreal pixelRatio) const;
    // The rows of the grid (the header row first when shown; none without
    // connections), and a cell's rectangle in client coordinates.
    int GridRows() const;
    QRect CellRect(int column, int gridRow) const;

    // The grid could not draw a cell: the error beep and the tray's error
    // picture, once until a paint succeeds again.
    void DrawingFailed();
    void DrawingSucceeded() { DrawFault = false; }

  signals:
    // A double click: the main window comes back.
    void RestoreMainWindow();
    // A right click: the run menu at this screen point.
    void RunMenuRequested(const QPoint& globalPos);

  public:
    // A drag or sizing under way ends where it is (the run menu opened over it).
    void CancelDrag();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void FormDestroy();
    // False when the glyphs' picture cannot be read: cells go without glyphs.
    bool LoadGlyphs();
    // The layout after a text change: column widths, and with auto size the
    // width, keeping the right edge.
    void LayOut();
    // The rows: the grid or the label, the height, then the layout.
    void ApplyRowCount();
    void ApplyColors();
    void ApplySizeLimits(int width, int height);
    QRect ClientRect() const;
    QScreen* ScreenOf(const QRect& rect) const;
    // At creation: a panel not wholly on a screen comes inside the available
    // area of the screen that holds most of it.
    void KeepOnAScreen();
    int EdgeAt(const QPoint& pos) const;  // Qt::Edge or 0
    void UpdateHint(const QPoint& pos);

    TOrvaneCore& Core;
    TInfoPanelSettings Config;
    TInfoPanelContent Data;
    TColumnLayout Layout;
    QFont Font;
    QString FontKey;  // Font's key, asked for by every cell on every paint
    std::unique_ptr<TPanelText> Quick;
    // Widths of the texts laid out lately in Font: most cells keep their text
    // from one tick to the next, and shaping a text costs more than the tick.
    QHash<QString, int> TextWidths;
    int TextWidth(const QString& text);
    void CellChanged(int column, int row);
    // The colours as painted.
    struct TPaints {
        QColor Background, Text, Graph, HeaderFill, HeaderText;
    };
    TPaints Paints;
    int RowPixels = GlyphSize;
    int UpdateDepth = 0;
    bool LayoutPending = false;
    bool CellsChanged = false;   // a text or graph changed while updating
    QList<QPoint> ChangedCells;  // which ones (column, row), to be repainted at the end
    bool DrawFault = false;
    bool InLayout = false;
    int AnnouncedRows = -1;  // the grid's rows a screen reader was last told
    // What the grid's cells were laid out in when it was last painted whole.
    struct TGridFrame {
        std::array<int, PanelColumns> Widths{};
        int Rows = -1;
        int RowHeight = -1;
        QSize Size;
        bool operator!=(const TGridFrame& o) const {
            return Widths != o.Widths || Rows != o.Rows || RowHeight != o.RowHeight ||
                   Size != o.Size;
        }
    };
    TGridFrame PaintedFrame;

    TInfoPanelGrid* Grid = nullptr;
    QLabel* LblBack = nullptr;

    // The glyphs' picture, and each glyph tinted for the colour and pixel ratio in use.
    QByteArray GlyphSvg;
    mutable std::array<QImage, PanelColumns> TintedGlyphs;
    mutable QColor TintColor;
    mutable qreal TintRatio = 0;

    bool Dragging = false;
    QPoint Grab;
    int SizingEdge = 0;  // a manual sizing in progress, where the platform cannot size
    QRect SizingStart;
    QPoint SizingMouse;
};

}  // namespace orvane
