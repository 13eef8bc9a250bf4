// The system clock: local time, and milliseconds that go on while suspended.
#include "platform/system_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QDateTime>
#include <cmath>

using namespace orvane;

namespace {

TEST(SystemClock, TellsLocalTimeAndNeverGoesBack) {
    const TSystemClock clock;
    const TDateTime expected = DateTimeFromQt(QDateTime::currentDateTime());
    EXPECT_LT(std::abs(clock.Now() - expected), 60 * OneSecond);
    const qint64 first = clock.MonotonicMs();
    qint64 last = first;
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.MonotonicMs();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(first, 0);
}

// The local time kept from the zone's offset agrees with Qt's own local time.
TEST(SystemClock, AgreesWithQtsLocalTimeCallAfterCall) {
    const TSystemClock clock;
    for (int i = 0; i < 1000; ++i) {
        const TDateTime before = DateTimeFromQt(QDateTime::currentDateTime());
        const TDateTime now = clock.Now();
        const TDateTime after = DateTimeFromQt(QDateTime::currentDateTime());
        ASSERT_GE(now, before - 0.002 * OneSecond);
        ASSERT_LE(now, after + 0.002 * OneSecond);
    }
}

// A link that stays up across a suspend is counted for its whole time: the
// count is the boot-time clock's, which the plain monotonic clock is not.
TEST(SystemClock, CountsTheTimeSpentSuspended) {
    const TSystemClock clock;
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const qint64 expected = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    EXPECT_NEAR(double(clock.MonotonicMs()), double(expected), 50.0);
}

}  // namespace
