#include "util/clock.h"

#include <time.h>

#include <QDateTime>

namespace orvane {

namespace {
class TWallClock : public TClock {
  public:
    TDateTime Now() const override { return DateTimeFromQt(QDateTime::currentDateTime()); }
    qint64 MonotonicMs() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
};

TClock*& InstalledClock() {
    static TClock* clock = nullptr;
    return clock;
}
}  // namespace

TClock& Clock() {
    static TWallClock systemClock;
    TClock* installed = InstalledClock();
    return installed ? *installed : systemClock;
}

TClock* SetClock(TClock* clock) {
    TClock* previous = InstalledClock();
    InstalledClock() = clock;
    return previous;
}

}  // namespace orvane
