// The info panel's logic without its window: column widths, edges, the speed
// histories, cell painting, colours and the stored settings.
#include <gtest/gtest.h>

#include <QFont>
#include <QPalette>

#include "infopanel/info_panel_content.h"
#include "infopanel/info_panel_layout.h"
#include "infopanel/info_panel_paint.h"
#include "infopanel/info_panel_settings.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/placement.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Every character 6 pixels wide: widths are easy to tell.
int SixEach(const QString& text) { return int(text.size()) * 6; }

// Measures with SixEach instead of real fonts, so the expected widths are the same on a machine
// with other fonts. The label has 12 characters and so measures 72 pixels. The options are given
// in the order header, glyphs, auto size.
TColumnLayout Lay(const TInfoPanelContent& content, TLayoutOptions options) {
    return LayOutColumns(content, options, SixEach, QStringLiteral("disconnected"));
}

TEST(InfoPanelLayout, ColumnsAreTheirWidestTextPlusGapAndGlyph) {
    TInfoPanelContent content;
    content.SetRowCount(2);
    content.SetCell(0, 0, QStringLiteral("ISP"));
    content.SetCell(0, 1, QStringLiteral("Longer"));
    content.SetCell(1, 0, QStringLiteral("0:00:05"));
    content.SetCell(5, 1, QStringLiteral("1kb"));

    // Column 0 is as wide as "Longer", 6 characters or 36 pixels, and column 1 as "0:00:05", 7
    // characters or 42. Each adds the gap of 8 that separates it from the next shown column.
    TColumnLayout plain = Lay(content, {false, false, true});
    EXPECT_EQ(plain.Widths[0], 6 * 6 + ColumnGap);
    EXPECT_EQ(plain.Widths[1], 7 * 6 + ColumnGap);
    // Columns whose texts are all empty disappear.
    EXPECT_EQ(plain.Widths[2], 0);
    // An empty column must lose its gap as well as its text, otherwise the unused columns would
    // leave blank space before column 5.
    EXPECT_EQ(plain.Widths[3], 0);
    // The last column has no gap after it.
    EXPECT_EQ(plain.Widths[5], 3 * 6);
    // The sum is 112 pixels: two columns with their gaps, then the 18 of "1kb". Columns 2 to 4 add
    // nothing.
    EXPECT_EQ(plain.ContentWidth, 36 + 8 + 42 + 8 + 18);

    TColumnLayout glyphs = Lay(content, {false, true, true});
    // Column 0 makes room for the glyph on top of its text and gap. Column 2 has no text and stays
    // at 0 even with glyphs on.
    EXPECT_EQ(glyphs.Widths[0], plain.Widths[0] + GlyphSize);
    EXPECT_EQ(glyphs.Widths[2], 0);

    // The header counts when shown, and then no column is empty.
    TColumnLayout header = Lay(content, {true, false, true});
    // The caption wins here because its 60 pixels exceed the 36 of the widest cell in column 0.
    EXPECT_EQ(header.Widths[0], 10 * 6 + ColumnGap);  // "Connection"
    // No cell of column 2 has a text, so its width comes from the caption alone.
    EXPECT_EQ(header.Widths[2], 10 * 6 + ColumnGap);  // "RAS Time=$"

    // Without auto size the last column takes the rest and is not counted.
    TColumnLayout fixed = Lay(content, {false, false, false});
    // The 18 pixels of "1kb" are left out, which leaves 94 of the 112.
    EXPECT_EQ(fixed.ContentWidth, plain.ContentWidth - 18);
    // The fill is what remains of the panel less one pixel: 300 - 94 - 1 = 205.
    EXPECT_EQ(LastColumnFill(300, fixed.ContentWidth), 300 - fixed.ContentWidth - 1);
    // Here 50 - 94 - 1 would be -45. The fill stops at 0, so a panel narrower than its columns
    // never yields a negative width.
    EXPECT_EQ(LastColumnFill(50, fixed.ContentWidth), 0);
}

