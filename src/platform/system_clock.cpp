#include "platform/system_clock.h"

#include <time.h>

#include <QDateTime>

namespace orvane {

TDateTime TSystemClock::Now() const { return DateTimeFromQt(QDateTime::currentDateTime()); }

qint64 TSystemClock::MonotonicMs() const {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace orvane
