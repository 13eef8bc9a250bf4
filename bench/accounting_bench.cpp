// Pricing every record of a 100,000-record log, as the browser does, against
// loading that log: the month figures of each time cost must not scan the log.
// The month index of an 80,000-record log: a record lasting a whole month
// against none, its build against the load, and its size.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "bench_support.h"
#include "log/zu_log.h"

using namespace orvane;

namespace {

// At 0.0111 days a record the log spans 1,110 days, a little over three years, so the pricing
// meets many different months. The benchmarks on this log also use the number to check the load
// and to number the records they append.
constexpr int PricedRecords = 100000;
using SteadyClock = std::chrono::steady_clock;

// Converts to seconds as a double, so fractions survive; callers scale by 1e3 for milliseconds or
// 1e9 for nanoseconds.
double SecondsOf(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

const char* const Entries[] = {"Provider",    "Mobile",  "Office VPN",
                               "Backup line", "Roaming", "Home"};

TLogRecord PricedRecord(int i) {
    // Two records in a row share an entry: 0 and 1 are on Provider, 2 and 3 on Mobile, and 12 is
    // on Provider again. The users change every record, in threes, so entry and user do not move
    // in step.
    return BusyBenchRecord(i, QString::fromLatin1(Entries[(i / 2) % 6]));
}

// Without from and to the rule holds for the whole day. Callers set the unit, rounding and quota
// fields through the returned pointer, before the rules are used for pricing.
TPriceRule* Add(TPriceRules& rules, TPriceKind kind, const char* entry, double price,
                double from = 0.0, double to = DayEndFraction) {
    TPriceRule* r = rules.AddNew(kind);
    r->ConnName = QString::fromLatin1(entry);
    r->Price = price;
    r->PeriodFrom = from;
    r->PeriodTo = to;
    return r;
}

// A realistic set: day and night rates with started minutes, a free hour a
// month of connection time, a session quota and traffic per megabyte.
void MakeRules(TPriceRules& rules) {
    // Five rules for each of the six entries, and two with an empty entry name after the loop,
    // make 32 rules in all.
    for (const char* entry : Entries) {
        // The day rate ends at 19/24 + 3599/86400 = 71999/86400 of a day, which is 19:59:59, and
        // the evening rate starts at 20:00:00, so the two never claim the same second.
        TPriceRule* day =
            Add(rules, PkPhoneTime, entry, 0.04, 8 / 24.0, 19 / 24.0 + 3599 / 86400.0);
        day->UnitSize = 1;
        day->Truncate = true;
        TPriceRule* evening = Add(rules, PkPhoneTime, entry, 0.02, 20 / 24.0);
        evening->UnitSize = 1;
        evening->Truncate = true;
        // The free and the paid rule split the month's connection time at 60 units: the first
        // takes 0 to 60, the second 60 to 99999. Change both limits together, or the ranges
        // overlap or leave a gap.
        TPriceRule* free = Add(rules, PkRasTime, entry, 0.0);
        free->UnitSize = 1;
        free->Transparent = true;
        free->MonthQuotaEnabled = true;
        free->MonthQuotaTo = 60;
        free->MonthQuotaApply = 1;
        TPriceRule* paid = Add(rules, PkRasTime, entry, 0.01);
        paid->UnitSize = 1;
        paid->MonthQuotaEnabled = true;
        paid->MonthQuotaFrom = 60;
        paid->MonthQuotaTo = 99999;
        paid->MonthQuotaApply = 1;
        paid->SessionQuotaEnabled = true;
        paid->SessionQuotaTo = 600;
        TPriceRule* traffic = Add(rules, PkTotalTraffic, entry, 0.1);
        traffic->UnitSize = 1024;
        traffic->Truncate = true;
    }
    Add(rules, PkTxTraffic, "", 0.01)->UnitSize = 1024;
    Add(rules, PkRxTraffic, "", 0.01)->UnitSize = 1024;
}

struct TPricedLog {
    QTemporaryDir Dir;
    QString Path;

    // The file is complete when the constructor returns, because the QFile closes at its end. A
    // failed open or write raises nothing here; it shows up later as a wrong record count after
    // loading.
    explicit TPricedLog(int count) {
        // Has to come before the header and the records are written, since the header below
        // carries its date in the German form.
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
        Path = Dir.path() + QStringLiteral("/orvane.txt");
        QByteArray bytes = "[=Created 01.01.2021=]";
        for (int i = 0; i < count; ++i) PricedRecord(i).AppendLineTo(bytes);
        QFile file(Path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }
};

// Written on the first call and shared by the benchmarks; the temporary folder goes at program
// exit. Benchmarks must therefore leave the file with exactly PricedRecords records.
TPricedLog& PricedLog() {
    static TPricedLog log(PricedRecords);
    return log;
}

// Asks for five costs a record: two for time and three for traffic. The sum has no meaning as a
// bill; it gives the caller one value that depends on every cost, so that no call can be optimised
// away.
double PriceAll(TCostCalculator& costs, const TZuLog& log) {
    double sum = 0;
    for (const TLogRecord* r : log.Records()) {
        // Connection time and traffic are priced from this moment, phone time from the record's
        // own start.
        const TDateTime rasStart = RasStartOf(*r);
        sum += costs.TimeCost(r->ConnName, PkPhoneTime, r->PhoneSeconds, r->Start, false, true);
        sum += costs.TimeCost(r->ConnName, PkRasTime, r->RasSeconds, rasStart, false, true);
        sum += costs.TrafficCost(r->ConnName, PkTxTraffic, double(r->TxBytes), rasStart);
        sum += costs.TrafficCost(r->ConnName, PkRxTraffic, double(r->RxBytes), rasStart);
        sum += costs.TrafficCost(r->ConnName, PkTotalTraffic, double(r->TxBytes + r->RxBytes),
                                 rasStart);
    }
    return sum;
}

// Loading, then pricing every record with a fresh calculator (so building the
// index is part of the pricing), in the same run.
void BM_PriceEveryRecordVsLoad(benchmark::State& state) {
    // Fetched before the loop, so writing the log on the first call is not timed.
    TPricedLog& f = PricedLog();
    TPriceRules rules;
    MakeRules(rules);
    SteadyClock::duration loading{}, pricing{};
    int taken = 0;
    double total = 0;
    for (auto _ : state) {
        // A new, empty log in each iteration makes every load a full one. The calculator below is
        // declared after it and so is destroyed before the log it points to.
        TZuLog log(f.Path, BenchClock());
        const auto start = SteadyClock::now();
        taken = log.LoadFile(f.Path);
        const auto loaded = SteadyClock::now();
        TCostCalculator costs(rules, &log);
        total = PriceAll(costs, log);
        const auto priced = SteadyClock::now();
        benchmark::DoNotOptimize(total);
        loading += loaded - start;
        pricing += priced - loaded;
        // Emptying the log is kept out of the library's own time. The loading and pricing sums are
        // unaffected, since both ended at the clock reading above.
        state.PauseTiming();
        log.Clear();
        state.ResumeTiming();
    }
    // This marks the result as failed but does not return, so the figures below are still worked
    // out and printed.
    if (taken != PricedRecords) state.SkipWithError("not every record was read");
    const double load = SecondsOf(loading) / double(state.iterations());
    const double price = SecondsOf(pricing) / double(state.iterations());
    const double ratio = load > 0 ? price / load : 0;
    state.counters["load_ms"] = load * 1e3;
    state.counters["price_ms"] = price * 1e3;
    state.counters["price_over_load"] = ratio;
    std::printf(
        "pricing %d records: load %.1f ms, pricing %.1f ms, pricing/load %.2f (target below 20): "
        "%s\n",
        taken, load * 1e3, price * 1e3, ratio, ratio < 20 ? "met" : "MISSED");
}
BENCHMARK(BM_PriceEveryRecordVsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One more record appended and priced again: only appends keep the index.
void BM_PriceAfterAppend(benchmark::State& state) {
    TPricedLog& f = PricedLog();
    TPriceRules rules;
    MakeRules(rules);
    TZuLog log(f.Path, BenchClock());
    log.LoadFile(f.Path);
    TCostCalculator costs(rules, &log);
    // Prices the whole log once outside the loop, so that the index exists already and the loop
    // measures only what one append adds.
    PriceAll(costs, log);
    // The loaded records are numbered 0 to 99,999, so the first appended one is 100,000 and starts
    // later than all of them.
    int next = PricedRecords;
    for (auto _ : state) {
        log.Add(new TLogRecord(PricedRecord(next++)));
        const TLogRecord* r = log.Item(log.Count() - 1);
        benchmark::DoNotOptimize(
            costs.TimeCost(r->ConnName, PkRasTime, r->RasSeconds, RasStartOf(*r), false, true));
    }
    // The added records are for this run only. The file behind the log is shared, and
    // BM_PriceEveryRecordVsLoad expects its original count.
    log.SetModified(false);
}
BENCHMARK(BM_PriceAfterAppend)->Unit(benchmark::kMicrosecond);

// ---- The month index -------------------------------------------------------

constexpr int IndexedRecords = 80000;

TPricedLog& IndexedLog() {
    static TPricedLog log(IndexedRecords);
    return log;
}

// The month in the middle of the indexed log, and a record lasting all of it
// (written at its end, as a cut writes it).
TDateTime MiddleMonth() { return MonthStart(PricedRecord(IndexedRecords / 2).Start); }

TLogRecord MonthLongRecord() {
    // Record 40,000 starts 444 days after 1 January 2021, in March 2022. Its own entry is
    // Entries[2], which QueryMonth does not ask for by name, so the entry is replaced by
    // Entries[0], which it does.
    TLogRecord r = PricedRecord(IndexedRecords / 2);
    r.ConnName = QString::fromLatin1(Entries[0]);
    r.Start = MiddleMonth() + 1.0 / SecondsPerDay;
    // From one second past midnight on 1 March to 1 April is 31 * 86400 - 1 = 2,678,399 seconds.
    // Rounding is needed because day fractions are inexact, and cutting off could lose a second.
    r.PhoneSeconds =
        int32_t(std::lround((NextMonthStart(MiddleMonth()) - r.Start) * SecondsPerDay));
    r.RasSeconds = r.PhoneSeconds - 12;
    return r;
}

// Month figures at moments spread over the middle month, of one entry and of
// all, as TimeCost asks for them.
int64_t QueryMonth(TMonthSecondsIndex& index) {
    const TDateTime month = MiddleMonth();
    const double days = NextMonthStart(month) - month;
    const QString entries[] = {QString::fromLatin1(Entries[0]), QString::fromLatin1(Entries[3]),
                               QString()};
    int64_t sum = 0;
    for (int i = 0; i < 2000; ++i) {
        // The half step keeps each moment inside the month: with 31 days the first is about 11
        // minutes after its start and the last about 11 minutes before its end.
        const TDateTime at = month + days * (i + 0.5) / 2000.0;
        // The remainders by 3 and by 2 together run through all six pairs of entry and flag every
        // six queries.
        sum += index.Seconds(entries[i % 3], i % 2 == 0, month, at);
    }
    return sum;
}

void BM_MonthSecondsWithAMonthLongRecord(benchmark::State& state) {
    TPricedLog& f = IndexedLog();
    // Both logs load the same file and differ in one added record only, so a difference in query
    // time comes from that record.
    TZuLog plain(f.Path, BenchClock()), withLong(f.Path, BenchClock());
    plain.LoadFile(f.Path);
    withLong.LoadFile(f.Path);
    withLong.Add(new TLogRecord(MonthLongRecord()));
    TMonthSecondsIndex plainIndex(&plain), longIndex(&withLong);
    // An untimed round on both indexes, so that work done on first use does not count in the loop.
    benchmark::DoNotOptimize(QueryMonth(plainIndex) + QueryMonth(longIndex));
    SteadyClock::duration plainTime{}, longTime{};
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(QueryMonth(plainIndex));
        const auto middle = SteadyClock::now();
        benchmark::DoNotOptimize(QueryMonth(longIndex));
        longTime += SteadyClock::now() - middle;
        plainTime += middle - start;
    }
    withLong.SetModified(false);
    // Turns the summed seconds into nanoseconds a query: 0.002 s over 10 iterations is 0.002 * 1e9
    // / 2000 / 10 = 100 ns.
    const double perQuery = 1e9 / 2000.0 / double(state.iterations());
    const double none = SecondsOf(plainTime) * perQuery, one = SecondsOf(longTime) * perQuery;
    const double ratio = none > 0 ? one / none : 0;
    state.counters["plain_ns"] = none;
    state.counters["long_ns"] = one;
    state.counters["long_over_plain"] = ratio;
    // The library may call this function several times to find an iteration count, starting with
    // one; that first, rough call prints no verdict.
    if (state.iterations() > 1)
        std::printf(
            "month seconds of %d records: %.0f ns, with a month-long record %.0f ns, ratio %.2f "
            "(target at most 1.5): %s\n",
            IndexedRecords, none, one, ratio, ratio <= 1.5 ? "met" : "MISSED");
}
BENCHMARK(BM_MonthSecondsWithAMonthLongRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonthIndexBuildVsLoad(benchmark::State& state) {
    TPricedLog& f = IndexedLog();
    SteadyClock::duration loading{}, building{};
    int taken = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        TZuLog log(f.Path, BenchClock());
        const auto start = SteadyClock::now();
        taken = log.LoadFile(f.Path);
        const auto loaded = SteadyClock::now();
        TMonthSecondsIndex index(&log);
        // The query is there to make the index do its building inside the timed stretch. Its span
        // is empty, from the month's start to the same moment, so the answer itself should cost
        // little.
        benchmark::DoNotOptimize(index.Seconds(QString(), true, MiddleMonth(), MiddleMonth()));
        const auto built = SteadyClock::now();
        bytes = index.MemoryBytes();
        loading += loaded - start;
        building += built - loaded;
        state.PauseTiming();
        log.Clear();
        state.ResumeTiming();
    }
    if (taken != IndexedRecords) state.SkipWithError("not every record was read");
    // Scales the size to 100,000 records, with a megabyte as 1e6 bytes: 2,400,000 bytes for 80,000
    // records give 2.4 * 1.25 = 3.0 MB.
    const double mb = double(bytes) / 1e6 * 100000.0 / double(IndexedRecords);
    const double load = SecondsOf(loading) / double(state.iterations());
    const double build = SecondsOf(building) / double(state.iterations());
    const double ratio = load > 0 ? build / load : 0;
    state.counters["load_ms"] = load * 1e3;
    state.counters["build_ms"] = build * 1e3;
    state.counters["build_over_load"] = ratio;
    state.counters["MB_per_100k"] = mb;
    if (state.iterations() > 1) {
        std::printf(
            "month index of %d records: %zu bytes, %.2f MB per 100,000 records (target below 4 "
            "MB): %s\n",
            taken, bytes, mb, mb < 4 ? "met" : "MISSED");
        std::printf(
            "month index of %d records: load %.1f ms, build %.1f ms, build/load %.2f (target "
            "below 0.5): %s\n",
            taken, load * 1e3, build * 1e3, ratio, ratio < 0.5 ? "met" : "MISSED");
    }
}
BENCHMARK(BM_MonthIndexBuildVsLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
