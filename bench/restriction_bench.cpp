// The restriction checks of a tick on a 100,000-record log: sixteen rules on
// the day and month figures, money ones included, against the live
// accounting's own tick; and the fresh reading of the logged part after a
// record reached the log, against the live accounting's first tick of a call,
// which reads its day and month figures from the log.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "accounting/connection_fields.h"
#include "accounting/cost.h"
#include "accounting/live_accounting.h"
#include "accounting/price_rule.h"
#include "bench_support.h"
#include "log/zu_log.h"
#include "restrictions/rest_rule.h"
#include "restrictions/restriction_enforcer.h"
#include "settings/options.h"
#include "util/clock.h"
#include "util/message_lookup.h"

using namespace orvane;

namespace {

constexpr int Records = 100000;
constexpr int TicksPerRound = 200;
using SteadyClock = std::chrono::steady_clock;

double SecondsOf(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

const QString User = QStringLiteral("anna");
const QString Entry = QStringLiteral("Provider");

// A third of the records anna's on Provider.
TLogRecord Record(int i) {
    static const char* const entries[] = {"Provider", "Mobile", "Office VPN"};
    return BusyBenchRecord(i, QString::fromLatin1(entries[(i / 3) % 3]));
}

struct TBench {
    TManualClock Clock;
    TZuLog Log{QString(), Clock};
    TPriceRules Prices;
    TCostCalculator Costs{Prices, &Log};
    TOptions Options;
    TMessageTable Messages;
    TRestRules Rules;
    class TNoLinks : public TLinkSource {
      public:
        int Enumerate(QList<TLinkEntry>* out) override {
            out->clear();
            return LinkOk;
        }
        int State(TLinkHandle, int*, int*) override { return LinkOk; }
        int HangUp(TLinkHandle) override { return LinkOk; }

      protected:
        bool ReadCounters(TLinkHandle, qint64*, qint64*) override { return false; }
    } Links;
    TRestrictionEnforcer Enforcer{Rules, Costs, &Log, Links, Clock, Messages, nullptr};
    TConnectionFields Call;

    TBench() : Clock(Record(Records / 2).Start) {
        for (int i = 0; i < Records; ++i) Log.Add(new TLogRecord(Record(i)));
        for (int kind = PkPhoneTime; kind <= PkTotalTraffic; ++kind) {
            TPriceRule* rule = Prices.AddNew(TPriceKind(kind));
            rule->UnitSize = 1;
            rule->Truncate = kind <= PkRasTime;
            rule->Price = 0.01;
        }
        // Limits far away, so nothing fires: the checks alone are measured.
        for (int i = 0; i < TRestrictionEnforcer::SlotCount; ++i) {
            auto rule = std::make_unique<TRestRule>();
            rule->UserName = User;
            rule->Type = TRestType(i % RestTypeCount);
            rule->Period = i % 2 ? RpMonth : RpDay;
            rule->Value = 1e12;
            Rules.Add(std::move(rule));
        }
        Call.CallId = 1;
        Call.RasConn.EntryName = Entry;
        Call.UserName = User;
        Call.RasStatus.State = LsConnected;
        Call.SessionStart = Clock.Now() - 600 * OneSecond;
        Call.PhoneSeconds = 600;
        Call.RasSeconds = 590;
        Call.TxBytes = 1'000'000;
        Call.RxBytes = 9'000'000;
    }
    ~TBench() { Log.SetModified(false); }
};

TBench& Bench() {
    static TBench bench;
    return bench;
}

// Ticks of one call with and without the checks, in the same run.
void BM_RestrictionChecksPerTick(benchmark::State& state) {
    TBench& b = Bench();
    TLiveAccounting plain(b.Costs, b.Prices, b.Options, b.Clock, b.Messages, nullptr, nullptr);
    TLiveAccounting checked(b.Costs, b.Prices, b.Options, b.Clock, b.Messages, nullptr, nullptr);
    checked.SetRestrictionCheck(
        [&b](int, const TConnectionFields& c, const TLiveFigures& f) { b.Enforcer.Check(c, f); });
    const QList<const TConnectionFields*> calls{&b.Call};
    plain.Run(calls);  // the first tick of each reads the log
    checked.Run(calls);
    // Each tick a second later, as on a live call: its times move on.
    auto tick = [&b, &calls](TLiveAccounting& live) {
        ++b.Call.PhoneSeconds;
        ++b.Call.RasSeconds;
        live.Run(calls);
    };
    SteadyClock::duration without{}, with{};
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        for (int i = 0; i < TicksPerRound; ++i) tick(plain);
        const auto middle = SteadyClock::now();
        for (int i = 0; i < TicksPerRound; ++i) tick(checked);
        with += SteadyClock::now() - middle;
        without += middle - start;
    }
    const double ticks = double(state.iterations()) * TicksPerRound;
    const double base = SecondsOf(without) / ticks * 1e6;
    const double checks = (SecondsOf(with) - SecondsOf(without)) / ticks * 1e6;
    const double ratio = base > 0 ? checks / base : 0;
    state.counters["tick_us"] = base;
    state.counters["checks_us"] = checks;
    state.counters["checks_over_tick"] = ratio;
    if (state.iterations() > 1)
        std::printf(
            "restriction checks of a tick, 16 day and month rules, %d records: live accounting "
            "%.1f us, checks %.1f us, checks/live %.2f (target at most 1): %s\n",
            Records, base, checks, ratio, ratio <= 1 ? "met" : "MISSED");
}
BENCHMARK(BM_RestrictionChecksPerTick)->Unit(benchmark::kMillisecond)->UseRealTime();

// A record reached the log: the checks read their logged part again, once.
// The baseline is the live accounting's first tick of a call.
void BM_RestrictionRefreshAfterARecord(benchmark::State& state) {
    TBench& b = Bench();
    TLiveAccounting live(b.Costs, b.Prices, b.Options, b.Clock, b.Messages, nullptr, nullptr);
    const QList<const TConnectionFields*> calls{&b.Call};
    const TLiveFigures figures{};
    SteadyClock::duration firstTicks{}, refreshes{};
    quint64 id = 100;
    for (auto _ : state) {
        b.Call.CallId = ++id;  // a call the live accounting has not seen
        const auto start = SteadyClock::now();
        live.Run(calls);
        const auto middle = SteadyClock::now();
        b.Log.Add(new TLogRecord(Record(Records + int(id))));
        b.Enforcer.Check(b.Call, figures);
        refreshes += SteadyClock::now() - middle;
        firstTicks += middle - start;
        state.PauseTiming();
        b.Log.Delete(b.Log.Count() - 1);
        b.Enforcer.TickDone(calls);
        state.ResumeTiming();
    }
    b.Call.CallId = 1;
    const double base = SecondsOf(firstTicks) / double(state.iterations()) * 1e3;
    const double refresh = SecondsOf(refreshes) / double(state.iterations()) * 1e3;
    const double ratio = base > 0 ? refresh / base : 0;
    state.counters["first_tick_ms"] = base;
    state.counters["refresh_ms"] = refresh;
    state.counters["refresh_over_first_tick"] = ratio;
    if (state.iterations() > 1)
        std::printf(
            "restriction figures read again after a record, %d records: live accounting's first "
            "tick %.1f ms, refresh %.1f ms, refresh/first tick %.2f (target at most 1): %s\n",
            Records, base, refresh, ratio, ratio <= 1 ? "met" : "MISSED");
}
BENCHMARK(BM_RestrictionRefreshAfterARecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
