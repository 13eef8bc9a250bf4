// The info panel's window: its layout, placing, dragging, settings, colours,
// language and screen-reader view, and the panel filled by a core that runs
// ticks over scripted links.
#include "infopanel/info_panel_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/orvane_main_form.h"
#include "infopanel/info_panel_grid_widget.h"
#include "infopanel/info_panel_paint.h"
#include "lang/lng_list.h"
#include "platform/diagnostic_log.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// What the frame adds to the window's width, and likewise to its height: one FrameWidth at each
// side. Sizes of the window are the client size plus this.
constexpr int Frame = 2 * TFrmInfoPanel::FrameWidth;

// Holds a program for one test. A test first writes the settings it needs with Settings(), then
// calls Make() or MakeProgram(), since the panel reads its settings while it is created. From
// there the test either fills the panel directly through Rows() and SetCell(), or lets Tick() fill
// it from the script.
class InfoPanel : public testing::Test {
  protected:
    // Settings and files outlive a test, so they are cleared here, before the test body writes its
    // own values and creates a core.
    void SetUp() override {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        // No calls of an earlier test come back from its state file or log.
        QFile::remove(HomeFile(QStringLiteral("orvane.sav")));
        QFile::remove(HomeFile(QStringLiteral("orvane.txt")));
    }

    // Values of the InfoPanel section as the settings file holds them.
    static void Settings(const QList<QPair<QString, QString>>& values) {
        TSettingsStore store;
        for (const auto& [name, value] : values)
            store.WriteText(TInfoPanelSettings::Section(), name, value);
        store.Sync();
    }
    // The fallback text tells a key that was never written from one stored with an empty value.
    static QString Stored(const QString& name) {
        TSettingsStore store;
        return store.ReadText(TInfoPanelSettings::Section(), name, QStringLiteral("(none)"));
    }

