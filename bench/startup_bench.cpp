// Start-up with a 100,000-record log: from the start of the event loop to the
// end of the first tick (the settings, the state file, the log, the languages,
// the first poll), against a trivial Qt program whose 200 ms single-shot timer
// ends it. Both run in fresh processes, alternating, and the medians compare.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"

using namespace orvane;

namespace {

constexpr int StartUpRecords = 100000;
constexpr int Runs = 7;

// As the program writes a log: the header's date in the form of the records.
QByteArray StartUpLog() {
    QByteArray bytes =
        "[=Created " + TDateForm::Current().Text(EncodeDateTime(2020, 1, 1)).toUtf8() + "=]";
    for (int i = 0; i < StartUpRecords; ++i) BenchRecord(i).AppendLineTo(bytes);
    return bytes;
}

double RunProbe(const QString& program, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
    bool ok = false;
    const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartUpAgainstATrivialQtProgram(benchmark::State& state) {
    QTemporaryDir root;
    const QString home = root.path() + QStringLiteral("/orvane");
    QDir().mkpath(home);
    QDir().mkpath(root.path() + QStringLiteral("/tmp"));
    QFile log(home + QStringLiteral("/orvane.txt"));
    log.open(QIODevice::WriteOnly);
    log.write(StartUpLog());
    log.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVANE_HOME"), home);
    env.insert(QStringLiteral("HOME"), root.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("TMPDIR"), root.path() + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));

    std::vector<double> program, trivial;
    for (auto _ : state) {
        program.clear();
        trivial.clear();
        for (int i = 0; i < Runs; ++i) {
            trivial.push_back(RunProbe(QStringLiteral(ORVANE_TRIVIAL_PROBE), env));
            program.push_back(RunProbe(QStringLiteral(ORVANE_STARTUP_PROBE), env));
        }
    }
    if (std::any_of(program.begin(), program.end(), [](double ms) { return ms < 0; }) ||
        std::any_of(trivial.begin(), trivial.end(), [](double ms) { return ms < 0; })) {
        state.SkipWithError("a probe did not run to its end");
        return;
    }
    const double ours = Median(program), baseline = Median(trivial);
    const double ratio = baseline > 0 ? ours / baseline : 0;
    state.counters["first_tick_ms"] = ours;
    state.counters["trivial_ms"] = baseline;
    state.counters["ratio"] = ratio;
    std::printf(
        "start-up with %d records: first tick done after %.1f ms, trivial program's timer after "
        "%.1f ms (medians of %d), ratio %.2f (target at most 1.2): %s\n",
        StartUpRecords, ours, baseline, Runs, ratio, ratio <= 1.2 ? "met" : "MISSED");
}
BENCHMARK(BM_StartUpAgainstATrivialQtProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
