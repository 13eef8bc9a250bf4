// The pictures of the run menu's entries: where an entry's icon comes from, the
// icon itself, and the grey copy shown while an entry is disabled.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <functional>

namespace orvane {

struct TIconSource {
    enum TKind { None, Image, Theme };
    TKind Kind = None;
    QString Name;      // an image file, or an icon theme's name
    int Frame = 0;     // of an .ico file
    QString Fallback;  // a theme name tried when Name gives nothing
};

// The theme names used when an entry names no picture of its own.
inline const QString ExecutableIconName = QStringLiteral("application-x-executable");
inline const QString FolderIconName = QStringLiteral("folder");

// What an entry's icon file (macros expanded) and index name:
// - an image file (.png, .svg, .svgz, .xpm, .ico, a ":/" resource); the index
//   is the frame of an .ico file;
// - a .desktop file (a path, or a name found in the applications folders): its Icon=;
// - an executable: the icon of the theme named as the program when there is
//   one, else the theme's generic executable icon;
// - a folder, or a document: the theme's icon of its kind;
// - any other word: a name of the icon theme.
// A file that does not exist gives none.
TIconSource ResolveIconSource(const QString& file, int index);

// Where the desktop names no icon theme of its own (a bare X session), theme
// icons are looked for in one that is installed (Adwaita, Breeze, ...) too.
void ChooseIconThemeFallback();

// The icon, null when it cannot be had.
QIcon LoadIcon(const TIconSource& source);

// The grey level of a pixel of a disabled entry's picture: 153 to 255.
inline int GrayLevel(int red, int green, int blue) {
    return (red + green + blue) / 3 * 400 / 1000 + 153;
}
// Every pixel that is not fully transparent takes its grey level; alpha stays.
QImage GrayImage(const QImage& image);
// The icon with the grey copies of its pictures as its disabled pictures, in
// the sizes a menu asks for on screens of ratio 1 and 2.
QIcon WithGrayDisabled(const QIcon& icon);

}  // namespace orvane