    // The core comes first because the panel keeps working with it. A second call in one test
    // replaces the core, so the test must reset Panel before that; otherwise the old panel would
    // outlive the core it was made on.
    void Make(const char* script = "") {
        Core = std::make_unique<TTestCore>(QString::fromUtf8(script));
        Panel = std::make_unique<TFrmInfoPanel>(*Core->Core);
    }
    // With the main window, as the program runs: the panel filled by the live
    // accounting and shown by the tick.
    void MakeProgram(const char* script) {
        // The main form only gets a plain pointer to the panel. The fixture stays the owner of
        // both.
        Make(script);
        Form = std::make_unique<TOrvaneMainForm>(*Core->Core);
        Form->SetInfoPanel(Panel.get());
    }
    // The program on a script, after its first ticks, with the panel shown and
    // painted.
    void ShownAfterThreeTicks(const char* script) {
        // The ASSERT below leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, so that they do not go on with a hidden panel.
        MakeProgram(script);
        Tick(3);
        ASSERT_TRUE(Panel->isVisible());
        QCoreApplication::processEvents();
    }
    // The clock moves after the loop has run, so the first tick sees second 0 of the script and
    // tick n sees second n - 1. A script line at second 2 thus takes effect in the third tick.
    // Events are processed inside each round, so that the paints of one tick are done before the
    // next begins.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Core->Core->Loop().Tick();
            QCoreApplication::processEvents();
            Core->Clock.AdvanceMs(1000);
        }
    }
    // Fills each cell, because under auto size a column without text gets no width and would have
    // no area to test.
    void Rows(int count) {
        Panel->SetRowCount(count);
        for (int row = 0; row < count; ++row)
            for (int column = 0; column < PanelColumns; ++column)
                Panel->SetCell(column, row, QStringLiteral("cell %1").arg(column));
    }
    // Measures with the panel's own font, so the expected widths hold whichever font the desktop
    // provides.
    int TextWidth(const QString& text) const {
        return QFontMetrics(Panel->PanelFont()).horizontalAdvance(text);
    }
    // sendEvent delivers at once and straight to the panel, whatever lies under the real mouse
    // pointer. Local and global positions are given separately because a window that follows the
    // mouse sees its local position stand still while the global one changes.
    void Mouse(QEvent::Type type, const QPoint& local, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(Panel.get(), &event);
    }
    // Grabs the panel at (10, 5) and drops it with its left edge at x.
    void DragTo(int x, int y) {
        // Ten pixels in keeps the press off the left edge, where a press sizes the panel if auto
        // size is off. The same offset is added to the target, so x and y name the window's
        // corner: DragTo(20, 200) releases the mouse at (30, 205).
        const QPoint grab(10, 5);
        const QPoint start = Panel->pos() + grab;
        Mouse(QEvent::MouseButtonPress, grab, start, Qt::LeftButton, Qt::LeftButton);
        // As Qt reports it, a move names no button of its own and lists the held ones in the last
        // argument. A release is the reverse: it names the left button, which is no longer among
        // those held.
        Mouse(QEvent::MouseMove, grab, QPoint(x, y) + grab, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, grab, QPoint(x, y) + grab, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    // The whole screen, with the parts that a task bar takes. The test of a stored right edge
    // beyond the screen uses the available area instead.
    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }
    // Found by object name, so a renamed child makes this return null and the tests that use it
    // crash. The same goes for Grid().
    QLabel* Label() const { return Panel->findChild<QLabel*>(QStringLiteral("LblBack")); }
    QWidget* Grid() const { return Panel->findChild<QWidget*>(QStringLiteral("Grid")); }
    // The panel as the repaints left it on the screen is the panel painted afresh.
    void ShownAsAWholePaint(const char* after) {
        // Pending repaints have to reach the window before its pixels are read.
        QCoreApplication::processEvents();
        const QImage shown = Panel->screen()
                                 ->grabWindow(Panel->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // grab() renders the panel anew and does not use what is on the screen, so a stale cell
        // shows up as a difference. Both images are brought to one format, because QImage compares
        // formats too.
        const QImage whole = Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(shown.isNull()) << after;
        EXPECT_EQ(shown.size(), whole.size()) << after;
        EXPECT_TRUE(shown == whole) << after;
    }

    TMessageBoxRecorder Boxes;
    std::unique_ptr<TTestCore> Core;
    std::unique_ptr<TOrvaneMainForm> Form;
    // Declared last and so destroyed first: its destructor still stores settings and leaves the
    // live accounting, for which the core must be alive.
    std::unique_ptr<TFrmInfoPanel> Panel;
};

TEST_F(InfoPanel, AFramelessToolWindowOnTopThatTakesNoFocusAndLogsItsCreation) {
    const QString log = NewTempDir() + QStringLiteral("/errlog.txt");
    // The log has to be open before Make(), since the line is written during creation, and is
    // stopped before the file is read back.
    SetDiagnosticLog(log, StillClock());
    Make();
    StopDiagnosticLog();
    EXPECT_TRUE(QString::fromUtf8(ReadFile(log)).contains(QStringLiteral("Create info panel: 0")));
    const Qt::WindowFlags flags = Panel->windowFlags();
    // Qt's window types share bits: Qt::Tool contains those of Dialog and Popup. A plain test of
    // the bits would not tell them apart, so the type is masked out and compared as a whole.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // Hints show on hover while another program's window is active.
    EXPECT_TRUE(Panel->testAttribute(Qt::WA_AlwaysShowToolTips));
    // With no parent, no other widget deletes the panel, and the fixture's unique_ptr is its one
    // owner.
    EXPECT_EQ(Panel->parentWidget(), nullptr);
    EXPECT_TRUE(Panel->windowTitle().isEmpty());
    EXPECT_EQ(Panel->objectName(), QStringLiteral("FrmInfoPanel"));
    EXPECT_FALSE(Panel->isVisible());
}

TEST_F(InfoPanel, WithoutRowsTheLabelShowsAndSetsTheWidth) {
    Make();
    Panel->SetRowCount(0);
    // isHidden() is asked and not isVisible(), because the panel itself has not been shown:
    // isVisible() would be false for both children.
    EXPECT_FALSE(Label()->isHidden());
    EXPECT_TRUE(Grid()->isHidden());
    EXPECT_EQ(Label()->text(), QStringLiteral("disconnected"));
    // The width follows the label's text, with 4 pixels around it, and the frame.
    EXPECT_EQ(Panel->width(), TextWidth(Label()->text()) + 4 + Frame);
    EXPECT_EQ(Panel->height(), Panel->RowHeightValue() + Frame);
    // The hint without rows.
    Mouse(QEvent::MouseMove, QPoint(5, 5), Panel->mapToGlobal(QPoint(5, 5)), Qt::NoButton,
          Qt::NoButton);
    EXPECT_EQ(Panel->toolTip(), QStringLiteral("Orvane Info Panel"));

    // A row brings the grid.
    Rows(1);
    EXPECT_TRUE(Label()->isHidden());
    EXPECT_FALSE(Grid()->isHidden());
}

TEST_F(InfoPanel, AutoSizeGrowsToTheLeftAndKeepsTheRightEdge) {
    Make();
    Panel->SetRowCount(1);
    Panel->SetCell(0, 0, QStringLiteral("ISP"));
    // The first pixel past the panel. QRect::right() would give one less, so the tests add
    // position and width themselves.
    const int right = Panel->x() + Panel->width();
    const int width = Panel->width();
    // Only column 0 has a text, so its width alone makes up the client width: text, glyph and 8
    // pixels of padding. The extra 1 is the same pixel that the last column leaves free in the
    // test without auto size.
    EXPECT_EQ(width, TextWidth(QStringLiteral("ISP")) + GlyphSize + 8 + Frame + 1);
    EXPECT_EQ(Panel->Columns().Widths[2], 0);  // no texts: no column

    Panel->SetCell(0, 0, QStringLiteral("A much longer name of a connection"));
    EXPECT_GT(Panel->width(), width);
    // right - width is the old left edge. The panel has to move left by as much as it grows, or
    // its right edge would not stay.
    EXPECT_LT(Panel->x(), right - width);
    EXPECT_EQ(Panel->x() + Panel->width(), right);
    // Equal limits are how Qt marks a fixed size, so the user cannot drag it to another width.
    EXPECT_EQ(Panel->minimumWidth(), Panel->maximumWidth());  // fixed while it sizes itself

    // Inside one update the layout waits for its end.
    Panel->BeginUpdate();
    const int before = Panel->width();
    Panel->SetCell(1, 0, QStringLiteral("0:00:01=$0.01"));
    EXPECT_EQ(Panel->width(), before);
    // Ends the update begun above, and only now does the new text of column 1 count. Each
    // BeginUpdate() needs its EndUpdate(), or the width stays out of date.
    Panel->EndUpdate();
    EXPECT_GT(Panel->width(), before);
    EXPECT_EQ(Panel->x() + Panel->width(), right);

    // Shown near the screen's left edge, it grows no further than that edge.
    Panel->move(Screen().left() + 20, 50);
    Panel->show();
    Panel->SetCell(2, 0, QStringLiteral("A text wide enough to reach past the screen's left"));
    EXPECT_EQ(Panel->x(), Screen().left());
}

TEST_F(InfoPanel, WithoutAutoSizeTheUserKeepsAWidthBetweenTheLimits) {
    // Has to be stored before Make(), because the panel takes the mode from its settings at
    // creation.
    Settings({{QStringLiteral("AutoSize"), QStringLiteral("0")}});
    Make();
    EXPECT_EQ(Panel->width(), 120);  // the default placement
    Rows(2);
    Panel->show();
    EXPECT_EQ(Panel->minimumWidth(), MinPanelWidth);
    EXPECT_EQ(Panel->maximumWidth(), MaxPanelWidth);
    // Qt itself cuts a resize down to the widget's maximum, so 900 ends at MaxPanelWidth.
    Panel->resize(900, Panel->height());
    EXPECT_EQ(Panel->width(), MaxPanelWidth);
    Panel->resize(400, Panel->height());
    EXPECT_EQ(Panel->width(), 400);
    // The last column takes the rest of the client width.
    int others = 0;
    for (int column = 0; column < PanelColumns - 1; ++column)
        others += Panel->Columns().Widths[size_t(column)];
    // The columns and one spare pixel fill the client width. When the others need more than there
    // is, the rest would be negative and the last column gets 0.
    EXPECT_EQ(Panel->Columns().Widths[PanelColumns - 1], std::max(0, 400 - Frame - others - 1));

    // Its left edge sizes it where the platform cannot.
    const QRect start = Panel->geometry();
    // The mouse goes from 1 to -49, counted from the old left edge, which is 50 pixels to the
    // left. The width grows from 400 to 450 and the right edge stays where it was.
    Mouse(QEvent::MouseButtonPress, QPoint(1, 5), start.topLeft() + QPoint(1, 5), Qt::LeftButton,
          Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPoint(1, 5), start.topLeft() + QPoint(-49, 5), Qt::NoButton,
          Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(1, 5), start.topLeft() + QPoint(-49, 5),
          Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Panel->width(), 450);
    EXPECT_EQ(Panel->x() + Panel->width(), start.left() + start.width());
}

TEST_F(InfoPanel, DroppedFivePixelsFromTheEdgeItSnapsAndTwentyAwayItStays) {
    Make();
    Rows(1);
    Panel->move(200, 200);
    Panel->show();
    // The other coordinate lies far from any edge, so only one axis can snap in each drop.
    DragTo(Screen().left() + 5, 200);
    EXPECT_EQ(Panel->pos(), QPoint(Screen().left(), 200));
    // The panel starts at the edge it has just snapped to, so this also shows that it can be
    // pulled off again.
    DragTo(Screen().left() + 20, 200);
    EXPECT_EQ(Panel->pos(), QPoint(Screen().left() + 20, 200));
    DragTo(300, Screen().top() + 3);
    EXPECT_EQ(Panel->pos(), QPoint(300, Screen().top()));
    const int right = Screen().left() + Screen().width();
    // Leaves 6 pixels between the panel's right edge and the screen's. The right edge snaps by its
    // own distance, although the drag sets the left one.
    DragTo(right - Panel->width() - 6, 100);
    EXPECT_EQ(Panel->x() + Panel->width(), right);
}

TEST_F(InfoPanel, PlacedOffTheScreenItComesBackInsideWhenShown) {
    Make();
    Panel->move(Screen().right() + 500, Screen().bottom() + 300);
    Panel->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Screen().contains(Panel->geometry())) << Panel->geometry().x();

    // Showing a visible widget again does nothing in Qt, so it is hidden first for the position to
    // be looked at anew.
    Panel->hide();
    Panel->move(-400, -50);
    Panel->show();
    EXPECT_EQ(Panel->pos(), Screen().topLeft());
}