TEST(InfoPanelLayout, WithoutRowsTheLabelSetsTheWidthAndTextsOfGoneRowsDoNotCount) {
    TInfoPanelContent content;
    // The text is set while the row count is still 0. It is stored all the same, but must not
    // widen the panel until its row is shown.
    content.SetCell(0, 0, QStringLiteral("A long name of a connection"));
    // Even with the header on, the label alone decides: 12 characters give 72 pixels, plus 3 makes
    // 75.
    EXPECT_EQ(Lay(content, {true, true, true}).ContentWidth, 12 * 6 + 3);
    // The automatic width is one more than the sum of both arguments: 75 + 4 + 1 = 80.
    EXPECT_EQ(AutoWidth(12 * 6 + 3, 4), 12 * 6 + 4 + 4);

    // Raising the count brings the stored text into the layout without setting it again: 27
    // characters give 162 pixels, plus the gap of 8 makes 170.
    content.SetRowCount(1);
    content.SetCell(0, 1, QStringLiteral("A text of a row not shown"));
    EXPECT_EQ(Lay(content, {false, false, true}).Widths[0], 27 * 6 + ColumnGap);
}

TEST(InfoPanelLayout, AtMostSixteenRowsAndTextsOutsideTheTableAreIgnored) {
    TInfoPanelContent content;
    // A count above the limit is cut to 16 and not refused, so the valid rows are 0 to 15.
    content.SetRowCount(17);
    EXPECT_EQ(content.ShownRows(), 16);
    // Row 16 is the first one past the end. The setters answer false for a bad index, and reading
    // such a cell gives an empty text, so callers need no range check of their own.
    EXPECT_FALSE(content.SetCell(0, 16, QStringLiteral("x")));
    EXPECT_FALSE(content.SetCell(-1, 0, QStringLiteral("x")));
    EXPECT_FALSE(content.SetHeader(16, QStringLiteral("x")));
    EXPECT_TRUE(content.Cell(0, 16).isEmpty());
    // A negative count becomes 0, so loops over the shown rows simply do nothing.
    content.SetRowCount(-3);
    EXPECT_EQ(content.ShownRows(), 0);
}

TEST(InfoPanelLayout, HeightsShowExactlyTheRows) {
    // A row is one pixel lower than the height passed in, 13 giving 12 and 10 giving 9. With
    // glyphs it is never lower than GlyphSize, so 9 is raised and 12 is kept.
    EXPECT_EQ(RowHeight(13, true), 12);
    EXPECT_EQ(RowHeight(10, true), GlyphSize);
    EXPECT_EQ(RowHeight(10, false), 9);
    // Without rows the panel is one line and the 4 added at the end, 16 in all. The header option
    // adds nothing then.
    EXPECT_EQ(PanelHeight(12, 0, true, 4), 12 + 4);
    // With rows, each line takes its height plus one pixel: two rows give 26, plus 4 makes 30. The
    // header in the next case counts as a third line, which makes 43.
    EXPECT_EQ(PanelHeight(12, 2, false, 4), 13 * 2 + 4);
    EXPECT_EQ(PanelHeight(12, 2, true, 4), 13 * 3 + 4);
}

TEST(InfoPanelLayout, AWiderPanelKeepsItsRightEdge) {
    // The right edge lies at 300 + 120 = 420, so a width of 200 has to start at 220. Top and
    // height stay as they were.
    const QRect grown = KeepRightEdge(QRect(300, 10, 120, 20), 200);
    EXPECT_EQ(grown, QRect(220, 10, 200, 20));
}

TEST(InfoPanelLayout, TheColumnUnderTheMouse) {
    // The columns cover the pixels 0 to 19, 20 to 49 and 50 to 59. A column of width 0 covers no
    // pixel, so it can never be the answer, and positions before 0 or from 60 on give -1.
    const std::array<int, PanelColumns> widths{20, 0, 30, 0, 0, 10};
    EXPECT_EQ(ColumnAt(widths, -1), -1);
    EXPECT_EQ(ColumnAt(widths, 0), 0);
    EXPECT_EQ(ColumnAt(widths, 19), 0);
    EXPECT_EQ(ColumnAt(widths, 20), 2);  // column 1 is 0 wide
    EXPECT_EQ(ColumnAt(widths, 55), 5);
    EXPECT_EQ(ColumnAt(widths, 60), -1);
}

