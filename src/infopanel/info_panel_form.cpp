#include "infopanel/info_panel_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/orvane_core.h"
#include "infopanel/info_panel_grid_widget.h"
#include "infopanel/info_panel_paint.h"
#include "infopanel/panel_text.h"
#include "lang/lng_list.h"
#include "platform/diagnostic_log.h"
#include "util/message_box.h"

// The resources of a static library come in only when asked for by name.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace orvane {

namespace {

const QString Section = QStringLiteral("FrmInfoPanel");
// The hint without rows, and the panel's name for a screen reader.
const QString PanelName = QStringLiteral("Orvane Info Panel");
const QString GlyphResource = QStringLiteral(":/IDB_GLYPHS.svg");

QFont MakeFont(const TInfoPanelSettings& s) {
    // The old default face is rarely installed here; the desktop's own font
    // then stands in, at the size asked for.
    const bool installed = QFontDatabase::families().contains(s.FontName, Qt::CaseInsensitive);
    QFont font = installed ? QFont(s.FontName) : QGuiApplication::font();
    font.setPointSize(s.FontSize);
    font.setBold(s.FontStyle & FsBold);
    font.setItalic(s.FontStyle & FsItalic);
    font.setUnderline(s.FontStyle & FsUnderline);
    font.setStrikeOut(s.FontStyle & FsStrikeOut);
    return font;
}

// The panel to a screen reader: only the part shown, the grid or the label,
// never the other one hidden behind it.
class TPanelAccessible : public QAccessibleWidget {
  public:
    explicit TPanelAccessible(QWidget* panel) : QAccessibleWidget(panel) {}

    int childCount() const override { return int(Shown().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = Shown();
        if (index < 0 || index >= shown.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(shown[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(Shown().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> Shown() const {
        QList<QWidget*> shown;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !w->isHidden()) shown.append(w);
        }
        return shown;
    }
};

QAccessibleInterface* PanelAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TFrmInfoPanel::staticMetaObject.className())) return nullptr;
    auto* panel = qobject_cast<TFrmInfoPanel*>(object);
    return panel ? new TPanelAccessible(panel) : nullptr;
}

}  // namespace

TFrmInfoPanel::TFrmInfoPanel(TOrvaneCore& core)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Core(core) {
    setObjectName(QStringLiteral("FrmInfoPanel"));
    FormCreate();
}

TFrmInfoPanel::~TFrmInfoPanel() { FormDestroy(); }

void TFrmInfoPanel::FormCreate() {
    int step = 1;
    try {
        // Before the first change a screen reader is told of (the title, the
        // name): that makes the panel's interface, which is then kept.
        static const bool accessible = [] {
            QAccessible::installFactory(&TInfoPanelGrid::AccessibleFactory);
            QAccessible::installFactory(&PanelAccessibleFactory);
            return true;
        }();
        Q_UNUSED(accessible);
        // The panel never takes the focus from the program in use.
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Never active, so its hints must show without it.
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        setWindowTitle(QString());
        setAccessibleName(PanelName);

        step = 2;
        const QScreen* screen = QGuiApplication::primaryScreen();
        Config = TInfoPanelSettings::Load(Core.Store(), screen ? screen->geometry().width() : 0);

        step = 3;
        QRect placement = Config.Placement;
        if (!Config.AutoSize)
            placement.setWidth(std::clamp(placement.width(), MinPanelWidth, MaxPanelWidth));
        if (Config.RightAlign) placement.moveLeft(Config.Right - placement.width());
        setGeometry(placement);

        step = 4;
        Grid = new TInfoPanelGrid(*this);
        LblBack = new QLabel(QStringLiteral("disconnected"), this);
        LblBack->setObjectName(QStringLiteral("LblBack"));
        LblBack->setAlignment(Qt::AlignCenter);
        LblBack->setAttribute(Qt::WA_TransparentForMouseEvents);
        LblBack->setAutoFillBackground(true);

        step = 5;
        ApplyColors();

        step = 6;
        ApplyFont();
        KeepOnAScreen();

        step = 7;
        if (LoadGlyphs()) step = 0;
    } catch (const std::exception& e) {
        // The panel stays with what was set so far.
        qWarning("Orvane: creating the info panel: %s", e.what());
    }
    WriteDiagnosticStep(QStringLiteral("Create info panel"), step);
}

void TFrmInfoPanel::FormDestroy() {
    if (Core.Live().InfoPanel() == this) Core.Live().SetPanel(nullptr);
    Config.Placement = geometry();
    int step = 0;
    try {
        step = Config.Save(Core.Store(), isVisible());
    } catch (...) {
        step = 1;
    }
    if (step != 0)
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("InfoPanel destroy fatal error: ") + QString::number(step),
                       MbOk | MbIconError);
}

