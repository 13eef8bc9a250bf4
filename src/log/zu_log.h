// The connection log: the in-memory list of records and its file, with load,
// reload, import, save, the direct append and the backups.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "log/log_record.h"
#include "platform/disk_worker.h"
#include "platform/safe_file.h"

class QFile;
class QIODevice;

namespace orvane {

class TClock;
class TOptions;
struct TFileError;

// The log's records, owned by it, in file order.
using TRecordList = std::vector<std::unique_ptr<TLogRecord>>;

// The records as readers see them: plain pointers, valid until the log changes.
class TRecordView {
  public:
    explicit TRecordView(const TRecordList& list) : List(list) {}
    class iterator {
      public:
        explicit iterator(TRecordList::const_iterator it) : It(it) {}
        TLogRecord* operator*() const { return It->get(); }
        iterator& operator++() {
            ++It;
            return *this;
        }
        bool operator!=(const iterator& other) const { return It != other.It; }
        bool operator==(const iterator& other) const { return It == other.It; }

      private:
        TRecordList::const_iterator It;
    };
    iterator begin() const { return iterator(List.begin()); }
    iterator end() const { return iterator(List.end()); }
    qsizetype size() const { return qsizetype(List.size()); }
    bool isEmpty() const { return List.empty(); }
    TLogRecord* operator[](qsizetype i) const { return List[size_t(i)].get(); }
    TLogRecord* at(qsizetype i) const { return List.at(size_t(i)).get(); }
    TLogRecord* last() const { return List.back().get(); }
    QList<TLogRecord*> toList() const {
        QList<TLogRecord*> list;
        list.reserve(size());
        for (const auto& r : List) list.append(r.get());
        return list;
    }

  private:
    const TRecordList& List;
};

class TZuLog {
  public:
    // Nothing is read. The clock dates the header of a new file; options:
    // RemoveOlder, RemoveAfterDays and Backup (neither owned; the options'
    // defaults when none).
    TZuLog(const QString& fileName, const TClock& clock, const TOptions* options = nullptr);
    virtual ~TZuLog();
    TZuLog(const TZuLog&) = delete;
    TZuLog& operator=(const TZuLog&) = delete;

    void SetOptions(const TOptions* options) { Options = options; }

    TRecordView Records() const { return TRecordView(RecordList); }
    const QString& FileName() const { return LogFileName; }
    const QString& Header() const { return HeaderLine; }
    void SetHeader(const QString& header) { HeaderLine = header; }
    // The memory holds what the file lacks (also while records wait for it).
    bool Modified() const { return IsModified || UnsavedFrom >= 0; }
    void SetModified(bool modified) { IsModified = modified; }
    bool OldFormat() const { return IsOldFormat; }
    // The last load could not open or read its file (its box was shown).
    bool LastLoadFailed() const { return LoadFailed; }
    // The log's own file is there but its last load could not read it whole.
    // Until a load does, it is not saved over, no old records are removed and
    // no backups made: the records not read would be lost.
    bool FileProtected() const { return Protected; }

    // The form the file's dates are written in: found by the load, the running
    // locale's for a new log. Saves and appends write it, so the file stays uniform.
    const TDateForm& DateForm() const { return FileForm; }
    // The file's lines could stand with day and month the other way round (no
    // day past 12 settles them): its records are then never taken as old on a
    // reading that may be the wrong one.
    bool DayMonthOpen() const { return OrderOpen; }
    // Lines of the file that do not read as records (a date no form reads, a
    // damaged line): kept as they are and written back, after the header, by
    // every save.
    const QList<QByteArray>& KeptLines() const { return Kept; }

    // Counters for caches over the records: records appended at the end move
    // both by their number; any other change of the record list moves
    // ChangeCount alone. A cache that sees both move by the same amount knows
    // that records were only appended. A reload that finds the records as they
    // were moves neither.
    quint64 ChangeCount() const { return Changes; }
    quint64 AppendCount() const { return Appends; }

