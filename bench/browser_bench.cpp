// The log browser's model with a 100,000-record and a 1,000,000-record log,
// against the load of the same log in the same run: the tree, a full fill of
// the list, a sort by start and one by user name, the totals of every row the
// first time and again, one appended record into a full list, and (for the
// million) the removal of 50,000 records from the model and the log.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "bench_support.h"
#include "browser/record_costs.h"
#include "browser/record_list_model.h"
#include "browser/record_totals.h"
#include "browser/record_tree.h"
#include "log/zu_log.h"
#include "util/message_lookup.h"

using namespace orvane;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median of runs timings of job, each after an untimed prepare.
double Time(int runs, const std::function<void()>& job,
            const std::function<void()>& prepare = nullptr) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const auto start = Clock::now();
        job();
        ms.push_back(Ms(Clock::now() - start));
    }
    return Median(ms);
}

// Six users, not in turn: the name sort has work to do.
TLogRecord Record(int i) {
    static const char* const users[] = {"anna", "bert", "carla", "dieter", "eva", "frank"};
    return BenchRecord(i, QString::fromLatin1(users[(i * 7) % 6]));
}

QString WriteLog(const QString& folder, int count) {
    const QString name = folder + QStringLiteral("/orvane.txt");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    const TDateForm form = TDateForm::OfLocale(QLocale::c());
    QByteArray bytes = "[=Created " + form.Text(EncodeDateTime(2020, 1, 1)).toUtf8() + "=]";
    for (int i = 0; i < count; ++i) {
        Record(i).AppendLineTo(bytes, form);
        if (bytes.size() > (1 << 22)) {
            file.write(bytes);
            bytes.clear();
        }
    }
    file.write(bytes);
    return name;
}