bool TFrmInfoPanel::LoadGlyphs() {
    InitIconResources();
    QFile file(GlyphResource);
    GlyphSvg.clear();
    TintedGlyphs = {};
    TintRatio = 0;
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray svg = file.readAll();
    if (QSvgRenderer(svg).isValid()) GlyphSvg = svg;
    return !GlyphSvg.isEmpty();
}

const QImage& TFrmInfoPanel::Glyph(int column, qreal pixelRatio) const {
    static const QImage none;
    if (GlyphSvg.isEmpty() || column < 0 || column >= PanelColumns || !(pixelRatio > 0))
        return none;
    const QColor color = TextColor();
    if (pixelRatio != TintRatio || color != TintColor) {
        // Drawn anew at the screen's pixel ratio, so the glyphs stay sharp on a 2x screen.
        const int side = int(std::lround(GlyphSize * pixelRatio));
        QImage strip(side * PanelColumns, side, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            QSvgRenderer(GlyphSvg).render(&p, QRectF(0, 0, strip.width(), strip.height()));
        }
        for (int c = 0; c < PanelColumns; ++c) {
            QImage glyph = strip.copy(c * side, 0, side, side);
            glyph.setDevicePixelRatio(pixelRatio);
            TintedGlyphs[size_t(c)] = TintedGlyph(glyph, color);
        }
        TintRatio = pixelRatio;
        TintColor = color;
    }
    return TintedGlyphs[size_t(column)];
}

// ---- what the live accounting calls

void TFrmInfoPanel::SetRowCount(int count) {
    // Told on every tick; the rows and the layout change only with the count.
    if (count == Data.RowCount()) return;
    Data.SetRowCount(count);
    ApplyRowCount();
}

void TFrmInfoPanel::BeginUpdate() { ++UpdateDepth; }

void TFrmInfoPanel::EndUpdate() {
    if (UpdateDepth > 0) --UpdateDepth;
    if (UpdateDepth > 0) return;
    if (LayoutPending)
        LayOut();
    else if (CellsChanged)
        Grid->UpdateCells(ChangedCells, TInfoPanelGrid::TPaintWhen::Now);
    CellsChanged = false;
    ChangedCells.clear();
}

void TFrmInfoPanel::SetCell(int column, int row, const QString& text) {
    const QString before = Data.Cell(column, row);
    if (!Data.SetCell(column, row, text)) return;
    // The columns are as wide as their widest texts: a text as wide as the one
    // it replaces (a time that counts on) leaves them as they are.
    if (LayoutPending || TextWidth(before) != TextWidth(text))
        LayOut();
    else
        CellChanged(column, row);
}

void TFrmInfoPanel::CellChanged(int column, int row) {
    if (UpdateDepth > 0) {
        CellsChanged = true;
        ChangedCells.append(QPoint(column, row));
    } else {
        Grid->UpdateCells({QPoint(column, row)});
    }
}

void TFrmInfoPanel::AddGraphSample(int column, int row, int level) {
    if (Data.Graphs().AddSample(column, row, level)) CellChanged(column, row);
}

void TFrmInfoPanel::ResetGraph(int column, int row) {
    Data.Graphs().Reset(column, row);
    Grid->UpdateChanged();
}

void TFrmInfoPanel::RemoveRow(int row) {
    Data.Graphs().RemoveRow(row);
    Grid->UpdateChanged();
}

void TFrmInfoPanel::ClearGraph(int column, int row) {
    Data.Graphs().Clear(column, row);
    Grid->UpdateChanged();
}

void TFrmInfoPanel::FreeGraph(int column, int row) {
    Data.Graphs().Free(column, row);
    Grid->UpdateChanged();
}

void TFrmInfoPanel::SetHeader(int column, const QString& text) {
    if (Data.SetHeader(column, text)) LayOut();
}

