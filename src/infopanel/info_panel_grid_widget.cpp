/*
 * Draws the panel's rows as a grid of cells, repaints only what changed and presents the same
 * cells to screen readers as a table. For each cell a look (text, colours, place, ratio, bars,
 * glyph) is built from the form's present state and compared with the look kept in Pictures at the
 * last paint. The differences become dirty rectangles, which go to Qt's update or straight to the
 * window's backing store; both ways end in PaintRegion, which draws the cells and records their
 * new looks. The accessible classes at the end copy no data and read the form's content at each
 * question.
 */
#include "infopanel/info_panel_grid_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBackingStore>
#include <QHash>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include "infopanel/info_panel_form.h"
#include "infopanel/panel_text.h"

namespace orvane {

TInfoPanelGrid::TInfoPanelGrid(TFrmInfoPanel& panel) : QWidget(&panel), PanelRef(panel) {
    setObjectName(QStringLiteral("Grid"));
    // All mouse input goes to the panel's window: dragging, the menu, the hints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the background first, so PaintRegion has to fill the whole region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Connections"));
}

// Gathers what the cells share once per pass. The ratio comes from the caller because it is part
// of each look: a search at another ratio than the last paint's would find every cell changed.
TInfoPanelGrid::TGridLook TInfoPanelGrid::GridLook(qreal ratio) const {
    const TFrmInfoPanel& f = PanelRef;
    TGridLook look;
    look.Ratio = ratio;
    look.ShowHeader = f.Settings().ShowHeader;
    look.ShowGlyphs = f.Settings().ShowGlyphs;
    look.Colors = TCellColors{f.BackgroundColor(), f.TextColor(), f.GraphColor()};
    look.HeaderFill = f.HeaderFill();
    look.HeaderText = f.HeaderText();
    return look;
}

// The history and glyph handed out belong to the form and are only borrowed for the drawing that
// follows; both are null for a header cell.
TInfoPanelGrid::TCellLook TInfoPanelGrid::LookOf(const TGridLook& grid, int gridRow, int column,
                                                 const TGraphHistory** history,
                                                 const QImage** glyph) const {
    const TFrmInfoPanel& f = PanelRef;
    const TInfoPanelContent& content = f.Content();
    const bool isHeader = grid.ShowHeader && gridRow == 0;
    // With the header shown, grid row 3 is data row 2. The header itself gets -1, which is not
    // used, as its branch returns before the graph is asked for.
    const int row = gridRow - (grid.ShowHeader ? 1 : 0);
    TCellLook look;
    look.Header = isHeader;
    look.Text = isHeader ? content.Header(column) : content.Cell(column, row);
    look.Rect = f.CellRect(column, gridRow);
    look.Ratio = grid.Ratio;
    look.FontKey = f.PanelFontKey();
    *history = nullptr;
    *glyph = nullptr;
    // Leaving here keeps the graph colour, bars and glyph out of a header's look, so a change in
    // them does not mark the header as changed.
    if (isHeader) {
        look.Background = grid.HeaderFill.rgba();
        look.TextColor = grid.HeaderText.rgba();
        return look;
    }
    look.Background = grid.Colors.Background.rgba();
    look.TextColor = grid.Colors.Text.rgba();
    look.Graph = grid.Colors.Graph.rgba();
    *history = content.Graphs().History(column, row);
    if (*history) {
        look.HasGraph = true;
        // Bars are compared as heights in this cell, not as raw samples: a sample that leaves the
        // drawn heights alone causes no repaint.
        look.BarCount = GraphBarCount(look.Rect.width());
        for (int i = 0; i < look.BarCount; ++i)
            look.Bars[size_t(i)] = GraphBarHeight((**history)[size_t(i)], look.Rect.height());
    }
    if (grid.ShowGlyphs) {
        *glyph = &f.Glyph(column, look.Ratio);
        // The key stands for the image's pixels without comparing them; a glyph tinted anew has
        // another key, and so its cell is painted again.
        look.Glyph = (*glyph)->cacheKey();
    }
    return look;
}

void TInfoPanelGrid::UpdateChanged() {
    const int cells = PanelRef.GridRows() * PanelColumns;
    // Only PaintRegion resizes Pictures, so a different size means the row count changed since the
    // last paint. With six columns, a header and three rows make 24 cells; a fourth row makes 30.
    if (size_t(cells) != Pictures.size()) {
        // Rows came or went: the room they leave is painted too.
        update();
        return;
    }
    const TGridLook grid = GridLook(KnownRatio());
    TDirtyRects dirty;
    for (int i = 0; i < cells; ++i) DirtyOf(grid, i, dirty);
    for (const QRect& rect : dirty) update(rect);
}

// Takes data coordinates, x the column and y the row, and looks at no other cells; a change to the
// header is not found here.
void TInfoPanelGrid::UpdateCells(const QList<QPoint>& cells, TPaintWhen when) {
    const int gridRows = PanelRef.GridRows();
    if (size_t(gridRows * PanelColumns) != Pictures.size()) {
        update();
        return;
    }
    const TGridLook grid = GridLook(KnownRatio());
    const int first = grid.ShowHeader ? 1 : 0;
    TDirtyRects dirty;
    for (const QPoint& cell : cells) {
        // With the header shown, cell (2, 0) is in grid row 1 and has index 1 * 6 + 2 = 8. Cells
        // outside the present rows and columns are dropped, as they would index past Pictures.
        const int gridRow = cell.y() + first;
        if (cell.x() >= 0 && cell.x() < PanelColumns && cell.y() >= 0 && gridRow < gridRows)
            DirtyOf(grid, gridRow * PanelColumns + cell.x(), dirty);
    }
    if (dirty.empty()) return;
    if (when == TPaintWhen::Later) {
        for (const QRect& rect : dirty) update(rect);
        return;
    }
    // A cell may be told twice (its text and its graph), and its old and new
    // places may overlap.
    QRegion region;
    for (const QRect& rect : dirty) region += rect;
    // False means nothing was drawn, and Qt's immediate repaint takes over. After true the region
    // is either on the screen or part of a full update already asked for.
    if (!PaintNow(region, grid.Ratio)) repaint(region);
}

// A PaintedRatio of 0 means not known: no paint has recorded it yet, or a change of screen or
// ratio has cleared it.
qreal TInfoPanelGrid::KnownRatio() const {
    // Asking the widget its ratio walks to the screen, which costs as much as
    // finding the rest of a tick's changes: the last paint's device tells it,
    // and a new screen repaints everything.
    return PaintedRatio > 0 ? PaintedRatio : devicePixelRatioF();
}

// Tells whether the grid can be drawn without Qt's paint pass, which would otherwise handle
// stacking, clipping and resizing. The grid must be a direct child of the window, since pos()
// alone serves as its offset there, and the store must already have the window's size, which may
// not hold in the middle of a resize.
bool TInfoPanelGrid::CanPaintStraight(const QRegion& region) const {
    const QWidget* top = window();
    const QWindow* handle = top->windowHandle();
    const QBackingStore* store = backingStore();
    if (top == this || parentWidget() != top || !store || !handle || !handle->isExposed() ||
        !isVisible() || !updatesEnabled() || store->size() != top->size() ||
        !rect().contains(region.boundingRect()))
        return false;
    // A widget above the grid would be painted over.
    const QRect bounds = region.boundingRect().translated(pos());
    bool above = false;
    // Qt keeps child widgets in stacking order, so those listed after the grid lie above it.
    // Children that are windows themselves have their own surface and do not count.
    for (QObject* child : top->children()) {
        if (child == this) {
            above = true;
            continue;
        }
        const auto* w = qobject_cast<QWidget*>(child);
        if (above && w && !w->isWindow() && w->isVisible() && w->geometry().intersects(bounds))
            return false;
    }
    return true;
}

// True means the caller has nothing left to do, false that nothing was drawn. Each way out after
// beginPaint has to call endPaint.
bool TInfoPanelGrid::PaintNow(const QRegion& region, qreal measuredAt) {
    if (!CanPaintStraight(region)) return false;
    // The store works in window coordinates: with the grid at (2, 2), a cell at (0, 16) is painted
    // and flushed at (2, 18).
    const QRegion inWindow = region.translated(pos());
    QBackingStore* store = backingStore();
    store->beginPaint(inWindow);
    // Asked after beginPaint, which may make the device anew.
    QPaintDevice* device = store->paintDevice();
    // A device takes one painter at a time, so a paint already under way on it sends the caller to
    // repaint.
    if (!device || device->paintingActive()) {
        store->endPaint();
        return false;
    }
    if (device->devicePixelRatioF() != measuredAt) {
        // The changes were found at another ratio: they may reach further now.
        store->endPaint();
        // Makes the next search ask the widget for its ratio, until a paint records the device's
        // again.
        PaintedRatio = 0;
        update();
        return true;
    }
    {
        // Set up as the grid's own painter would be.
        QPainter p(device);
        // The clip is set before the translation because inWindow is already in window
        // coordinates; the other way round it would be shifted twice. It also holds back cells
        // that reach beyond the region.
        p.setClipRegion(inWindow);
        p.translate(pos());
        p.setLayoutDirection(layoutDirection());
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        PaintedRatio = measuredAt;
        PaintRegion(p, region, PaintedRatio);
    }
    // The block above has ended the painter by now, which must happen before the store ends its
    // paint and is flushed.
    store->endPaint();
    store->flush(inWindow, window()->windowHandle());
    return true;
}

bool TInfoPanelGrid::event(QEvent* event) {
    // On another screen the ratio is asked anew; Qt paints the grid again.
    if (event->type() == QEvent::ScreenChangeInternal) PaintedRatio = 0;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // The ratio can also change while the window stays on its screen, for instance when the user
    // sets another scale.
    if (event->type() == QEvent::DevicePixelRatioChange) PaintedRatio = 0;
#endif
    return QWidget::event(event);
}

// Adds what must be repainted of one cell. It leaves Pictures alone, so asking again before a
// paint gives the same answer. The index must lie within Pictures, which both callers check by its
// size first.
void TInfoPanelGrid::DirtyOf(const TGridLook& grid, int index, TDirtyRects& dirty) const {
    const TGraphHistory* history = nullptr;
    const QImage* glyph = nullptr;
    const TCellPicture& kept = Pictures[size_t(index)];
    const TCellLook look =
        LookOf(grid, index / PanelColumns, index % PanelColumns, &history, &glyph);
    if (kept.Painted && kept.Look == look) return;
    if (kept.Painted && !look.Header && kept.Look.Text != look.Text) {
        // The new look with the old text put back equals the kept look only if nothing but the
        // text differs. For a time going from 0:01:23 to 0:01:24 this leaves just the last digit
        // to draw.
        TCellLook textAsBefore = look;
        textAsBefore.Text = kept.Look.Text;
        if (textAsBefore == kept.Look) {
            // Only the text moved on, most often a digit or two of a time: only
            // the glyphs that changed are drawn again.
            const QRect changed = PanelRef.QuickText().Changed(
                DataCellTextPlace(look.Rect, glyph), kept.Look.Text, look.Text, look.Ratio);
            // A null answer falls through to the whole cell. The cut to the cell's rectangle keeps
            // long text from marking the neighbour.
            if (!changed.isNull()) {
                dirty.push_back(changed & look.Rect);
                return;
            }
        }
    }
    // Where the cell was and where it is now.
    dirty.push_back(look.Rect);
    // A cell that moved or shrank leaves old pixels behind, which the background or a neighbour
    // has to cover.
    if (kept.Look.Rect != look.Rect) dirty.push_back(kept.Look.Rect);
}

void TInfoPanelGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The device painted on: the window's backing store, or a picture taken of the grid.
    const QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = device ? device->devicePixelRatioF() : devicePixelRatioF();
    // Only a paint on the window's store is remembered: a picture taken of the grid at ratio 1
    // must not make later searches on a screen at 2 compare at 1.
    if (device && backingStore() && device == backingStore()->paintDevice()) PaintedRatio = ratio;
    PaintRegion(p, event->region(), ratio);
}

