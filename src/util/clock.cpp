/*
 * Gives the program one shared clock: the installed one, or the system's when none is installed.
 */
#include "util/clock.h"

#include <QDateTime>
#include <chrono>

namespace orvane {

namespace {
class TWallClock : public TClock {
  public:
    TDateTime Now() const override { return DateTimeFromQt(QDateTime::currentDateTime()); }
    qint64 MonotonicMs() const override {
        // The steady clock is unaffected when the system time is set, unlike Now.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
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

// Null brings the system clock back. The caller keeps ownership and can reinstall the returned
// pointer later.
TClock* SetClock(TClock* clock) {
    TClock* previous = InstalledClock();
    InstalledClock() = clock;
    return previous;
}

}  // namespace orvane
