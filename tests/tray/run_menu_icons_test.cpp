/*
 * Checks the pictures beside the run menu's entries: the grey copy used for disabled entries, and
 * the way from an icon file name to a loaded icon. That way has two steps, which are tested both
 * together and apart: ResolveIconSource decides where a picture comes from, and LoadIcon fetches
 * it. The helpers build the PNG and ICO bytes in memory, so the expected colours are known
 * exactly. The tests use QPixmap and QIcon, so a QGuiApplication has to exist while they run.
 */
#include "tray/run_menu_icons.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>

#include "test_support.h"
#include "tray/tray_pictures.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The format is named because a buffer has no file name whose ending could tell it.
QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage Filled(int size, QColor color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Writes the low byte first, as the ICO format wants, whatever the byte order of the machine:
// 0x1234 becomes 34 12.
void Append16(QByteArray* out, int v) {
    out->append(char(v & 0xFF));
    out->append(char((v >> 8) & 0xFF));
}
// The low half goes first, so 38 becomes 26 00 00 00 in hexadecimal.
void Append32(QByteArray* out, qint64 v) {
    Append16(out, int(v & 0xFFFF));
    Append16(out, int((v >> 16) & 0xFFFF));
}

// An .ico file whose frames are the images, each stored as PNG.
QByteArray IcoOf(const QList<QImage>& frames) {
    // The file starts with a 6-byte header: a zero, the type 1 for icons, and the number of
    // frames.
    QByteArray out;
    Append16(&out, 0);
    Append16(&out, 1);
    Append16(&out, int(frames.size()));
    // The pictures are encoded before the directory is written, because its entries state their
    // sizes and positions.
    QList<QByteArray> pngs;
    for (const QImage& f : frames) pngs << PngOf(f);
    // Picture data begins after the header and one 16-byte directory entry per frame. With two
    // frames the first picture sits at 6 + 32 = 38, and the second follows right after it.
    qint64 offset = 6 + 16 * frames.size();
    for (int i = 0; i < frames.size(); ++i) {
        // Width and height have one byte each. A size of 256 would wrap to 0, which is how the
        // format writes 256.
        out.append(char(frames[i].width()));
        out.append(char(frames[i].height()));
        out.append(char(0));
        out.append(char(0));
        Append16(&out, 1);
        Append16(&out, 32);
        Append32(&out, pngs[i].size());
        Append32(&out, offset);
        offset += pngs[i].size();
    }
    // The data must follow in the order of the directory entries, or the offsets written above
    // would point at the wrong pictures.
    for (const QByteArray& png : pngs) out += png;
    return out;
}

TEST(GrayPicture, EveryPixelTakesItsGreyLevel) {
    // The grey level is 153 plus four tenths of the colours' mean, so black becomes 153 and white
    // stays 255. For (128, 128, 0) the mean is 85, which gives 34 and then 187. Alpha is kept, and
    // a fully transparent pixel is not changed at all.
    const struct {
        QRgb In;
        QRgb Out;
    } cases[] = {
        {qRgba(0, 0, 0, 255), qRgba(153, 153, 153, 255)},
        {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
        // (10 + 20 + 31) div 3 = 20, 20 * 400 div 1000 = 8.
        {qRgba(10, 20, 31, 255), qRgba(161, 161, 161, 255)},
        // The old transparent key colour is a colour like any other.
        {qRgba(128, 128, 0, 255), qRgba(187, 187, 187, 255)},
        {qRgba(255, 0, 0, 128), qRgba(187, 187, 187, 128)},
        {qRgba(90, 200, 10, 0), qRgba(90, 200, 10, 0)},
    };
    // One pixel per case in a single row. The format without premultiplied alpha matters for the
    // last case: with premultiplied alpha a transparent pixel could not keep its colour.
    QImage image(int(std::size(cases)), 1, QImage::Format_ARGB32);
    for (int i = 0; i < int(std::size(cases)); ++i) image.setPixel(i, 0, cases[i].In);
    const QImage gray = GrayImage(image);
    for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(gray.pixel(i, 0), cases[i].Out) << i;
    // Both divisions cut off: 4 div 3 is 1, and 400 div 1000 is 0, so nothing is added to 153.
    // Rounding only at the end would give 154.
    EXPECT_EQ(GrayLevel(1, 1, 2), 153);
}

TEST(GrayPicture, TheDisabledPictureIsTheGreyCopy) {
    const QIcon icon(QPixmap::fromImage(Filled(16, QColor(200, 40, 40))));
    const QIcon both = WithGrayDisabled(icon);
    const QImage normal = both.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = both.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(QColor(normal.pixel(8, 8)), QColor(200, 40, 40));
    // (200 + 40 + 40) div 3 = 93, 93 * 400 div 1000 = 37, so the expected grey is 153 + 37 = 190.
    const int g = GrayLevel(200, 40, 40);
    EXPECT_EQ(QColor(disabled.pixel(8, 8)), QColor(g, g, g));
}

TEST(EntryIcons, AnIcoFileGivesTheFrameOfItsIndex) {
    const QString file = NewTempDir() + QStringLiteral("/two.ico");
    WriteFile(file, IcoOf({Filled(16, Qt::red), Filled(16, Qt::blue)}));
    // An icon that did not load becomes an invalid colour. This lets the checks below tell "no
    // such frame" from a wrong frame: an index past the end or below zero gives no icon instead of
    // falling back to the first frame.
    const auto color = [&](int index) {
        const QIcon icon = LoadIcon(ResolveIconSource(file, index));
        return icon.isNull() ? QColor()
                             : QColor(icon.pixmap(QSize(16, 16), 1.0).toImage().pixel(4, 4));
    };
    EXPECT_EQ(color(0), QColor(Qt::red));
    EXPECT_EQ(color(1), QColor(Qt::blue));
    EXPECT_FALSE(color(2).isValid());
    EXPECT_FALSE(color(-1).isValid());
}

TEST(EntryIcons, ImageFilesAndOurOwnPicturesLoad) {
    const QString dir = NewTempDir();
    const QString png = WriteFile(dir + QStringLiteral("/p.png"), PngOf(Filled(16, Qt::green)));
    const QString broken = WriteFile(dir + QStringLiteral("/broken.png"), "not a picture");
    const QString xpm = dir + QStringLiteral("/p.xpm");
    // Stops the test if the XPM cannot be written, since the load check on it would then tell
    // nothing about LoadIcon.
    ASSERT_TRUE(Filled(8, Qt::yellow).save(xpm, "XPM"));
    EXPECT_FALSE(LoadIcon(ResolveIconSource(png, 0)).isNull());
    EXPECT_FALSE(LoadIcon(ResolveIconSource(xpm, 0)).isNull());
    // The ending .png alone is not enough; content that cannot be decoded gives a null icon, just
    // as a missing file does.
    EXPECT_TRUE(LoadIcon(ResolveIconSource(broken, 0)).isNull());
    EXPECT_TRUE(LoadIcon(ResolveIconSource(dir + QStringLiteral("/none.png"), 0)).isNull());
    EXPECT_FALSE(LoadIcon(ResolveIconSource(FolderIconFile(), 0)).isNull());
    for (int i = 0; i < TrayPictureCount; ++i) {
        // A size of 22 at a device pixel ratio of 2 asks for 44 real pixels a side.
        const QImage picture = TrayPicture(i).pixmap(QSize(22, 22), 2.0).toImage();
        EXPECT_EQ(picture.size(), QSize(44, 44)) << i;  // drawn, so crisp at ratio 2
    }
}

TEST(EntryIcons, WhereAnIconComesFrom) {
    const QString dir = NewTempDir();
    const QString tool = WriteFile(dir + QStringLiteral("/tool"), "#!/bin/sh\n");
    // Without the execute permission this file would be judged by its type, as notes.txt is, and
    // not as a program.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString text = WriteFile(dir + QStringLiteral("/notes.txt"), "notes");
    const QString png = WriteFile(dir + QStringLiteral("/own.png"), PngOf(Filled(16, Qt::green)));
    const QString byPath =
        WriteFile(dir + QStringLiteral("/a.desktop"),
                  QStringLiteral("[Desktop Entry]\nIcon=%1\n").arg(png).toUtf8());
    // The icon name carries an ending on purpose: the expected theme name below is
    // "utilities-terminal" without ".png".
    const QString byName = WriteFile(dir + QStringLiteral("/b.desktop"),
                                     "[Desktop Entry]\nName=B\nIcon=utilities-terminal.png\n");
    const QString none = WriteFile(dir + QStringLiteral("/c.desktop"), "[Desktop Entry]\nName=C\n");

    // A bare name that is no file is tried as a theme icon name, while a full path to nothing
    // gives None. In a desktop file an absolute Icon path is used as an image and a name goes to
    // the theme. Without an Icon line the generic executable icon is the first choice, so no
    // fallback is left to name.
    const struct {
        QString File;
        TIconSource::TKind Kind;
        QString Name;
        QString Fallback;
    } cases[] = {
        // An executable without a picture: the theme's, by its name or the generic one.
        {tool, TIconSource::Theme, QStringLiteral("tool"), ExecutableIconName},
        {QStringLiteral("sh"), TIconSource::Theme, QStringLiteral("sh"), ExecutableIconName},
        {dir, TIconSource::Theme, FolderIconName, QString()},
        {text, TIconSource::Theme, QStringLiteral("text-plain"), QStringLiteral("text-x-generic")},
        {QStringLiteral("utilities-terminal"), TIconSource::Theme,
         QStringLiteral("utilities-terminal"), QString()},
        {byPath, TIconSource::Image, png, QString()},
        {byName, TIconSource::Theme, QStringLiteral("utilities-terminal"), ExecutableIconName},
        {none, TIconSource::Theme, ExecutableIconName, QString()},
        {dir + QStringLiteral("/none.desktop"), TIconSource::None, QString(), QString()},
        {dir + QStringLiteral("/none"), TIconSource::None, QString(), QString()},
        {QString(), TIconSource::None, QString(), QString()},
    };
    for (const auto& c : cases) {
        // Only the decision is compared and nothing is loaded, so the result does not depend on
        // which icons the installed theme has.
        const TIconSource source = ResolveIconSource(c.File, 0);
        EXPECT_EQ(source.Kind, c.Kind) << c.File.toStdString();
        EXPECT_EQ(source.Name, c.Name) << c.File.toStdString();
        EXPECT_EQ(source.Fallback, c.Fallback) << c.File.toStdString();
    }
}

}  // namespace