// The region and the painter's origin are the grid's own. A touched cell's whole look is recorded
// though only its part in the region is drawn, so the region has to cover all that changed in it.
void TInfoPanelGrid::PaintRegion(QPainter& p, const QRegion& region, qreal ratio) {
    const TFrmInfoPanel& f = PanelRef;
    const TGridLook grid = GridLook(ratio);
    // The room between rows and right of the last column.
    for (const QRect& r : region) p.fillRect(r, grid.Colors.Background);
    bool failed = false;
    // From here the size matches the rows again, which lets UpdateChanged and UpdateCells compare
    // cell by cell.
    Pictures.resize(size_t(f.GridRows() * PanelColumns));
    for (int gridRow = 0; gridRow < f.GridRows(); ++gridRow) {
        for (int column = 0; column < PanelColumns; ++column) {
            const QRect cell = f.CellRect(column, gridRow);
            if (cell.isEmpty() || !region.intersects(cell)) continue;
            const TGraphHistory* history = nullptr;
            const QImage* glyph = nullptr;
            TCellLook look = LookOf(grid, gridRow, column, &history, &glyph);
            TCellPicture& kept = Pictures[size_t(gridRow * PanelColumns + column)];
            if (!look.Header) {
                // Straight on the screen: a data cell is drawn when it changes
                // (a picture kept of it would be drawn twice).
                QRect dirty;  // the part of the cell painted, without a region made for it
                // This is the bounding rectangle of the parts: strips at x 0 to 9 and 90 to 99 of
                // a cell 100 wide, both of full height, give the whole cell, and null is passed
                // below.
                for (const QRect& r : region) dirty |= r & cell;
                DrawDataCell(p, cell, look.Ratio, look.Text, f.PanelFont(), grid.Colors, history,
                             glyph, &f.QuickText(), dirty == cell ? nullptr : &dirty);
                kept.Image = QImage();
                kept.Painted = true;
                kept.Look = std::move(look);
                continue;
            }
            // Header cells keep their picture, since they seldom change; it is rendered again only
            // when the look differs or the last attempt gave no image.
            if (kept.Image.isNull() || kept.Look != look)
                kept.Image = RenderHeaderCell(cell.size(), look.Ratio, look.Text, f.PanelFont(),
                                              grid.HeaderFill, grid.HeaderText);
            kept.Painted = !kept.Image.isNull();
            kept.Look = std::move(look);
            // The cell stays marked as not painted, so the next UpdateChanged finds it dirty and
            // tries again; until then it shows plain background.
            if (!kept.Painted) {
                failed = true;
                continue;
            }
            p.drawImage(cell.topLeft(), kept.Image);
        }
    }
    // Told once per paint, after the loop, so one bad cell neither stops the others nor is
    // reported several times.
    if (failed)
        PanelRef.DrawingFailed();
    else
        PanelRef.DrawingSucceeded();
    emit Painted(region);
}

