// The connection log: the first load of 100,000 records in a fresh process
// against mawk summing one field of the same file; a log in another locale's
// form; every line-end form; memory; and an append with the reload after it on
// a log of 1,000,000 records.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "accounting/cost.h"
#include "app/session_state.h"
#include "bench_support.h"
#include "log/zu_log.h"
#include "platform/disk_worker.h"
#include "platform/safe_file.h"

using namespace orvane;

namespace {

constexpr int RecordCount = 100000;
constexpr int BigCount = 1000000;
constexpr int FreshRuns = 7;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const QLocale& Reader() {
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german;
}

// Resident memory of this process in kB.
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A log written the way the program writes it, in one locale's form.
QByteArray LogBytes(const QLocale& locale, int count, const char* lineEnd = "\r\n") {
    const TDateForm form = TDateForm::OfLocale(locale);
    QByteArray bytes = "[=Created " + form.Text(EncodeDateTime(2020, 1, 1)).toUtf8() + "=]";
    bytes.reserve(qsizetype(count) * 80);
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        BenchRecord(i).AppendLineTo(line, form);
        bytes += lineEnd + line.mid(2);
    }
    return bytes;
}

struct TLogFixture {
    QTemporaryDir Dir;
    QString Path;     // the reader's own form, CR LF
    QString Foreign;  // written under en_US, read under de_DE
    QString CrOnly;
    QByteArray Bytes;

    TLogFixture() {
        SetFormatLocale(Reader());
        Path = Write(QStringLiteral("orvane.txt"), LogBytes(Reader(), RecordCount));
        Foreign = Write(QStringLiteral("foreign.txt"),
                        LogBytes(QLocale(QLocale::English, QLocale::UnitedStates), RecordCount));
        CrOnly = Write(QStringLiteral("cr.txt"), LogBytes(Reader(), RecordCount, "\r"));
        Bytes = ReadAll(Path);
    }
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = Dir.path() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
        return path;
    }
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TLogFixture& Fixture() {
    static TLogFixture fixture;
    return fixture;
}

// mawk summing the sixth field, the whole process timed.
double MawkSeconds(const QString& path) {
    QProcess awk;
    const auto start = Clock::now();
    awk.start(QStringLiteral("mawk"),
              {QStringLiteral("-F,"), QStringLiteral("{s+=$6} END {print s}"), path});
    if (!awk.waitForFinished(60000) || awk.exitCode() != 0) return -1;
    const double s = Seconds(Clock::now() - start);
    return awk.readAllStandardOutput().trimmed().isEmpty() ? -1 : s;
}

// Our first load of a file in a fresh process of this executable; its own timing.
double FreshLoadSeconds(const QString& path, int expected) {
    QProcess self;
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--log-load-once"), path, QString::number(expected)});
    if (!self.waitForFinished(60000) || self.exitCode() != 0) return -1;
    bool ok = false;
    const double s = self.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? s : -1;
}

// FreshRuns runs of first and second in turn, on one CPU, their times added to
// *firsts and *seconds; false as soon as one of them failed (a time of 0 or less).
bool RunsInTurn(const std::function<double()>& first, const std::function<double()>& second,
                std::vector<double>* firsts, std::vector<double>* seconds) {
    const TOneCpu oneCpu;
    for (int run = 0; run < FreshRuns; ++run) {
        const double a = first();
        const double b = second();
        if (a <= 0 || b <= 0) return false;
        firsts->push_back(a);
        seconds->push_back(b);
    }
    return true;
}

// The median of above[i] / below[i].
double MedianRatio(const std::vector<double>& above, const std::vector<double>& below) {
    std::vector<double> ratios;
    for (size_t i = 0; i < above.size() && i < below.size(); ++i)
        ratios.push_back(above[i] / below[i]);
    return Median(ratios);
}

