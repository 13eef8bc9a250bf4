/*
 * Loads and saves the panel's settings through a TSettingsStore and turns stored colour numbers
 * into colours to paint with. Load starts from the struct's defaults, which stand wherever the
 * store has no usable value; only the right edge takes its default from the screen's width. Save
 * writes in three batches and stops at the first that fails. Colours pass both ways as raw
 * numbers, so one that names a desktop colour stays a name in the store and is looked up in a
 * palette only by ColorFromSetting.
 */
#include "infopanel/info_panel_settings.h"

#include <iterator>

#include "settings/settings_store.h"
#include "util/placement.h"

namespace orvane {

namespace {

// The group is kept beside the role because greyed texts are the same roles as ordinary ones,
// taken from the Disabled group.
struct TSystemColor {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The desktop colours by their old numbers, as the palette names them.
constexpr TSystemColor SystemColors[] = {
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, QPalette::Window},           // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Active, QPalette::Mid},              // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::Text},             // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Button},           // 10 active border
    {QPalette::Active, QPalette::Button},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlight text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::Text},           // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Disabled, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 light
    {QPalette::Active, QPalette::ToolTipText},      // 23 tool tip text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 tool tip background
    {QPalette::Active, QPalette::Button},           // 25 (none)
    {QPalette::Active, QPalette::Link},             // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},        // 27 active caption gradient
    {QPalette::Active, QPalette::Mid},              // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Window},           // 30 menu bar
};

}  // namespace

// A mode outside the enum counts as never, so the panel stays hidden.
bool PanelShouldShow(int mode, int connectionCount) {
    if (mode == PvAlways) return true;
    if (mode == PvAutomatic) return connectionCount > 0;
    return false;
}

bool IsSystemColor(int32_t value) { return uint32_t(value) & SystemColorFlag; }

QColor ColorFromSetting(int32_t value, const QPalette& palette) {
    // Unsigned, so that the top bit is a plain flag and the shifts below bring in no sign bits.
    const uint32_t v = uint32_t(value);
    if (v & SystemColorFlag) {
        const uint32_t n = v & ~SystemColorFlag;
        // The table holds 0 to 30: 0x80000008 gives entry 8, the window text, while 0x80000028 (n
        // = 40) falls back to entry 15.
        const TSystemColor c = n < std::size(SystemColors) ? SystemColors[n] : SystemColors[15];
        return palette.color(c.Group, c.Role);
    }
    // 0xFF0000 gives red 0, green 0, blue 255. Bits 24 to 30 are ignored.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Alpha is dropped and the top byte stays 0, so the result never reads as a system colour: a
// palette colour passed through here becomes fixed and no longer follows the desktop. Red 255,
// green 128, blue 0 gives 0x0080FF.
int32_t ColorToSetting(const QColor& color) {
    const QColor rgb = color.toRgb();
    return int32_t(uint32_t(rgb.red()) | uint32_t(rgb.green()) << 8 | uint32_t(rgb.blue()) << 16);
}

TInfoPanelSettings TInfoPanelSettings::Load(const TSettingsStore& store, int screenWidth) {
    TInfoPanelSettings s;
    const QString section = Section();
    TPlacement placement;
    // The stored rectangle counts only when the bytes parse and both sides are positive; otherwise
    // the default place stays, so the panel cannot come up with no area.
    if (TPlacement::FromBytes(store.ReadBinary(section, QStringLiteral("Placement")), &placement) &&
        placement.Normal.width() > 0 && placement.Normal.height() > 0)
        s.Placement = placement.Normal;
    s.ShowHeader = store.ReadBool(section, QStringLiteral("ShowHeader"), s.ShowHeader);
    s.ShowGlyphs = store.ReadBool(section, QStringLiteral("ShowGlyphs"), s.ShowGlyphs);
    const int visible = store.ReadInteger(section, QStringLiteral("Visible"), s.Visible);
    // A number outside the three modes leaves the default, automatic, in place.
    if (visible >= PvNever && visible <= PvAutomatic) s.Visible = visible;
    s.AutoSize = store.ReadBool(section, QStringLiteral("AutoSize"), s.AutoSize);
    s.RightAlign = store.ReadBool(section, QStringLiteral("RightAlign"), s.RightAlign);
    // Read on its own and not checked against the placement. On a screen 1920 wide the default is
    // 1870.
    s.Right = store.ReadInteger(section, QStringLiteral("Right"), screenWidth - 50);
    s.BgColor = store.ReadInteger(section, QStringLiteral("BgColor"), s.BgColor);
    const QString font = store.ReadText(section, QStringLiteral("FontName"), s.FontName).trimmed();
    // A name that is empty or only spaces keeps the default font.
    if (!font.isEmpty()) s.FontName = font;
    const int size = store.ReadInteger(section, QStringLiteral("FontSize"), s.FontSize);
    // An unusable size is not clamped to the nearest limit: 100 gives 8, not 72.
    if (size >= MinFontSize && size <= MaxFontSize) s.FontSize = size;
    s.FontColor = store.ReadInteger(section, QStringLiteral("FontColor"), s.FontColor);
    // Drops bits that stand for no style: 21 & 15 leaves 5, bold and underline.
    s.FontStyle = store.ReadInteger(section, QStringLiteral("FontStyle"), s.FontStyle) &
                  (FsBold | FsItalic | FsUnderline | FsStrikeOut);
    s.GraphColor = store.ReadInteger(section, QStringLiteral("GraphColor"), s.GraphColor);
    return s;
}

int TInfoPanelSettings::Save(TSettingsStore& store, bool shown) const {
    const QString section = Section();
    TPlacement placement;
    // Records whether the panel was showing; Load takes only the rectangle from the placement and
    // leaves this aside.
    placement.ShowCommand = shown ? SwNormal : SwHide;
    placement.Normal = Placement;
    store.BeginBatch();
    store.WriteBinary(section, QStringLiteral("Placement"), placement.ToBytes());
    // Each step's batch is closed before the next one opens, so the number returned tells how far
    // the writing got: after 2, the placement is stored and the colours and font were not tried.
    if (!store.EndBatch()) return 1;

    store.BeginBatch();
    store.WriteBool(section, QStringLiteral("ShowHeader"), ShowHeader);
    store.WriteBool(section, QStringLiteral("ShowGlyphs"), ShowGlyphs);
    store.WriteInteger(section, QStringLiteral("Visible"), Visible);
    store.WriteBool(section, QStringLiteral("AutoSize"), AutoSize);
    store.WriteBool(section, QStringLiteral("RightAlign"), RightAlign);
    // Computed from the placement being saved, not from the Right field, which may be out of step
    // with it: the default place gives 300 + 120 = 420.
    store.WriteInteger(section, QStringLiteral("Right"), Placement.left() + Placement.width());
    if (!store.EndBatch()) return 2;

    store.BeginBatch();
    // The colour fields are written as they are, flag bit included, so a panel that follows the
    // palette still does after the next Load.
    store.WriteInteger(section, QStringLiteral("BgColor"), BgColor);
    store.WriteText(section, QStringLiteral("FontName"), FontName);
    store.WriteInteger(section, QStringLiteral("FontSize"), FontSize);
    store.WriteInteger(section, QStringLiteral("FontColor"), FontColor);
    store.WriteInteger(section, QStringLiteral("FontStyle"), FontStyle);
    store.WriteInteger(section, QStringLiteral("GraphColor"), GraphColor);
    if (!store.EndBatch()) return 3;
    return 0;
}

}  // namespace orvane
