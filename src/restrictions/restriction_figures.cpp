/*
 * Works out what a call used within a span of time and turns it into the one number that a
 * restriction rule compares with its limit. PartUsage cuts one part of a call to the span, divides
 * its traffic by connection time and prices the result on request; LoggedUsage adds this up over
 * the log records of one user and entry. RestFigure then picks the figure for a rule's type and
 * period from totals its caller has gathered. Nothing is kept between calls.
 */
#include "restrictions/restriction_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"

namespace orvane {

namespace {

// Whole seconds of a span of days, taken to the millisecond first like
// SpanToSeconds; never throws, whatever a damaged record holds.
int64_t WholeSeconds(double days) {
    // Written as a negation so that NaN gives 0, as zero and negative spans do.
    if (!(days > 0)) return 0;
    // A minute held in days may come back as 59.9999999 seconds, which a plain cut would make 59;
    // rounded to 60000 ms first, it stays 60.
    const double ms = std::round(days * SecondsPerDay * 1000.0);
    // Must come before the cast: converting a double beyond the range of int64_t is undefined.
    // Infinity ends here too.
    if (ms >= 9.0e15) return std::numeric_limits<int32_t>::max();
    return int64_t(ms) / 1000;
}

// The seconds of [start, start + seconds] that lie in [from, to].
int32_t SecondsInside(TDateTime start, int32_t seconds, TDateTime from, TDateTime to) {
    // A NaN start would fail the comparisons below and so count in full.
    if (seconds <= 0 || !std::isfinite(start) || start > to) return 0;
    int64_t upTo = seconds;
    if (start + double(seconds) / SecondsPerDay > to)
        upTo = std::min<int64_t>(seconds, WholeSeconds(to - start));
    // Both offsets run from start. For 300 s that begin 40 s before from, with to 100 s after
    // start, upTo is 100 and before is 40, which leaves 60 s. A part that ended before from comes
    // out negative and is clamped to 0.
    const int64_t before = start < from ? WholeSeconds(from - start) : 0;
    return int32_t(std::clamp<int64_t>(upTo - before, 0, seconds));
}

}  // namespace

// A field added to the struct must be added here as well, or it is lost from the day and month
// sums.
TPeriodUsage& TPeriodUsage::operator+=(const TPeriodUsage& o) {
    PhoneSeconds += o.PhoneSeconds;
    RasSeconds += o.RasSeconds;
    TxBytes += o.TxBytes;
    RxBytes += o.RxBytes;
    PhoneCost += o.PhoneCost;
    RasCost += o.RasCost;
    TxCost += o.TxCost;
    RxCost += o.RxCost;
    TotalCost += o.TotalCost;
    return *this;
}

TPeriodUsage PartUsage(TCostCalculator& costs, const QString& entry, const TCallPart& part,
                       TDateTime from, TDateTime to, bool logged, bool withCosts,
                       const TLiveFigures* session) {
    TPeriodUsage u;
    // The connection is the tail of the part: with 100 telephone and 60 connection seconds it
    // begins 40 s after Start.
    const TDateTime rasStart =
        part.Start + (double(part.PhoneSeconds) - double(part.RasSeconds)) / SecondsPerDay;
    const int32_t phone = SecondsInside(part.Start, part.PhoneSeconds, from, to);
    const int32_t ras = SecondsInside(rasStart, part.RasSeconds, from, to);
    // With 15 of 60 connection seconds inside the span, share is 0.25 and a quarter of the traffic
    // counts. A part without connection seconds cannot be divided, so its traffic counts whole if
    // rasStart lies in the span, both ends included.
    double share = 0;
    if (part.RasSeconds > 0)
        share = double(ras) / double(part.RasSeconds);
    else if (from <= rasStart && rasStart <= to)
        share = 1;
    u.PhoneSeconds = phone;
    u.RasSeconds = ras;
    u.TxBytes = part.TxBytes * share;
    u.RxBytes = part.RxBytes * share;
    if (!withCosts) return u;

    // Until the call's first cut its part is the session, which the live
    // accounting has just priced: the same span under the same rules costs the same.
    const TLiveFigures* same =
        session && !logged && !session->PricedEntry.isEmpty() && session->PricedEntry == entry
            ? session
            : nullptr;
    // The live price is taken only if the clipped start and length equal the session's; a span cut
    // at midnight is priced by itself.
    if (phone > 0) {
        const TDateTime start = std::max(part.Start, from);
        u.PhoneCost = same && start == same->Start && phone == same->PhoneSeconds
                          ? same->PhoneCost
                          : costs.TimeCost(entry, PkPhoneTime, phone, start, false, logged);
    }
    // The live accounting prices the connection and the traffic only while connected.
    const TDateTime rasFrom = std::max(rasStart, from);
    const bool sameRas = same && same->RasPriced && rasFrom == same->RasStart;
    if (ras > 0)
        u.RasCost = sameRas && ras == same->RasSeconds
                        ? same->RasCost
                        : costs.TimeCost(entry, PkRasTime, ras, rasFrom, false, logged);
    // Tests share, not ras, so that traffic of a part without connection seconds is priced too.
    // The byte counts can be compared exactly because a share of 1 leaves them unchanged.
    if (share > 0) {
        u.TxCost = sameRas && u.TxBytes == same->TxBytes
                       ? same->TxCost
                       : costs.TrafficCost(entry, PkTxTraffic, u.TxBytes, rasFrom);
        u.RxCost = sameRas && u.RxBytes == same->RxBytes
                       ? same->RxCost
                       : costs.TrafficCost(entry, PkRxTraffic, u.RxBytes, rasFrom);
        const double total = u.TxBytes + u.RxBytes;
        u.TotalCost = logged ? u.TxCost + u.RxCost
                      : sameRas && total == same->TotalBytes
                          ? same->TotalCost
                          : costs.TrafficCost(entry, PkTotalTraffic, total, rasFrom);
    }
    return u;
}

TPeriodUsage LoggedUsage(TCostCalculator& costs, const TZuLog& log, const QString& logUser,
                         const QString& logEntry, const QString& entry, TDateTime from,
                         TDateTime to, bool withCosts) {
    TPeriodUsage sum;
    // Pricing leaves the log alone, but the list is copied so that nothing
    // done while pricing can pull it from under the loop.
    const TRecordView records = log.Records();
    for (const TLogRecord* record : records) {
        // The names are compared as written, so the caller must pass them in the log's form.
        if (!record || record->UserName != logUser || record->ConnName != logEntry) continue;
        // Strict comparisons keep a record that ends exactly at from: without connection seconds
        // its traffic still belongs to this span.
        if (record->Start > to ||
            record->Start + double(record->PhoneSeconds) / SecondsPerDay < from)
            continue;
        const TCallPart part{record->Start, record->PhoneSeconds, record->RasSeconds,
                             double(record->TxBytes), double(record->RxBytes)};
        sum += PartUsage(costs, entry, part, from, to, true, withCosts);
    }
    return sum;
}

double RestFigure(int type, int period, const TPeriodUsage& session, const TPeriodUsage& day,
                  const TPeriodUsage& month, bool rasKnown) {
    // Also guards the last branch below: after this check, default can only mean type 9.
    if (type < 0 || type >= 10 || period < 0 || period > 2) return 0;
    if (type >= 2 && !rasKnown) {
        if (period == 0) return 0;
        // The logged figures stand at -1 until the call connects.
        switch (type) {
            // One second in minutes, one byte in kilobytes, or two bytes for both directions, each
            // below zero. A rule fires when its last figure was under the limit and the new one is
            // not, so going from here to 0 reaches a limit of 0.
            case 2:
                return -1.0 / 60.0;
            case 4:
            case 6:
                return -1.0 / 1024.0;
            case 8:
                return -2.0 / 1024.0;
            case 9:
                return -2.0;
            default:
                return -1.0;
        }
    }
    const TPeriodUsage& u = period == 0 ? session : period == 1 ? day : month;
    // Even types are amounts, odd ones money. 599 telephone seconds give 9.98 minutes and 600 give
    // 10, the tick on which a limit of 10 is reached.
    switch (type) {
        case 0:
            return u.PhoneSeconds / 60.0;
        case 1:
            return u.PhoneCost;
        case 2:
            return u.RasSeconds / 60.0;
        case 3:
            return u.RasCost;
        case 4:
            return u.TxBytes / 1024.0;
        case 5:
            return u.TxCost;
        case 6:
            return u.RxBytes / 1024.0;
        case 7:
            return u.RxCost;
        case 8:
            return (u.TxBytes + u.RxBytes) / 1024.0;
        default:
            return u.TotalCost;
    }
}

}  // namespace orvane