TEST_F(InfoPanel, RightAlignPutsTheRightEdgeAtTheStoredRight) {
    Settings({{QStringLiteral("RightAlign"), QStringLiteral("1")},
              {QStringLiteral("Right"), QStringLiteral("700")}});
    Make();
    // Checked first with the label and then with a row. The two have different widths, so the left
    // edge has to move to keep 700.
    EXPECT_EQ(Panel->x() + Panel->width(), 700);
    Rows(1);
    EXPECT_EQ(Panel->x() + Panel->width(), 700);
}

// The screen got smaller since the right edge was stored.
TEST_F(InfoPanel, RightAlignWithARightBeyondTheScreenKeepsThePanelOnIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // One right edge far past the screen on the right, and one that would put the whole panel
    // beyond its left side.
    for (const int right : {area.right() + 2000, area.left() - 300}) {
        SCOPED_TRACE(right);
        Settings({{QStringLiteral("RightAlign"), QStringLiteral("1")},
                  {QStringLiteral("Right"), QString::number(right)}});
        Make();
        EXPECT_TRUE(area.contains(Panel->geometry())) << Panel->x();
        Rows(1);
        Panel->show();
        EXPECT_TRUE(area.contains(Panel->geometry())) << Panel->x();
        // The next round makes a new core. The panel must be gone before that, as its destructor
        // still uses the old one.
        Panel.reset();
    }
}

