// The panel's counters measured and drawn from their characters' glyphs: the
// same widths and pixels as Qt's own layout, and everything else left to Qt.
#include "infopanel/panel_text.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "infopanel/info_panel_paint.h"

using namespace orvane;

namespace {

// Both ways must follow the same flags. Qt::TextDontClip is not among them, so drawText cuts the
// text at its rectangle and the quick way has to do the same.
constexpr int Flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// Digits with the signs and units around them: separators, brackets, a minus, and the letters of
// kb/s and Mb.
const QStringList Counters = {
    QStringLiteral("0:00:05=$0.00"),    QStringLiteral("250b=$0.00 (0.08kb/s)"),
    QStringLiteral("1.25Mb=$1,234.50"), QStringLiteral("12:34:56 [100:00:00=$12.50]"),
    QStringLiteral("-0:00:01"),         QStringLiteral("(0.00kb/s)"),
};

// Tries the quick way first and lets Qt draw when quick is null or declines, so a picture always
// comes back. Callers need usedQuick to know which of the two made it.
QImage Drawn(const QFont& font, qreal ratio, const QString& text, TPanelText* quick,
             bool* usedQuick) {
    QImage image(int(std::ceil(220 * ratio)), int(std::ceil(24 * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(30, 40, 50));
    QPainter p(&image);
    p.setPen(QColor(250, 220, 90));
    // Lower than the larger fonts' lines, narrower than the longer texts: both cut.
    const QRect place(3, 0, 210, 16);
    *usedQuick = quick && quick->Draw(p, place, text, ratio);
    if (!*usedQuick) {
        // The font is set for Qt's drawing alone, since the quick way got its font when it was
        // constructed.
        p.setFont(font);
        p.drawText(place, Flags, text);
    }
    return image;
}

// The text drawn in place by Qt and the quick way, each on a white picture of
// size: false when they differ. used tells whether the quick way drew it.
bool DrawnAsQtDraws(const QFont& font, TPanelText& quick, qreal ratio, const QSize& size,
                    const QRect& place, const QString& text, bool* used) {
    QImage byQt(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)),
                QImage::Format_RGB32);
    byQt.setDevicePixelRatio(ratio);
    byQt.fill(Qt::white);
    // Copied after the fill, so both pictures start with the same size, ratio and background.
    // Painting on one detaches it and leaves the other alone.
    QImage byGlyphs = byQt;
    {
        // The painter ends with its block, before the pictures are compared or drawn on again.
        QPainter p(&byQt);
        p.setFont(font);
        p.drawText(place, Flags, text);
    }
    {
        QPainter p(&byGlyphs);
        *used = quick.Draw(p, place, text, ratio);
    }
    // Declining is allowed and counts as agreement. What may not happen is to draw the text and
    // draw it differently.
    return !*used || byGlyphs == byQt;
}

// The default font is always there, so the tests have something to run on. The named families are
// added where they are installed, since Qt would silently replace a missing one.
QList<QFont> Fonts() {
    QList<QFont> fonts = {QFont()};
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        fonts.append(QFont(QStringLiteral("DejaVu Sans"), 9));
        QFont bold(QStringLiteral("DejaVu Sans"), 14);
        bold.setBold(true);
        fonts.append(bold);
        QFont italic(QStringLiteral("DejaVu Serif"), 11);
        italic.setItalic(true);
        fonts.append(italic);
    }
    return fonts;
}

TEST(PanelText, CountersHaveQtsWidthsAndPixels) {
    for (const QFont& font : Fonts()) {
        TPanelText quick(font);
        const QFontMetrics metrics(font);
        for (const QString& text : Counters) {
            // A negative width means the text or font is left to Qt, so there is nothing to
            // compare.
            const int width = quick.Width(text);
            if (width >= 0) {
                EXPECT_EQ(width, metrics.horizontalAdvance(text)) << text.toStdString();
            }
            for (qreal ratio : {1.0, 2.0}) {
                bool used = false, none = false;
                const QImage fast = Drawn(font, ratio, text, &quick, &used);
                const QImage slow = Drawn(font, ratio, text, nullptr, &none);
                // When the quick way declines, both pictures are Qt's and this holds trivially.
                // That it really gets used is checked in a later test with a known font.
                EXPECT_TRUE(fast == slow)
                    << font.key().toStdString() << " " << ratio << " " << text.toStdString();
            }
        }
    }
}

