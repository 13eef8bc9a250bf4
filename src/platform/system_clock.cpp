/*
 * Turns the system's clocks into a local day number and a millisecond count, keeping the zone's
 * offset between calls to Now.
 */
#include "platform/system_clock.h"

#include <time.h>

#include <QDateTime>
#include <QTimeZone>

namespace orvane {

namespace {
// Days from 30 December 1899 to 1 January 1970.
constexpr double UnixEpochDay = 25569.0;
constexpr qint64 MsPerDay = 86400000;
constexpr qint64 OffsetKeptMs = 60000;
}  // namespace

TDateTime TSystemClock::Now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 utcMs = qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    // The second test catches a wall clock set far back: with an offset kept until 160000, a time
    // below 40000 asks the zone again.
    if (utcMs >= OffsetValidUntilMs || utcMs < OffsetValidUntilMs - 2 * OffsetKeptMs) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
        OffsetMs = qint64(now.offsetFromUtc()) * 1000;
        qint64 until = utcMs + OffsetKeptMs;
        const QTimeZone::OffsetData next = QTimeZone::systemTimeZone().nextTransition(now.toUTC());
        // A change of offset 10 s away cuts the minute to 10 s.
        if (next.atUtc.isValid()) until = qMin(until, next.atUtc.toMSecsSinceEpoch());
        OffsetValidUntilMs = until;
    }
    const qint64 localMs = utcMs + OffsetMs;
    // Whole days and the milliseconds of the day apart, as DateTimeFromQt does.
    const qint64 days = localMs >= 0 ? localMs / MsPerDay : (localMs - MsPerDay + 1) / MsPerDay;
    // Days are rounded down, so this is never negative: localMs -1 gives day -1 and 86399999 ms.
    const qint64 msOfDay = localMs - days * MsPerDay;
    return UnixEpochDay + double(days) + double(msOfDay) / double(MsPerDay);
}

qint64 TSystemClock::MonotonicMs() const {
    timespec ts{};
    // The fallback does not count suspended time.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace orvane