    int Count() const { return int(RecordList.size()); }
    TLogRecord* Item(int index) const;  // none when out of range

    void Add(TLogRecord* record);  // takes ownership; Modified untouched
    void Add(std::unique_ptr<TLogRecord> record);
    void Delete(int index);
    void Remove(TLogRecord* record);
    // Removes the records at these indexes in one pass (any order; repeats and
    // indexes outside the log are passed over) and answers how many went.
    int RemoveAt(std::vector<int> indexes);
    void Replace(int index, const TLogRecord& record);
    void Clear();

    // The first opening of the log: loads the file, and converts a file of the
    // older layout (saving it with a backup first); or creates the file holding
    // only a new header. now: the moment of opening (the new header's date, and
    // where two-digit years of older files land).
    // Takes the records read ahead (ReadAhead) when the file is still as it
    // was then and the day is the same; otherwise the file is read here.
    void Open(TDateTime now, std::unique_ptr<TZuLog> readAhead = nullptr);
    // The log file read ahead, on any thread, as Open will read it at now
    // (by a clock of its own, standing at now), showing nothing; none when it
    // is not there, is empty or does not read whole (Open reads it again and
    // tells why).
    static std::unique_ptr<TZuLog> ReadAhead(const QString& fileName, TDateTime now);

    // Returns the records taken. An empty name means FileName. A reload of a
    // file that only grew since it was last read (same file, the bytes read
    // still in place) reads just what was appended. A merge while records wait
    // for the file reads nothing: the file lacks them.
    int Load(const QString& fileName, bool merge, bool skipInvalid);
    int LoadFile(const QString& fileName) { return Load(fileName, false, false); }
    int Reload() { return Load(QString(), true, false); }
    int ImportFile(const QString& fileName) { return Load(fileName, false, true); }

    // Returns the records written; 0 when the file could not be written (the
    // old file stays whole).
    int Save(const QString& fileName = QString());
    // Appends the text to the log file as it is (UTF-8); creates the file when
    // missing. On the disk when it returns true; a failed append leaves the
    // file as it was.
    bool AppendToLogFile(const QString& text);
    // Adds the record (as Add does) and appends a line end and its line, in the
    // file's form, to the file. False when the append failed; the record stays
    // in memory all the same. The reload that follows reads nothing. The line
    // reaches the disk at the next FlushAppends, which every other change to
    // the log or its file, and the end of the log, do first.
    bool AppendRecord(std::unique_ptr<TLogRecord> record);
    // Waits until the records appended since the last flush are on the disk.
    // When the disk cannot keep them, the file is cut back to before them and
    // they wait in memory as records the file could not take (below).
    bool FlushAppends();
    // The same without waiting, where a disk worker is set: the worker waits
    // for the disk, and what came of it is taken in by the log's next call
    // (a failure as in FlushAppends). Without a worker, FlushAppends. For a
    // later job on the worker: 0 while every flush the worker did since the
    // records last all reached the file kept its lines, else the errno.
    std::shared_ptr<const std::atomic<int>> FlushAppendsSoon();
    // Not owned; must outlive the log. What the last one still has is waited for.
    void SetDiskWorker(TDiskWorker* worker);
    // Takes in the flushes the worker has done, in order, without waiting;
    // false when one failed.
    bool CollectFlushes();
    // A record's line in the file's form.
    QString FormatLine(const TLogRecord& record) const { return record.FormatLine(FileForm); }

    // Records whose lines the file could not take (a full disk, a folder that
    // cannot be written) stay in memory and wait: each later append, and each
    // RetryUnsaved, writes them first, in order; the fault is told once. What is
    // still waiting when the log goes is appended to the unsaved file instead,
    // under a header naming this log, and MergeUnsaved adds such records to the
    // log at the next start (once: records already there are passed over).
    void SetUnsavedFile(const QString& fileName) { UnsavedFile = fileName; }
    const QString& UnsavedFileName() const { return UnsavedFile; }
    int UnsavedCount() const { return UnsavedFrom < 0 ? 0 : Count() - UnsavedFrom; }
    bool RetryUnsaved();
    bool WriteUnsavedAside();
    int MergeUnsaved();