void TFrmInfoPanel::SetHint(int column, const QString& text) { Data.SetHint(column, text); }

// ---- the look

void TFrmInfoPanel::SetShowHeader(bool on) {
    Config.ShowHeader = on;
    ApplyRowCount();
}

void TFrmInfoPanel::SetShowGlyphs(bool on) {
    Config.ShowGlyphs = on;
    // The row height depends on the glyphs.
    ApplyFont();
}

void TFrmInfoPanel::SetAutoSize(bool on) {
    Config.AutoSize = on;
    LayOut();
}

void TFrmInfoPanel::SetRightAlign(bool on) { Config.RightAlign = on; }

void TFrmInfoPanel::SetVisibility(int mode) {
    if (mode >= PvNever && mode <= PvAutomatic) Config.Visible = mode;
}

void TFrmInfoPanel::SetBgColor(int32_t value) {
    Config.BgColor = value;
    ApplyColors();
}

void TFrmInfoPanel::SetFontColor(int32_t value) {
    Config.FontColor = value;
    ApplyColors();
}

void TFrmInfoPanel::SetGraphColor(int32_t value) {
    Config.GraphColor = value;
    ApplyColors();
}

void TFrmInfoPanel::SetPanelFont(const QString& name, int size, int style) {
    if (!name.trimmed().isEmpty()) Config.FontName = name.trimmed();
    if (size >= TInfoPanelSettings::MinFontSize && size <= TInfoPanelSettings::MaxFontSize)
        Config.FontSize = size;
    Config.FontStyle = style & (FsBold | FsItalic | FsUnderline | FsStrikeOut);
    ApplyFont();
}

void TFrmInfoPanel::ApplyFont() {
    Font = MakeFont(Config);
    FontKey = Font.key();
    Quick = std::make_unique<TPanelText>(Font);
    TextWidths.clear();
    RowPixels = RowHeight(QFontMetrics(Font).height(), Config.ShowGlyphs);
    LblBack->setFont(Font);
    ApplyRowCount();
}

QColor TFrmInfoPanel::BackgroundColor() const { return Paints.Background; }

QColor TFrmInfoPanel::TextColor() const { return Paints.Text; }

QColor TFrmInfoPanel::GraphColor() const { return Paints.Graph; }

QColor TFrmInfoPanel::HeaderFill() const { return Paints.HeaderFill; }

QColor TFrmInfoPanel::HeaderText() const { return Paints.HeaderText; }

void TFrmInfoPanel::ApplyColors() {
    // Worked out here, on each change of the settings or the palette, and not
    // for each cell on each paint.
    Paints.Background = ColorFromSetting(Config.BgColor, palette());
    Paints.Graph = ColorFromSetting(Config.GraphColor, palette());
    Paints.HeaderFill = palette().color(QPalette::Button);
    Paints.HeaderText = HeaderTextColor(Paints.HeaderFill);
    Paints.Text = ColorFromSetting(Config.FontColor, palette());
    // A background that follows the desktop's palette may turn dark under a
    // colour the user chose for a light one: the text stays readable on it.
    if (IsSystemColor(Config.BgColor))
        Paints.Text = ReadableTextColor(Paints.Text, Paints.Background);
    QPalette label = LblBack->palette();
    label.setColor(QPalette::Window, BackgroundColor());
    label.setColor(QPalette::WindowText, TextColor());
    LblBack->setPalette(label);
    update();
    Grid->update();
}

// ---- languages and visibility

void TFrmInfoPanel::Localize(const TLngList& languages) {
    auto value = [&](const QString& key) {
        const std::optional<QString> v = languages.RawValue(Section, key);
        return v ? *v : QString();
    };
    for (int column = 0; column < PanelColumns; ++column) {
        const QString header = value(QStringLiteral("Header") + QString::number(column));
        if (!header.isEmpty()) Data.SetHeader(column, ResolveEscapes(header));
        const QString hint = value(QStringLiteral("Hint") + QString::number(column));
        if (!hint.isEmpty()) Data.SetHint(column, ResolveEscapes(hint));
    }
    QString caption, hint;
    SplitCaptionHint(value(LblBack->objectName()), &caption, &hint);
    if (!caption.isEmpty()) LblBack->setText(caption);
    // The grid shows no caption: its texts are for screen readers only.
    SplitCaptionHint(value(Grid->objectName()), &caption, &hint);
    if (!caption.isEmpty()) Grid->setAccessibleName(caption);
    if (!hint.isEmpty()) Grid->setAccessibleDescription(hint);
    LayOut();
}

