// One tracked link: what the last enumeration and status read said about it,
// when its session began, and its telephone, connected and byte counters, each
// as the part not yet in the log plus the part already logged by earlier cuts.
#pragma once

#include <QString>
#include <cstdint>

#include "accounting/accounting_cache.h"
#include "platform/link_monitor.h"
#include "util/date_time.h"

namespace orvane {

// The link's state and its own error code, as last read.
struct TRasStatus {
    int State = 0;
    int Error = 0;
};

class TRasConnection {
  public:
    // UserName is the logged-on user; every counter starts at 0.
    TRasConnection();
    virtual ~TRasConnection() = default;

    TLinkEntry RasConn;  // handle, entry name, device type and name
    TRasStatus RasStatus;
    TDateTime SessionStart = 0;
    QString UserName;

    // Bases are monotonic milliseconds at which the current part's counter stood at 0.
    qint64 PhoneBase = 0;
    int32_t PhoneSeconds = 0;
    int32_t PhoneSecondsLogged = 0;

    qint64 RasBase = 0;
    int32_t RasSeconds = 0;
    int32_t RasSecondsLogged = 0;

    // Byte counters: TxBytes = the link's counter - TxStart. Previous is the
    // byte count at the last speed sample; Rate is bytes per tick.
    qint64 TxStart = 0;
    qint64 TxPrevious = 0;
    qint64 TxBytes = 0;
    qint64 TxRate = 0;
    qint64 TxBytesLogged = 0;

    qint64 RxBytes = 0;
    qint64 RxPrevious = 0;
    qint64 RxStart = 0;
    qint64 RxRate = 0;
    qint64 RxBytesLogged = 0;

    // False while the starts do not belong to the link's counters (they could
    // not be read, or CheckPerf was off): the next reading takes a new start.
    bool CounterBase = false;

    // Ticks since the last speed sample; 0 exactly on the ticks that took one.
    int32_t RateTicks = 0;

    TAccountingCache AccountingCache;
    TRestrictionHistory RestrictionHistory;

    TLinkHandle Handle() const { return RasConn.Handle; }
    // The session: logged parts plus the current one.
    int32_t SessionPhoneSeconds() const { return PhoneSecondsLogged + PhoneSeconds; }
    int32_t SessionRasSeconds() const { return RasSecondsLogged + RasSeconds; }
    qint64 SessionTxBytes() const { return TxBytesLogged + TxBytes; }
    qint64 SessionRxBytes() const { return RxBytesLogged + RxBytes; }
};

// The state's name ("Connected"); empty for an unknown number.
QString RasStateName(int state);
// The telephone line is taken: the telephone counter runs.
bool IsLineHeld(int state);
// The network connection is up: the connected counter and the traffic run.
bool IsConnected(int state);

// The logged-on user's name from the system, blanks trimmed; "Unknow" when
// the system gives none.
QString SystemUserName();

}  // namespace orvane