    // Removes the records older than RemoveAfterDays whole days at now. Never
    // while now is before the newest record's start (a clock not yet set), nor
    // a record that is not old with day and month swapped while DayMonthOpen;
    // a removal of more than half the records first copies them to the
    // removed-records file, in the log's form.
    void RemoveOldRecords(TDateTime now);
    void BackupLog();

    // The header line of a new log file, in the file's form.
    QString NewHeader(TDateTime now) const;
    // The backups beside the log file.
    QString BackupFileName() const;       // orvane.bak
    QString OlderBackupFileName() const;  // orvane.bk$
    // Beside the log: records a large removal took, in the log's line form.
    QString RemovedFileName() const;  // orvane-removed.txt

  protected:
    // The file a load reads; a test may hand out a device of its own.
    virtual std::unique_ptr<QIODevice> OpenForLoad(const QString& fileName, TFileError* error);

  private:
    // What the log knows of its file: its identity, how far it was read, and
    // the last bytes read, to tell a file that only grew from any other.
    struct TKnownFile : TFileStamp {
        QByteArray Tail;
    };
    void FreeRecords();
    bool ReadAppended(int* taken);
    // Whether the open file (its stamp given) is the one known, with the bytes
    // read still in place, by their last ones; grown since, where it may have.
    static bool StillAsKnown(QFile& file, const TFileStamp& stamp, const TKnownFile& known,
                             bool mayHaveGrown);
    void RememberFile(const QString& name, qint64 size);
    // The opening and writing of the log file for an append; what the file was
    // before it and after it.
    bool AppendBytes(const QByteArray& bytes, TFileStamp* before, TFileStamp* after,
                     TFileError* failure = nullptr, bool flushLater = false);
    // Appends whose lines the disk could not keep: the file is cut back and
    // the records from the first of them wait.
    void FlushFailed(int from, const TFileError& error);
    // Every record is in the file again: the disk's fault is over.
    void DiskKeepsAll();
    void TellUnsaved(const TFileError& error);
    bool TakeReadAhead(TZuLog& ahead, TDateTime now);
    void CopyBackups();

    TRecordList RecordList;
    QString LogFileName;
    QString HeaderLine;
    bool IsModified = false;
    bool IsOldFormat = false;
    bool LoadFailed = false;
    bool Protected = false;
    bool AppendRefusalShown = false;
    bool Quiet = false;  // read ahead: a failure is left to the real reading
    const TClock& ClockRef;
    const TOptions* Options;
    TLogTextPool Texts;
    quint64 Changes = 0;
    quint64 Appends = 0;
    TDateForm FileForm;
    bool OrderOpen = false;
    QList<QByteArray> Kept;
    bool OldHeader = false;  // the header names the older layout
    TDateTime Today = 0;
    TKnownFile Known;
    int UnsavedFrom = -1;  // the first record the file lacks, or -1
    TPendingAppends PendingAppends;
    int PendingFrom = -1;  // the first record not yet flushed, or -1
    // A flush handed to the worker: its lines, their first record, and what
    // came of it (-1 until it is done, then 0 or the errno).
    struct TFlushJob {
        TAppendBatch Batch;
        int From = -1;
        bool Void = false;  // cut with an earlier batch that failed
        std::atomic<int> Error{-1};
    };
    TDiskWorker* Worker = nullptr;
    std::deque<std::shared_ptr<TFlushJob>> Flights;
    // Set by a flush job that failed, cleared once every record is in the file again.
    std::shared_ptr<std::atomic<int>> DiskFault = std::make_shared<std::atomic<int>>(0);
    // The read-ahead's own clock: the window thread's is not to be read from another.
    std::unique_ptr<TClock> OwnClock;
    QString UnsavedFault;  // the last fault told
    QString UnsavedFile;
};

}  // namespace orvane
