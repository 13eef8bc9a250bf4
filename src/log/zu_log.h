// The connection log: the in-memory list of records and its file, with load,
// reload, import, save, the direct append and the backups.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "log/log_record.h"

class QIODevice;

namespace orvane {

class TOptions;
struct TFileError;

class TZuLog {
  public:
    // Nothing is read. options: RemoveOlder, RemoveAfterDays and Backup (not owned;
    // their defaults when none).
    explicit TZuLog(const QString& fileName, const TOptions* options = nullptr);
    virtual ~TZuLog();
    TZuLog(const TZuLog&) = delete;
    TZuLog& operator=(const TZuLog&) = delete;

    void SetOptions(const TOptions* options) { Options = options; }

    const QList<TLogRecord*>& Records() const { return RecordList; }
    const QString& FileName() const { return LogFileName; }
    const QString& Header() const { return HeaderLine; }
    void SetHeader(const QString& header) { HeaderLine = header; }
    bool Modified() const { return IsModified; }
    void SetModified(bool modified) { IsModified = modified; }
    bool OldFormat() const { return IsOldFormat; }
    // The last load could not open or read its file (its box was shown).
    bool LastLoadFailed() const { return LoadFailed; }
    // The log's own file is there but its last load could not read it whole.
    // Until a load does, it is not saved over, no old records are removed and
    // no backups made: the records not read would be lost.
    bool FileProtected() const { return Protected; }

    // Counters for caches over the records: ChangeCount goes up with every change
    // of the record list, AppendCount only with Add. A cache that sees both move
    // by the same amount knows that records were only appended at the end.
    quint64 ChangeCount() const { return Changes; }
    quint64 AppendCount() const { return Appends; }

    int Count() const { return int(RecordList.size()); }
    TLogRecord* Item(int index) const;  // none when out of range

    void Add(TLogRecord* record);  // takes ownership; Modified untouched
    void Delete(int index);
    void Remove(TLogRecord* record);
    void Replace(int index, const TLogRecord& record);
    void Clear();

    // Returns the records taken. An empty name means FileName.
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

    // Removes the records older than RemoveAfterDays whole days at now. Never
    // while now is before the newest record's start (a clock not yet set); a
    // removal of more than half the records first copies them to the
    // removed-records file.
    void RemoveOldRecords(TDateTime now);
    void BackupLog();

    // The header line of a new log file.
    static QString NewHeader();
    // The backups beside the log file.
    QString BackupFileName() const;       // orvane.bak
    QString OlderBackupFileName() const;  // orvane.bk$
    // Beside the log: records a large removal took, in the log's line form.
    QString RemovedFileName() const;  // orvane-removed.txt

  protected:
    // The file a load reads; a test may hand out a device of its own.
    virtual std::unique_ptr<QIODevice> OpenForLoad(const QString& fileName, TFileError* error);

  private:
    void FreeRecords();

    QList<TLogRecord*> RecordList;
    QString LogFileName;
    QString HeaderLine;
    bool IsModified = false;
    bool IsOldFormat = false;
    bool LoadFailed = false;
    bool Protected = false;
    bool AppendRefusalShown = false;
    const TOptions* Options;
    TLogTextPool Texts;
    quint64 Changes = 0;
    quint64 Appends = 0;
};

}  // namespace orvane