TEST(PanelText, ATextCutAtAnyWidthIsCutAsQtCutsIt) {
    // An italic glyph's ink reaches past its advance: where the rectangle ends
    // between the two, Qt cuts the text.
    QList<QFont> fonts = Fonts();
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Nimbus Roman", "C059", "Z003"}) {
        for (bool bold : {false, true}) {
            QFont slanted(QString::fromLatin1(family), 22);
            slanted.setBold(bold);
            slanted.setItalic(true);
            // QFontInfo tells which family Qt really took. A substitute for a missing one is not
            // added.
            if (QFontInfo(slanted).family().startsWith(QLatin1String(family)))
                fonts.append(slanted);
        }
    }
    for (const QFont& font : fonts) {
        TPanelText quick(font);
        const QString text = QStringLiteral("7/7");
        const int advance = QFontMetrics(font).horizontalAdvance(text);
        for (qreal ratio : {1.0, 2.0}) {
            // Runs from 2 pixels short of the advance to 12 past it, so the rectangle's end passes
            // through the last glyph's overhanging ink.
            for (int w = advance - 2; w <= advance + 12; ++w) {
                bool used = false;
                // The picture is 4 pixels wider than the rectangle, 2 on each side, so ink that
                // escapes the cut becomes visible.
                EXPECT_TRUE(DrawnAsQtDraws(font, quick, ratio, QSize(w + 4, 40), QRect(2, 0, w, 40),
                                           text, &used))
                    << font.key().toStdString() << " " << ratio << " width " << w;
            }
        }
    }
}

TEST(PanelText, DrawingOnlyWhatChangedLeavesTheTextAsAWholeDrawingDoes) {
    // before, after: digits that tick, texts that grow or shrink, a middle
    // that moves what follows, and one that does not.
    const QList<std::pair<QString, QString>> changes = {
        {QStringLiteral("0:00:05=$0.00"), QStringLiteral("0:00:06=$0.00")},
        {QStringLiteral("0:00:09=$0.00"), QStringLiteral("0:00:10=$0.01")},
        {QStringLiteral("0:59:59=$1.00"), QStringLiteral("1:00:00=$1.00")},
        {QStringLiteral("9.99kb=$0.00"), QStringLiteral("10.00kb=$0.00")},
        {QStringLiteral("1.25Mb=$1,234.50"), QStringLiteral("1.25Mb=$1,234.5")},
        {QStringLiteral("7/7"), QStringLiteral("7/1")},
        {QStringLiteral("(1.00kb/s)"), QStringLiteral("(0.00kb/s)")},
    };
    QList<QFont> fonts = Fonts();
    // Large and slanted, so neighbouring glyphs can reach into each other's space and repainting
    // one may touch the ink of the next.
    QFont slanted(QStringLiteral("DejaVu Serif"), 22);
    slanted.setItalic(true);
    fonts.append(slanted);
    const QColor background(30, 40, 50);
    const QRect place(3, 0, 210, 30);
    // Counts the pairs really compared, because a font the quick way declines is skipped without a
    // failure.
    int checked = 0;
    for (const QFont& font : fonts) {
        TPanelText quick(font);
        for (qreal ratio : {1.0, 2.0}) {
            auto image = [ratio, &background] {
                QImage i(int(std::ceil(220 * ratio)), int(std::ceil(32 * ratio)),
                         QImage::Format_RGB32);
                i.setDevicePixelRatio(ratio);
                i.fill(background);
                return i;
            };
            for (const auto& [before, after] : changes) {
                const std::string what = font.key().toStdString() + " " + std::to_string(ratio) +
                                         " " + before.toStdString() + " -> " + after.toStdString();
                // shown gets the old text and then the repainted part, whole gets the new text on
                // a fresh background. They must end up equal.
                QImage shown = image(), whole = image();
                bool drawn = false;
                {
                    QPainter p(&shown);
                    p.setPen(Qt::white);
                    drawn = quick.Draw(p, place, before, ratio);
                }
                if (!drawn) continue;  // left to Qt: nothing to check
                // The rectangle has to cover the ink of both texts wherever they differ: the old
                // ink to erase it, the new to draw it.
                const QRect part = quick.Changed(place, before, after, ratio);
                ASSERT_FALSE(part.isNull()) << what;
                // A part as wide as the cell would be correct but save nothing.
                EXPECT_LT(part.width(), place.width()) << what;
                {
                    // As the grid paints a part of a cell: clipped to it, on its background.
                    QPainter p(&shown);
                    // The clip comes before the fill and the text, so neither can touch pixels
                    // outside the part, where the old drawing has to remain valid.
                    p.setClipRect(part);
                    p.fillRect(part, background);
                    p.setPen(Qt::white);
                    EXPECT_TRUE(quick.Draw(p, place, after, ratio, &part)) << what;
                }
                {
                    QPainter p(&whole);
                    p.setPen(Qt::white);
                    quick.Draw(p, place, after, ratio);
                }
                // A difference means that old ink was left behind, or that ink shared with an
                // unchanged neighbour was erased and not drawn again.
                EXPECT_TRUE(shown == whole) << what;
                ++checked;
            }
            // Null stands for two cases: equal texts, where nothing needs painting, and below a
            // text the quick way cannot handle. A caller cannot tell them apart from the result
            // alone.
            EXPECT_TRUE(quick.Changed(place, changes[0].first, changes[0].first, ratio).isNull());
            EXPECT_TRUE(
                quick.Changed(place, QStringLiteral("5 руб."), changes[0].first, ratio).isNull());
        }
    }
    // Without this the test would pass even if every font had been skipped.
    EXPECT_GT(checked, 0) << "no font took the quick way";
}