void TFrmInfoPanel::ApplyVisibility(int connectionCount) {
    const bool show = PanelShouldShow(Config.Visible, connectionCount);
    if (show != isVisible()) setVisible(show);
}

// ---- layout

QRect TFrmInfoPanel::ClientRect() const {
    return rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
}

int TFrmInfoPanel::GridRows() const {
    const int rows = Data.ShownRows();
    return rows > 0 ? rows + (Config.ShowHeader ? 1 : 0) : 0;
}

QRect TFrmInfoPanel::CellRect(int column, int gridRow) const {
    if (column < 0 || column >= PanelColumns || gridRow < 0 || gridRow >= GridRows())
        return QRect();
    int x = 0;
    for (int c = 0; c < column; ++c) x += Layout.Widths[size_t(c)];
    return QRect(x, gridRow * (RowPixels + GridLineWidth), Layout.Widths[size_t(column)],
                 RowPixels);
}

void TFrmInfoPanel::ApplyRowCount() {
    const bool rows = Data.ShownRows() > 0;
    Grid->setVisible(rows);
    LblBack->setVisible(!rows);
    LayOut();
    // A screen reader reads the table anew only when its shape changed.
    if (GridRows() != AnnouncedRows) {
        AnnouncedRows = GridRows();
        Grid->TableChanged();
    }
}

void TFrmInfoPanel::ApplySizeLimits(int width, int height) {
    if (Config.AutoSize) {
        setMinimumSize(width, height);
        setMaximumSize(width, height);
    } else {
        setMinimumSize(MinPanelWidth, height);
        setMaximumSize(MaxPanelWidth, height);
    }
}

int TFrmInfoPanel::TextWidth(const QString& text) {
    const int quick = Quick->Width(text);
    if (quick >= 0) return quick;
    const auto known = TextWidths.constFind(text);
    if (known != TextWidths.constEnd()) return *known;
    // Times and counts change every second: the cache is bounded.
    if (TextWidths.size() > 4 * PanelColumns * MaxPanelRows) TextWidths.clear();
    const int w = QFontMetrics(Font).horizontalAdvance(text);
    TextWidths.insert(text, w);
    return w;
}

void TFrmInfoPanel::LayOut() {
    if (UpdateDepth > 0) {
        LayoutPending = true;
        return;
    }
    if (InLayout) return;
    InLayout = true;
    LayoutPending = false;
    // Every cell is looked at below.
    CellsChanged = false;
    ChangedCells.clear();
    const TLayoutOptions options{Config.ShowHeader, Config.ShowGlyphs, Config.AutoSize};
    Layout = LayOutColumns(
        Data, options, [this](const QString& text) { return TextWidth(text); }, LblBack->text());

    const int frame = 2 * FrameWidth;
    const int height = PanelHeight(RowPixels, Data.ShownRows(), Config.ShowHeader, frame);
    const int width = Config.AutoSize ? AutoWidth(Layout.ContentWidth, frame)
                                      : std::clamp(this->width(), MinPanelWidth, MaxPanelWidth);
    const QRect before = geometry();
    QRect target = KeepRightEdge(QRect(before.topLeft(), QSize(before.width(), height)), width);
    // Grown past the screen's edge, the panel would hide what it grew for.
    if (isVisible())
        if (const QScreen* screen = ScreenOf(before))
            target.moveTopLeft(KeepInside(target, screen->geometry()));
    ApplySizeLimits(width, height);
    if (geometry() != target) setGeometry(target);

    if (!Config.AutoSize && Data.ShownRows() > 0)
        Layout.Widths[PanelColumns - 1] = LastColumnFill(width - frame, Layout.ContentWidth);
    Grid->setGeometry(ClientRect());
    LblBack->setGeometry(ClientRect());
    // Cells that moved or changed size leave room behind: the whole grid is
    // painted. Otherwise only the cells that look different.
    const TGridFrame frameNow{Layout.Widths, GridRows(), RowPixels, Grid->size()};
    if (frameNow != PaintedFrame) {
        PaintedFrame = frameNow;
        Grid->update();
    } else {
        Grid->UpdateChanged();
    }
    InLayout = false;
}

