// The connection log: the in-memory list of records and its file, with load,
// reload, import, save, the direct append and the backups.
#pragma once

#include <QList>
#include <QString>

#include "log/log_record.h"

namespace orvane {

class TOptions;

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

    // Returns the records written; 0 when the file could not be written.
    int Save(const QString& fileName = QString());
    // Appends the text to the log file as it is (UTF-8); creates the file when missing.
    bool AppendToLogFile(const QString& text);

    void RemoveOldRecords();
    void BackupLog();

    // The header line of a new log file.
    static QString NewHeader();
    // The backups beside the log file.
    QString BackupFileName() const;       // orvane.bak
    QString OlderBackupFileName() const;  // orvane.bk$

  private:
    void FreeRecords();

    QList<TLogRecord*> RecordList;
    QString LogFileName;
    QString HeaderLine;
    bool IsModified = false;
    bool IsOldFormat = false;
    bool LoadFailed = false;
    const TOptions* Options;
    TLogTextPool Texts;
    quint64 Changes = 0;
    quint64 Appends = 0;
};

}  // namespace orvane
