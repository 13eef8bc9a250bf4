// What is known of one tracked connection: the fields the tracker keeps up to
// date, the state file saves and the live accounting reads, in one place.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/link_monitor.h"
#include "util/date_time.h"

namespace orvane {

// The link's state and its own error code, as last read.
struct TRasStatus {
    int State = 0;
    int Error = 0;
};

struct TConnectionFields {
    // One number per call, never reused in a run: the accounting keeps its
    // figures by it, and a call split in two gets a new one.
    quint64 CallId = 0;

    TLinkEntry RasConn;  // handle, entry name, device type and name
    TRasStatus RasStatus;
    TDateTime SessionStart = 0;
    QString UserName;

    // Each counter as the part not yet in the log plus the part already logged
    // by earlier cuts of the session.
    int32_t PhoneSeconds = 0;
    int32_t PhoneSecondsLogged = 0;
    int32_t RasSeconds = 0;
    int32_t RasSecondsLogged = 0;
    qint64 TxBytes = 0;
    qint64 TxBytesLogged = 0;
    qint64 RxBytes = 0;
    qint64 RxBytesLogged = 0;

    // The link's counter values the current part's bytes are measured from
    // (TxBytes = the link's counter - TxStart). CounterBase is false while they
    // do not belong to the link's counters (they could not be read, or
    // CheckPerf was off): the next reading takes new ones.
    qint64 TxStart = 0;
    qint64 RxStart = 0;
    bool CounterBase = false;

    // Average bytes per tick over the last speed interval, and the ticks since
    // it was taken (0 exactly on the ticks that took one).
    qint64 TxRate = 0;
    qint64 RxRate = 0;
    int32_t RateTicks = 0;

    TLinkHandle Handle() const { return RasConn.Handle; }
    bool Connected() const { return LinkStateConnected(RasStatus.State); }
    // The session: logged parts plus the current one.
    int32_t SessionPhoneSeconds() const { return PhoneSecondsLogged + PhoneSeconds; }
    int32_t SessionRasSeconds() const { return RasSecondsLogged + RasSeconds; }
    qint64 SessionTxBytes() const { return TxBytesLogged + TxBytes; }
    qint64 SessionRxBytes() const { return RxBytesLogged + RxBytes; }
};

}  // namespace orvane