// ---- the mouse

int TFrmInfoPanel::EdgeAt(const QPoint& pos) const {
    if (Config.AutoSize) return 0;
    if (pos.x() < SizingBorder) return Qt::LeftEdge;
    if (pos.x() >= width() - SizingBorder) return Qt::RightEdge;
    return 0;
}

void TFrmInfoPanel::UpdateHint(const QPoint& pos) {
    QString hint = PanelName;
    if (Data.ShownRows() > 0) {
        const int column = ColumnAt(Layout.Widths, pos.x() - FrameWidth);
        hint = column >= 0 ? Data.Hint(column) : QString();
    }
    if (hint == toolTip()) return;
    setToolTip(hint);
    if (QToolTip::isVisible()) QToolTip::showText(mapToGlobal(pos), hint, this);
}

void TFrmInfoPanel::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        emit RunMenuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (const int edge = EdgeAt(pos)) {
        // The window manager sizes the panel where it can; elsewhere the panel does.
        if (windowHandle() && windowHandle()->startSystemResize(Qt::Edges(edge))) return;
        SizingEdge = edge;
        SizingStart = geometry();
        SizingMouse = event->globalPosition().toPoint();
        return;
    }
    Dragging = true;
    Grab = pos;
}

void TFrmInfoPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    const bool left = event->buttons() & Qt::LeftButton;
    if (Dragging && left) {
        move(DragPosition(global, Grab));
        return;
    }
    if (SizingEdge && left) {
        const int dx = global.x() - SizingMouse.x();
        const int grown = SizingEdge == Qt::LeftEdge ? -dx : dx;
        const int w = std::clamp(SizingStart.width() + grown, MinPanelWidth, MaxPanelWidth);
        const int x = SizingEdge == Qt::LeftEdge ? SizingStart.left() + SizingStart.width() - w
                                                 : SizingStart.left();
        setGeometry(x, SizingStart.top(), w, SizingStart.height());
        return;
    }
    if (EdgeAt(event->position().toPoint()))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    UpdateHint(event->position().toPoint());
}

void TFrmInfoPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SizingEdge = 0;
    if (!Dragging) return;
    Dragging = false;
    if (const QScreen* screen = ScreenOf(geometry()))
        move(SnapToEdges(geometry(), screen->geometry()));
}

void TFrmInfoPanel::CancelDrag() {
    Dragging = false;
    SizingEdge = 0;
}

void TFrmInfoPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit RestoreMainWindow();
}

QScreen* TFrmInfoPanel::ScreenOf(const QRect& rect) const {
    // The screen holding most of the panel; the primary one when none does.
    QScreen* best = nullptr;
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

// ---- the window

void TFrmInfoPanel::KeepOnAScreen() {
    // A place stored for a screen that has since got smaller or gone. A place
    // wholly on a screen stays, over a task bar too, where it may be on purpose.
    const QRect placed = geometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (std::any_of(screens.begin(), screens.end(),
                    [&placed](const QScreen* s) { return s->geometry().contains(placed); }))
        return;
    if (const QScreen* screen = ScreenOf(placed))
        move(KeepInside(placed, screen->availableGeometry()));
}

void TFrmInfoPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* screen = ScreenOf(geometry())) {
        const QPoint inside = KeepInside(geometry(), screen->geometry());
        if (inside != pos()) move(inside);
    }
}

void TFrmInfoPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The user sized the panel: the last column takes the new room.
    LayOut();
}

void TFrmInfoPanel::paintEvent(QPaintEvent*) {
    // The frame: a line in the palette's dark shade, then the background's colour.
    QPainter p(this);
    p.fillRect(rect(), BackgroundColor());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TFrmInfoPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && LblBack) ApplyColors();
}

void TFrmInfoPanel::DrawingFailed() {
    if (DrawFault) return;
    DrawFault = true;
    WriteDiagnosticLine(QStringLiteral("Info panel: a cell could not be drawn"));
    Core.Sounds().Beep();
    Core.Tray().SetIcon(TrayIconError);
}

}  // namespace orvane
