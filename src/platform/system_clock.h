// The system's clock: local time from the wall clock, and milliseconds that
// also count the time the machine spent suspended (CLOCK_BOOTTIME), so a link
// that stays up across a suspend is counted for its whole time.
#pragma once

#include <QtGlobal>

#include "util/clock.h"

namespace orvane {

class TSystemClock : public TClock {
  public:
    TDateTime Now() const override;
    qint64 MonotonicMs() const override;

  private:
    // Local time is the wall clock plus the zone's offset. Asking the zone on
    // every call costs more than the whole poll (the C library looks at the
    // zone file each time), so the offset is kept until the zone's next change
    // of offset, and at most a minute, for a zone the user changes.
    mutable qint64 OffsetMs = 0;
    mutable qint64 OffsetValidUntilMs = -1;  // wall-clock milliseconds since 1970
};

}  // namespace orvane