// Resident memory the first load adds, in a fresh process (records freed by
// other benchmarks stay with this one for reuse).
void BM_LogMemory(benchmark::State& state) {
    TLogFixture& f = Fixture();
    double mb = -1;
    for (auto _ : state) {
        QProcess self;
        self.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--log-load-once"), f.Path, QString::number(RecordCount),
                    QStringLiteral("memory")});
        if (self.waitForFinished(60000) && self.exitCode() == 0)
            mb = self.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
    if (mb < 0) {
        state.SkipWithError("the load did not run");
        return;
    }
    state.counters["resident_MB"] = mb;
    std::printf("log memory: %d records hold %.1f MB resident (target below 40 MB): %s\n",
                RecordCount, mb, mb < 40 ? "met" : "MISSED");
}
BENCHMARK(BM_LogMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seven alternating runs of mawk and of our first load, each in a fresh process.
void BM_LogFirstLoadAgainstMawk(benchmark::State& state) {
    TLogFixture& f = Fixture();
    std::vector<double> loads, awks;
    for (auto _ : state) {
        if (!RunsInTurn([&] { return MawkSeconds(f.Path); },
                        [&] { return FreshLoadSeconds(f.Path, RecordCount); }, &awks, &loads)) {
            state.SkipWithError("mawk or the load did not run");
            return;
        }
    }
    const double ratio = MedianRatio(awks, loads);
    state.counters["mawk_over_load"] = ratio;
    // The fastest and slowest runs too: a machine that slows a whole run shows at
    // both ends, a lone stall at one.
    const auto [fastLoad, slowLoad] = std::minmax_element(loads.begin(), loads.end());
    const auto [fastAwk, slowAwk] = std::minmax_element(awks.begin(), awks.end());
    std::printf(
        "log first load: %.1f ms (%.1f to %.1f), mawk: %.1f ms (%.1f to %.1f) (medians of %d "
        "fresh processes), mawk/load %.2f (target at least 2): %s\n",
        Median(loads) * 1e3, *fastLoad * 1e3, *slowLoad * 1e3, Median(awks) * 1e3, *fastAwk * 1e3,
        *slowAwk * 1e3, FreshRuns, ratio, ratio >= 2 ? "met" : "MISSED");
}
BENCHMARK(BM_LogFirstLoadAgainstMawk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same log written under en_US, loaded under de_DE, against the German one.
void BM_LogForeignForm(benchmark::State& state) {
    TLogFixture& f = Fixture();
    std::vector<double> own, foreign;
    for (auto _ : state) {
        if (!RunsInTurn([&] { return FreshLoadSeconds(f.Path, RecordCount); },
                        [&] { return FreshLoadSeconds(f.Foreign, RecordCount); }, &own, &foreign)) {
            state.SkipWithError("a load did not read every record");
            return;
        }
    }
    const double ratio = MedianRatio(foreign, own);
    state.counters["foreign_over_own"] = ratio;
    std::printf(
        "log in another locale's form: %.1f ms, own form: %.1f ms, ratio %.2f (target at most "
        "1.5): %s\n",
        Median(foreign) * 1e3, Median(own) * 1e3, ratio, ratio <= 1.5 ? "met" : "MISSED");
}
BENCHMARK(BM_LogForeignForm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double LoadSeconds(const QString& path) {
    TZuLog log(path, BenchClock());
    const auto start = Clock::now();
    const int taken = log.LoadFile(path);
    const double s = Seconds(Clock::now() - start);
    return taken == RecordCount ? s : -1;
}

// CR-only lines against CR LF ones, alternating in this process.
void BM_LogLineEnds(benchmark::State& state) {
    TLogFixture& f = Fixture();
    std::vector<double> crlf, cr;
    for (auto _ : state) {
        if (!RunsInTurn([&] { return LoadSeconds(f.Path); }, [&] { return LoadSeconds(f.CrOnly); },
                        &crlf, &cr)) {
            state.SkipWithError("a load did not read every record");
            return;
        }
    }
    const double ratio = MedianRatio(cr, crlf);
    state.counters["cr_over_crlf"] = ratio;
    std::printf(
        "log with CR-only lines: %.1f ms, CR LF: %.1f ms, ratio %.2f (target at most 1.5): %s\n",
        Median(cr) * 1e3, Median(crlf) * 1e3, ratio, ratio <= 1.5 ? "met" : "MISSED");
}
BENCHMARK(BM_LogLineEnds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A record appended and all that follows it on the window thread, as the
// program does it after each record: the append, the state save handed to the
// disk worker (the record's flush, then the state file), the reload, the month
// index and a month figure from it; against a full reload of the same
// 1,000,000 records. The worker's wait for the disk is timed apart.
void BM_LogAppendAndReload(benchmark::State& state) {
    TLogFixture& f = Fixture();
    const QString path = f.Write(QStringLiteral("big.txt"), LogBytes(Reader(), BigCount));
    TDiskWorker worker;
    TZuLog log(path, BenchClock());
    log.SetDiskWorker(&worker);
    if (log.LoadFile(path) != BigCount) {
        state.SkipWithError("not every record was read");
        return;
    }
    TMonthSecondsIndex index(&log);
    const TDateTime month = MonthStart(log.Records().last()->Start);
    benchmark::DoNotOptimize(index.Seconds(QString(), true, month, month + 1));
    const QList<TLogRecord*> before = log.Records().toList();
    const QString statePath = path + QStringLiteral(".sav");
    TConnectionFields call;
    call.RasConn.EntryName = QStringLiteral("Provider");
    call.SessionStart = log.Records().last()->Start;
    std::vector<double> appends, fulls, saves;
    std::atomic<bool> saved{true};
    int appended = 0;
    for (auto _ : state) {
        for (int run = 0; run < FreshRuns; ++run) {
            // A raw append of nothing leaves the log unsure of its file: the
            // reload after it compares the whole file.
            log.AppendToLogFile(QString());
            auto start = Clock::now();
            log.Reload();
            fulls.push_back(Seconds(Clock::now() - start));
            // The index after that reload is built anew, outside the figures.
            benchmark::DoNotOptimize(index.Seconds(QString(), true, month, month + 1));
            start = Clock::now();
            log.AppendRecord(std::make_unique<TLogRecord>(BenchRecord(BigCount + appended++)));
            log.FlushAppendsSoon();
            worker.Post([&] {
                if (!WriteSessionStateFile(statePath, {call})) saved = false;
            });
            log.Reload();
            const TDateTime last = MonthStart(log.Records().last()->Start);
            benchmark::DoNotOptimize(index.Seconds(QString(), true, last, last + 1));
            appends.push_back(Seconds(Clock::now() - start));
            // Until the record and the state file are on the disk.
            worker.Wait();
            saves.push_back(Seconds(Clock::now() - start));
            if (!log.FlushAppends()) saved = false;
        }
    }
    int reused = 0;
    for (int i = 0; i < before.size(); ++i)
        if (log.Item(i) == before[i]) ++reused;
    const bool whole = reused == BigCount && log.Count() == BigCount + appended && saved;
    const double full = Median(fulls), append = Median(appends);
    state.counters["full_over_append"] = full / append;
    std::printf(
        "log append and reload: %.3f ms on the window thread; full reload: %.1f ms of %d "
        "records; ratio %.0f (target at least 200, every record object kept and on the disk: "
        "%s): %s; apart: the record and the state file on the disk after %.3f ms\n",
        append * 1e3, full * 1e3, BigCount, full / append, whole ? "yes" : "no",
        whole && full / append >= 200 ? "met" : "MISSED", Median(saves) * 1e3);
    QFile::remove(path);
    QFile::remove(statePath);
}
BENCHMARK(BM_LogAppendAndReload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The child of the fresh-process benchmarks: loads the file once and prints
// the seconds it took (or, with "memory", the resident kB it added); fails
// unless it read the records expected.
int RunLogLoadOnce(int argc, char** argv) {
    if (argc < 4) return 2;
    SetFormatLocale(Reader());
    const bool memory = argc >= 5 && QByteArray(argv[4]) == "memory";
    const QString path = QString::fromLocal8Bit(argv[2]);
    TZuLog log(path, BenchClock());
    const long before = ResidentKb();
    const auto start = Clock::now();
    const int taken = log.LoadFile(path);
    const double s = Seconds(Clock::now() - start);
    const long after = ResidentKb();
    if (taken != QByteArray(argv[3]).toInt()) return 1;
    if (memory)
        std::printf("%ld\n", after - before);
    else
        std::printf("%.6f\n", s);
    return 0;
}
