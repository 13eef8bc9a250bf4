// Window placements in the settings, as the 44-byte record: eleven little-endian
// 32-bit integers (length 44, flags, show command, minimized x/y, maximized x/y,
// normal rectangle left, top, right, bottom).
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

namespace orvane {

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

// Where a window of this size goes when it is wanted with its top left at
// wanted: moved left and up just so far that it ends inside the area, but
// never past the area's left and top edges.
QPoint PlaceInArea(const QPoint& wanted, const QSize& size, const QRect& area);

// The primary screen's available geometry (what panels and docks leave free);
// empty without a screen.
QRect WorkAreaRect();

}  // namespace orvane
