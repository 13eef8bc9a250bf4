// The connection tracker: one TRasConnection for every link the source lists,
// brought up to date on every polling tick; the cuts of a connection into log
// records; and the state file that lets a call survive a restart of the program.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ras_connection.h"

namespace orvane {

class TClock;
class TDiskWorker;
class TLinkSource;
class TMessageLookup;
class TOptions;
class TZuLog;

class TConnectionTracker : public QObject {
    Q_OBJECT
  public:
    // A link out of the connected state for longer than this has ended its
    // call; when it connects again, that is a new call with its own start.
    static constexpr qint64 CallGapMs = 10000;

    // Plays a sound event (2 connect, 3 disconnect, 4 drop).
    using TSoundHook = std::function<void(int event)>;

    // Nothing here is owned; each must outlive the tracker. The state file is
    // orvane.sav in the home folder unless another is given.
    TConnectionTracker(TLinkSource& source, TZuLog& log, const TOptions& options,
                       const TClock& clock, const TMessageLookup& messages, TSoundHook sound,
                       const QString& stateFile = QString(), QObject* parent = nullptr);
    // Frees the connections without writing them: what was not written by
    // ClearConnections waits in the state file for the next start.
    ~TConnectionTracker() override;

    // In the order they were first seen.
    const std::vector<std::unique_ptr<TRasConnection>>& Connections() const { return List; }
    TRasConnection& Connection(int index) const { return *List[size_t(index)]; }
    // The fields of each, in list order, as the live accounting reads them.
    QList<const TConnectionFields*> Fields() const;
    int Count() const { return int(List.size()); }
    QString StateFileName() const;

    // Raised by the tracker, read and cleared by the tick.
    bool ConnectionsChanged = false;  // one was added or removed, or the list was cleared
    bool ConnectionsUpdated = false;  // a poll updated at least one
    bool TakeChanged();
    bool TakeUpdated();

    // The source to poll from now on (not owned); the tracked connections stay.
    void SetSource(TLinkSource& source) { Source = &source; }
    TLinkSource& LinkSource() const { return *Source; }

    void PollConnections();
    // Every connection is cut into its final record and freed.
    void ClearConnections();
    // Asks the source to end every link; the polls after see them go.
    void HangUpAll();
    // Cuts the current part of the connection into a log record, and writes the
    // state file at once, so a crash right after never logs that part again.
    void DropRecord(TRasConnection& connection);
    // The midnight cut: every connection, in list order.
    void DropAllRecords();
    void PrepareTrafficCounters();

    // Writes the state file, or deletes it when nothing is tracked (true when
    // one was deleted then). False when it could not be written, or when a
    // damaged one could not be set aside and is kept as it is.
    bool SaveState();
    // The same after a record: with a disk worker, the log's flush and then
    // the state file are left to it, in that order, and a fault is told at the
    // next poll or save. Without one, SaveState.
    bool SaveStateSoon();
    // Not owned; must outlive the tracker.
    void SetDiskWorker(TDiskWorker* worker) { Worker = worker; }
    // Clears the list and reopens the saved connections; true when any was.
    // A file that could not be read whole (not ours, a newer format, damaged
    // entries) becomes orvane.sav.bad, with a box and a diagnostic line.
    bool LoadState();

    QString RasErrorText(int code) const;
    // The tray hint of the last failed enumeration; empty after a good one.
    QString ErrorHint() const { return LastErrorHint; }

  signals:
    // A record reached the log. Connect it queued: the receiver runs between ticks.
    void RecordWritten();
    // A connection was added at this row (the info panel resets its graphs).
    void ConnectionAdded(int row);
    // The connection at this row left the list; the rows after it moved up.
    void ConnectionRemoved(int row);
    // The enumeration failed: the tray shows the error picture and this hint.
    void EnumerationFailed(const QString& hint);

  private:
    // Frees one connection (already out of the list) after writing its last
    // part; the disconnect sound plays when it was still connected.
    void DestroyConnection(std::unique_ptr<TRasConnection> connection);
    void Append(std::unique_ptr<TRasConnection> connection);
    void Update(TRasConnection& c, const TLinkEntry& entry, const TRasStatus& status, qint64 now);
    // Writes the current part as a record; false when the keep-zero rule kept it out.
    bool WriteRecord(TRasConnection& c);
    // The call so far is written as a finished call; the link goes on as a new one.
    void SplitCall(TRasConnection& c, qint64 now);
    // The tracked connection of this link: the same handle and, where both
    // sides know it, the same instance.
    TRasConnection* Find(const TLinkEntry& entry) const;
    void ReportStateFault(const QString& reason);
    // Tells what came of the state files the worker wrote; waits for them first when asked.
    void TakeStateOutcome(bool wait);
    // Keeps a state file that could not be read whole from the next save.
    void SetStateFileAside(const QString& reason, bool reopened);
    // A saved connection that could not be one of ours; the reason, or empty.
    QString Implausible(const TConnectionFields& saved) const;
    void Play(int event);

    TLinkSource* Source;
    TZuLog& Log;
    const TOptions& Options;
    const TClock& ClockRef;
    const TMessageLookup& Messages;
    TSoundHook Sound;
    QString StateFile;
    std::vector<std::unique_ptr<TRasConnection>> List;
    quint64 NextCallId = 1;
    QString UserName;    // the logged-on user, asked once
    QString StateFault;  // why the state file could not be written; empty when it could
    TDiskWorker* Worker = nullptr;
    // The last state file the worker wrote: done, and the fault (empty when none).
    struct TStateOutcome {
        std::mutex Lock;
        bool Done = false;
        QString Fault;
    };
    std::shared_ptr<TStateOutcome> StateOutcome = std::make_shared<TStateOutcome>();
    bool StateFileHeld = false;  // a damaged one that could not be set aside stays untouched
    QString LastErrorHint;
};

}  // namespace orvane
