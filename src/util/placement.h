// Window placements in the settings, as the 44-byte record: eleven little-endian
// 32-bit integers (length 44, flags, show command, minimized x/y, maximized x/y,
// normal rectangle left, top, right, bottom).
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

class QWidget;

namespace orvane {

class TSettingsStore;

// Show commands of the record.
enum TShowCommand { SwHide = 0, SwNormal = 1, SwMinimized = 2, SwMaximized = 3 };

struct TPlacement {
    int32_t Flags = 0;
    int32_t ShowCommand = SwNormal;
    QPoint MinPosition{-1, -1};
    QPoint MaxPosition{-1, -1};
    QRect Normal;  // left, top, right, bottom as stored; right and bottom exclusive

    QByteArray ToBytes() const;
    // False unless exactly 44 bytes with the length field 44.
    static bool FromBytes(const QByteArray& bytes, TPlacement* out);
};

// The screen's available geometry (what panels and docks leave free).
QRect WorkAreaRect();

// True when a stored placement (exactly 44 bytes) was applied.
bool RestorePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                      const QString& name = QStringLiteral("Placement"));
// True when written. A hidden window saves show command 0; a minimized main window 2.
bool SavePlacement(QWidget* window, TSettingsStore& store, const QString& section,
                   const QString& name = QStringLiteral("Placement"));

}  // namespace orvane
