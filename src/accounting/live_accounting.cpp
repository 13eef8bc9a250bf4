/*
 * Works out one tick's display of the calls in progress. Run first drops the kept figures of calls
 * no longer listed, then takes the connections row by row: day and month sums come from the log
 * once and stay in a cache by call id, while the session's own time and traffic are priced anew on
 * each run. The figures go to the restriction check, then as cell texts and graph samples to the
 * panel, and last as icon and hint to the tray. A change of prices only sets a flag, which the
 * next Run uses up by repricing the kept costs.
 */
#include "accounting/live_accounting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/log_names.h"
#include "platform/link_monitor.h"
#include "settings/options.h"
#include "util/clock.h"
#include "util/format.h"
#include "util/message_lookup.h"

namespace orvane {

namespace {

// Both ends belong to a range, as the log sums take them, so the end of the day or month is its
// last moment and not the start of the next.
struct TRanges {
    TDateTime DayFrom, DayTo, MonthFrom, MonthTo;
};

// All four bounds come from a single reading of the clock, so a midnight passing between two log
// sums can't mix the ranges of two days.
TRanges RangesAt(TDateTime now) {
    const TDateTime today = DayStart(now);
    return {today, today + DayEndFraction, MonthStart(now), MonthEnd(now)};
}

// "%f": two decimals with the user's separator.
QString Fixed(double value) { return FormatMoney(QString(), value, QString()); }

// Maps a speed to 0..255, capped at the scale: 5120 against 10240 gives 127.5, rounded to 128, and
// anything from 10240 up gives 255. The scale must be above 0, which Run checks before calling.
int GraphLevel(double speed, double scale) {
    const double level = std::round(std::min(speed / scale, 1.0) * 255.0);
    return int(std::clamp(level, 0.0, 255.0));
}

}  // namespace

TLiveAccounting::TLiveAccounting(TCostCalculator& costs, const TPriceRules& rules,
                                 const TOptions& options, const TClock& clock,
                                 const TMessageLookup& messages, TInfoPanelSink* panel,
                                 TTraySink* tray)
    : Costs(costs),
      Rules(rules),
      Options(options),
      ClockRef(clock),
      Messages(messages),
      Panel(panel),
      Tray(tray) {}

// Columns 3 to 5 are the ones Run sends graph samples to.
void TLiveAccounting::ConnectionAdded(int row) {
    if (!Panel) return;
    for (int column = 3; column <= 5; ++column) Panel->ResetGraph(column, row);
}

// The call's cached figures stay until the next Run finds its id unlisted. The kept cell texts
// need no shifting either, since CellText compares the figures they were made from and not the
// connection.
void TLiveAccounting::ConnectionRemoved(int row) {
    if (Panel) Panel->RemoveRow(row);
}

// The bracketed month figures are the logged ones plus the running session. With all four parts
// on, 90 session seconds and 3600 logged ones give "0:01:30=cost [1:01:30=cost]"; a separator
// appears only when something stands before it.
QString TLiveAccounting::TimeCell(bool time, bool cost, bool monthTime, bool monthCost, int kind,
                                  int32_t seconds, double sessionCost, int32_t monthSeconds,
                                  double monthCostValue) const {
    const TKindMoneyAffixes& money = Rules.KindMoneyAffixes();
    QString cell;
    if (time) cell += FormatSeconds(seconds);
    if (cost) {
        if (!cell.isEmpty()) cell += u'=';
        cell += money.Money(kind, sessionCost);
    }
    if (monthTime || monthCost) {
        if (!cell.isEmpty()) cell += u' ';
        cell += u'[';
        // Added in 64 bits and then clamped, as the sum of two int32_t values could overflow.
        if (monthTime)
            cell += FormatSeconds(int32_t(std::clamp<int64_t>(
                int64_t(seconds) + monthSeconds, std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max())));
        if (monthCost) {
            if (monthTime) cell += u'=';
            cell += money.Money(kind, sessionCost + monthCostValue);
        }
        cell += u']';
    }
    return cell;
}

// The rate is in bytes per second and shown divided by 1024: 1536 becomes 1.50kb/s, with the
// user's separator. It stands in brackets only when a byte count or cost comes before it.
QString TLiveAccounting::TrafficCell(int kind, double bytes, double cost, double rate) const {
    QString cell;
    if (Options.IpTrafficCount()) cell += FormatBytes(bytes);
    if (Options.IpTrafficCost()) {
        if (!cell.isEmpty()) cell += u'=';
        cell += Rules.KindMoneyAffixes().Money(kind, cost);
    }
    if (Options.IpTrafficAverage()) {
        const QString speed = Fixed(rate / 1024.0) + QStringLiteral("kb/s");
        cell += cell.isEmpty() ? speed : QStringLiteral(" (") + speed + u')';
    }
    return cell;
}

void TLiveAccounting::FillPhoneFigures(const QString& e, const QString& u,
                                       TAccountingCache& cache) {
    const bool need = cache.DayPhoneSeconds == -1 || cache.DayPhoneCost == -1.0 ||
                      cache.MonthPhoneSeconds == -1 || cache.MonthPhoneCost == -1.0;
    // On most ticks all is known by now, and neither the clock nor the log is touched.
    if (!need) return;
    const TRanges r = RangesAt(ClockRef.Now());
    // Each figure is tested on its own, so one already set through CacheOf is kept while the
    // others are filled.
    if (cache.DayPhoneSeconds == -1)
        cache.DayPhoneSeconds = Costs.LoggedSeconds(e, u, true, r.DayFrom, r.DayTo);
    if (cache.DayPhoneCost == -1.0)
        cache.DayPhoneCost = Costs.LoggedCost(e, u, PkPhoneTime, r.DayFrom, r.DayTo);
    if (cache.MonthPhoneSeconds == -1)
        cache.MonthPhoneSeconds = Costs.LoggedSeconds(e, u, true, r.MonthFrom, r.MonthTo);
    if (cache.MonthPhoneCost == -1.0)
        cache.MonthPhoneCost = Costs.LoggedCost(e, u, PkPhoneTime, r.MonthFrom, r.MonthTo);
}

// Run calls this only for a connected call, so these figures stay -1 through the dialling ticks.
void TLiveAccounting::FillRasFigures(const QString& e, const QString& u, TAccountingCache& cache) {
    // Taken once: only a figure still unknown needs the log.
    const double figures[] = {double(cache.DayRasSeconds),
                              cache.DayRasCost,
                              double(cache.MonthRasSeconds),
                              cache.MonthRasCost,
                              cache.DayTxBytes,
                              cache.DayTxCost,
                              cache.MonthTxBytes,
                              cache.MonthTxCost,
                              cache.DayRxBytes,
                              cache.DayRxCost,
                              cache.MonthRxBytes,
                              cache.MonthRxCost};
    // An exact comparison works here: -1 is a marker that was stored, not computed, and an int32_t
    // converts to double without loss.
    if (std::none_of(std::begin(figures), std::end(figures), [](double f) { return f == -1.0; }))
        return;
    const TRanges r = RangesAt(ClockRef.Now());
    auto seconds = [&](int32_t& v, TDateTime from, TDateTime to) {
        if (v == -1) v = Costs.LoggedSeconds(e, u, false, from, to);
    };
    auto bytes = [&](double& v, bool outgoing, TDateTime from, TDateTime to) {
        if (v == -1.0) v = Costs.LoggedBytes(e, u, outgoing, from, to);
    };
    auto cost = [&](double& v, int kind, TDateTime from, TDateTime to) {
        if (v == -1.0) v = Costs.LoggedCost(e, u, kind, from, to);
    };
    seconds(cache.DayRasSeconds, r.DayFrom, r.DayTo);
    cost(cache.DayRasCost, PkRasTime, r.DayFrom, r.DayTo);
    seconds(cache.MonthRasSeconds, r.MonthFrom, r.MonthTo);
    cost(cache.MonthRasCost, PkRasTime, r.MonthFrom, r.MonthTo);
    bytes(cache.DayTxBytes, true, r.DayFrom, r.DayTo);
    cost(cache.DayTxCost, PkTxTraffic, r.DayFrom, r.DayTo);
    bytes(cache.MonthTxBytes, true, r.MonthFrom, r.MonthTo);
    cost(cache.MonthTxCost, PkTxTraffic, r.MonthFrom, r.MonthTo);
    bytes(cache.DayRxBytes, false, r.DayFrom, r.DayTo);
    cost(cache.DayRxCost, PkRxTraffic, r.DayFrom, r.DayTo);
    bytes(cache.MonthRxBytes, false, r.MonthFrom, r.MonthTo);
    cost(cache.MonthRxCost, PkRxTraffic, r.MonthFrom, r.MonthTo);
}

// Prices the known costs again from records that start before the call. With a session start of
// 10:00:00.7 its own record reads 10:00:00 and would pass a plain "before the start" test; one
// second less makes the limit 9:59:59.7 and keeps it out.
void TLiveAccounting::RepriceLogged(const QString& e, const QString& u, TDateTime sessionStart,
                                    TAccountingCache& cache) {
    // A record's start is read back to the second; any part of this call
    // starts after this.
    const TDateTime before = sessionStart - OneSecond;
    const TRanges r = RangesAt(ClockRef.Now());
    auto cost = [&](double& v, int kind, TDateTime from, TDateTime to) {
        // An unknown cost stays unknown here; the Fill methods take it from the log under the new
        // rules anyway.
        if (v != -1.0) v = Costs.LoggedCost(e, u, kind, from, to, before);
    };
    cost(cache.DayPhoneCost, PkPhoneTime, r.DayFrom, r.DayTo);
    cost(cache.MonthPhoneCost, PkPhoneTime, r.MonthFrom, r.MonthTo);
    cost(cache.DayRasCost, PkRasTime, r.DayFrom, r.DayTo);
    cost(cache.MonthRasCost, PkRasTime, r.MonthFrom, r.MonthTo);
    cost(cache.DayTxCost, PkTxTraffic, r.DayFrom, r.DayTo);
    cost(cache.MonthTxCost, PkTxTraffic, r.MonthFrom, r.MonthTo);
    cost(cache.DayRxCost, PkRxTraffic, r.DayFrom, r.DayTo);
    cost(cache.MonthRxCost, PkRxTraffic, r.MonthFrom, r.MonthTo);
}

// The kind is not among the things compared, so a column must always be used with the same kind
// and the same sort of cell. Run keeps to this, which also lets time and traffic cells give the
// flag bits different meanings.
template <typename Make>
QString TLiveAccounting::CellText(int row, int column, int kind, int flags,
                                  const std::array<double, 5>& figures, const Make& make) {
    // Grows only; rows that are gone keep their texts for later use. The reference taken next
    // holds until the following resize, so make must not call back into CellText.
    if (row >= int(CellTexts.size())) CellTexts.resize(size_t(row) + 1);
    TCellText& kept = CellTexts[size_t(row)][size_t(column)];
    const TMoneyAffixes& money = Rules.KindMoneyAffixes().Of(kind);
    // The flags start at -1, which no real combination of bits gives, so a new cell is made at
    // first use even when its figures are all 0.
    if (kept.Flags != flags || kept.Figures != figures || kept.Prefix != money.Prefix ||
        kept.Suffix != money.Suffix) {
        kept.Text = make();
        kept.Flags = flags;
        kept.Figures = figures;
        kept.Prefix = money.Prefix;
        kept.Suffix = money.Suffix;
    }
    return kept.Text;
}

void TLiveAccounting::Run(const QList<const TConnectionFields*>& connections) {
    LastFigures.clear();
    // Taken and cleared before any work, so a PricesChanged called from the restriction check
    // during this run is kept for the next one. With no connections the flag can go unused: no
    // cache is left to reprice.
    const bool reprice = Reprice;
    Reprice = false;
    // A call that ended, or was split into two, takes its figures with it.
    for (auto it = Caches.begin(); it != Caches.end();) {
        const quint64 id = it->first;
        const bool listed =
            std::any_of(connections.begin(), connections.end(),
                        [id](const TConnectionFields* c) { return c->CallId == id; });
        // erase returns the iterator after the removed entry, which keeps the loop valid.
        it = listed ? std::next(it) : Caches.erase(it);
    }
    const int n = int(connections.size());
    if (Panel) Panel->SetRowCount(n);
    if (n == 0) {
        // The hint is set only on the change to the disconnected icon, so idle ticks leave the
        // tray alone.
        if (Tray && Tray->CurrentIcon() != TrayIconDisconnected) {
            Tray->SetIcon(TrayIconDisconnected);
            Tray->SetHint(Messages.Message(QStringLiteral("MsgDisconnected")));
        }
        return;
    }

    const TOptions& o = Options;
    QString hint;
    int connected = 0;
    // Every row's changes at once: the panel paints them together at the end.
    if (Panel) Panel->BeginUpdate();
    for (int row = 0; row < n; ++row) {
        const TConnectionFields& c = *connections[row];
        // The names as the log keeps them, so the day and month figures find its records.
        const QString entry = CleanLogName(c.RasConn.EntryName);
        const QString user = CleanLogName(c.UserName);
        // Must be asked before the next line, where operator[] creates a missing entry. A new
        // entry has nothing to reprice.
        const bool known = HasCache(c.CallId);
        TAccountingCache& cache = Caches[c.CallId];
        if (reprice && known) RepriceLogged(entry, user, c.SessionStart, cache);
        TLiveFigures f;
        f.PricedEntry = entry;
        f.Start = c.SessionStart;

        FillPhoneFigures(entry, user, cache);
        f.PhoneSeconds = c.SessionPhoneSeconds();
        // The last two arguments say that this is a live session, for which the reminder may
        // sound, and that its span is not yet in the log.
        f.PhoneCost =
            Costs.TimeCost(entry, PkPhoneTime, f.PhoneSeconds, c.SessionStart, true, false);

        // A cell whose options are off stays empty but is still written to the panel, which clears
        // any older text there.
        QString cells[6];
        if (o.IpConnName()) cells[0] = entry;
        auto timeCell = [&](int column, bool time, bool cost, bool monthTime, bool monthCost,
                            int kind, int32_t seconds, double sessionCost, int32_t monthSeconds,
                            double monthCostValue) {
            // One bit per option, so switching one remakes the text even when the figures stand
            // still: time and month cost alone give 1 + 8 = 9.
            const int flags =
                int(time) | int(cost) << 1 | int(monthTime) << 2 | int(monthCost) << 3;
            return CellText(row, column, kind, flags,
                            {double(seconds), sessionCost, double(monthSeconds), monthCostValue, 0},
                            [&] {
                                return TimeCell(time, cost, monthTime, monthCost, kind, seconds,
                                                sessionCost, monthSeconds, monthCostValue);
                            });
        };
        auto trafficCell = [&](int column, int kind, double bytes, double cost, double rate) {
            const int flags = int(o.IpTrafficCount()) | int(o.IpTrafficCost()) << 1 |
                              int(o.IpTrafficAverage()) << 2;
            return CellText(row, column, kind, flags, {bytes, cost, rate, 0, 0},
                            [&] { return TrafficCell(kind, bytes, cost, rate); });
        };
        cells[1] = timeCell(1, o.IpPhoneTime(), o.IpPhoneCost(), o.IpPhoneMonthTime(),
                            o.IpPhoneMonthCost(), PkPhoneTime, f.PhoneSeconds, f.PhoneCost,
                            cache.MonthPhoneSeconds, cache.MonthPhoneCost);

        const double txRate = double(c.TxRate), rxRate = double(c.RxRate);
        if (c.Connected()) {
            ++connected;
            FillRasFigures(entry, user, cache);
            f.RasSeconds = c.SessionRasSeconds();
            // The connection is the tail of the phone call: with a start of 10:00:00, 100 phone
            // seconds and 60 connection seconds it began at 10:00:40. Time and traffic are priced
            // from that moment.
            f.RasStart =
                c.SessionStart + (double(f.PhoneSeconds) - double(f.RasSeconds)) / SecondsPerDay;
            f.RasCost = Costs.TimeCost(entry, PkRasTime, f.RasSeconds, f.RasStart, true, false);
            f.RasPriced = true;
            cells[2] = timeCell(2, o.IpConnTime(), o.IpConnCost(), o.IpConnMonthTime(),
                                o.IpConnMonthCost(), PkRasTime, f.RasSeconds, f.RasCost,
                                cache.MonthRasSeconds, cache.MonthRasCost);
            f.TxBytes = double(c.SessionTxBytes());
            f.RxBytes = double(c.SessionRxBytes());
            f.TotalBytes = f.TxBytes + f.RxBytes;
            f.TxCost = Costs.TrafficCost(entry, PkTxTraffic, f.TxBytes, f.RasStart);
            f.RxCost = Costs.TrafficCost(entry, PkRxTraffic, f.RxBytes, f.RasStart);
            // Priced under its own kind, so it need not equal the outgoing plus the incoming cost.
            f.TotalCost = Costs.TrafficCost(entry, PkTotalTraffic, f.TotalBytes, f.RasStart);
            f.DayTrafficBytes = cache.DayTxBytes + cache.DayRxBytes;
            f.MonthTrafficBytes = cache.MonthTxBytes + cache.MonthRxBytes;
            f.DayTrafficCost = cache.DayTxCost + cache.DayRxCost;
            f.MonthTrafficCost = cache.MonthTxCost + cache.MonthRxCost;
            if (o.IpTrafficTx())
                cells[3] = trafficCell(3, PkTxTraffic, f.TxBytes, f.TxCost, txRate);
            if (o.IpTrafficRx())
                cells[4] = trafficCell(4, PkRxTraffic, f.RxBytes, f.RxCost, rxRate);
            if (o.IpTrafficTot())
                cells[5] =
                    trafficCell(5, PkTotalTraffic, f.TotalBytes, f.TotalCost, txRate + rxRate);
        } else {
            const QString state = LinkStateName(c.RasStatus.State);
            cells[2] = state.isEmpty() ? QStringLiteral("Dialing") : state;
        }
        // A copy, taken after the figures above are filled; the check sees the logged sums without
        // the running session.
        f.Logged = cache;

        if (Check) Check(row, c, f);

        if (Panel) {
            for (int column = 0; column < 6; ++column) Panel->SetCell(column, row, cells[column]);
            // On ticks where RateTicks is not 0 the cells are still written, but the graphs get no
            // new sample.
            if (o.IpTrafficGraph() && c.RateTicks == 0) {
                const double scale = double(o.IpMaxAverage()) * 1024.0;
                // A maximum of 0 would make GraphLevel divide by zero.
                if (scale > 0) {
                    if (o.IpTrafficTx()) Panel->AddGraphSample(3, row, GraphLevel(txRate, scale));
                    if (o.IpTrafficRx()) Panel->AddGraphSample(4, row, GraphLevel(rxRate, scale));
                    if (o.IpTrafficTot())
                        Panel->AddGraphSample(5, row, GraphLevel(txRate + rxRate, scale));
                }
            }
        }

        if (row > 0) hint += QStringLiteral(", ");
        // Built from the finished cells, as in "Office [0:01:30], Home [Dialing]"; the name shows
        // only when its column is switched on.
        hint += cells[0] + QStringLiteral(" [") + cells[2] + u']';
        // Appended after the check has run, so during a check Figures() holds only the rows before
        // this one.
        LastFigures.append(f);
    }
    if (Panel) Panel->EndUpdate();

    if (Tray) {
        int icon = TrayIconConnected;
        // With some calls connected and others still dialling, the icon alternates from run to run
        // between connected and dialling. This relies on CurrentIcon giving back the icon set
        // last.
        if (connected == 0)
            icon = TrayIconDialling;
        else if (connected < n)
            icon = Tray->CurrentIcon() == TrayIconConnected ? TrayIconDialling : TrayIconConnected;
        Tray->SetIcon(icon);
        Tray->SetHint(hint);
    }
}

}  // namespace orvane
