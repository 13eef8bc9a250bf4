// The clock the benchmarks give the log: it stands still, so every run writes
// the same headers.
#pragma once

#include "util/clock.h"

namespace orvane {

inline const TClock& BenchClock() {
    static const TManualClock clock(EncodeDateTime(2024, 3, 13, 12, 0, 0));
    return clock;
}

}  // namespace orvane