TEST(InfoPanelEdges, DroppedNearAnEdgeItSnaps) {
    const QRect screen(0, 0, 1280, 800);
    // At is the top left corner where the panel is dropped and Expected the corner after snapping.
    // What names the case when it fails.
    struct TCase {
        QPoint At;
        QPoint Expected;
        const char* What;
    } cases[] = {
        {{5, 100}, {0, 100}, "5 from the left"},
        {{20, 100}, {20, 100}, "20 from the left"},
        {{-30, 100}, {0, 100}, "beyond the left"},
        {{400, 7}, {400, 0}, "7 from the top"},
        {{400, 8}, {400, 8}, "8 from the top"},
        {{1280 - 200 - 7, 300}, {1080, 300}, "7 from the right"},
        {{1280 - 200 - 8, 300}, {1072, 300}, "8 from the right"},
        {{1200, 300}, {1080, 300}, "beyond the right"},
    };
    // An edge pulls when it is less than 8 pixels away or already passed, hence the pairs at 7 and
    // 8. For the right side the panel's width counts: from 1073 the gap to 1280 is 7 and the panel
    // moves to 1080, while at 1072 the gap is 8 and it stays.
    for (const TCase& c : cases)
        EXPECT_EQ(SnapToEdges(QRect(c.At, QSize(200, 30)), screen), c.Expected) << c.What;
    // A second screen has edges of its own.
    EXPECT_EQ(SnapToEdges(QRect(1285, 4, 200, 30), QRect(1280, 0, 1024, 768)), QPoint(1280, 0));
}

TEST(InfoPanelEdges, ShownItComesWhollyInsideItsScreen) {
    const QRect screen(0, 0, 800, 600);
    // Each axis is corrected by itself, and a corner that lies outside is moved no further than
    // needed.
    EXPECT_EQ(KeepInside(QRect(-50, -10, 200, 30), screen), QPoint(0, 0));
    // The furthest corner that still fits is the screen's size less the panel's: 800 - 200 = 600
    // and 600 - 30 = 570.
    EXPECT_EQ(KeepInside(QRect(700, 590, 200, 30), screen), QPoint(600, 570));
    EXPECT_EQ(KeepInside(QRect(100, 100, 200, 30), screen), QPoint(100, 100));
    // Wider than the screen: its left edge stays on it.
    EXPECT_EQ(KeepInside(QRect(100, 100, 1000, 30), screen), QPoint(0, 100));
    // The limit counts from the screen's own origin: a screen from 800 to 1600 allows a left edge
    // of at most 1400.
    EXPECT_EQ(KeepInside(QRect(2000, 100, 200, 30), QRect(800, 0, 800, 600)), QPoint(1400, 100));
    // The second point is where inside the panel the mouse took hold. Subtracting it keeps that
    // spot under the mouse during the drag instead of making the corner jump there.
    EXPECT_EQ(DragPosition(QPoint(500, 300), QPoint(12, 5)), QPoint(488, 295));
}

TEST(InfoPanelGraph, AHistoryKeepsTheNewestFirstAndOnlyWhereOneWasMade) {
    TGraphHistories graphs;
    // Reset is what makes a history. A sample for a cell without one is dropped and must not
    // create one.
    graphs.AddSample(3, 0, 100);
    EXPECT_EQ(graphs.History(3, 0), nullptr);

    graphs.Reset(3, 0);
    graphs.AddSample(3, 0, 10);
    graphs.AddSample(3, 0, 300);  // clamped
    graphs.AddSample(3, 0, -5);
    // Samples are limited to 0 to 255 as they are added, so -5 is stored as 0 and 300 as 255.
    // Places not yet filled read as 0.
    const TGraphHistory* h = graphs.History(3, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)[0], 0);
    EXPECT_EQ((*h)[1], 255);
    EXPECT_EQ((*h)[2], 10);
    EXPECT_EQ((*h)[3], 0);

    // Five more samples than fit are added, so those for i = 0 to 4 fall off the end. The last
    // place then holds i = 5, which is 5 % 200 + 1 = 6.
    for (int i = 0; i < GraphSamples + 5; ++i) graphs.AddSample(3, 0, i % 200 + 1);
    EXPECT_EQ((*graphs.History(3, 0))[GraphSamples - 1], 6);  // the oldest kept

    // Clear sets the samples to 0 but keeps the history, so later samples are still taken. Free
    // removes it, and the lookup gives null again.
    graphs.Clear(3, 0);
    EXPECT_EQ(*graphs.History(3, 0), TGraphHistory{});
    graphs.Clear(4, 0);  // none to clear: stays none
    EXPECT_EQ(graphs.History(4, 0), nullptr);
    graphs.Free(3, 0);
    EXPECT_EQ(graphs.History(3, 0), nullptr);
    // Both limits are counts, so the index equal to the limit is already outside. Reset has to
    // ignore it instead of writing past the table.
    graphs.Reset(3, GraphRowLimit);
    graphs.Reset(GraphColumns, 0);
    EXPECT_EQ(graphs.History(3, GraphRowLimit), nullptr);
}