TEST_F(InfoPanel, SettingsWrittenAtExitAreReadAtTheNextCreation) {
    Settings({{QStringLiteral("BgColor"), QStringLiteral("-2147483643")}});  // the window colour
    Make();
    // The file holds the colour as a signed 32-bit number: 0x80000005 is 2147483653, and less
    // 4294967296 that is -2147483643. It has to come through reading and saving with its top bit
    // kept.
    EXPECT_EQ(Panel->Settings().BgColor, int32_t(0x80000005u));
    Panel->SetShowHeader(true);
    Panel->SetShowGlyphs(false);
    Panel->SetVisibility(PvAlways);
    Panel->SetFontColor(0x00FF00);
    Panel->SetGraphColor(0x800000);
    // 64 is not one of the two styles named beside it. It is dropped, so the file below holds 3
    // for bold and italic.
    Panel->SetPanelFont(QStringLiteral("DejaVu Sans"), 11, FsBold | FsItalic | 64);
    Panel->move(150, 60);
    Rows(1);
    const QRect geometry = Panel->geometry();
    // Destroying the panel is what writes the settings. Their stored values can be checked only
    // after this.
    Panel.reset();

    EXPECT_EQ(Stored(QStringLiteral("ShowHeader")), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("ShowGlyphs")), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("Visible")), QStringLiteral("1"));
    EXPECT_EQ(Stored(QStringLiteral("BgColor")), QStringLiteral("-2147483643"));
    EXPECT_EQ(Stored(QStringLiteral("FontColor")), QStringLiteral("65280"));
    EXPECT_EQ(Stored(QStringLiteral("FontStyle")), QStringLiteral("3"));
    // The right edge is stored as left plus width, which is what lets the next panel keep it with
    // another width.
    EXPECT_EQ(Stored(QStringLiteral("Right")), QString::number(geometry.left() + geometry.width()));
    // Saving has to go without a message box.
    EXPECT_TRUE(Boxes.Boxes.isEmpty());

    Panel = std::make_unique<TFrmInfoPanel>(*Core->Core);
    const TInfoPanelSettings& s = Panel->Settings();
    EXPECT_TRUE(s.ShowHeader);
    EXPECT_FALSE(s.ShowGlyphs);
    EXPECT_EQ(s.Visible, PvAlways);
    EXPECT_EQ(s.FontColor, 0x00FF00);
    EXPECT_EQ(s.GraphColor, 0x800000);
    EXPECT_EQ(s.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s.FontSize, 11);
    EXPECT_EQ(s.FontStyle, FsBold | FsItalic);
    EXPECT_TRUE(Panel->PanelFont().bold());
    EXPECT_EQ(Panel->PanelFont().pointSize(), 11);
    // No rows yet: the same right edge, a width of its own.
    EXPECT_EQ(Panel->x() + Panel->width(), geometry.left() + geometry.width());
    EXPECT_EQ(Panel->y(), geometry.top());
}

TEST_F(InfoPanel, WithoutTheOldFaceTheDesktopFontStandsInAtTheSizeAskedFor) {
    Settings({{QStringLiteral("FontSize"), QStringLiteral("14")}});
    Make();
    EXPECT_EQ(Panel->PanelFont().pointSize(), 14);
    // On a machine that has the face installed, the panel may well use it, so the family is
    // checked only where it is missing.
    if (!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"))) {
        EXPECT_EQ(Panel->PanelFont().family(), QGuiApplication::font().family());
    }
}

// A pixel of the grabbed panel in client coordinates of the grid.
QColor GridPixel(const QImage& image, const QPoint& at) {
    // CellRect() counts from the grid's corner while the image starts at the frame, hence the
    // shift. It counts image pixels, so the window has to be drawn at a scale factor of 1.
    return image.pixelColor(at + QPoint(TFrmInfoPanel::FrameWidth, TFrmInfoPanel::FrameWidth));
}

// Looks for an exact match, edges of the area included. Smoothed text has many mixed shades, but
// one pixel fully covered by a stroke is enough.
bool HasColor(const QImage& image, const QRect& area, const QColor& color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (GridPixel(image, QPoint(x, y)) == color) return true;
    return false;
}

TEST_F(InfoPanel, TheHeaderStaysReadableOnALightAndADarkPalette) {
    // Only the button colour is put into the palette; the text colour is what the panel is
    // expected to work out. For the first two it is the inverse: 0xFF - 0xEF = 0x10 and 0xFF -
    // 0x35 = 0xCA. The inverse of 0x80 would be 0x7F, which nobody could read on it, so black is
    // expected there.
    struct TCase {
        QColor Button;
        QColor Text;
        const char* What;
    } cases[] = {
        {QColor(0xEF, 0xEF, 0xEF), QColor(0x10, 0x10, 0x10), "light"},
        {QColor(0x35, 0x35, 0x35), QColor(0xCA, 0xCA, 0xCA), "dark"},
        {QColor(0x80, 0x80, 0x80), QColor(Qt::black), "mid grey"},
    };
    Make();
    Panel->SetShowHeader(true);
    Rows(1);
    Panel->SetHeader(0, QStringLiteral("WWWW"));
    for (const TCase& c : cases) {
        QPalette palette = Panel->palette();
        palette.setColor(QPalette::Button, c.Button);
        Panel->setPalette(palette);
        EXPECT_EQ(Panel->HeaderFill(), c.Button) << c.What;
        EXPECT_EQ(Panel->HeaderText(), c.Text) << c.What;
        const QImage image = Panel->grab().toImage();
        const QRect header = Panel->CellRect(0, 0);
        EXPECT_EQ(GridPixel(image, header.bottomRight()), c.Button) << c.What;
        EXPECT_TRUE(HasColor(image, header.adjusted(1, 1, 0, 0), c.Text)) << c.What;
        // The default background follows the palette's button face too, and the
        // blue text stays readable on it.
        EXPECT_GE(ContrastRatio(Panel->TextColor(), Panel->BackgroundColor()), 4.5) << c.What;
    }
}

