// The connection log at 100,000 records: loading, reloading after an append,
// and awk summing one column of the same file as the yardstick.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>

#include "log/zu_log.h"

using namespace orvane;

namespace {

constexpr int RecordCount = 100000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Resident memory of this process in kB.
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

TLogRecord Record(int i) {
    static const char* const users[] = {"anna", "bert", "carla", "dieter", "eva"};
    static const char* const entries[] = {"Provider", "Mobile", "Office VPN", "Backup line",
                                          "Roaming",  "Home",   "Hotel",      "Night rate"};
    static const char* const devices[] = {"ttyS0", "ttyUSB0", "wwan0", "ppp0"};
    TLogRecord r;
    r.UserName = QString::fromLatin1(users[i % 5]);
    r.ConnName = QString::fromLatin1(entries[(i / 3) % 8]);
    r.Start = EncodeDateTime(2020, 1, 1) + i * 0.0213;
    r.PhoneSeconds = 60 + (i * 37) % 7200;
    r.RasSeconds = r.PhoneSeconds - 15;
    r.TxBytes = (qint64(i) * 7919) % 50'000'000;
    r.RxBytes = (qint64(i) * 104729) % 900'000'000;
    r.DevType = QStringLiteral("modem");
    r.DevName = QString::fromLatin1(devices[i % 4]);
    r.Valid = true;
    return r;
}

// One generated log for the whole run, written the way the program writes it.
struct TLogFixture {
    QTemporaryDir Dir;
    QString Path;
    QByteArray Bytes;
    double AwkSeconds = -1;

    TLogFixture() {
        // A fixed locale, so every run reads the same pattern.
        SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
        Path = Dir.path() + QStringLiteral("/orvane.txt");
        Bytes = "[=Created 01.01.2020=]";
        for (int i = 0; i < RecordCount; ++i) Record(i).AppendLineTo(Bytes);
        Restore();
    }
    void Restore() const {
        QFile file(Path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(Bytes);
    }
    // The best of a few awk runs over the file.
    double Awk() {
        if (AwkSeconds >= 0) return AwkSeconds;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            if (!RunAwk()) return AwkSeconds = 0;
            const double s = Seconds(Clock::now() - start);
            if (AwkSeconds < 0 || s < AwkSeconds) AwkSeconds = s;
        }
        return AwkSeconds;
    }
    bool RunAwk() const {
        QProcess awk;
        awk.start(QStringLiteral("awk"),
                  {QStringLiteral("-F,"), QStringLiteral("{s+=$6} END {print s}"), Path});
        if (!awk.waitForFinished(60000) || awk.exitCode() != 0) return false;
        return !awk.readAllStandardOutput().trimmed().isEmpty();
    }
};

TLogFixture& Fixture() {
    static TLogFixture fixture;
    return fixture;
}

// Runs first, so the heap has not been grown by the other benchmarks yet.
void BM_LogMemory(benchmark::State& state) {
    TLogFixture& f = Fixture();
    double mb = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = ResidentKb();
        auto log = std::make_unique<TZuLog>(f.Path);
        log->LoadFile(f.Path);
        const long after = ResidentKb();
        mb = double(after - before) / 1024.0;
        benchmark::DoNotOptimize(log->Count());
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = mb;
    std::printf("log memory: %d records hold %.1f MB resident (target below 40 MB): %s\n",
                RecordCount, mb, mb < 40 ? "met" : "MISSED");
}
BENCHMARK(BM_LogMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AwkBaseline(benchmark::State& state) {
    TLogFixture& f = Fixture();
    for (auto _ : state)
        if (!f.RunAwk()) state.SkipWithError("awk did not run");
}
BENCHMARK(BM_AwkBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogLoad(benchmark::State& state) {
    TLogFixture& f = Fixture();
    Clock::duration total{};
    int taken = 0;
    for (auto _ : state) {
        TZuLog log(f.Path);
        const auto start = Clock::now();
        taken = log.LoadFile(f.Path);
        total += Clock::now() - start;
        state.PauseTiming();
        log.Clear();
        state.ResumeTiming();
    }
    if (taken != RecordCount) state.SkipWithError("not every record was read");
    const double load = Seconds(total) / double(state.iterations());
    const double awk = f.Awk();
    state.counters["awk_over_load"] = awk > 0 ? awk / load : 0;
    if (state.iterations() > 1)  // not the single warm-up pass
        std::printf("log load: %.1f ms, awk: %.1f ms, awk/load %.2f (target above 1): %s\n",
                    load * 1e3, awk * 1e3, awk > 0 ? awk / load : 0, awk > load ? "met" : "MISSED");
}
BENCHMARK(BM_LogLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogReloadAfterAppend(benchmark::State& state) {
    TLogFixture& f = Fixture();
    f.Restore();
    TZuLog log(f.Path);
    log.LoadFile(f.Path);
    const QList<TLogRecord*> before = log.Records();
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        log.AppendToLogFile(QStringLiteral("\r\n") + Record(RecordCount + appended).FormatLine());
        ++appended;
        state.ResumeTiming();
        benchmark::DoNotOptimize(log.Reload());
    }
    int reused = 0;
    for (int i = 0; i < before.size(); ++i)
        if (log.Item(i) == before[i]) ++reused;
    const bool all = reused == before.size() && log.Count() == RecordCount + appended;
    state.counters["objects_reused"] = reused;
    if (state.iterations() > 1)
        std::printf("log reload: %d of %d record objects reused, %d records now: %s\n", reused,
                    int(before.size()), log.Count(), all ? "met" : "MISSED");
    f.Restore();
}
BENCHMARK(BM_LogReloadAfterAppend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
