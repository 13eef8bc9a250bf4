// One tracked link: its fields (accounting/connection_fields.h) and the
// monotonic bases its counters run from while this program follows it.
#pragma once

#include <QString>

#include "accounting/connection_fields.h"

namespace orvane {

class TRasConnection : public TConnectionFields {
  public:
    // Milliseconds of the clock at which the current part's counter stood at 0.
    qint64 PhoneBase = 0;
    qint64 RasBase = 0;
    // The byte counts at the last speed sample.
    qint64 TxPrevious = 0;
    qint64 RxPrevious = 0;
    // When the link left the connected state while still listed; -1 while
    // connected or before it ever was.
    qint64 LeftConnectedMs = -1;
};

// The state's name ("Connected"); empty for an unknown number.
QString RasStateName(int state);
// The telephone line is taken: the telephone counter runs.
bool IsLineHeld(int state);
// The network connection is up: the connected counter and the traffic run.
bool IsConnected(int state);

}  // namespace orvane