TEST_F(InfoPanel, ColoursAndGlyphsFollowTheSettings) {
    // Red is in the lowest byte of a stored colour and blue in the third. So 16711680, or
    // 0xFF0000, is the blue checked for the glyph, and 255 is the red of the bars.
    Settings({{QStringLiteral("BgColor"), QStringLiteral("65280")},  // green
              {QStringLiteral("FontColor"), QStringLiteral("16711680")},
              {QStringLiteral("GraphColor"), QStringLiteral("255")}});
    Make();
    Panel->SetRowCount(1);
    Panel->SetCell(3, 0, QStringLiteral("12.00kb"));
    Panel->ResetGraph(3, 0);
    // 255 is the highest level, so the bars surely reach the bottom row of the cell, where the
    // pixels are read below.
    for (int i = 0; i < 5; ++i) Panel->AddGraphSample(3, 0, 255);
    const QRect cell = Panel->CellRect(3, 0);
    QImage image = Panel->grab().toImage();
    EXPECT_EQ(Panel->BackgroundColor(), QColor(0, 255, 0));
    EXPECT_EQ(GridPixel(image, cell.bottomRight()), QColor(0, 255, 0));
    EXPECT_EQ(GridPixel(image, cell.bottomLeft()), QColor(255, 0, 0));
    // Each sample takes three pixels, newest at the left: five samples cover offsets 0 to 14, and
    // at 15 the background begins.
    EXPECT_EQ(GridPixel(image, QPoint(cell.left() + 14, cell.bottom())), QColor(255, 0, 0));
    EXPECT_EQ(GridPixel(image, QPoint(cell.left() + 15, cell.bottom())), QColor(0, 255, 0));
    // The glyph in the font colour at the cell's left edge, above the bars.
    const int glyphTop = (cell.height() - GlyphSize) / 2;
    EXPECT_TRUE(HasColor(image, QRect(cell.left(), cell.top() + glyphTop, GlyphSize, 6),
                         QColor(0, 0, 255)));

    const int width = Panel->Columns().Widths[3];
    Panel->SetShowGlyphs(false);
    EXPECT_EQ(Panel->Columns().Widths[3], width - GlyphSize);
    image = Panel->grab().toImage();
    // Searches a single pixel column at the cell's left edge, because the cell's text has the same
    // colour and would be found in a wider area.
    EXPECT_FALSE(
        HasColor(image, QRect(cell.left(), cell.top() + glyphTop, 1, 6), QColor(0, 0, 255)));

    // A colour the user chose is painted as chosen, readable or not.
    Panel->SetFontColor(0x00FF00);
    // Green on the green background set above, so the contrast is as low as it can be and the
    // colour still stays.
    EXPECT_EQ(Panel->TextColor(), QColor(0, 255, 0));
}

TEST_F(InfoPanel, ACellThatCannotBeDrawnBeepsAndShowsTheErrorPictureOnce) {
    Make();
    Panel->DrawingFailed();
    Panel->DrawingFailed();
    // Two failures in a row give one beep, so a cell that fails at each repaint does not beep
    // without end. A success in between arms the beep again, which makes the later count 2.
    EXPECT_EQ(Core->Player.Beeps, 1);
    EXPECT_EQ(Core->Core->Tray().CurrentIcon(), TrayIconError);
    Panel->DrawingSucceeded();
    Panel->DrawingFailed();
    EXPECT_EQ(Core->Player.Beeps, 2);
}

TEST_F(InfoPanel, TheHintIsTheColumnUnderTheMouse) {
    Make();
    Rows(1);
    const QRect cell = Panel->CellRect(2, 0);
    // The cell's centre is in grid coordinates and the mouse event goes to the panel, so the frame
    // is added.
    const QPoint at = cell.center() + QPoint(TFrmInfoPanel::FrameWidth, TFrmInfoPanel::FrameWidth);
    Mouse(QEvent::MouseMove, at, Panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Panel->toolTip(), TInfoPanelContent::DefaultHint(2));
}

TEST_F(InfoPanel, LocalizeTakesTheLanguagesTextsAndKeepsWhatItLacks) {
    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    Make();
    for (int i = 0; i < list.LanguageCount(); ++i) {
        // Goes through each language file that ships with the program, so a header or hint key
        // left out of one of them fails with its file name and column.
        list.Select(i);
        ASSERT_TRUE(list.HasValidCurrent()) << list.CurrentLanguage()->FileName.toStdString();
        for (const QString& prefix : {QStringLiteral("Header"), QStringLiteral("Hint")})
            for (int column = 0; column < PanelColumns; ++column)
                EXPECT_TRUE(
                    list.RawValue(QStringLiteral("FrmInfoPanel"), prefix + QString::number(column)))
                    << list.CurrentLanguage()->FileName.toStdString() << ": "
                    << prefix.toStdString() << column;
    }
    list.Select(list.IndexOfSign(QStringLiteral("RU")));
    Panel->Localize(list);
    EXPECT_EQ(Panel->Content().Header(0), QStringLiteral("Соединение"));
    EXPECT_EQ(Label()->text(), QStringLiteral("Нет соединения"));
    EXPECT_EQ(Grid()->accessibleName(), QStringLiteral("Соединения"));
    EXPECT_FALSE(Grid()->accessibleDescription().isEmpty());
    // The translated label has another length, so the width must have been worked out again.
    EXPECT_EQ(Panel->width(), TextWidth(Label()->text()) + 4 + Frame);

    // A language without the panel's keys leaves the texts as they are.
    const QString dir = NewTempDir(QStringLiteral("lng"));
    WriteFile(dir + QStringLiteral("/Bare.lng"), "[Info]\nSign=XX\nCRC=0\n");
    TLngList bare(dir, QStringLiteral("*.lng"));
    bare.Scan();
    Panel->Localize(bare);
    // Still the Russian text and not the built-in one: a missing key keeps what was shown before
    // and does not reset it.
    EXPECT_EQ(Panel->Content().Header(0), QStringLiteral("Соединение"));
}

