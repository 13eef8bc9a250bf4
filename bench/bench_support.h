// What the benchmarks share: the clock they give the log, which stands still
// so every run writes the same headers, and the records of their logs.
#pragma once

#include <sched.h>

#include "log/log_record.h"
#include "util/clock.h"

namespace orvane {

// Keeps this thread, and the processes it starts, on the CPU it is on until it
// ends. The sides of a comparison then run on the same CPU: on a virtual
// machine one CPU can run at about half speed for seconds at a time, and the
// side that landed there would lose by that alone.
class TOneCpu {
  public:
    TOneCpu() {
        Pinned = sched_getaffinity(0, sizeof Saved, &Saved) == 0;
        const int cpu = sched_getcpu();
        if (!Pinned || cpu < 0) {
            Pinned = false;
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        Pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~TOneCpu() {
        if (Pinned) sched_setaffinity(0, sizeof Saved, &Saved);
    }
    TOneCpu(const TOneCpu&) = delete;
    TOneCpu& operator=(const TOneCpu&) = delete;

  private:
    cpu_set_t Saved;
    bool Pinned = false;
};

inline const TClock& BenchClock() {
    static const TManualClock clock(EncodeDateTime(2024, 3, 13, 12, 0, 0));
    return clock;
}

// Record i of a benchmark log of the user given: eight entries, four devices,
// about 47 records a day from 1 January 2020.
inline TLogRecord BenchRecord(int i, const QString& user) {
    static const char* const entries[] = {"Provider", "Mobile", "Office VPN", "Backup line",
                                          "Roaming",  "Home",   "Hotel",      "Night rate"};
    static const char* const devices[] = {"ttyS0", "ttyUSB0", "wwan0", "ppp0"};
    TLogRecord r;
    r.UserName = user;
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

// The same with five users in turn.
inline TLogRecord BenchRecord(int i) {
    static const char* const users[] = {"anna", "bert", "carla", "dieter", "eva"};
    return BenchRecord(i, QString::fromLatin1(users[i % 5]));
}

// Record i of a busier log on the entry given: three users in turn on one
// device, about 90 records a day from 1 January 2021.
inline TLogRecord BusyBenchRecord(int i, const QString& entry) {
    static const char* const users[] = {"anna", "bert", "carla"};
    TLogRecord r;
    r.UserName = QString::fromLatin1(users[i % 3]);
    r.ConnName = entry;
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

}  // namespace orvane