TEST(InfoPanelGraph, ARemovedRowTakesItsHistoryAndTheLaterRowsMoveUp) {
    TGraphHistories graphs;
    for (int row = 0; row < 3; ++row) {
        graphs.Reset(4, row);
        graphs.AddSample(4, row, 10 * (row + 1));
    }
    // The rows hold 10, 20 and 30. Removing the middle one moves 30 to row 1, and row 2 must be
    // left without a history, or the same graph would show twice.
    graphs.RemoveRow(1);
    EXPECT_EQ((*graphs.History(4, 0))[0], 10);
    EXPECT_EQ((*graphs.History(4, 1))[0], 30);
    EXPECT_EQ(graphs.History(4, 2), nullptr);
    graphs.RemoveRow(7);  // beyond the rows: nothing
    EXPECT_EQ((*graphs.History(4, 1))[0], 30);
}

// ---- painting

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The columns of the image's bottom row that have the graph's colour.
QList<int> GraphColumnsOf(const QImage& image, const QColor& graph) {
    // Bars stand on the bottom of the cell, so this one row of pixels meets even the lowest bar.
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (Pixel(image, x, image.height() - 1) == graph) columns.append(x);
    return columns;
}

// Three colours that differ clearly, so a pixel tells whether background, text or graph was
// painted there.
const TCellColors Colors{QColor(240, 240, 240), QColor(0, 0, 255), QColor(255, 0, 0)};

TEST(InfoPanelPaint, ASixtyPixelCellShowsNineteenBarsNewestAtTheLeft) {
    // The results fit (width - 1) / 3 rounded down: 59 / 3 gives 19, 2 / 3 gives 0 and 3 / 3 gives
    // 1. A very wide cell is limited by the number of samples kept.
    EXPECT_EQ(GraphBarCount(60), 19);
    EXPECT_EQ(GraphBarCount(3), 0);
    EXPECT_EQ(GraphBarCount(4), 1);
    EXPECT_EQ(GraphBarCount(1000), GraphSamples);

    TGraphHistory history{};
    // Alternating heights, so each bar shows as a step of its own.
    for (int i = 0; i < GraphSamples; ++i) history[size_t(i)] = i % 2 ? 128 : 255;
    // Neither text nor glyph is passed, so nothing can cover the bars.
    const QImage cell =
        RenderDataCell(QSize(60, 12), 1.0, QString(), QFont(), Colors, &history, nullptr);
    ASSERT_FALSE(cell.isNull());
    const QList<int> columns = GraphColumnsOf(cell, Colors.Graph);
    ASSERT_EQ(columns.size(), 19 * GraphBarWidth);
    EXPECT_EQ(columns.first(), 0);
    EXPECT_EQ(columns.last(), 56);  // the last bar covers 54 to 57
    int bars = 0;
    // Steps from one bar's left pixel to the next. Row 1 separates the heights: a bar of 255
    // reaches up to it, while one of 128 ends at row 6.
    for (int x = 0; x < cell.width(); x += GraphBarWidth)
        if (Pixel(cell, x, cell.height() - 1) == Colors.Graph) {
            ++bars;
            // A full bar rises 11 of the 12 pixels.
            const bool tall = Pixel(cell, x, 1) == Colors.Graph;
            EXPECT_EQ(tall, (x / GraphBarWidth) % 2 == 0) << "bar at " << x;
        }
    EXPECT_EQ(bars, 19);

    // Only the newest sample: only the leftmost bar, 6 of 11 pixels high.
    TGraphHistory newest{};
    // 128 of 255 on 11 pixels is about 5.5 and becomes 6, so the bar fills the rows 6 to 11 and
    // row 5 is still background.
    newest[0] = 128;
    const QImage one =
        RenderDataCell(QSize(60, 12), 1.0, QString(), QFont(), Colors, &newest, nullptr);
    EXPECT_EQ(GraphColumnsOf(one, Colors.Graph), (QList<int>{0, 1, 2}));
    EXPECT_EQ(GraphBarHeight(128, 12), 6);
    EXPECT_EQ(Pixel(one, 0, 12 - 6), Colors.Graph);
    EXPECT_EQ(Pixel(one, 0, 12 - 7), Colors.Background);
}

