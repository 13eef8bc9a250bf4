#include "app/connection_tracker.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/session_state.h"
#include "log/log_names.h"
#include "log/zu_log.h"
#include "platform/diagnostic_log.h"
#include "platform/disk_worker.h"
#include "platform/link_monitor.h"
#include "platform/local_user.h"
#include "settings/options.h"
#include "settings/sound.h"
#include "util/clock.h"
#include "util/message_box.h"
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
                                       const TClock& clock, const TMessageLookup& messages,
                                       TSoundHook sound, const QString& stateFile, QObject* parent)
    : QObject(parent),
      Source(&source),
      Log(log),
      Options(options),
      ClockRef(clock),
      Messages(messages),
      Sound(std::move(sound)),
      StateFile(stateFile),
      UserName(CleanLogName(SystemUserName())) {
    List.reserve(16);
}

TConnectionTracker::~TConnectionTracker() = default;

QList<const TConnectionFields*> TConnectionTracker::Fields() const {
    QList<const TConnectionFields*> fields;
    fields.reserve(qsizetype(List.size()));
    for (const auto& c : List) fields.append(c.get());
    return fields;
}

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
    if (Sound) Sound(event);
}

QString TConnectionTracker::RasErrorText(int code) const { return Source->ErrorText(code); }

namespace {

bool SameLink(const TLinkEntry& a, const TLinkEntry& b) {
    // An older state file, or a source that cannot tell, names no instance:
    // the handle alone decides then.
    return a.Handle == b.Handle &&
           (a.Instance.isEmpty() || b.Instance.isEmpty() || a.Instance == b.Instance);
}

// What a link source reports, as the log can hold it.
TLinkEntry CleanEntry(TLinkEntry entry) {
    entry.EntryName = CleanLogText(entry.EntryName);
    entry.DeviceType = CleanLogName(entry.DeviceType);
    entry.DeviceName = CleanLogText(entry.DeviceName);
    return entry;
}

}  // namespace

TRasConnection* TConnectionTracker::Find(const TLinkEntry& entry) const {
    for (const auto& c : List)
        if (SameLink(c->RasConn, entry)) return c.get();
    return nullptr;
}

void TConnectionTracker::Append(std::unique_ptr<TRasConnection> connection) {
    connection->CallId = NextCallId++;
    List.push_back(std::move(connection));
    ConnectionsChanged = true;
    emit ConnectionAdded(int(List.size()) - 1);
}

void TConnectionTracker::PrepareTrafficCounters() { Source->SetCheckPerf(Options.CheckPerf()); }

void TConnectionTracker::PollConnections() {
    // What the disk made of the last record and state file is told within a tick.
    TakeStateOutcome(false);
    Log.CollectFlushes();
    Source->SetCheckPerf(Options.CheckPerf());
    QList<TLinkEntry> entries;
    const int error = Source->Enumerate(&entries);
    if (error != LinkOk) {
        // The connections stay as they are until a poll succeeds again.
        LastErrorHint = Messages.Message(QStringLiteral("MsgError")) + u' ' +
                        QString::number(error) + QStringLiteral(": ") + RasErrorText(error);
        emit EnumerationFailed(LastErrorHint);
        return;
    }
    LastErrorHint.clear();
    if (entries.isEmpty()) {
        ClearConnections();
        return;
    }
    for (TLinkEntry& entry : entries) entry = CleanEntry(entry);

    for (size_t i = 0; i < List.size();) {
        const TLinkEntry& tracked = List[i]->RasConn;
        const bool listed = std::any_of(entries.cbegin(), entries.cend(),
                                        [&](const TLinkEntry& e) { return SameLink(tracked, e); });
        if (listed) {
            ++i;
            continue;
        }
        std::unique_ptr<TRasConnection> gone = std::move(List[i]);
        List.erase(List.begin() + qsizetype(i));
        ConnectionsChanged = true;
        emit ConnectionRemoved(int(i));
        DestroyConnection(std::move(gone));
    }

    for (const TLinkEntry& entry : std::as_const(entries)) {
        TRasStatus status;
        if (Source->State(entry.Handle, &status.State, &status.Error) != LinkOk) continue;
        const qint64 now = ClockRef.MonotonicMs();
        if (TRasConnection* c = Find(entry)) {
            Update(*c, entry, status, now);
            continue;
        }
        auto c = std::make_unique<TRasConnection>();
        c->UserName = UserName;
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
        Append(std::move(c));
    }
}

