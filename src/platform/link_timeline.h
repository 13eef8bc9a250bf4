// A timeline of links for the scripted source: which links exist at a moment,
// their states and their counters. Text, one event per line:
//
//   # a comment; blank lines are ignored, '#' outside quotes ends a line
//   TIME VERB ARGUMENTS
//
// TIME is seconds since the start of the script (decimals allowed). Lines may
// come in any order; the events of one moment happen in the order of their
// lines. Words are separated by blanks; a text with blanks is put in double
// quotes (it cannot hold a double quote). The verbs:
//
//   appear H ENTRY DEVTYPE DEVNAME [STATE]  link H appears, counters 0, state
//                                           STATE (default 2 "Connecting device");
//                                           its instance is "script H N" for the
//                                           Nth appearance of H
//   state H STATE        STATE is a number or a state name ("Connected")
//   error H CODE         the link's own error code (0 for none)
//   counters H TX RX     sets the byte counters
//   ramp H TX RX SECS    the counters move evenly from their value now to TX RX
//                        over SECS seconds, then stay
//   rate H TXPS RXPS     the counters grow by TXPS and RXPS bytes a second from
//                        now on (until the next counters, ramp or rate)
//   disappear H          link H is gone; it may appear again later
//   fail CODE            the enumeration reports CODE from now on; fail 0 ends it
//
// H is a handle from 1 to 4294967295. A link must have appeared before its
// other events, and cannot appear again before it has disappeared.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/link_monitor.h"

namespace orvane {

struct TTimelineEvent {
    enum TKind { Appear, State, Error, Counters, Ramp, Rate, Disappear, Fail };
    qint64 TimeMs = 0;
    TKind Kind = Appear;
    TLinkHandle Handle = 0;
    QString EntryName;
    QString DeviceType;
    QString DeviceName;
    int Value = 0;  // the state, error or fail code
    qint64 Tx = 0;  // counters, ramp targets or bytes per second
    qint64 Rx = 0;
    qint64 DurationMs = 0;  // of a ramp
    int Line = 0;
};

struct TTimelineLink {
    TLinkEntry Entry;
    int State = LsConnectDevice;
    int Error = 0;
    qint64 Tx = 0;
    qint64 Rx = 0;
};

struct TTimelineSnapshot {
    int EnumError = 0;
    QList<TTimelineLink> Links;  // in the order they appeared
    const TTimelineLink* Find(TLinkHandle handle) const&;
    // The answer points into the snapshot: asking a temporary one would dangle.
    const TTimelineLink* Find(TLinkHandle handle) const&& = delete;
};

class TLinkTimeline {
  public:
    // Replaces the events. Bad lines are left out and each gives a message
    // "line N: why"; the answer is false when there was any.
    bool Parse(const QString& text);
    bool LoadFile(const QString& fileName);
    QStringList Errors() const { return ErrorList; }
    const QList<TTimelineEvent>& Events() const { return EventList; }

    // The links at a moment (ms since the start). hangUps are (moment, handle)
    // pairs in time order: a hung-up link is gone until it appears again.
    TTimelineSnapshot At(qint64 ms, const QList<QPair<qint64, TLinkHandle>>& hangUps = {}) const;

  private:
    QList<TTimelineEvent> EventList;
    QStringList ErrorList;
};

// The built-in demo for "orvane --demo": a dial-up call that dials, holds the
// line, moves traffic for about 100 seconds and ends, and a mobile link that
// connects later and stays.
QString DemoTimeline();

}  // namespace orvane
