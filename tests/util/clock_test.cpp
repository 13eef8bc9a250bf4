// The hand-moved clock that tests give the parts.
#include "util/clock.h"

#include <gtest/gtest.h>

#include "date_time_test_support.h"

using namespace orvane;

namespace {

TEST(ManualClock, MovesOnlyWhenToldAndCarriesOverMidnight) {
    TManualClock manual(EncodeDateTime(2026, 12, 31, 23, 59, 59));
    const TClock& clock = manual;
    EXPECT_EQ(clock.Date(), EncodeDateTime(2026, 12, 31));
    manual.AdvanceMs(1500);  // over midnight and into the new year
    EXPECT_EQ(clock.Date(), EncodeDateTime(2027, 1, 1));
    EXPECT_NEAR(clock.Time(), 0.5 * OneSecond, 1e-9);
    EXPECT_EQ(clock.MonotonicMs(), 1000000 + 1500);
    manual.Set(EncodeDateTime(2020, 1, 1));  // the wall clock set back
    EXPECT_EQ(clock.Date(), EncodeDateTime(2020, 1, 1));
    EXPECT_EQ(clock.MonotonicMs(), 1000000 + 1500);
}

}  // namespace