TEST(PanelText, ATextInACellOfAnyHeightIsCutAsQtCutsIt) {
    // Cells lower than the line, and around its height: Qt clips to the cell;
    // where no ink is cut, the quick way draws without a clip. At 1.5 the cell
    // starts between two pixels of the device.
    QList<QFont> fonts = Fonts();
    fonts.append(QFont(QFont().family(), 20));
    for (const QFont& font : fonts) {
        TPanelText quick(font);
        const int line = QFontMetrics(font).height();
        // At 1.5 the cell's top of 3 falls on device pixel 4.5, so the rounding of the clip must
        // match Qt's as well.
        for (qreal ratio : {1.0, 1.5, 2.0}) {
            for (const QString& text : {Counters[0], Counters[1], Counters[3]}) {
                // Ten heights, from 8 below the line height to 1 above it, take in both cut and
                // uncut ink.
                for (int h = line - 8; h <= line + 1; ++h) {
                    bool used = false;
                    // The picture reaches at least 4 pixels below the tallest cell, so ink drawn
                    // past the bottom is noticed.
                    EXPECT_TRUE(DrawnAsQtDraws(font, quick, ratio, QSize(260, line + 8),
                                               QRect(2, 3, 250, h), text, &used))
                        << font.key().toStdString() << " " << ratio << " height " << h << " "
                        << text.toStdString();
                }
            }
        }
    }
}

// The comparisons above also accept a quick way that always declines. This one demands that it
// draws, on a font that is known to qualify.
TEST(PanelText, TheDesktopsUsualFontTakesTheQuickWay) {
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TPanelText quick(QFont(QStringLiteral("DejaVu Sans"), 9));
    EXPECT_GT(quick.Width(Counters[0]), 0);
    bool used = false;
    Drawn(QFont(QStringLiteral("DejaVu Sans"), 9), 1.0, Counters[0], &quick, &used);
    EXPECT_TRUE(used);
}

TEST(PanelText, OtherTextsAndDecoratedFontsAreLeftToQt) {
    QFont font;
    TPanelText quick(font);
    // Letters outside the counters' set are refused. A pair such as AV is usually kerned, so its
    // width is not the sum of its two glyphs.
    for (const QString& text : {QStringLiteral("5 руб."), QStringLiteral("€1.00"),
                                QStringLiteral("AV"), QStringLiteral("Dialing")}) {
        EXPECT_EQ(quick.Width(text), -1) << text.toStdString();
        // Starts as true, so the check below can pass only when the drawing has set it to false.
        bool used = true;
        Drawn(font, 1.0, text, &quick, &used);
        EXPECT_FALSE(used) << text.toStdString();
    }
    bool used = true;
    Drawn(font, 1.0, QString(), &quick, &used);
    EXPECT_FALSE(used);

    // The underline is not part of any glyph, so a text put together from glyphs would lack it.
    QFont underlined = font;
    underlined.setUnderline(true);
    TPanelText plain(underlined);
    Drawn(underlined, 1.0, Counters[0], &plain, &used);
    EXPECT_FALSE(used);
}

TEST(PanelText, ACellDrawnTheQuickWayIsTheSameCell) {
    const TCellColors colors{QColor(255, 255, 225), QColor(20, 20, 120), QColor(120, 200, 120)};
    // Samples 0 and 2 with a zero between them put the text partly over bars and partly over plain
    // background, so its smoothed edges blend with both.
    TGraphHistory history{};
    history[0] = 200;
    history[2] = 90;
    QImage glyph(12, 12, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    glyph.setPixelColor(2, 2, colors.Text);
    const QFont font;
    TPanelText quick(font);
    for (qreal ratio : {1.0, 2.0}) {
        // The glyph keeps its 12 device pixels, so at ratio 2 it covers 6 logical ones and is
        // drawn without scaling in a cell of the same ratio.
        glyph.setDevicePixelRatio(ratio);
        // The two calls differ in the last argument alone, so any difference comes from how the
        // text was drawn.
        const QImage fast = RenderDataCell(QSize(150, 14), ratio, Counters[1], font, colors,
                                           &history, &glyph, &quick);
        const QImage slow =
            RenderDataCell(QSize(150, 14), ratio, Counters[1], font, colors, &history, &glyph);
        EXPECT_TRUE(fast == slow) << ratio;
    }
}

}  // namespace
