// Window placements in the settings, as the 44-byte record: eleven little-endian
// 32-bit integers (length 44, flags, show command, minimized x/y, maximized x/y,
// normal rectangle left, top, right, bottom).
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace orvane {

class TSettingsStore;

// Show commands of the record.
enum TShowCommand { SwHide = 0, SwNormal = 1, SwMinimized = 2, SwMaximized = 3 };

inline constexpr int PlacementSize = 44;

struct TPlacement {
    int32_t Flags = 0;
    int32_t ShowCommand = SwNormal;
    QPoint MinPosition{-1, -1};
    QPoint MaxPosition{-1, -1};
    QRect Normal;  // stored as left, top, right, bottom with right and bottom exclusive

    QByteArray ToBytes() const;
    // False unless exactly 44 bytes with the length field 44.
    static bool FromBytes(const QByteArray& bytes, TPlacement* out);
};

// The primary screen's available geometry (what panels and docks leave free);
// empty without a screen.
QRect WorkAreaRect();

// True when a stored placement (exactly 44 bytes, a non-empty rectangle) was
// applied: the normal geometry, then the show command (0 hidden, 2 minimized,
// 3 maximized, anything else shown normal). A rectangle that no screen shows
// any part of is moved to the top left of the work area. The caller sets its
// default position when false comes back.
bool RestorePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                      const QString& name = QStringLiteral("Placement"));
// True when written. The normal geometry, also while maximized or minimized;
// a hidden window saves show command 0, except that a main window
// (QMainWindow) that is minimized saves 2 even while hidden, which is how
// "Launch minimized" reaches the next start.
bool SavePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                   const QString& name = QStringLiteral("Placement"));

}  // namespace orvane
