// One polling tick of the system link source (the table, then the state and
// counters of each link), against the reads the poll made before it kept
// what it had seen: every process's comm and each interface's attributes three
// times. On a fixture tree of 300 processes and two watched interfaces, and
// on the live system watching the loopback interface.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/system_link_source.h"

using namespace orvane;

namespace {

using SteadyClock = std::chrono::steady_clock;

void Write(const QString& path, const QByteArray& bytes) {
    // Everything before the last slash is the folder, so each caller can name a file deep in the
    // tree without creating its folders first. Errors are not reported; BM_FixturePoll notices a
    // broken tree when it does not find two links.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// 300 shells and a few other interfaces beside wwan0 and wwp0s20f0u6i12.
struct TFixture {
    // Must stay declared before Root, which is initialised from its path. The tree is deleted
    // together with this member.
    QTemporaryDir Dir;
    QString Root;
    TFixture() : Root(Dir.path()) {
        Write(Root + QStringLiteral("/proc/sys/kernel/random/boot_id"),
              "0f5c3d61-8d0e-4b5e-9a3c-6f1d2e7a8b90\n");
        Write(Root + QStringLiteral("/proc/uptime"), "100000.00 12345.67\n");
        Write(Root + QStringLiteral("/proc/loadavg"), "0.08 0.03 0.01 1/300 1299\n");
        for (int pid = 1000; pid < 1300; ++pid) {
            const QString dir = Root + QStringLiteral("/proc/") + QString::number(pid);
            Write(dir + QStringLiteral("/comm"), "bash\n");
            // The length is given because the text ends in a zero byte that belongs to the
            // content: nine characters and the terminator make 10. Without it the array would stop
            // before that byte.
            Write(dir + QStringLiteral("/cmdline"), QByteArray("/bin/bash\0", 10));
            Write(dir + QStringLiteral("/stat"),
                  QByteArray::number(pid) +
                      " (bash) S 1 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 5000 0 0\n");
        }
        // Only the last two names match the patterns of BM_FixturePoll. The others get the same
        // files, so they cost the old way as many reads a pass but must not be listed by the
        // source.
        const char* names[] = {"lo", "eth0", "wlan0", "wwan0", "wwp0s20f0u6i12"};
        for (int i = 0; i < 5; ++i) {
            const QString dir = Root + QStringLiteral("/sys/class/net/") + QLatin1String(names[i]);
            Write(dir + QStringLiteral("/ifindex"), QByteArray::number(i + 1) + '\n');
            Write(dir + QStringLiteral("/flags"), "0x1003\n");
            Write(dir + QStringLiteral("/carrier"), "1\n");
            Write(dir + QStringLiteral("/ifalias"), "\n");
            Write(dir + QStringLiteral("/uevent"), "DEVTYPE=wwan\n");
            Write(dir + QStringLiteral("/statistics/tx_bytes"), "123456\n");
            Write(dir + QStringLiteral("/statistics/rx_bytes"), "7654321\n");
        }
    }
};

// Passes each call on to the real reader and counts it first, so attempts that fail count as well.
// Directory listings count like files, as they do in OldWayReads, which keeps the two figures
// comparable.
class TCountingReader : public TRootReader {
  public:
    using TRootReader::TRootReader;
    bool ReadFile(const QByteArray& relative, QByteArray* out) override {
        ++Opened;
        return TRootReader::ReadFile(relative, out);
    }
    bool ListDir(const QByteArray& relative, const TDirVisitor& visit) override {
        ++Opened;
        return TRootReader::ListDir(relative, visit);
    }
    int OpenFile(const QByteArray& relative) override {
        ++Opened;
        return TRootReader::OpenFile(relative);
    }
    // Public so that a benchmark can set it back to zero after its warm-up poll.
    long Opened = 0;
};

// The tracker's tick.
int Poll(TLinkSource& source) {
    QList<TLinkEntry> links;
    source.Enumerate(&links);
    for (const TLinkEntry& e : links) {
        int state = 0, error = 0;
        qint64 tx = 0, rx = 0;
        source.State(e.Handle, &state, &error);
        source.Counters(e.Handle, &tx, &rx);
    }
    return int(links.size());
}

// The files the poll read before: comm of every process, and the attributes of
// every interface once for the table and once each for state and counters.
long OldWayReads(const QByteArray& root, const char* watched[], int watchedCount) {
    // On the fixture this comes to 357: one listing and 300 comm files, three passes of one
    // listing and 5 * 3 attributes (48), and four more files for each of the two watched
    // interfaces (8).
    long opened = 0;
    char buffer[4096];
    auto read = [&](const QByteArray& path) {
        // Counted before the open, so a process that ended since the listing still counts as an
        // attempt.
        ++opened;
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return;
        // Reads to the end and drops the bytes. An error ends the loop too, as for the carrier of
        // an interface that is down.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    };
    auto list = [&](const QByteArray& path) {
        ++opened;
        QList<QByteArray> names;
        if (DIR* dir = ::opendir(path.constData())) {
            // The names are copied, since an entry from readdir may be overwritten by the next
            // call. Skipping a leading dot leaves out the folder itself and its parent.
            while (struct dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') names.append(e->d_name);
            ::closedir(dir);
        }
        return names;
    };
    // Process folders are the ones whose names start with a digit; sys, uptime and the like are
    // passed over.
    for (const QByteArray& name : list(root + "/proc"))
        if (name[0] >= '0' && name[0] <= '9') read(root + "/proc/" + name + "/comm");
    // Each pass lists the folder again as well, so the listing is counted three times.
    for (int pass = 0; pass < 3; ++pass)
        for (const QByteArray& name : list(root + "/sys/class/net"))
            for (const char* file : {"/ifindex", "/flags", "/carrier"})
                read(root + "/sys/class/net/" + name + file);
    for (int i = 0; i < watchedCount; ++i) {
        const QByteArray dir = root + "/sys/class/net/" + watched[i];
        for (const char* file :
             {"/ifalias", "/uevent", "/statistics/tx_bytes", "/statistics/rx_bytes"})
            read(dir + file);
    }
    return opened;
}

// Carries the old way's result to the benchmark that compares against it. OldUs stays 0 if the old
// way was not run, for instance when a filter left it out, and then no verdict is printed.
struct TFigures {
    double OldUs = 0;
    long OldOpened = 0;
};

TFigures& FixtureOldWay() {
    static TFigures figures;
    return figures;
}

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

double Microseconds(SteadyClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void BM_FixturePollTheOldWay(benchmark::State& state) {
    // Building the fixture, on the first call, happens here and so before the clock starts.
    const QByteArray root = QFile::encodeName(Fixture().Root);
    const char* watched[] = {"wwan0", "wwp0s20f0u6i12"};
    long opened = 0;
    const auto start = SteadyClock::now();
    for (auto _ : state) opened = OldWayReads(root, watched, 2);
    // Each call overwrites the figures, so the comparison uses the last one. The old way has to be
    // registered before the poll it is compared with, because benchmarks run in that order.
    FixtureOldWay().OldUs = Microseconds(SteadyClock::now() - start) / double(state.iterations());
    FixtureOldWay().OldOpened = opened;
    state.counters["files"] = double(opened);
}
BENCHMARK(BM_FixturePollTheOldWay)->Unit(benchmark::kMicrosecond);

void BM_FixturePoll(benchmark::State& state) {
    auto reader = std::make_unique<TCountingReader>(Fixture().Root);
    // Taken before the reader is moved into the source, which holds it from then on; the pointer
    // must not be used after the source is gone.
    TCountingReader* counted = reader.get();
    TSystemLinkSource source(std::move(reader), QStringLiteral("ppp*,wwan*,wwp*"));
    // Also serves as the warm-up: the source sees all 300 processes for the first time here,
    // outside the timing. The counter is then reset, so the loop shows the cost of a repeated
    // poll.
    if (Poll(source) != 2) state.SkipWithError("the fixture's two links were not listed");
    counted->Opened = 0;
    const auto start = SteadyClock::now();
    for (auto _ : state) benchmark::DoNotOptimize(Poll(source));
    const double us = Microseconds(SteadyClock::now() - start) / double(state.iterations());
    const double opened = double(counted->Opened) / double(state.iterations());
    state.counters["files"] = opened;
    const TFigures& old = FixtureOldWay();
    if (state.iterations() > 1 && old.OldUs > 0) {
        // Both conditions must hold. With an old way of 1500 us, a poll of 140 us passes the time
        // test (1400 <= 1500) and one of 160 us does not.
        const bool met = opened < 15 && us * 10 <= old.OldUs;
        std::printf(
            "link poll, fixture of 300 processes and two watched links: %.1f us and %.0f "
            "files a poll; the old way %.1f us and %ld files (target: fewer than 15 files "
            "and at most a tenth of the old way's time): %s\n",
            us, opened, old.OldUs, old.OldOpened, met ? "met" : "MISSED");
    }
}
BENCHMARK(BM_FixturePoll)->Unit(benchmark::kMicrosecond);

TFigures& LiveOldWay() {
    static TFigures figures;
    return figures;
}

// A snapshot taken when the result is printed; processes may have come and gone since the timed
// polls.
int LiveProcesses() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc")) {
        while (struct dirent* e = ::readdir(dir))
            if (e->d_name[0] >= '0' && e->d_name[0] <= '9') ++count;
        ::closedir(dir);
    }
    return count;
}

void BM_LivePollTheOldWay(benchmark::State& state) {
    const char* watched[] = {"lo"};
    long opened = 0;
    const auto start = SteadyClock::now();
    // An empty root makes the paths start at /proc and /sys/class/net of the running system.
    for (auto _ : state) opened = OldWayReads(QByteArray(), watched, 1);
    LiveOldWay().OldUs = Microseconds(SteadyClock::now() - start) / double(state.iterations());
    LiveOldWay().OldOpened = opened;
    state.counters["files"] = double(opened);
}
BENCHMARK(BM_LivePollTheOldWay)->Unit(benchmark::kMicrosecond);

// Other programs start processes meanwhile, which the poll must look at: the
// figure depends on the machine's activity.
void BM_LivePoll(benchmark::State& state) {
    TSystemLinkSource source(QStringLiteral("/"), QStringLiteral("lo"));
    // The first poll, which meets every running process as new, is left out of the timing.
    Poll(source);
    const auto start = SteadyClock::now();
    for (auto _ : state) benchmark::DoNotOptimize(Poll(source));
    const double us = Microseconds(SteadyClock::now() - start) / double(state.iterations());
    const TFigures& old = LiveOldWay();
    // No file count is given for the poll here, as this source has no counting reader; the verdict
    // rests on time alone, with a fifth as the limit instead of the fixture's tenth.
    if (state.iterations() > 1 && old.OldUs > 0)
        std::printf(
            "link poll, live system (%d processes, watching lo): %.1f us a poll; the old "
            "way %.1f us and %ld files (target: at most a fifth of the old way's time): "
            "%s\n",
            LiveProcesses(), us, old.OldUs, old.OldOpened, us * 5 <= old.OldUs ? "met" : "MISSED");
}
BENCHMARK(BM_LivePoll)->Unit(benchmark::kMicrosecond);

}  // namespace
