/*
 * Finds the icon that belongs to a file or program name, loads it and makes the gray form for
 * disabled entries. ResolveIconSource only decides, answering with a source that names an image
 * file or a theme icon; LoadIcon turns that source into a QIcon, which is null when nothing can be
 * loaded. WithGrayDisabled works on any loaded icon and draws its gray pictures with GrayImage.
 * ChooseIconThemeFallback changes a setting of the whole application, so it belongs before the
 * first theme icon is loaded.
 */
#include "tray/run_menu_icons.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>

#include "tray/run_menu_ini.h"

namespace orvane {

namespace {

bool HasSuffix(const QString& name, std::initializer_list<const char*> suffixes) {
    for (const char* suffix : suffixes)
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
    return false;
}

bool IsImageFileName(const QString& name) {
    return HasSuffix(name, {".png", ".svg", ".svgz", ".xpm", ".ico"});
}

bool IsIcoFileName(const QString& name) { return HasSuffix(name, {".ico"}); }

TIconSource ImageSource(const QString& path, int index) {
    TIconSource source;
    if (!QFileInfo(path).isFile()) return source;
    source.Kind = TIconSource::Image;
    source.Name = path;
    // The index picks a picture only in an .ico file; for other formats it is ignored.
    source.Frame = IsIcoFileName(path) ? index : 0;
    return source;
}

TIconSource ThemeSource(const QString& name, const QString& fallback = QString()) {
    TIconSource source;
    source.Kind = TIconSource::Theme;
    source.Name = name;
    source.Fallback = fallback;
    return source;
}

// The Icon= of a desktop entry: an image file when it is a path, else a theme name.
TIconSource DesktopFileIcon(const QString& path) {
    const QString icon =
        TRunMenuIni::ReadFile(path).Value(QStringLiteral("Desktop Entry"), QStringLiteral("Icon"));
    if (icon.isEmpty()) return ThemeSource(ExecutableIconName);
    if (icon.startsWith(u'/')) return ImageSource(icon, 0);
    // Theme names come without a suffix, though some files give one.
    QString name = icon;
    // "org.example.app.svg" becomes "org.example.app"; a name such as "org.example.app" has no
    // image suffix and keeps its dots.
    if (IsImageFileName(name)) name.truncate(name.lastIndexOf(u'.'));
    return ThemeSource(name, ExecutableIconName);
}

QIcon ThemeIcon(const QString& name) { return name.isEmpty() ? QIcon() : QIcon::fromTheme(name); }

}  // namespace

void ChooseIconThemeFallback() {
    const QString hicolor = QStringLiteral("hicolor");
    const QString theme = QIcon::themeName();
    const QString fallback = QIcon::fallbackThemeName();
    // A theme or fallback other than hicolor is already a real choice and is left alone.
    if ((!theme.isEmpty() && theme != hicolor) || (!fallback.isEmpty() && fallback != hicolor))
        return;
    // The names are the outer loop, so their order outranks that of the folders: Adwaita in the
    // last search folder wins over breeze in the first. If none is installed, the setting stays as
    // it was.
    for (const char* name : {"Adwaita", "breeze", "oxygen", "Tango", "gnome"}) {
        for (const QString& folder : QIcon::themeSearchPaths()) {
            if (!QFileInfo::exists(folder + u'/' + QLatin1String(name) +
                                   QStringLiteral("/index.theme")))
                continue;
            QIcon::setFallbackThemeName(QLatin1String(name));
            return;
        }
    }
}

TIconSource ResolveIconSource(const QString& file, int index) {
    if (file.trimmed().isEmpty()) return TIconSource();
    const bool isPath = file.contains(u'/');
    // A path starting with ":/" is a Qt resource and is treated as an image whatever its suffix.
    if (file.startsWith(QLatin1String(":/")) || IsImageFileName(file))
        return ImageSource(file, index);
    if (HasSuffix(file, {".desktop"})) {
        const QString path =
            isPath ? file : QStandardPaths::locate(QStandardPaths::ApplicationsLocation, file);
        if (path.isEmpty() || !QFileInfo(path).isFile()) return TIconSource();
        return DesktopFileIcon(path);
    }
    if (!isPath) {
        // A program on PATH by its name, whose icon the theme often has by that name.
        if (!QStandardPaths::findExecutable(file).isEmpty())
            return ThemeSource(file, ExecutableIconName);
        // Nothing on PATH has this name, so it is taken as a plain theme name with no fallback.
        return ThemeSource(file);
    }
    const QFileInfo info(file);
    if (info.isDir()) return ThemeSource(FolderIconName);
    if (!info.isFile()) return TIconSource();
    // "/usr/bin/tool" asks the theme for "tool" first, then for the general executable icon.
    if (info.isExecutable()) return ThemeSource(info.fileName(), ExecutableIconName);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // The type's own icon comes first and the one for its broader family second, as themes often
    // lack the former.
    return ThemeSource(type.iconName(), type.genericIconName());
}

QIcon LoadIcon(const TIconSource& source) {
    switch (source.Kind) {
        case TIconSource::None:
            return QIcon();
        case TIconSource::Theme: {
            QIcon icon = ThemeIcon(source.Name);
            if (icon.isNull()) icon = ThemeIcon(source.Fallback);
            return icon;
        }
        case TIconSource::Image:
            break;
    }
    QImageReader reader(source.Name);
    // Checked up front so that an unreadable file gives a null icon the caller can test for.
    if (!reader.canRead()) return QIcon();
    // Scalable and multi-size files keep all they have.
    if (!IsIcoFileName(source.Name)) return QIcon(source.Name);
    // The reader already stands at picture 0, so only higher numbers need a jump; a number past
    // the last picture makes the jump fail and gives a null icon.
    if (source.Frame < 0 || (source.Frame > 0 && !reader.jumpToImage(source.Frame))) return QIcon();
    const QImage image = reader.read();
    if (image.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

QImage GrayImage(const QImage& image) {
    // In this format each pixel is one QRgb whose colors are not multiplied by alpha, so the gray
    // level can be worked out without regard to transparency.
    QImage gray = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < gray.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            // A fully transparent pixel shows no color, so there is nothing to turn gray.
            if (alpha == 0) continue;
            const int level = GrayLevel(qRed(pixel), qGreen(pixel), qBlue(pixel));
            line[x] = qRgba(level, level, level, alpha);
        }
    }
    // Keeps the gray picture at the same logical size as its source on scaled screens.
    gray.setDevicePixelRatio(image.devicePixelRatio());
    return gray;
}

QIcon WithGrayDisabled(const QIcon& icon) {
    if (icon.isNull()) return icon;
    QIcon result;
    QList<QSize> added;
    for (int size : {16, 24, 32, 48}) {
        // At ratio 1: the icon chooses among them for the screen it is shown on.
        const QPixmap normal = icon.pixmap(QSize(size, size), 1.0);
        // An icon may answer with a smaller picture than asked for: one that holds only 16x16
        // gives it for all four sizes, and it is added once.
        if (normal.isNull() || added.contains(normal.size())) continue;
        added.append(normal.size());
        result.addPixmap(normal, QIcon::Normal);
        // Stored as the Disabled picture of the same size, so Qt shows this one and does not
        // derive its own.
        result.addPixmap(QPixmap::fromImage(GrayImage(normal.toImage())), QIcon::Disabled);
    }
    // If the icon gave no picture at any of these sizes, it is returned unchanged and not replaced
    // by an empty one.
    return result.isNull() ? icon : result;
}

}  // namespace orvane
