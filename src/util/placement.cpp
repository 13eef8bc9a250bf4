/*
 * Converts a window placement to and from a fixed binary record, and fits window positions into an
 * area. ToBytes and FromBytes must agree on the field order, since a field is known only by its
 * position.
 */
#include "util/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

namespace orvane {

namespace {
constexpr int FieldCount = PlacementSize / 4;
}  // namespace

QByteArray TPlacement::ToBytes() const {
    // The right and bottom edges are computed from the size because QRect::right() and bottom()
    // lie one pixel further in.
    const int32_t fields[FieldCount] = {
        PlacementSize,
        Flags,
        ShowCommand,
        MinPosition.x(),
        MinPosition.y(),
        MaxPosition.x(),
        MaxPosition.y(),
        Normal.left(),
        Normal.top(),
        Normal.left() + Normal.width(),
        Normal.top() + Normal.height(),
    };
    QByteArray bytes(PlacementSize, '\0');
    for (int i = 0; i < FieldCount; ++i) qToLittleEndian<qint32>(fields[i], bytes.data() + 4 * i);
    return bytes;
}

bool TPlacement::FromBytes(const QByteArray& bytes, TPlacement* out) {
    // Both length checks come before the first write, so a refused record leaves out untouched.
    if (bytes.size() != PlacementSize) return false;
    int32_t f[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        f[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    if (f[0] != PlacementSize) return false;
    out->Flags = f[1];
    out->ShowCommand = f[2];
    out->MinPosition = QPoint(f[3], f[4]);
    out->MaxPosition = QPoint(f[5], f[6]);
    // 64-bit differences: a damaged record must not overflow into a plausible size.
    const qint64 width = qint64(f[9]) - f[7];
    const qint64 height = qint64(f[10]) - f[8];
    const qint64 most = 0x7FFFFFFF;
    // Reversed edges such as left 100 and right 50 give a width of -1, an invalid rectangle.
    out->Normal = QRect(f[7], f[8], int(qBound(qint64(-1), width, most)),
                        int(qBound(qint64(-1), height, most)));
    return true;
}

QPoint PlaceInArea(const QPoint& wanted, const QSize& size, const QRect& area) {
    QPoint at = wanted;
    if (at.x() + size.width() > area.x() + area.width())
        at.setX(area.x() + area.width() - size.width());
    // Tested after the right edge so that the left one wins: in an area from 0 to 1000, a window
    // 1200 wide is first moved to -200, then back to 0.
    if (at.x() < area.x()) at.setX(area.x());
    if (at.y() + size.height() > area.y() + area.height())
        at.setY(area.y() + area.height() - size.height());
    if (at.y() < area.y()) at.setY(area.y());
    return at;
}

QRect WorkAreaRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace orvane
