#include "app/connection_tracker.h"

#include <QFile>
#include <QSet>
#include <memory>

#include "app/session_state.h"
#include "log/zu_log.h"
#include "platform/link_monitor.h"
#include "settings/options.h"
#include "settings/sound.h"
#include "util/clock.h"
#include "util/message_lookup.h"
#include "util/paths.h"

namespace orvane {

namespace {

// A counter reading that went below what the part has counted means the
// interface was made anew under the same handle: the bytes so far stay and
// the new counter is measured from here on.
void Advance(qint64 counter, qint64* start, qint64* bytes) {
    const qint64 value = counter - *start;
    if (value < *bytes)
        *start = counter - *bytes;
    else
        *bytes = value;
}

int32_t ElapsedSeconds(qint64 now, qint64 base) { return int32_t((now - base) / 1000); }

}  // namespace

TConnectionTracker::TConnectionTracker(TLinkSource& source, TZuLog& log, const TOptions& options,
                                       const TClock& clock, TSoundHook sound,
                                       const QString& stateFile, QObject* parent)
    : QObject(parent),
      Source(&source),
      Log(log),
      Options(options),
      ClockRef(clock),
      Sound(std::move(sound)),
      StateFile(stateFile) {
    List.reserve(16);
}

TConnectionTracker::~TConnectionTracker() { qDeleteAll(List); }

QString TConnectionTracker::StateFileName() const {
    return StateFile.isEmpty() ? HomeFile(QStringLiteral("orvane.sav")) : StateFile;
}

bool TConnectionTracker::TakeChanged() {
    const bool value = ConnectionsChanged;
    ConnectionsChanged = false;
    return value;
}

bool TConnectionTracker::TakeUpdated() {
    const bool value = ConnectionsUpdated;
    ConnectionsUpdated = false;
    return value;
}

void TConnectionTracker::Play(int event) {
    if (Sound)
        Sound(event);
    else
        PlayEventSound(event);
}

QString TConnectionTracker::RasErrorText(int code) const { return Source->ErrorText(code); }

TRasConnection* TConnectionTracker::Find(TLinkHandle handle) const {
    for (TRasConnection* c : List)
        if (c->Handle() == handle) return c;
    return nullptr;
}

void TConnectionTracker::Append(TRasConnection* connection) {
    List.append(connection);
    ConnectionsChanged = true;
    emit ConnectionAdded(int(List.size()) - 1);
}

void TConnectionTracker::PrepareTrafficCounters() { Source->SetCheckPerf(Options.CheckPerf()); }

void TConnectionTracker::PollConnections() {
    Source->SetCheckPerf(Options.CheckPerf());
    QList<TLinkEntry> entries;
    const int error = Source->Enumerate(&entries);
    if (error != LinkOk) {
        // The connections stay as they are until a poll succeeds again.
        LastErrorHint = Message(QStringLiteral("MsgError")) + u' ' + QString::number(error) +
                        QStringLiteral(": ") + RasErrorText(error);
        emit EnumerationFailed(LastErrorHint);
        return;
    }
    LastErrorHint.clear();
    if (entries.isEmpty()) {
        ClearConnections();
        return;
    }

    QSet<TLinkHandle> listed;
    for (const TLinkEntry& entry : std::as_const(entries)) listed.insert(entry.Handle);
    for (qsizetype i = 0; i < List.size();) {
        if (listed.contains(List[i]->Handle())) {
            ++i;
            continue;
        }
        TRasConnection* gone = List.takeAt(i);
        ConnectionsChanged = true;
        DestroyConnection(gone);
    }

    for (const TLinkEntry& entry : std::as_const(entries)) {
        TRasStatus status;
        if (Source->State(entry.Handle, &status.State, &status.Error) != LinkOk) continue;
        const qint64 now = ClockRef.MonotonicMs();
        if (TRasConnection* c = Find(entry.Handle)) {
            Update(*c, entry, status, now);
            continue;
        }
        auto* c = new TRasConnection;
        c->RasConn = entry;
        c->RasStatus = status;
        const int initPhone = Options.InitPhoneCounter();
        c->SessionStart = ClockRef.Now() - double(initPhone) / SecondsPerDay;
        c->PhoneBase = now - qint64(initPhone) * 1000;
        c->RasBase = c->PhoneBase;
        qint64 tx, rx;
        c->CounterBase = Source->Counters(entry.Handle, &tx, &rx);
        c->TxStart = tx;
        c->RxStart = rx;
        Append(c);
    }
}

void TConnectionTracker::Update(TRasConnection& c, const TLinkEntry& entry,
                                const TRasStatus& status, qint64 now) {
    const int oldState = c.RasStatus.State;
    const int newState = status.State;
    qint64 tx, rx;
    const bool counters = Source->Counters(entry.Handle, &tx, &rx);

    // A part that already counted (the line or the link came back within it)
    // goes on from its count instead of starting again; a fresh part starts
    // from the initial counter.
    if (!IsLineHeld(oldState) && IsLineHeld(newState)) {
        const int32_t from = c.PhoneSeconds > 0 ? c.PhoneSeconds : Options.InitPhoneCounter();
        c.PhoneBase = now - qint64(from) * 1000;
    }
    const bool connecting = !IsConnected(oldState) && IsConnected(newState);
    if (connecting) {
        const int32_t from = c.RasSeconds > 0 ? c.RasSeconds : Options.InitRASCounter();
        c.RasBase = now - qint64(from) * 1000;
        c.CounterBase = counters;
        if (counters) {
            c.TxStart = tx - c.TxBytes;
            c.RxStart = rx - c.RxBytes;
        }
        c.TxPrevious = c.TxBytes;
        c.RxPrevious = c.RxBytes;
        c.RateTicks = 0;
        Play(SndConnect);
    }
    if (IsConnected(oldState) && !IsConnected(newState)) Play(SndDisconnect);

    c.RasConn = entry;
    c.RasStatus = status;

    if (IsLineHeld(newState)) c.PhoneSeconds = ElapsedSeconds(now, c.PhoneBase);
    if (IsConnected(newState)) {
        c.RasSeconds = ElapsedSeconds(now, c.RasBase);
        if (counters) {
            // Counters that could not be read before (or CheckPerf was off)
            // count from now, not from what passed meanwhile.
            if (!c.CounterBase) {
                c.TxStart = tx - c.TxBytes;
                c.RxStart = rx - c.RxBytes;
                c.CounterBase = true;
            }
            Advance(tx, &c.TxStart, &c.TxBytes);
            Advance(rx, &c.RxStart, &c.RxBytes);
        } else {
            c.CounterBase = false;
        }
        if (++c.RateTicks > 2) {
            c.TxRate = qAbs((c.TxBytes - c.TxPrevious) / c.RateTicks);
            c.TxPrevious = c.TxBytes;
            c.RxRate = qAbs((c.RxBytes - c.RxPrevious) / c.RateTicks);
            c.RxPrevious = c.RxBytes;
            c.RateTicks = 0;
        }
        const int period = Options.DropPeriod();
        if (Options.DropEach() && period >= 1 && c.RasSeconds / 60 >= period) {
            DropRecord(c);
            Play(SndDrop);
        }
    }
    ConnectionsUpdated = true;
}

void TConnectionTracker::DropRecord(TRasConnection& c) {
    if (!Options.KeepZero() && c.RasSeconds <= 0) return;

    auto record = std::make_unique<TLogRecord>();
    record->UserName = c.UserName;
    record->ConnName = c.RasConn.EntryName.trimmed();
    if (record->ConnName.isEmpty()) record->ConnName = QString::fromLatin1(UnknownName);
    record->Start = c.SessionStart + double(c.PhoneSecondsLogged) / SecondsPerDay;
    record->PhoneSeconds = c.PhoneSeconds;
    record->RasSeconds = c.RasSeconds;
    record->TxBytes = c.TxBytes;
    record->RxBytes = c.RxBytes;
    record->DevType = c.RasConn.DeviceType;
    record->DevName = c.RasConn.DeviceName;
    record->Valid = true;
    // Kept in memory all the same; the log's next full save writes it.
    if (!Log.AppendRecord(std::move(record))) Log.SetModified(true);

    // The bases move on by whole seconds only, so the part's fraction of a
    // second is counted in the next part instead of being lost at each cut.
    const qint64 now = ClockRef.MonotonicMs();
    c.PhoneSecondsLogged += c.PhoneSeconds;
    c.PhoneBase = qMin(now, c.PhoneBase + qint64(c.PhoneSeconds) * 1000);
    c.PhoneSeconds = 0;
    c.RasSecondsLogged += c.RasSeconds;
    c.RasBase = qMin(now, c.RasBase + qint64(c.RasSeconds) * 1000);
    c.RasSeconds = 0;
    c.TxBytesLogged += c.TxBytes;
    c.TxStart += c.TxBytes;
    c.TxBytes = 0;
    c.TxPrevious = 0;
    c.RxBytesLogged += c.RxBytes;
    c.RxStart += c.RxBytes;
    c.RxBytes = 0;
    c.RxPrevious = 0;
    c.RateTicks = 0;

    emit RecordWritten();
}

void TConnectionTracker::DropAllRecords() {
    for (TRasConnection* c : std::as_const(List)) DropRecord(*c);
}

void TConnectionTracker::DestroyConnection(TRasConnection* connection) {
    DropRecord(*connection);
    const bool connected = IsConnected(connection->RasStatus.State);
    delete connection;
    if (connected) Play(SndDisconnect);
}

void TConnectionTracker::ClearConnections() {
    if (List.isEmpty()) return;
    const QList<TRasConnection*> all = List;
    List.clear();
    ConnectionsChanged = true;
    for (TRasConnection* c : all) DestroyConnection(c);
}

void TConnectionTracker::HangUpAll() {
    QList<TLinkHandle> handles;
    for (const TRasConnection* c : std::as_const(List)) handles.append(c->Handle());
    for (TLinkHandle handle : std::as_const(handles)) Source->HangUp(handle);
}

bool TConnectionTracker::SaveState() {
    const QString name = StateFileName();
    if (List.isEmpty()) return QFile::exists(name) && QFile::remove(name);
    QList<TSavedConnection> saved;
    saved.reserve(List.size());
    for (const TRasConnection* c : std::as_const(List)) {
        TSavedConnection s;
        s.Handle = c->Handle();
        s.EntryName = c->RasConn.EntryName;
        s.DeviceType = c->RasConn.DeviceType;
        s.DeviceName = c->RasConn.DeviceName;
        s.State = c->RasStatus.State;
        s.Error = c->RasStatus.Error;
        s.SessionStart = c->SessionStart;
        s.PhoneSeconds = c->PhoneSeconds;
        s.RasSeconds = c->RasSeconds;
        s.TxBytes = c->TxBytes;
        s.RxBytes = c->RxBytes;
        s.CounterBase = c->CounterBase;
        s.TxStart = c->TxStart;
        s.RxStart = c->RxStart;
        saved.append(s);
    }
    return WriteSessionStateFile(name, saved);
}

bool TConnectionTracker::LoadState() {
    ClearConnections();
    QList<TSavedConnection> saved;
    if (!ReadSessionStateFile(StateFileName(), &saved)) return false;
    const qint64 now = ClockRef.MonotonicMs();
    for (const TSavedConnection& s : std::as_const(saved)) {
        auto* c = new TRasConnection;
        c->RasConn.Handle = s.Handle;
        c->RasConn.EntryName = s.EntryName;
        c->RasConn.DeviceType = s.DeviceType;
        c->RasConn.DeviceName = s.DeviceName;
        c->RasStatus.State = s.State;
        c->RasStatus.Error = s.Error;
        c->SessionStart = s.SessionStart;
        c->PhoneSeconds = s.PhoneSeconds;
        c->PhoneBase = now - qint64(s.PhoneSeconds) * 1000;
        c->RasSeconds = s.RasSeconds;
        c->RasBase = now - qint64(s.RasSeconds) * 1000;
        c->TxBytes = s.TxBytes;
        c->RxBytes = s.RxBytes;
        // The bytes go on from the link's counters where they stood at the
        // save, so traffic while the program was away is still counted.
        c->CounterBase = s.CounterBase;
        c->TxStart = s.TxStart;
        c->RxStart = s.RxStart;
        c->TxPrevious = s.TxBytes;
        c->RxPrevious = s.RxBytes;
        Append(c);
    }
    return !saved.isEmpty();
}

}  // namespace orvane