void TConnectionTracker::Update(TRasConnection& c, const TLinkEntry& entry,
                                const TRasStatus& status, qint64 now) {
    // Out of the connected state for too long: that call has ended.
    if (c.LeftConnectedMs >= 0 && now - c.LeftConnectedMs > CallGapMs) SplitCall(c, now);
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
    if (IsConnected(oldState) && !IsConnected(newState)) {
        Play(SndDisconnect);
        c.LeftConnectedMs = now;
    }
    if (IsConnected(newState)) c.LeftConnectedMs = -1;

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

bool TConnectionTracker::WriteRecord(TRasConnection& c) {
    if (!Options.KeepZero() && c.RasSeconds <= 0) return false;

    auto record = std::make_unique<TLogRecord>();
    record->UserName = CleanLogName(c.UserName);
    record->ConnName = CleanLogName(c.RasConn.EntryName);
    record->Start = c.SessionStart + double(c.PhoneSecondsLogged) / SecondsPerDay;
    record->PhoneSeconds = c.PhoneSeconds;
    record->RasSeconds = c.RasSeconds;
    record->TxBytes = c.TxBytes;
    record->RxBytes = c.RxBytes;
    record->DevType = CleanLogName(c.RasConn.DeviceType);
    record->DevName = CleanLogText(c.RasConn.DeviceName);
    record->Valid = true;
    // Kept in memory all the same when the file cannot take it: the log
    // writes it as soon as it can, or sets it aside at the end.
    Log.AppendRecord(std::move(record));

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
    return true;
}

void TConnectionTracker::DropRecord(TRasConnection& c) {
    if (WriteRecord(c)) SaveStateSoon();
}

void TConnectionTracker::SplitCall(TRasConnection& c, qint64 now) {
    WriteRecord(c);
    // The same link, a new call: its own number, start and counters. A
    // time-of-day price needs the real start, and the provider bills each call.
    const int initPhone = Options.InitPhoneCounter();
    c.CallId = NextCallId++;
    c.SessionStart = ClockRef.Now() - double(initPhone) / SecondsPerDay;
    c.PhoneSeconds = c.PhoneSecondsLogged = 0;
    c.RasSeconds = c.RasSecondsLogged = 0;
    c.TxBytes = c.TxBytesLogged = c.RxBytes = c.RxBytesLogged = 0;
    c.PhoneBase = c.RasBase = now - qint64(initPhone) * 1000;
    c.TxRate = c.RxRate = 0;
    c.LeftConnectedMs = -1;
    ConnectionsChanged = true;
    SaveStateSoon();
}

void TConnectionTracker::DropAllRecords() {
    for (const auto& c : List) DropRecord(*c);
}

void TConnectionTracker::DestroyConnection(std::unique_ptr<TRasConnection> connection) {
    WriteRecord(*connection);
    // The list no longer holds it: the state file follows at once.
    SaveStateSoon();
    const bool connected = IsConnected(connection->RasStatus.State);
    connection.reset();
    if (connected) Play(SndDisconnect);
}

void TConnectionTracker::ClearConnections() {
    if (List.empty()) return;
    ConnectionsChanged = true;
    // One at a time, so the state file always holds the ones not yet written.
    while (!List.empty()) {
        std::unique_ptr<TRasConnection> c = std::move(List.front());
        List.erase(List.begin());
        emit ConnectionRemoved(0);
        DestroyConnection(std::move(c));
    }
}

void TConnectionTracker::HangUpAll() {
    QList<TLinkHandle> handles;
    for (const auto& c : List) handles.append(c->Handle());
    for (TLinkHandle handle : std::as_const(handles)) Source->HangUp(handle);
}

bool TConnectionTracker::SaveState() {
    // No state file the worker still has to write may land after this one.
    TakeStateOutcome(true);
    // The records written reach the disk before the state file says their
    // seconds and bytes are logged (where the disk keeps them at all).
    Log.FlushAppends();
    if (StateFileHeld) return false;
    const QString name = StateFileName();
    if (List.empty()) return RemoveSessionStateFile(name);
    QList<TConnectionFields> saved;
    saved.reserve(qsizetype(List.size()));
    for (const auto& c : List) saved.append(*c);
    QString error;
    const bool written = WriteSessionStateFile(name, saved, &error);
    ReportStateFault(written           ? QString()
                     : error.isEmpty() ? QStringLiteral("unknown error")
                                       : error);
    return written;
}

bool TConnectionTracker::SaveStateSoon() {
    if (!Worker) return SaveState();
    TakeStateOutcome(false);
    // Handed to the worker first, so the log reaches the disk before the state file.
    const std::shared_ptr<const std::atomic<int>> flushed = Log.FlushAppendsSoon();
    if (StateFileHeld) return false;
    // Records that wait for the file: the state file is not to call their parts
    // logged (a crash would lose them), and stays as it was.
    if (Log.UnsavedCount() > 0) return false;
    const QString name = StateFileName();
    QList<TConnectionFields> saved;
    saved.reserve(qsizetype(List.size()));
    for (const auto& c : List) saved.append(*c);
    const std::shared_ptr<TStateOutcome> outcome = StateOutcome;
    Worker->Post([name, saved, outcome, flushed] {
        // Records the disk did not keep are written again; until then the
        // state file keeps saying their parts are not logged, so that a crash
        // meanwhile logs them again rather than losing them.
        if (flushed && flushed->load(std::memory_order_acquire) > 0) return;
        if (saved.isEmpty()) {
            RemoveSessionStateFile(name);
            return;
        }
        QString error;
        bool written = false;
        try {
            written = WriteSessionStateFile(name, saved, &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("out of memory");
        }
        std::lock_guard<std::mutex> hold(outcome->Lock);
        outcome->Done = true;
        outcome->Fault = written           ? QString()
                         : error.isEmpty() ? QStringLiteral("unknown error")
                                           : error;
    });
    return true;
}

void TConnectionTracker::TakeStateOutcome(bool wait) {
    if (!Worker) return;
    if (wait) Worker->Wait();
    QString fault;
    {
        std::lock_guard<std::mutex> hold(StateOutcome->Lock);
        if (!StateOutcome->Done) return;
        StateOutcome->Done = false;
        fault = StateOutcome->Fault;
    }
    ReportStateFault(fault);
}

void TConnectionTracker::ReportStateFault(const QString& reason) {
    // Once per fault: a save every tenth tick and after each record would
    // otherwise repeat it without end.
    if (reason == StateFault) return;
    StateFault = reason;
    if (reason.isEmpty()) return;
    const QString text =
        QStringLiteral(
            "Orvane cannot write its state file %1: %2.\rCalls in progress are still "
            "logged when they end, but if Orvane stopped now their time so far "
            "would be lost.")
            .arg(StateFileName(), reason);
    WriteDiagnosticLine(QString(text).replace(u'\r', u' '));
    ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
}

QString TConnectionTracker::Implausible(const TConnectionFields& s) const {
    const TDateTime now = ClockRef.Now();
    if (!std::isfinite(s.SessionStart) || s.SessionStart > now + OneSecond ||
        s.SessionStart < now - 366)
        return QStringLiteral("the start is not within the last year");
    if (s.PhoneSeconds < 0 || s.RasSeconds < 0 || s.PhoneSecondsLogged < 0 ||
        s.RasSecondsLogged < 0)
        return QStringLiteral("a negative count of seconds");
    if (s.TxBytes < 0 || s.RxBytes < 0 || s.TxBytesLogged < 0 || s.RxBytesLogged < 0)
        return QStringLiteral("a negative count of bytes");
    return QString();
}

bool TConnectionTracker::LoadState() {
    ClearConnections();
    // The state file those writes left, not one the worker is still writing.
    TakeStateOutcome(true);
    QList<TConnectionFields> saved;
    bool more = false;
    QString damage;
    ReadSessionStateFile(StateFileName(), &saved, &more, &damage);
    const qint64 now = ClockRef.MonotonicMs();
    int reopened = 0;
    QStringList left;
    for (int i = 0; i < saved.size(); ++i) {
        const TConnectionFields& s = saved[i];
        // Values no call of ours can have (a damaged or hostile file) would
        // write records that cannot be read back.
        const QString why = Implausible(s);
        if (!why.isEmpty()) {
            left.append(QStringLiteral("its entry %1 was left out: %2").arg(i + 1).arg(why));
            continue;
        }
        auto c = std::make_unique<TRasConnection>();
        static_cast<TConnectionFields&>(*c) = s;
        c->RasConn = CleanEntry(s.RasConn);
        c->UserName = s.UserName.isEmpty() ? UserName : CleanLogName(s.UserName);
        c->PhoneBase = now - qint64(s.PhoneSeconds) * 1000;
        c->RasBase = now - qint64(s.RasSeconds) * 1000;
        // The bytes go on from the link's counters where they stood at the
        // save, so traffic while the program was away is still counted.
        c->TxPrevious = s.TxBytes;
        c->RxPrevious = s.RxBytes;
        Append(std::move(c));
        ++reopened;
    }
    if (more)
        left.prepend(
            QStringLiteral("it holds more than %1 connections; only the first %1 were read")
                .arg(MaxSavedConnections));
    if (!damage.isEmpty()) left.prepend(damage);
    if (!left.isEmpty()) SetStateFileAside(left.join(QStringLiteral("; ")), reopened > 0);
    return reopened > 0;
}

void TConnectionTracker::SetStateFileAside(const QString& reason, bool reopened) {
    // The next save would replace or remove the file, and with it what could
    // not be reopened: a call's logged seconds. It is kept under another name.
    const QString name = StateFileName();
    const QString bad = BadSessionStateFileName(name);
    QString error;
    const bool aside = SetSessionStateFileAside(name, &error);
    QString diagnostic;
    if (aside) {
        diagnostic = QStringLiteral("State file %1 could not be read whole (%2); kept as %3")
                         .arg(name, reason, bad);
        // The calls that were reopened go back into a state file of their own.
        if (reopened) SaveState();
    } else {
        // Left where it is and never written over in this run.
        StateFileHeld = true;
        diagnostic = QStringLiteral(
                         "State file %1 could not be read whole (%2), nor renamed to "
                         "%3 (%4); it is left as it is and not written in this run")
                         .arg(name, reason, bad, error);
    }
    WriteDiagnosticLine(diagnostic);
    qWarning("Orvane: %s", qUtf8Printable(diagnostic));
    // From the event loop: the start is not held up, and by then the first
    // tick has chosen the language the text is in.
    const QString file = aside ? bad : name;
    QTimer::singleShot(0, this, [this, file, reason] {
        ShowMessageBox(
            nullptr, QStringLiteral("Orvane"),
            Messages.Message(QStringLiteral("MsgStateFileBad")) + u'\r' + file + u'\r' + reason,
            MbOk | MbIconWarning);
    });
}

}  // namespace orvane