TEST_F(InfoPanel, AScreenReaderReadsTheCellsAsATable) {
    Make();
    Panel->SetShowHeader(true);
    Rows(2);
    Panel->SetCell(0, 1, QStringLiteral("Mobile"));
    // Qt keeps and owns the interfaces it hands out, so the test must not delete them.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(Grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_FALSE(grid->text(QAccessible::Name).isEmpty());
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), PanelColumns);
    // The accessible table takes the row first, while SetCell() takes the column first. This is
    // the cell set to "Mobile" above.
    QAccessibleInterface* cell = table->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Mobile"));
    EXPECT_EQ(cell->text(QAccessible::Description), TInfoPanelContent::DefaultHint(0));
    // The children include the header row, so there are three rows of them, while rowCount() gives
    // only the 2 rows of data.
    EXPECT_EQ(grid->childCount(), PanelColumns * 3);
    EXPECT_EQ(grid->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(grid->child(0)->text(QAccessible::Name), TInfoPanelContent::DefaultHeader(0));
    // Children are numbered row by row, header first: the header has 0 to PanelColumns - 1, the
    // first data row the next PanelColumns, and the second begins at twice that.
    EXPECT_EQ(grid->indexOfChild(cell), PanelColumns * 2);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    // value(0) gives null for an empty list, so a missing header fails the check and does not
    // crash the test.
    EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0), grid->child(0));

    Panel->SetRowCount(1);
    // A screen reader may still hold a cell when its row goes. The interface therefore has to stay
    // usable and report itself invalid.
    EXPECT_FALSE(cell->isValid());
    EXPECT_EQ(table->rowCount(), 1);
}

// The grid and the label take turns: the one hidden is not read out.
TEST_F(InfoPanel, AScreenReaderFindsOnlyThePartShown) {
    Make();
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(Panel.get());
    ASSERT_NE(panel, nullptr);
    // Lists the children a screen reader would walk through, and checks on the way that
    // indexOfChild() is the reverse of child(). A null child enters the list as null, so the
    // comparison fails.
    auto children = [panel] {
        QList<QObject*> objects;
        for (int i = 0; i < panel->childCount(); ++i) {
            QAccessibleInterface* child = panel->child(i);
            objects.append(child ? child->object() : nullptr);
            EXPECT_EQ(panel->indexOfChild(child), i);
        }
        return objects;
    };
    Panel->SetRowCount(0);
    EXPECT_EQ(children(), QList<QObject*>{Label()});
    Rows(2);
    EXPECT_EQ(children(), QList<QObject*>{Grid()});
    EXPECT_EQ(panel->indexOfChild(QAccessible::queryAccessibleInterface(Label())), -1);
    // The window has no title, so the name has to come from the panel's own accessible interface.
    EXPECT_EQ(panel->text(QAccessible::Name), QStringLiteral("Orvane Info Panel"));
}

// ---- filled by the program

TEST_F(InfoPanel, TheGraphGrowsThroughTheTrackersPath) {
    // 3 kB/s out of the default maximum of 6 kB/s: level 128.
    MakeProgram(R"(
0  appear 1 First ppp ppp0 Connected
0  rate 1 3072 0
)");
    Tick(12);
    const TGraphHistory* history = Panel->Content().Graphs().History(3, 0);
    ASSERT_NE(history, nullptr);
    // A new average every third tick.
    EXPECT_EQ(std::count(history->begin(), history->end(), 128), 3);
    EXPECT_EQ((*history)[0], 128);
    // Columns 3 and 5 keep graphs. Column 0 does not, and asking for its history gives null.
    EXPECT_NE(Panel->Content().Graphs().History(5, 0), nullptr);
    EXPECT_EQ(Panel->Content().Graphs().History(0, 0), nullptr);
}

