// The system's clock: local time from the wall clock, and milliseconds that
// also count the time the machine spent suspended (CLOCK_BOOTTIME), so a link
// that stays up across a suspend is counted for its whole time.
#pragma once

#include "util/clock.h"

namespace orvane {

class TSystemClock : public TClock {
  public:
    TDateTime Now() const override;
    qint64 MonotonicMs() const override;
};

}  // namespace orvane
