#include "util/clock.h"

#include <time.h>

#include <QDateTime>

namespace orvane {

TDateTime TClock::Now() const { return DateTimeFromQt(QDateTime::currentDateTime()); }

qint64 TClock::MonotonicMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {
TClock*& InstalledClock() {
    static TClock* clock = nullptr;
    return clock;
}
}  // namespace

TClock& Clock() {
    static TClock systemClock;
    TClock* installed = InstalledClock();
    return installed ? *installed : systemClock;
}

TClock* SetClock(TClock* clock) {
    TClock* previous = InstalledClock();
    InstalledClock() = clock;
    return previous;
}

}  // namespace orvane