TEST_F(InfoPanel, ARowRemovedInTheMiddleKeepsTheOtherRowsGraphs) {
    MakeProgram(R"(
0  appear 1 First ppp ppp0 Connected
0  rate 1 1536 0
0  appear 2 Second ppp ppp1 Connected
0  rate 2 3072 0
0  appear 3 Third ppp ppp2 Connected
0  rate 3 6144 0
15 disappear 2
)");
    // Runs seconds 0 to 14, so the removal at second 15 falls in the next tick alone.
    Tick(15);
    const TGraphHistories& graphs = Panel->Content().Graphs();
    ASSERT_EQ(Panel->Content().RowCount(), 3);
    // Copies, not references: the next tick may add to the histories and moves the third row's to
    // row 1.
    const TGraphHistory first = *graphs.History(3, 0);
    const TGraphHistory third = *graphs.History(3, 2);
    // Against the full 6144 bytes a second, 1536 is a quarter and gives 64, while 6144 is the
    // whole and stops at 255.
    EXPECT_EQ(first[0], 64);
    EXPECT_EQ(third[0], 255);

    Tick(1);
    ASSERT_EQ(Panel->Content().RowCount(), 2);
    EXPECT_EQ(Panel->Content().Cell(0, 1), QStringLiteral("Third"));
    // The tick may have added a sample to each: the rest stayed as it was.
    auto kept = [](const TGraphHistory& now, const TGraphHistory& before, int added) {
        // New samples enter at the front. With added = 1, the old sample 0 is compared with the
        // new sample 1, and the oldest one, pushed out at the end, is left out.
        return std::equal(before.begin(), before.end() - added, now.begin() + added);
    };
    // Whether this tick added a sample is read from the first row and then used for the third as
    // well.
    const int added = kept(*graphs.History(3, 0), first, 0) ? 0 : 1;
    EXPECT_TRUE(kept(*graphs.History(3, 0), first, added));
    EXPECT_TRUE(kept(*graphs.History(3, 1), third, added));
    EXPECT_EQ(graphs.History(3, 2), nullptr);
}

TEST_F(InfoPanel, SeventeenConnectionsGiveSixteenRows) {
    QByteArray script;
    for (int i = 1; i <= 17; ++i)
        script += "0 appear " + QByteArray::number(i) + " Link" + QByteArray::number(i) +
                  " ppp ppp0 Connected\n";
    MakeProgram(script.constData());
    Tick(2);
    // The tracker follows all 17 connections. Only the panel stops at 16 rows.
    EXPECT_EQ(Core->Core->Tracker().Count(), 17);
    EXPECT_EQ(Panel->Content().ShownRows(), 16);
    EXPECT_EQ(Panel->GridRows(), 16);
    EXPECT_EQ(Panel->height(), PanelHeight(Panel->RowHeightValue(), 16, false, Frame));
    EXPECT_FALSE(Core->Core->Loop().Failed());
    // The seventeenth keeps its graph for when it moves up.
    EXPECT_NE(Panel->Content().Graphs().History(3, 16), nullptr);
}

TEST_F(InfoPanel, TheTickShowsAndHidesThePanelByItsMode) {
    const char* script = R"(
2  appear 1 First ppp ppp0 Connected
5  disappear 1
)";
    MakeProgram(script);
    // Runs seconds 0 and 1. The connection appears at second 2, in the third tick.
    Tick(2);
    EXPECT_FALSE(Panel->isVisible());  // automatically: nothing tracked yet
    Tick(1);
    EXPECT_TRUE(Panel->isVisible());
    // Runs seconds 3, 4 and 5. The connection ends in the last of them, and the panel hides in
    // that same tick.
    Tick(3);
    EXPECT_FALSE(Panel->isVisible());

    Panel->SetVisibility(PvAlways);
    Tick(1);
    // No connection is left, so the mode alone keeps the panel shown.
    EXPECT_TRUE(Panel->isVisible());
    Panel->SetVisibility(PvNever);
    Tick(1);
    EXPECT_FALSE(Panel->isVisible());
}

// The regions the grid painted, and how many paint events a widget had (a
// tick paints the grid straight into the window where it can).
class TPaintRecorder : public QObject {
  public:
    // For a widget that is not the grid the cast gives null, and only its paint events are
    // counted. Both the filter and the connection end with the recorder, which Qt removes from
    // them by itself.
    explicit TPaintRecorder(QWidget* widget) {
        widget->installEventFilter(this);
        if (auto* grid = qobject_cast<TInfoPanelGrid*>(widget))
            connect(grid, &TInfoPanelGrid::Painted, this,
                    [this](const QRegion& region) { Painted.append(region); });
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++PaintEvents;
        // False lets the event go on to the widget. True would swallow it, and nothing would be
        // painted.
        return false;
    }
    QList<QRegion> Painted;
    int PaintEvents = 0;
};

