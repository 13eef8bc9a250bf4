// The info panel's own settings (section InfoPanel): its place, its look and
// when it shows. Read when the panel is made, written when it goes at exit.
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>
#include <cstdint>

namespace orvane {

class TSettingsStore;

// When the panel shows.
enum TPanelVisibility : int { PvNever = 0, PvAlways = 1, PvAutomatic = 2 };

// Mode 1 always, mode 2 while a connection is tracked; any other mode never.
bool PanelShouldShow(int mode, int connectionCount);

// Colours as stored: red in the low byte, then green, then blue. A value with
// the top bit set, 0x80000000 + n, names the desktop's colour n (15 the button
// face), so the panel follows the palette until the user picks a colour.
inline constexpr uint32_t SystemColorFlag = 0x80000000u;
inline constexpr int32_t SystemButtonFace = int32_t(SystemColorFlag | 15u);

bool IsSystemColor(int32_t value);
// The colour to paint with: a system colour from the palette (an unknown one
// gives the button face), any other value from its three low bytes.
QColor ColorFromSetting(int32_t value, const QPalette& palette);
int32_t ColorToSetting(const QColor& color);

enum TFontStyleBits : int { FsBold = 1, FsItalic = 2, FsUnderline = 4, FsStrikeOut = 8 };

struct TInfoPanelSettings {
    static QString Section() { return QStringLiteral("InfoPanel"); }
    static QRect DefaultPlacement() { return QRect(300, 0, 120, 23); }
    static QString DefaultFontName() { return QStringLiteral("MS Sans Serif"); }
    static constexpr int DefaultFontSize = 8;
    // Sizes outside this range read as the default: a panel must stay a panel.
    static constexpr int MinFontSize = 1;
    static constexpr int MaxFontSize = 72;

    QRect Placement = DefaultPlacement();
    bool ShowHeader = false;
    bool ShowGlyphs = true;
    int Visible = PvAutomatic;
    bool AutoSize = true;
    bool RightAlign = false;
    int Right = 0;  // the right edge (left + width)
    int32_t BgColor = SystemButtonFace;
    QString FontName = DefaultFontName();
    int FontSize = DefaultFontSize;
    int32_t FontColor = 0xFF0000;  // blue
    int FontStyle = 0;             // TFontStyleBits
    int32_t GraphColor = 255;      // red

    // Every value of the section; a missing or unusable one gives its default
    // (Right: the screen's width minus 50). Never fails.
    static TInfoPanelSettings Load(const TSettingsStore& store, int screenWidth);
    // Writes the section in three steps: 1 the placement, 2 the flags, the mode
    // and the right edge, 3 the colours and the font. 0 when all of it reached
    // the disk, else the step that failed (what came before stays written).
    int Save(TSettingsStore& store, bool shown) const;
};

}  // namespace orvane
