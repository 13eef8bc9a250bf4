// A link source that plays a timeline (link_timeline.h) against a clock: the
// links, states and counters are those of the timeline at the clock's time
// since the start. Drives the tracker in tests and in "orvane --demo".
#pragma once

#include <QPair>

#include "platform/link_monitor.h"
#include "platform/link_timeline.h"
#include "util/clock.h"

namespace orvane {

class TScriptedLinkSource : public TLinkSource {
  public:
    // The clock is not owned and must outlive the source.
    explicit TScriptedLinkSource(const TClock& clock);

    // Each replaces the timeline and restarts it; false with Errors() when a
    // line was bad (the good lines are still played).
    bool LoadText(const QString& text);
    bool LoadFile(const QString& fileName);
    QStringList Errors() const { return Timeline.Errors(); }
    const TLinkTimeline& Script() const { return Timeline; }

    // Time 0 of the script is now; hang-ups are forgotten.
    void Restart();
    qint64 ElapsedMs() const;

    int Enumerate(QList<TLinkEntry>* out) override;
    int State(TLinkHandle handle, int* state, int* error) override;
    // The link disappears now (until the script makes it appear again).
    int HangUp(TLinkHandle handle) override;
    // Every handle HangUp was asked for, in order, known or not.
    const QList<TLinkHandle>& HangUpLog() const { return HangUpRequests; }

  protected:
    bool ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) override;

  private:
    TTimelineSnapshot Now() const;

    const TClock& ClockRef;
    qint64 StartMs = 0;
    TLinkTimeline Timeline;
    QList<QPair<qint64, TLinkHandle>> HangUps;
    QList<TLinkHandle> HangUpRequests;
};

}  // namespace orvane