TEST_F(InfoPanel, ATickRepaintsOnlyTheCellsThatLookDifferent) {
    // A quiet link: its graphs stay flat, only its times move on.
    ASSERT_NO_FATAL_FAILURE(ShownAfterThreeTicks(R"(
0  appear 1 First ppp ppp0 Connected
)"));
    // Made only after the first paints, so it records just what the following ticks do.
    const TPaintRecorder recorder(Grid());
    // CellRect() counts the header as row 0 when it is shown, while Content() counts rows of data
    // only.
    const int row = Panel->Settings().ShowHeader ? 1 : 0;
    const QString before = Panel->Content().Cell(2, 0);
    Tick(1);
    ASSERT_NE(Panel->Content().Cell(2, 0), before);
    ASSERT_EQ(recorder.Painted.size(), 1);
    // One painted region without a paint event means that the grid drew straight into the window.
    EXPECT_EQ(recorder.PaintEvents, 0);
    // In each time only the glyphs that changed: the last digit.
    const QRect times = Panel->CellRect(1, row) | Panel->CellRect(2, row);
    const QRegion painted = recorder.Painted[0];
    // The region is unchanged when cut to the two time cells, so nothing outside them was painted.
    EXPECT_EQ(painted & times, painted);
    for (int column : {1, 2}) {
        const QRect cell = Panel->CellRect(column, row);
        const QRect part = (painted & cell).boundingRect();
        EXPECT_FALSE(part.isEmpty()) << column;
        EXPECT_LT(part.width(), cell.width() / 2) << column;
    }

    // A tick within the same second (the clock moved on after the last one):
    // the second one has nothing to paint.
    for (int i = 0; i < 2; ++i) {
        Core->Core->Loop().Tick();
        QCoreApplication::processEvents();
    }
    // Tick(1) left the clock one second further on, so the first of the two rounds paints that new
    // second. The clock then stands still, and the second round adds nothing: 1 + 1 = 2.
    EXPECT_EQ(recorder.Painted.size(), 2);
}

TEST_F(InfoPanel, ATickOfTwoCallsPaintsThemInOnePaint) {
    ASSERT_NO_FATAL_FAILURE(ShownAfterThreeTicks(R"(
0  appear 1 First ppp ppp0 Connected
0  appear 2 Second ppp ppp1 Connected
)"));
    const TPaintRecorder recorder(Grid());
    Tick(1);
    // One paint whose region covers both rows, and not one paint for each connection.
    ASSERT_EQ(recorder.Painted.size(), 1);
    const int first = Panel->Settings().ShowHeader ? 1 : 0;
    for (int row : {first, first + 1})
        EXPECT_TRUE(recorder.Painted[0].intersects(Panel->CellRect(2, row))) << row;
}

TEST_F(InfoPanel, WhatTheRepaintsLeaveIsWhatAWholePaintGives) {
    MakeProgram(R"(
0  appear 1 First ppp ppp0 Connected
0  rate 1 3072 1024
0  appear 2 Second ppp ppp1 Connected
14 disappear 1
)");
    Tick(3);
    ASSERT_TRUE(Panel->isVisible());
    auto same = [this](const char* after) { ShownAsAWholePaint(after); };
    same("the first ticks");
    // Each second a digit or two is drawn again, and at 0:00:10 the time
    // columns widen.
    for (int second = 0; second < 8; ++second) {
        // Three ticks have run seconds 0 to 2, and these eight run 3 to 10.
        Tick(1);
        same("a second later");
    }
    Panel->SetBgColor(0x00C0FFC0);
    same("another background");
    // Turns the setting over, whatever its default, so the layout is sure to change. The glyphs
    // are treated the same way.
    Panel->SetShowHeader(!Panel->Settings().ShowHeader);
    same("the header shown or hidden");
    Panel->SetShowGlyphs(!Panel->Settings().ShowGlyphs);
    same("glyphs shown or hidden");
    Panel->SetPanelFont(Panel->PanelFont().family(), 12, FsBold);
    same("another font");
    // Runs seconds 11 to 14, the last of which removes the first connection.
    Tick(4);  // the first connection goes, the second moves up
    same("a row gone");
}

TEST_F(InfoPanel, AWidgetAboveTheGridIsNotPaintedOver) {
    ASSERT_NO_FATAL_FAILURE(ShownAfterThreeTicks(R"(
0  appear 1 First ppp ppp0 Connected
)"));
    const int row = Panel->Settings().ShowHeader ? 1 : 0;
    // A child of the panel, so it lies beside the grid and above it. Being a local, it is
    // destroyed before the panel and takes itself off the panel's list of children, so it is not
    // deleted twice.
    QWidget cover(Panel.get());
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(0xFF00FF));
    cover.setPalette(palette);
    // Moved from grid to panel coordinates. Two pixels are left open above and below, so the time
    // cells are covered only in part.
    cover.setGeometry((Panel->CellRect(1, row) | Panel->CellRect(2, row))
                          .translated(Grid()->pos())
                          .adjusted(0, 2, 0, -2));
    const TPaintRecorder covered(&cover);
    cover.show();
    cover.raise();
    // Its paint comes at the window's next update.
    for (int i = 0; i < 100 && covered.PaintEvents == 0; ++i) QTest::qWait(5);
    ASSERT_GT(covered.PaintEvents, 0);
    const TPaintRecorder recorder(Grid());
    Tick(1);
    ASSERT_EQ(recorder.Painted.size(), 1);
    // Here the grid is painted through a paint event, which lets Qt put the covering widget back
    // on top. Drawing straight into the window would go over it.
    EXPECT_EQ(recorder.PaintEvents, 1);
    ShownAsAWholePaint("a tick under a widget");
}

TEST_F(InfoPanel, ADoubleClickRestoresTheMainWindowAndARightClickAsksForTheRunMenu) {
    MakeProgram("");
    Form->showMinimized();
    Panel->show();
    Mouse(QEvent::MouseButtonDblClick, QPoint(5, 5), Panel->mapToGlobal(QPoint(5, 5)),
          Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(Form->isMinimized());
    EXPECT_TRUE(Form->isVisible());

    QSignalSpy menu(Panel.get(), &TFrmInfoPanel::RunMenuRequested);
    // The local and global positions deliberately do not match, so the signal is shown to carry
    // the global one, which is where a menu is opened.
    Mouse(QEvent::MouseButtonPress, QPoint(5, 5), QPoint(321, 45), Qt::RightButton,
          Qt::RightButton);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), QPoint(321, 45));
}

TEST_F(InfoPanel, ThePanelLeavesTheLiveAccountingWhenItGoes) {
    MakeProgram(R"(
0  appear 1 First ppp ppp0 Connected
)");
    Tick(2);
    EXPECT_EQ(Core->Core->Live().InfoPanel(), Panel.get());
    Panel.reset();
    // The live accounting holds a plain pointer. If the panel did not clear it when destroyed, the
    // ticks below would use a panel that no longer exists.
    EXPECT_EQ(Core->Core->Live().InfoPanel(), nullptr);
    Tick(2);
    EXPECT_FALSE(Core->Core->Loop().Failed());
}

}  // namespace