// Rules a user of several links may have: day and evening rates with started
// minutes, a free hour a month, a connection-time rate and traffic prices.
void AddRules(TPriceRules& rules) {
    const auto add = [&](int kind, const char* conn, double from, double to, double price, int unit,
                         bool truncate) {
        TPriceRule* r = rules.AddNew(TPriceKind(kind));
        r->ConnName = QString::fromLatin1(conn);
        r->PeriodFrom = from;
        r->PeriodTo = to;
        r->Price = price;
        r->UnitSize = unit;
        r->Truncate = truncate;
        return r;
    };
    TPriceRule* free = add(PkPhoneTime, "Provider", 0, DayEndFraction, 0, 1, false);
    free->Transparent = true;
    free->MonthQuotaEnabled = true;
    free->MonthQuotaTo = 60;
    free->MonthQuotaApply = 1;
    add(PkPhoneTime, "Provider", 8.0 / 24, 20.0 / 24 - OneSecond, 0.04, 1, true);
    add(PkPhoneTime, "Provider", 20.0 / 24, DayEndFraction, 0.02, 1, true);
    add(PkPhoneTime, "", 0, DayEndFraction, 0.05, 1, true);
    add(PkRasTime, "Office VPN", 7.0 / 24, 19.0 / 24, 0.5, 60, true);
    add(PkTxTraffic, "Mobile", 0, DayEndFraction, 0.05, 1024, false);
    add(PkRxTraffic, "Mobile", 0, DayEndFraction, 0.05, 1024, false);
    add(PkRxTraffic, "Roaming", 0, DayEndFraction, 1.5, 1024, true);
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

void Report(const char* what, int records, double ms, double loadMs, double target) {
    const double ratio = ms / loadMs;
    std::printf("browser %s, %d records: %.2f ms, %.3f of the load (target below %g): %s\n", what,
                records, ms, ratio, target, Verdict(ratio < target));
}

void RunFor(benchmark::State& state, int count) {
    QTemporaryDir folder;
    const QString name = WriteLog(folder.path(), count);
    if (name.isEmpty()) {
        state.SkipWithError("the log could not be written");
        return;
    }
    // The load: what the browser's work is measured against.
    std::unique_ptr<TZuLog> log;
    const double loadMs = Time(
        3, [&] { log->LoadFile(name); },
        [&] { log = std::make_unique<TZuLog>(name, BenchClock()); });
    if (log->Count() != count) {
        state.SkipWithError("the load did not read every record");
        return;
    }
    std::printf("browser: the load of %d records takes %.1f ms\n", count, loadMs);

    TRecordTreeModel tree;
    const double treeMs =
        Time(5, [&] { tree.Build(*log, TmByConnection, QStringLiteral("All records")); });
    benchmark::DoNotOptimize(tree.NodeCount());

    TRecordListModel list(*log);
    list.SetCaptions(TMessageTable());
    std::vector<int> kinds;
    for (int k = 0; k < ColumnKindCount; ++k) kinds.push_back(k);
    TRecordFilter all;
    all.FirstDate = 0;
    all.LastDate = 1e6;
    all.LastTime = DayEndFraction;
    const double fillMs = Time(5, [&] { list.Fill(kinds, all); });
    if (list.RowCount() != count) {
        state.SkipWithError("the fill missed records");
        return;
    }

    // One sort each, from log order to ascending.
    const auto logOrder = [&] {
        list.SetSort(TListSort());
        list.Fill(kinds, all);
    };
    const double startSortMs = Time(
        5, [&] { list.ClickColumn(ckConnStart); }, logOrder);
    const double userSortMs = Time(
        5, [&] { list.ClickColumn(ckUserName); }, logOrder);
    // The starts of a log stand in order already; bytes stand in none.
    const double bytesSortMs = Time(
        5, [&] { list.ClickColumn(ckTxBytes); }, logOrder);

    TPriceRules rules;
    AddRules(rules);
    TCostCalculator costs(rules, log.get());
    TRecordCostCache cache(*log, costs);
    const std::vector<TRowRange> everything = {{0, list.RowCount() - 1}};
    TRecordTotals totals;
    const double firstTotalsMs =
        Time(1, [&] { totals = SumRows(*log, cache, list.Rows(), everything); });
    const double againTotalsMs =
        Time(5, [&] { totals = SumRows(*log, cache, list.Rows(), everything); });
    benchmark::DoNotOptimize(totals.PhoneCost);

    // A record appended to a list sorted by user name goes into its middle.
    logOrder();
    list.ClickColumn(ckUserName);
    const double insertMs = Time(
        11, [&] { list.InsertAppended(); },
        [&] {
            auto record = std::make_unique<TLogRecord>(Record(count / 2));
            record->UserName = QStringLiteral("dora");
            log->Add(std::move(record));
        });

    Report("BuildTree", count, treeMs, loadMs, 0.25);
    Report("FillList of all rows", count, fillMs, loadMs, 0.15);
    Report("sort by start", count, startSortMs, loadMs, 0.25);
    Report("sort by user name", count, userSortMs, loadMs, 0.25);
    std::printf(
        "browser sort by bytes sent (no target; the rows in no order of it), %d records: "
        "%.2f ms, %.3f of the load\n",
        count, bytesSortMs, bytesSortMs / loadMs);
    Report("UpdateTotals the first time", count, firstTotalsMs, loadMs, 10);
    Report("UpdateTotals again", count, againTotalsMs, loadMs, 1);
    const double insertRatio = insertMs / fillMs;
    std::printf(
        "browser appended record into the list, %d records: %.4f ms, %.5f of a full fill "
        "(target below 0.01): %s\n",
        count, insertMs, insertRatio, Verdict(insertRatio < 0.01));
    state.counters["load_ms"] = loadMs;
    state.counters["tree_ratio"] = treeMs / loadMs;
    state.counters["fill_ratio"] = fillMs / loadMs;
    state.counters["insert_over_fill"] = insertRatio;

    if (count < 1000000) return;
    // 50,000 records spread over the log, removed from the model and the log.
    std::vector<int> removed;
    std::mt19937 random(5);
    for (int i = 0; i < log->Count(); ++i)
        if (random() % 20 == 0 && removed.size() < 50000) removed.push_back(i);
    cache.Sync();
    // The model and the log, and apart the costs kept, which follow them.
    const auto start = Clock::now();
    cache.Removing(removed);
    const auto logStart = Clock::now();
    log->RemoveAt(removed);
    list.RemoveLogIndexes(removed);
    const auto logEnd = Clock::now();
    cache.Removed();
    const double removeMs = Ms(logEnd - logStart);
    const double cacheMs = Ms(Clock::now() - start) - removeMs;
    const auto saveStart = Clock::now();
    log->Save();
    const double saveMs = Ms(Clock::now() - saveStart);
    std::printf(
        "browser delete of %zu of %d records from the model and the log: %.1f ms, %.3f of the "
        "load (target below 0.1): %s; the kept costs follow in %.1f ms more; the save after it "
        "%.1f ms\n",
        removed.size(), count, removeMs, removeMs / loadMs, Verdict(removeMs / loadMs < 0.1),
        cacheMs, saveMs);
    state.counters["delete_ratio"] = removeMs / loadMs;
}

void BM_BrowserModel(benchmark::State& state) {
    for (auto _ : state) {
        RunFor(state, 100000);
        RunFor(state, 1000000);
    }
}
BENCHMARK(BM_BrowserModel)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