// A reset makes a screen reader read the table afresh; with no such client active the event is not
// even made.
void TInfoPanelGrid::TableChanged() {
    if (!QAccessible::isActive()) return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

// ---- what a screen reader sees: a table of six columns, the header's cells
// as column headers, each data cell named by its text and described by its
// column's hint.

namespace {

class TGridAccessible;

// One cell for screen readers, known only by grid, row and column. It can outlive its row: it then
// turns invalid, and valid again if the row comes back.
class TCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    // row -1 is the header.
    TCellAccessible(TInfoPanelGrid* grid, int row, int column)
        : Grid(grid), Row(row), Column(column) {}

    bool isValid() const override {
        if (!Grid) return false;
        const TFrmInfoPanel& f = Grid->Panel();
        if (Row < 0) return f.Settings().ShowHeader && f.Content().ShownRows() > 0;
        return Row < f.Content().ShownRows();
    }
    // A cell has no QObject behind it, so Qt cannot find or delete its interface through one;
    // TGridAccessible registers and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Grid ? Grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return Grid ? QAccessible::queryAccessibleInterface(Grid.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!Grid) return QString();
        const TInfoPanelContent& data = Grid->Panel().Content();
        switch (t) {
            case QAccessible::Name:
                return Row < 0 ? data.Header(Column) : data.Cell(Column, Row);
            case QAccessible::Description:
                return data.Hint(Column);
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!Grid) return QRect();
        const TFrmInfoPanel& f = Grid->Panel();
        // The header's -1 becomes grid row 0 and data row 0 becomes grid row 1; without a header,
        // data rows keep their number.
        const int gridRow = Row + (f.Settings().ShowHeader ? 1 : 0);
        const QRect cell = f.CellRect(Column, gridRow);
        return QRect(Grid->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override {
        return Row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // Covers a row that is gone and a column without width. Validity comes first, so a lost
        // grid is never asked for a rectangle.
        if (!isValid() || rect().isEmpty()) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the result travels as void*, and the table cell base lies at another
        // address than the object's first base.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return Column; }
    int rowIndex() const override { return Row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    // A screen reader may hold a cell longer than the grid lives; the pointer then turns null and
    // the methods give empty answers.
    QPointer<TInfoPanelGrid> Grid;
    int Row;
    int Column;
};

// The grid as a table. Header cells are children but not table rows: they come first among the
// children when shown, while rowCount and cellAt know data rows only.
class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TGridAccessible(TInfoPanelGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cells go with the table, as no QObject's end would remove them.
    ~TGridAccessible() override {
        for (QAccessible::Id id : std::as_const(Cells)) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return (HeaderShown() ? PanelColumns : 0) + DataCellCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // With the header shown, index 8 becomes 8 - 6 = 2, which is data row 0, column 2.
        if (HeaderShown()) {
            if (index < PanelColumns) return Cell(-1, index);
            index -= PanelColumns;
        }
        return Cell(index / PanelColumns, index % PanelColumns);
    }
    // The reverse of child: with the header shown, row 1, column 3 gives 6 + 1 * 6 + 3 = 15. A
    // header cell still held after the header was hidden gives -1, as do cells of another table.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessibleTableCellInterface* cell =
            child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
        if (!cell || child->parent() != this) return -1;
        const int header = HeaderShown() ? PanelColumns : 0;
        if (cell->rowIndex() < 0) return header ? cell->columnIndex() : -1;
        return header + cell->rowIndex() * PanelColumns + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= PanelColumns) return nullptr;
        return Cell(row, column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        return Grid()->Panel().Content().Header(column);
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return PanelColumns; }
    int rowCount() const override { return Grid()->Panel().Content().ShownRows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to refresh: the kept cells hold positions, not texts.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // One interface per cell for the grid's life, as a screen reader keeps them.
    QAccessibleInterface* Cell(int row, int column) const {
        // The header's row -1 takes keys 0 to 5 and data row 0 starts at 6, whether or not the
        // header is shown, so switching it leaves the kept cells right.
        const int key = (row + 1) * PanelColumns + column;
        auto it = Cells.constFind(key);
        if (it != Cells.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* cell = new TCellAccessible(Grid(), row, column);
        // Registering hands the cell to Qt's accessibility cache, which keeps it until it is
        // deleted by this id.
        Cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

  private:
    TInfoPanelGrid* Grid() const { return static_cast<TInfoPanelGrid*>(widget()); }
    bool HeaderShown() const {
        const TFrmInfoPanel& f = Grid()->Panel();
        return f.Settings().ShowHeader && f.Content().ShownRows() > 0;
    }
    int DataCellCount() const { return rowCount() * PanelColumns; }

    // Mutable because cells are made on first request, inside const methods. Those of removed rows
    // stay and serve again when the row returns.
    mutable QHash<int, QAccessible::Id> Cells;
};

// Defined down here because it needs the full TGridAccessible. A header cell has no header of its
// own and gives an empty list.
QList<QAccessibleInterface*> TCellAccessible::columnHeaderCells() const {
    if (!Grid || Row < 0 || !Grid->Panel().Settings().ShowHeader) return {};
    auto* table = dynamic_cast<TGridAccessible*>(parent());
    if (!table) return {};
    return {table->Cell(-1, Column)};
}

}  // namespace

// Null for other classes lets Qt go on to its other factories; the table returned belongs to Qt's
// accessibility cache.
QAccessibleInterface* TInfoPanelGrid::AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TInfoPanelGrid::staticMetaObject.className())) return nullptr;
    auto* grid = qobject_cast<TInfoPanelGrid*>(object);
    return grid ? new TGridAccessible(grid) : nullptr;
}

}  // namespace orvane
