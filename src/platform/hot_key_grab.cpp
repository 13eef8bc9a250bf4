/*
 * Detects a Wayland session from either value alone, comparing the type in any letter case.
 */
#include "platform/hot_key_grab.h"

namespace orvane {

bool IsWaylandSession(const QString& waylandDisplay, const QString& sessionType) {
    return !waylandDisplay.isEmpty() ||
           sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

}  // namespace orvane