TEST(InfoPanelPaint, AnAllZeroHistoryPaintsNoBars) {
    const TGraphHistory zeros{};
    const QImage cell =
        RenderDataCell(QSize(60, 12), 1.0, QString(), QFont(), Colors, &zeros, nullptr);
    // Stops at the first wrong pixel, as otherwise one fault could report up to 720 failures.
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            ASSERT_EQ(Pixel(cell, x, y), Colors.Background) << x << "," << y;
}

TEST(InfoPanelPaint, TheGlyphTakesTheTextColourAndTheTextFollowsIt) {
    QImage glyph(GlyphSize, GlyphSize, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    // One opaque pixel in a transparent glyph shows both rules of tinting: the colour is replaced,
    // the transparency is kept.
    glyph.setPixelColor(3, 4, Qt::black);
    const QImage tinted = TintedGlyph(glyph, Colors.Text);
    EXPECT_EQ(Pixel(tinted, 3, 4), Colors.Text);
    EXPECT_EQ(Pixel(tinted, 0, 0).alpha(), 0);

    const QImage cell =
        RenderDataCell(QSize(80, 14), 1.0, QStringLiteral("W"), QFont(), Colors, nullptr, &tinted);
    EXPECT_EQ(Pixel(cell, 3, 4 + 1), Colors.Text);  // centred: one pixel down
    // The text starts after the glyph.
    bool text = false;
    // Looks for any change from the background and not for the text colour, because smoothed
    // letter edges may be blends of the two.
    for (int x = GlyphSize + 1; x < 30 && !text; ++x)
        for (int y = 0; y < 14 && !text; ++y) text = Pixel(cell, x, y) != Colors.Background;
    EXPECT_TRUE(text);
    // The pixel column right after the glyph stays free as a gap to the text.
    for (int y = 0; y < 14; ++y) EXPECT_EQ(Pixel(cell, GlyphSize, y), Colors.Background);

    // No text: no glyph either.
    const QImage empty =
        RenderDataCell(QSize(80, 14), 1.0, QString(), QFont(), Colors, nullptr, &tinted);
    EXPECT_EQ(Pixel(empty, 3, 5), Colors.Background);
}

TEST(InfoPanelPaint, AHeaderCellHasItsLinesAndACellTooLargeToMakeFailsWithoutACrash) {
    // The size is given in logical pixels and the picture comes in device pixels, so 40 by 12 at
    // ratio 2 makes 80 by 24. The points checked below are device pixels, and those at 70 lie far
    // to the right of the letter.
    const QImage header = RenderHeaderCell(QSize(40, 12), 2.0, QStringLiteral("H"), QFont(),
                                           QColor(200, 200, 200), Qt::black);
    ASSERT_EQ(header.size(), QSize(80, 24));
    EXPECT_EQ(Pixel(header, 0, 20), QColor(Qt::black));
    EXPECT_EQ(Pixel(header, 70, 0), QColor(Qt::black));
    EXPECT_EQ(Pixel(header, 70, 20), QColor(200, 200, 200));

    // Failure is reported as a null image, both for a cell that is too wide and for one without
    // width, so callers have to test for it before drawing.
    EXPECT_TRUE(RenderDataCell(QSize(40000, 12), 1.0, QStringLiteral("x"), QFont(), Colors, nullptr,
                               nullptr)
                    .isNull());
    EXPECT_TRUE(
        RenderDataCell(QSize(0, 12), 1.0, QString(), QFont(), Colors, nullptr, nullptr).isNull());
}

TEST(InfoPanelColors, TheHeaderTextIsTheComplementUnlessThatCannotBeRead) {
    struct TCase {
        QColor Fill;
        QColor Text;
        const char* What;
    } cases[] = {
        {QColor(0xEF, 0xEF, 0xEF), QColor(0x10, 0x10, 0x10), "light button face"},
        {QColor(0x35, 0x35, 0x35), QColor(0xCA, 0xCA, 0xCA), "dark button face"},
        {QColor(0x80, 0x80, 0x80), QColor(Qt::black), "mid grey: the complement is #7F7F7F"},
        {QColor(0x70, 0x70, 0x70), QColor(Qt::white), "darker grey"},
        {QColor(0x00, 0x00, 0x80), QColor(0xFF, 0xFF, 0x7F), "navy"},
    };
    // The complement is 255 less each channel, so 0x35 gives 0xCA. Near the middle it falls too
    // close to the fill, and black or white is taken: on 0x80 black reaches about 5.3, on 0x70
    // white about 4.9.
    for (const TCase& c : cases) {
        EXPECT_EQ(HeaderTextColor(c.Fill), c.Text) << c.What;
        EXPECT_GE(ContrastRatio(HeaderTextColor(c.Fill), c.Fill), 4.5) << c.What;
    }
    // The largest ratio there is, 1.05 / 0.05. The darker colour comes first here, so the order of
    // the arguments must not matter.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

TEST(InfoPanelColors, ATextColourIsMadeReadableOnlyWhereItIsNot) {
    const QColor blue(0, 0, 255);
    // Blue on this light grey has a contrast of about 7.5 and is returned unchanged. On the dark
    // grey below it has only about 1.4 and must be lightened.
    EXPECT_EQ(ReadableTextColor(blue, QColor(0xEF, 0xEF, 0xEF)), blue);
    const QColor dark(0x35, 0x35, 0x35);
    const QColor lifted = ReadableTextColor(blue, dark);
    EXPECT_GE(ContrastRatio(lifted, dark), 4.5);
    EXPECT_GT(lifted.blue(), lifted.red());  // still a blue
}

TEST(InfoPanelColors, StoredColoursKeepTheirRedLowAndNameSystemColours) {
    QPalette palette;
    // Two unlike colours, so the result shows which palette role was asked.
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Highlight, QColor(4, 5, 6));
    // The lowest byte is red and the third one blue, the reverse of the usual web notation:
    // 0xFF0000 is blue and 255 is red.
    EXPECT_EQ(ColorFromSetting(0xFF0000, palette), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromSetting(255, palette), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromSetting(0x00123456, palette), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(ColorFromSetting(SystemButtonFace, palette), QColor(1, 2, 3));
    // The high bit marks a system colour and the low byte says which. The value does not fit a
    // positive int32_t, hence the cast. An unknown number falls back to the button colour.
    EXPECT_EQ(ColorFromSetting(int32_t(0x8000000Du), palette), QColor(4, 5, 6));
    EXPECT_EQ(ColorFromSetting(int32_t(0x800000FFu), palette), QColor(1, 2, 3));  // unknown
    EXPECT_TRUE(IsSystemColor(SystemButtonFace));
    EXPECT_FALSE(IsSystemColor(255));
    EXPECT_EQ(ColorToSetting(QColor(0x56, 0x34, 0x12)), 0x00123456);
}

TEST(InfoPanelVisibility, TheThreeModes) {
    EXPECT_FALSE(PanelShouldShow(PvNever, 3));
    EXPECT_TRUE(PanelShouldShow(PvAlways, 0));
    EXPECT_FALSE(PanelShouldShow(PvAutomatic, 0));
    // In automatic mode a count of one is enough to show the panel. A mode outside the three, such
    // as 7, hides it whatever the count.
    EXPECT_TRUE(PanelShouldShow(PvAutomatic, 1));
    EXPECT_FALSE(PanelShouldShow(7, 1));
}

// ---- the stored settings

class InfoPanelSettings : public testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so this runs again and no test reads
    // settings that another one wrote.
    QString File = NewTempDir(QStringLiteral("panel")) + QStringLiteral("/Orvane.conf");
};

TEST_F(InfoPanelSettings, AnEmptyStoreGivesTheDefaults) {
    TSettingsStore store(File);
    const TInfoPanelSettings s = TInfoPanelSettings::Load(store, 1280);
    EXPECT_EQ(s.Placement, QRect(300, 0, 120, 23));
    EXPECT_FALSE(s.ShowHeader);
    EXPECT_TRUE(s.ShowGlyphs);
    EXPECT_EQ(s.Visible, PvAutomatic);
    EXPECT_TRUE(s.AutoSize);
    EXPECT_FALSE(s.RightAlign);
    // With nothing stored, Right is derived from the screen width passed in, 1280 - 50, and not
    // from the default placement, whose right edge is at 420.
    EXPECT_EQ(s.Right, 1230);
    EXPECT_EQ(s.BgColor, int32_t(0x8000000Fu));
    EXPECT_EQ(s.FontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(s.FontSize, 8);
    // Red is the low byte here too, so the default text is blue and the default graph red.
    EXPECT_EQ(s.FontColor, 0xFF0000);
    EXPECT_EQ(s.FontStyle, 0);
    EXPECT_EQ(s.GraphColor, 255);
}

TEST_F(InfoPanelSettings, UnusableValuesFallBackAndHighStyleBitsAreIgnored) {
    {
        // The inner block ends this store before a second one opens the same file, so the values
        // checked are those read back from it.
        TSettingsStore store(File);
        const QString section = TInfoPanelSettings::Section();
        store.WriteText(section, QStringLiteral("Visible"), QStringLiteral("7"));
        store.WriteText(section, QStringLiteral("FontSize"), QStringLiteral("-3"));
        store.WriteText(section, QStringLiteral("FontName"), QStringLiteral("   "));
        store.WriteText(section, QStringLiteral("FontStyle"), QStringLiteral("255"));
        store.WriteText(section, QStringLiteral("ShowHeader"), QStringLiteral("yes"));
        store.WriteText(section, QStringLiteral("BgColor"), QStringLiteral("0x00FF00"));
        store.WriteBinary(section, QStringLiteral("Placement"), QByteArray(40, '\1'));
    }
    TSettingsStore store(File);
    const TInfoPanelSettings s = TInfoPanelSettings::Load(store, 1280);
    EXPECT_EQ(s.Visible, PvAutomatic);
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_EQ(s.FontName, QStringLiteral("MS Sans Serif"));
    // Only the four low bits are styles, so 255 is cut to 15 and not replaced by the default.
    EXPECT_EQ(s.FontStyle, 15);
    EXPECT_FALSE(s.ShowHeader);
    // A number written in hexadecimal is accepted as it is, unlike the other values here.
    EXPECT_EQ(s.BgColor, 0x00FF00);
    EXPECT_EQ(s.Placement, TInfoPanelSettings::DefaultPlacement());
}

TEST_F(InfoPanelSettings, WhatIsSavedReadsBackAndSystemColoursStayNamed) {
    // Each value set below differs from its default, so a field that Save or Load forgets would
    // come back as the default and fail.
    TInfoPanelSettings s;
    s.Placement = QRect(-20, 40, 333, 27);
    s.ShowHeader = true;
    s.ShowGlyphs = false;
    s.Visible = PvAlways;
    s.AutoSize = false;
    s.RightAlign = true;
    // As a signed number this is -2147483648 + 5, the decimal text expected below. Storing the
    // resolved colour instead would stop it from following the desktop's palette.
    s.BgColor = int32_t(0x80000005u);
    s.FontName = QStringLiteral("DejaVu Sans");
    s.FontSize = 11;
    s.FontColor = 0x123456;
    s.FontStyle = FsBold | FsStrikeOut;
    s.GraphColor = 0x00FF00;
    {
        TSettingsStore store(File);
        EXPECT_EQ(s.Save(store, true), 0);
    }
    TSettingsStore store(File);
    // As the settings file holds it: a signed decimal text.
    EXPECT_EQ(store.ReadText(TInfoPanelSettings::Section(), QStringLiteral("BgColor"), QString()),
              QStringLiteral("-2147483643"));
    const TInfoPanelSettings r = TInfoPanelSettings::Load(store, 1280);
    EXPECT_EQ(r.Placement, s.Placement);
    // Right was never set above. Load takes it from the stored placement: -20 + 333 = 313.
    EXPECT_EQ(r.Right, 313);
    EXPECT_EQ(r.ShowHeader, true);
    EXPECT_EQ(r.ShowGlyphs, false);
    EXPECT_EQ(r.Visible, PvAlways);
    EXPECT_EQ(r.AutoSize, false);
    EXPECT_EQ(r.RightAlign, true);
    EXPECT_EQ(r.BgColor, s.BgColor);
    EXPECT_EQ(r.FontName, s.FontName);
    EXPECT_EQ(r.FontSize, 11);
    EXPECT_EQ(r.FontColor, 0x123456);
    EXPECT_EQ(r.FontStyle, FsBold | FsStrikeOut);
    EXPECT_EQ(r.GraphColor, 0x00FF00);
    // Decodes the stored bytes directly, because the loaded settings show the rectangle but not
    // the show command kept beside it.
    TPlacement placement;
    ASSERT_TRUE(TPlacement::FromBytes(
        store.ReadBinary(TInfoPanelSettings::Section(), QStringLiteral("Placement")), &placement));
    EXPECT_EQ(placement.ShowCommand, SwNormal);
}

}  // namespace
