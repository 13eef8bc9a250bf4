// The clock every part is given: the local date-time and a monotonic
// millisecond count. The program core owns the system clock (platform/);
// tests give a clock they move by hand.
#pragma once

#include <QtGlobal>

#include "util/date_time.h"

namespace orvane {

class TClock {
  public:
    virtual ~TClock() = default;
    virtual TDateTime Now() const = 0;       // local date-time
    virtual qint64 MonotonicMs() const = 0;  // never goes back, no wrap-around
    TDateTime Date() const { return DayStart(Now()); }
    double Time() const { return TimeOfDay(Now()); }
};

// A clock that moves only when told; starts at the given moment.
class TManualClock : public TClock {
  public:
    explicit TManualClock(TDateTime start = 0, qint64 monotonicStart = 1000000)
        : NowValue(start), Monotonic(monotonicStart) {}
    TDateTime Now() const override { return NowValue; }
    qint64 MonotonicMs() const override { return Monotonic; }
    void Set(TDateTime now) { NowValue = now; }
    void AdvanceMs(qint64 ms) {
        Monotonic += ms;
        NowValue += double(ms) / (SecondsPerDay * 1000.0);
    }
    void AdvanceSeconds(double s) { AdvanceMs(qint64(s * 1000.0)); }

  private:
    TDateTime NowValue;
    qint64 Monotonic;
};

}  // namespace orvane
