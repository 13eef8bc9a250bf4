// The clock seam: the system clock, and a test clock put in and taken out.
#include "util/clock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

#include "date_time_test_support.h"

using namespace orvane;

namespace {

TEST(Clock, SystemClockTellsLocalTimeAndNeverGoesBack) {
    const TDateTime expected = DateTimeFromQt(QDateTime::currentDateTime());
    EXPECT_LT(std::abs(Clock().Now() - expected), 60 * OneSecond);
    const qint64 first = Clock().MonotonicMs();
    qint64 last = first;
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = Clock().MonotonicMs();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(first, 0);
}

TEST(Clock, InstalledClockIsUsedUntilTakenOut) {
    TClock* system = &Clock();
    TManualClock manual(EncodeDateTime(2026, 12, 31, 23, 59, 59));
    EXPECT_EQ(SetClock(&manual), nullptr);
    EXPECT_EQ(&Clock(), &manual);
    EXPECT_EQ(Clock().Date(), EncodeDateTime(2026, 12, 31));
    manual.AdvanceMs(1500);  // over midnight and into the new year
    EXPECT_EQ(Clock().Date(), EncodeDateTime(2027, 1, 1));
    EXPECT_NEAR(Clock().Time(), 0.5 * OneSecond, 1e-9);
    EXPECT_EQ(Clock().MonotonicMs(), 1000000 + 1500);
    EXPECT_EQ(SetClock(nullptr), &manual);
    EXPECT_EQ(&Clock(), system);
}

}  // namespace
