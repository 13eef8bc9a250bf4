// A hostile state file (thousands of entries, impossible start times) against
// the largest good one: reopening and ending its calls must cost about the same,
// since only the first entries are ever read.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/connection_tracker.h"
#include "app/session_state.h"
#include "log/zu_log.h"
#include "platform/scripted_link_source.h"
#include "settings/options.h"
#include "util/clock.h"
#include "util/message_box.h"
#include "util/message_lookup.h"

using namespace orvane;

namespace {

using SteadyClock = std::chrono::steady_clock;

TConnectionFields Entry(int i, TDateTime now) {
    TConnectionFields f;
    f.RasConn = {TLinkHandle(i + 1), QStringLiteral("Provider"), QStringLiteral("ppp"),
                 QStringLiteral("ppp0"), QString()};
    f.RasStatus.State = LsConnected;
    f.SessionStart = now - 600 * OneSecond;
    f.PhoneSeconds = f.RasSeconds = 600;
    f.TxBytes = 100000;
    f.RxBytes = 900000;
    return f;
}

// Seconds to reopen the file's calls and write them all, as a first tick after
// they ended while the program was away.
double ReopenAndEnd(const QByteArray& file, int* written) {
    QTemporaryDir dir;
    const QString state = dir.path() + QStringLiteral("/orvane.sav");
    QFile out(state);
    out.open(QIODevice::WriteOnly);
    out.write(file);
    out.close();
    TManualClock clock(EncodeDateTime(2024, 3, 13, 12, 0, 0));
    TScriptedLinkSource links(clock);
    TOptions options;
    TMessageTable messages;
    TZuLog log(dir.path() + QStringLiteral("/orvane.txt"), clock, &options);
    TConnectionTracker tracker(
        links, log, options, clock, messages, [](int) {}, state);
    const auto start = SteadyClock::now();
    tracker.LoadState();
    tracker.ClearConnections();
    const auto end = SteadyClock::now();
    *written = log.Count();
    return std::chrono::duration<double>(end - start).count();
}

void BM_HostileStateFileAgainstAGoodOne(benchmark::State& state) {
    // The box about the entries left unread is expected; it would only fill the output.
    const TMessageBoxHandler previous =
        SetMessageBoxHandler([](const TMessageBoxRequest&) { return int(IdOk); });
    const TDateTime now = EncodeDateTime(2024, 3, 13, 12, 0, 0);
    QList<TConnectionFields> good, hostile;
    for (int i = 0; i < MaxSavedConnections; ++i) good.append(Entry(i, now));
    for (int i = 0; i < 8000; ++i) {
        TConnectionFields f = Entry(i, now);
        if (i % 3 == 0) f.SessionStart = std::numeric_limits<double>::quiet_NaN();
        if (i % 3 == 1) f.SessionStart = EncodeDateTime(29279, 1, 24);
        hostile.append(f);
    }
    const QByteArray goodFile = EncodeSessionState(good);
    const QByteArray hostileFile = EncodeSessionState(hostile);
    double goodSeconds = 0, hostileSeconds = 0;
    int goodWritten = 0, hostileWritten = 0;
    for (auto _ : state) {
        goodSeconds += ReopenAndEnd(goodFile, &goodWritten);
        hostileSeconds += ReopenAndEnd(hostileFile, &hostileWritten);
    }
    const double ratio = goodSeconds > 0 ? hostileSeconds / goodSeconds : 0;
    state.counters["good_ms"] = goodSeconds * 1e3 / double(state.iterations());
    state.counters["hostile_ms"] = hostileSeconds * 1e3 / double(state.iterations());
    state.counters["hostile_over_good"] = ratio;
    std::printf(
        "state file: %d good entries %.2f ms (%d written), 8000 hostile entries %.2f ms (%d "
        "written), hostile/good %.2f (target at most 1.5): %s\n",
        MaxSavedConnections, goodSeconds * 1e3 / double(state.iterations()), goodWritten,
        hostileSeconds * 1e3 / double(state.iterations()), hostileWritten, ratio,
        ratio <= 1.5 ? "met" : "MISSED");
    SetMessageBoxHandler(previous);
}
BENCHMARK(BM_HostileStateFileAgainstAGoodOne)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
