/*
 * Answers each query by evaluating the timeline afresh at the elapsed time, with the hang-ups
 * accepted so far, so two calls in a row may see different moments. Loading and Restart move the
 * start to now and empty both lists. HangUp feeds both, but its log never affects a snapshot.
 */
#include "platform/scripted_link_source.h"

namespace orvane {

TScriptedLinkSource::TScriptedLinkSource(const TClock& clock) : ClockRef(clock) { Restart(); }

bool TScriptedLinkSource::LoadText(const QString& text) {
    bool ok = Timeline.Parse(text);
    Restart();
    return ok;
}

bool TScriptedLinkSource::LoadFile(const QString& fileName) {
    bool ok = Timeline.LoadFile(fileName);
    Restart();
    return ok;
}

void TScriptedLinkSource::Restart() {
    StartMs = ClockRef.MonotonicMs();
    HangUps.clear();
    HangUpRequests.clear();
}

qint64 TScriptedLinkSource::ElapsedMs() const {
    // A clock reading below StartMs counts as script time 0, never as a negative one.
    return qMax<qint64>(0, ClockRef.MonotonicMs() - StartMs);
}

TTimelineSnapshot TScriptedLinkSource::Now() const { return Timeline.At(ElapsedMs(), HangUps); }

int TScriptedLinkSource::Enumerate(QList<TLinkEntry>* out) {
    out->clear();
    const TTimelineSnapshot s = Now();
    if (s.EnumError != 0) return s.EnumError;
    for (const TTimelineLink& l : s.Links) out->append(l.Entry);
    return LinkOk;
}

int TScriptedLinkSource::State(TLinkHandle handle, int* state, int* error) {
    *state = LsDisconnected;
    *error = 0;
    // An unknown handle leaves the outputs at disconnected and 0.
    const TTimelineSnapshot s = Now();
    const TTimelineLink* l = s.Find(handle);
    if (!l) return LinkErrNoSuchLink;
    *state = l->State;
    *error = l->Error;
    return LinkOk;
}

int TScriptedLinkSource::HangUp(TLinkHandle handle) {
    HangUpRequests.append(handle);
    // Read once, so the link is looked up at the very moment its hang-up is stamped with; Now()
    // would read the clock again.
    const qint64 now = ElapsedMs();
    const TTimelineSnapshot snapshot = Timeline.At(now, HangUps);
    if (!snapshot.Find(handle)) return LinkErrNoSuchLink;
    HangUps.append({now, handle});
    return LinkOk;
}

bool TScriptedLinkSource::ReadCounters(TLinkHandle handle, qint64* tx, qint64* rx) {
    const TTimelineSnapshot s = Now();
    const TTimelineLink* l = s.Find(handle);
    if (!l) return false;
    *tx = l->Tx;
    *rx = l->Rx;
    return true;
}

}  // namespace orvane
