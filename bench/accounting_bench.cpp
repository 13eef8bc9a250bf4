// Pricing every record of a 100,000-record log, as the browser does, against
// loading that log: the month figures of each time cost must not scan the log.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "log/zu_log.h"

using namespace orvane;

namespace {

constexpr int PricedRecords = 100000;
using SteadyClock = std::chrono::steady_clock;

double SecondsOf(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

const char* const Entries[] = {"Provider",    "Mobile",  "Office VPN",
                               "Backup line", "Roaming", "Home"};

TLogRecord PricedRecord(int i) {
    static const char* const users[] = {"anna", "bert", "carla"};
    TLogRecord r;
    r.UserName = QString::fromLatin1(users[i % 3]);
    r.ConnName = QString::fromLatin1(Entries[(i / 2) % 6]);
    // About 90 records a day over three years.
    r.Start = EncodeDateTime(2021, 1, 1) + i * 0.0111;
    r.PhoneSeconds = 30 + (i * 37) % 5400;
    r.RasSeconds = r.PhoneSeconds - 12;
    r.TxBytes = (qint64(i) * 7919) % 20'000'000;
    r.RxBytes = (qint64(i) * 104729) % 300'000'000;
    r.DevType = QStringLiteral("modem");
    r.DevName = QStringLiteral("ttyS0");
    r.Valid = true;
    return r;
}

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
    for (const char* entry : Entries) {
        TPriceRule* day =
            Add(rules, PkPhoneTime, entry, 0.04, 8 / 24.0, 19 / 24.0 + 3599 / 86400.0);
        day->UnitSize = 1;
        day->Truncate = true;
        TPriceRule* evening = Add(rules, PkPhoneTime, entry, 0.02, 20 / 24.0);
        evening->UnitSize = 1;
        evening->Truncate = true;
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

    TPricedLog() {
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
        Path = Dir.path() + QStringLiteral("/orvane.txt");
        QByteArray bytes = "[=Created 01.01.2021=]";
        for (int i = 0; i < PricedRecords; ++i) PricedRecord(i).AppendLineTo(bytes);
        QFile file(Path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }
};

TPricedLog& PricedLog() {
    static TPricedLog log;
    return log;
}

double PriceAll(TCostCalculator& costs, const TZuLog& log) {
    double sum = 0;
    for (const TLogRecord* r : log.Records()) {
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
    TPricedLog& f = PricedLog();
    TPriceRules rules;
    MakeRules(rules);
    SteadyClock::duration loading{}, pricing{};
    int taken = 0;
    double total = 0;
    for (auto _ : state) {
        TZuLog log(f.Path);
        const auto start = SteadyClock::now();
        taken = log.LoadFile(f.Path);
        const auto loaded = SteadyClock::now();
        TCostCalculator costs(rules, &log);
        total = PriceAll(costs, log);
        const auto priced = SteadyClock::now();
        benchmark::DoNotOptimize(total);
        loading += loaded - start;
        pricing += priced - loaded;
        state.PauseTiming();
        log.Clear();
        state.ResumeTiming();
    }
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
    TZuLog log(f.Path);
    log.LoadFile(f.Path);
    TCostCalculator costs(rules, &log);
    PriceAll(costs, log);
    int next = PricedRecords;
    for (auto _ : state) {
        log.Add(new TLogRecord(PricedRecord(next++)));
        const TLogRecord* r = log.Item(log.Count() - 1);
        benchmark::DoNotOptimize(
            costs.TimeCost(r->ConnName, PkRasTime, r->RasSeconds, RasStartOf(*r), false, true));
    }
    log.SetModified(false);
}
BENCHMARK(BM_PriceAfterAppend)->Unit(benchmark::kMicrosecond);

}  // namespace
