#include "log/zu_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/diagnostic_log.h"
#include "platform/safe_file.h"
#include "settings/options.h"
#include "util/clock.h"
#include "util/message_box.h"

namespace orvane {

namespace {

const QString ErrorCaption = QStringLiteral("TLog error");

// The pool only ever grows while a log lives; past this many texts (a damaged or
// odd file) it starts afresh at the next load.
constexpr qsizetype MaxPooledTexts = 1 << 16;

constexpr qsizetype SaveChunk = 1 << 18;

// The bytes before the end of what was read that must still be there for the
// file to count as only grown.
constexpr qint64 TailSize = 64;

// Replaces target with a copy of source in one step, so a failed copy leaves
// the old target whole. *at: the file at fault, the one read or the one written.
TFileError CopyOver(const QString& source, const QString& target, QString* at) {
    TFileError error;
    *at = source;
    std::unique_ptr<QFile> in = OpenForReading(source, &error);
    if (!in) return error;
    TSafeSave out(target);
    *at = target;
    if (!out.Open()) return out.Error();
    QByteArray chunk;
    for (;;) {
        chunk = in->read(SaveChunk);
        if (chunk.isEmpty()) break;
        if (!out.Write(chunk)) return out.Error();
    }
    if (in->error() != QFileDevice::NoError) {
        *at = source;
        error.Set(TFileFault::Failed, in->errorString());
        return error;
    }
    out.Commit();
    return out.Error();
}

void ShowLogError(const QString& operation, const QString& name, const QString& reason) {
    QString text = operation + QStringLiteral(" IO Error:\r") + name;
    if (!reason.isEmpty()) text += u'\r' + reason;
    ShowMessageBox(nullptr, ErrorCaption, text, MbIconError);
}

const QString NotReadWhole = QStringLiteral(
    "The log could not be read whole, so it is not written over: the records "
    "not read would be lost. It is kept as it is until it loads.");

// The same moment with day and month the other way round, where that is
// another date.
bool SwappedDayAndMonth(TDateTime value, TDateTime* swapped) {
    int year = 0, month = 0, day = 0;
    DecodeDate(value, &year, &month, &day);
    if (day > 12 || day == month) return false;
    *swapped = EncodeDateTime(year, day, month) + TimeOfDay(value);
    return true;
}

bool OptionBool(const TOptions* options, TOptionId id) {
    return options ? options->Value(id).toBool() : OptionInfo(id).Default.toBool();
}

int OptionInt(const TOptions* options, TOptionId id) {
    return options ? options->Value(id).toInt() : OptionInfo(id).Default.toInt();
}

}  // namespace

TZuLog::TZuLog(const QString& fileName, const TClock& clock, const TOptions* options)
    : LogFileName(fileName), ClockRef(clock), Options(options), FileForm(TDateForm::Current()) {
    RecordList.reserve(1000);
}

TZuLog::~TZuLog() {
    int step = 0;
    try {
        FlushAppends();
        if (Modified()) Save(LogFileName);
        // What the file could not take is not lost with the program.
        WriteUnsavedAside();
        step = 1;
        FreeRecords();
        step = 2;
        TRecordList().swap(RecordList);
    } catch (...) {
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("Log destroy fatal error: ") + QString::number(step),
                       MbIconError);
    }
}

void TZuLog::FreeRecords() {
    ++Changes;
    RecordList.clear();
}

TLogRecord* TZuLog::Item(int index) const {
    return index >= 0 && index < Count() ? RecordList[size_t(index)].get() : nullptr;
}

void TZuLog::Add(TLogRecord* record) { Add(std::unique_ptr<TLogRecord>(record)); }

void TZuLog::Add(std::unique_ptr<TLogRecord> record) {
    if (!record) return;
    FlushAppends();
    RecordList.push_back(std::move(record));
    ++Changes;
    ++Appends;
    // Memory now holds a record the file may or may not get: the next reload
    // compares the whole file.
    Known.Valid = false;
}

void TZuLog::Delete(int index) { RemoveAt({index}); }

void TZuLog::Remove(TLogRecord* record) {
    if (!record) return;
    // Only a record of this log is freed; the newest are the likeliest to go.
    const auto found = std::find_if(RecordList.rbegin(), RecordList.rend(),
                                    [record](const auto& r) { return r.get() == record; });
    if (found == RecordList.rend()) return;
    RemoveAt({int(std::distance(RecordList.begin(), std::next(found).base()))});
}

int TZuLog::RemoveAt(std::vector<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    const auto first = std::lower_bound(indexes.begin(), indexes.end(), 0);
    const auto last = std::lower_bound(first, indexes.end(), Count());
    if (first == last) return 0;
    FlushAppends();
    // Records still waiting for the file keep their place after the ones that go.
    int beforeUnsaved = 0;
    if (UnsavedFrom >= 0) beforeUnsaved = int(std::lower_bound(first, last, UnsavedFrom) - first);
    // The records that go are taken out first and freed after the others have
    // moved up: freeing them on the way through the list costs twice as much.
    std::vector<std::unique_ptr<TLogRecord>> gone;
    gone.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it) gone.push_back(std::move(RecordList[size_t(*it)]));
    size_t to = size_t(*first);
    auto next = first;
    for (size_t from = to; from < RecordList.size(); ++from) {
        if (next != last && size_t(*next) == from) {
            ++next;
            continue;
        }
        RecordList[to++] = std::move(RecordList[from]);
    }
    const int removed = int(last - first);
    RecordList.resize(to);
    gone.clear();
    if (UnsavedFrom >= 0) {
        UnsavedFrom -= beforeUnsaved;
        if (UnsavedFrom >= Count()) UnsavedFrom = -1;
    }
    ++Changes;
    Known.Valid = false;
    IsModified = true;
    return removed;
}

void TZuLog::Replace(int index, const TLogRecord& record) {
    if (index < 0 || index >= Count()) return;
    FlushAppends();
    RecordList[size_t(index)]->Assign(record);
    ++Changes;
    Known.Valid = false;
    IsModified = true;
}

void TZuLog::Clear() {
    FlushAppends();
    if (RecordList.empty()) return;
    FreeRecords();
    UnsavedFrom = -1;
    OrderOpen = false;
    HeaderLine.clear();
    Kept.clear();
    Texts.Clear();
    Known.Valid = false;
}

int TZuLog::Load(const QString& fileName, bool merge, bool skipInvalid) {
    CollectFlushes();
    const QString name = fileName.isEmpty() ? LogFileName : fileName;
    int taken = 0;
    // Refreshed from a file that lacks them, the waiting records would go.
    if (merge && UnsavedFrom >= 0) return Count();
    // The lines still on their way to the disk are in the file: a reload of
    // what only grew need not wait for them.
    if (merge && name == LogFileName && ReadAppended(&taken)) return taken;
    FlushAppends();
    if (merge && UnsavedFrom >= 0) return Count();
    Known.Valid = false;
    const int before = Count();
    HeaderLine.clear();
    IsOldFormat = false;
    OldHeader = false;
    if (Texts.Size() > MaxPooledTexts) Texts.Clear();

    QList<QByteArray> kept;
    bool changed = false;  // a record in place took other contents
    bool oldLines = false;
    qint64 bytesRead = 0;
    TFileError openError;
    const std::unique_ptr<QIODevice> file = OpenForLoad(name, &openError);
    bool failed = !file;
    QString reason = openError.Reason;
    if (!failed) {
        TLogFileReader reader(*file, &Texts, Today);
        // An import is read in its own form; a reload prefers the form known.
        reader.DetectForm(skipInvalid || merge ? FileForm : TDateForm::Current(), ClockRef.Now());
        // About 70 bytes a line: room for the whole file at once instead of
        // growing step by step.
        const qint64 expected = file->size() / 64 + 16;
        if (expected > qint64(RecordList.capacity()) && expected < (qint64(1) << 26))
            RecordList.reserve(size_t(expected));
        for (;;) {
            // Merging reads into a scratch record and copies it into the one in
            // place; otherwise each record is read straight into the object kept.
            TLogRecord scratch;
            std::unique_ptr<TLogRecord> fresh;
            bool firstLine = true;
            taken = 0;
            kept.clear();
            HeaderLine.clear();
            OldHeader = false;
            // Only the first line may be the header: the others that are not
            // records are kept as they stand, their names not needed.
            reader.SetNamesOfOtherLines(true);
            for (;;) {
                const bool inPlace = merge && taken < before;
                if (!inPlace && !fresh) fresh = std::make_unique<TLogRecord>();
                TLogRecord& record = inPlace ? scratch : *fresh;
                if (!record.ReadFrom(reader, OldHeader)) break;
                if (reader.FormChanged()) break;
                const bool wasFirst = firstLine;
                firstLine = false;
                reader.SetNamesOfOtherLines(false);
                if (record.Valid) {
                    if (!inPlace) {
                        RecordList.push_back(std::move(fresh));
                    } else if (*RecordList[size_t(taken)] != record) {
                        RecordList[size_t(taken)]->Assign(record);
                        changed = true;
                    }
                    ++taken;
                    continue;
                }
                if (skipInvalid) continue;
                // Only the first line may be the header.
                const QString& text = record.UserName;
                if (wasFirst && text.startsWith(QLatin1String("[="))) {
                    HeaderLine = text;
                } else if (wasFirst && text.startsWith(u'[')) {
                    OldHeader = true;
                    HeaderLine = QStringLiteral("[=") + text.mid(1, qMax(0, int(text.size()) - 2)) +
                                 QStringLiteral("=]");
                } else {
                    kept.append(reader.RawLine().toByteArray());
                }
            }
            if (!reader.FormChanged()) break;
            // Day and month stand the other way round from what the first lines
            // suggested: read again from the start with the form that fits.
            RecordList.resize(size_t(before));
            if (!reader.Rewind()) break;
        }
        failed = reader.Failed();
        if (failed) reason = file->errorString();
        oldLines = reader.OldLayoutLines() > 0;
        bytesRead = reader.BytesRead();
        if (!skipInvalid) FileForm = reader.Form();
        // Records read from a file that leaves day and month open may stand
        // the other way round; an import adds its doubt to the log's.
        if (!skipInvalid)
            OrderOpen = reader.OrderOpen();
        else if (taken > 0)
            OrderOpen = OrderOpen || reader.OrderOpen();
        file->close();
    }
    LoadFailed = failed;
    // A log file that is not there has nothing to lose.
    if (name == LogFileName) Protected = failed && openError.Fault != TFileFault::Missing;
    if (failed && !Quiet)
        ShowLogError(QStringLiteral("TZuLog.Load"), name,
                     Protected && name == LogFileName ? reason + u'\r' + NotReadWhole : reason);
    IsOldFormat = OldHeader || oldLines;
    if (!skipInvalid) {
        if (merge) Kept.clear();
        Kept += kept;
    }
    // A reload that could not read the file keeps what memory holds rather than
    // emptying it (a later save would then wipe the file).
    int removed = 0;
    if (merge && !failed)
        for (; Count() > taken; ++removed) RecordList.pop_back();
    const int appended = merge ? qMax(0, taken - before) : taken;
    Changes += quint64(appended) + (changed || removed > 0 ? 1 : 0);
    Appends += quint64(appended);
    // Records appended to a log that already held some differ from any one file.
    IsModified = taken > 0 && (name != LogFileName || (!merge && before > 0));
    if (!failed && !skipInvalid && name == LogFileName && !IsModified)
        RememberFile(name, bytesRead);
    return taken;
}

void TZuLog::RememberFile(const QString& name, qint64 size) {
    Known = TKnownFile();
    TFileError error;
    const std::unique_ptr<QFile> file = OpenForReading(name, &error);
    if (!file) return;
    const TFileStamp stamp = StampOf(*file);
    if (!stamp.Valid || stamp.Size < size) return;
    const qint64 n = qMin(TailSize, size);
    if (!file->seek(size - n)) return;
    Known.Tail = file->read(n);
    if (Known.Tail.size() != n) return;
    static_cast<TFileStamp&>(Known) = stamp;
    Known.Size = size;
}

bool TZuLog::StillAsKnown(QFile& file, const TFileStamp& stamp, const TKnownFile& known,
                          bool mayHaveGrown) {
    if (!stamp.Valid || stamp.Device != known.Device || stamp.Inode != known.Inode ||
        stamp.Size < known.Size || (!mayHaveGrown && stamp.Size > known.Size))
        return false;
    // Rewritten in place without growing.
    if (stamp.Size == known.Size && stamp.ModifiedNs != known.ModifiedNs) return false;
    const qint64 n = known.Tail.size();
    return file.seek(known.Size - n) && file.read(n) == known.Tail;
}

bool TZuLog::ReadAppended(int* taken) {
    if (!Known.Valid) return false;
    TFileError error;
    const std::unique_ptr<QFile> opened = OpenForReading(LogFileName, &error);
    if (!opened) return false;
    QFile& file = *opened;
    const TFileStamp stamp = StampOf(file);
    if (!StillAsKnown(file, stamp, Known, true)) return false;
    if (stamp.Size > Known.Size) {
        // What was appended must start a line of its own, or the last line read
        // was only part of one.
        char first = 0;
        if (file.peek(&first, 1) != 1 || (first != '\r' && first != '\n')) return false;
        TLogFileReader reader(file, &Texts, Today);
        reader.SetForm(FileForm);
        reader.SetNamesOfOtherLines(false);
        TRecordList records;
        QList<QByteArray> kept;
        for (;;) {
            auto record = std::make_unique<TLogRecord>();
            if (!record->ReadFrom(reader, OldHeader)) break;
            if (record->Valid)
                records.push_back(std::move(record));
            else
                kept.append(reader.RawLine().toByteArray());
        }
        if (reader.Failed()) return false;
        IsOldFormat = IsOldFormat || reader.OldLayoutLines() > 0;
        for (auto& record : records) RecordList.push_back(std::move(record));
        Kept += kept;
        Changes += quint64(records.size());
        Appends += quint64(records.size());
        const qint64 size = Known.Size + reader.BytesRead();
        file.close();
        RememberFile(LogFileName, size);
    }
    LoadFailed = false;
    IsModified = false;
    *taken = Count();
    return true;
}

void TZuLog::Open(TDateTime now, std::unique_ptr<TZuLog> readAhead) {
    Today = now;
    // An empty file is taken as none: it gets its header.
    const QFileInfo info(LogFileName);
    if (info.exists() && (info.size() > 0 || !info.isFile())) {
        if (!readAhead || !TakeReadAhead(*readAhead, now)) {
            // What was read ahead is not kept beside the records read now.
            readAhead.reset();
            LoadFile(LogFileName);
        }
        if (IsOldFormat && !LoadFailed) {
            // The conversion rewrites every line: the file as it was is kept first.
            CopyBackups();
            Save();
        }
        return;
    }
    FileForm = TDateForm::Current();
    HeaderLine = NewHeader(now);
    TFileStamp before;
    if (AppendBytes(HeaderLine.toUtf8(), &before, nullptr) && before.Valid && before.Size == 0)
        RememberFile(LogFileName, HeaderLine.toUtf8().size());
}

std::unique_ptr<TZuLog> TZuLog::ReadAhead(const QString& fileName, TDateTime now) {
    const QFileInfo info(fileName);
    if (!info.isFile() || info.isSymLink() || info.size() == 0) return nullptr;
    auto own = std::make_unique<TManualClock>(now);
    auto log = std::make_unique<TZuLog>(fileName, *own);
    log->OwnClock = std::move(own);
    log->Quiet = true;
    log->Today = now;
    log->LoadFile(fileName);
    if (log->LoadFailed || !log->Known.Valid) return nullptr;
    return log;
}

bool TZuLog::TakeReadAhead(TZuLog& ahead, TDateTime now) {
    if (ahead.LogFileName != LogFileName || !RecordList.empty() ||
        DayStart(ahead.Today) != DayStart(now) || !ahead.Known.Valid)
        return false;
    TFileError error;
    const std::unique_ptr<QFile> file = OpenForReading(LogFileName, &error);
    if (!file || !StillAsKnown(*file, StampOf(*file), ahead.Known, false)) return false;
    RecordList.swap(ahead.RecordList);
    std::swap(Texts, ahead.Texts);
    HeaderLine = ahead.HeaderLine;
    Kept = ahead.Kept;
    FileForm = ahead.FileForm;
    OrderOpen = ahead.OrderOpen;
    OldHeader = ahead.OldHeader;
    IsOldFormat = ahead.IsOldFormat;
    LoadFailed = false;
    Protected = false;
    IsModified = false;
    Known = ahead.Known;
    Changes += ahead.Changes;
    Appends += ahead.Appends;
    return true;
}

QString TZuLog::NewHeader(TDateTime now) const {
    return QStringLiteral("[=Created ") + FileForm.Text(now) + QStringLiteral("=]");
}

std::unique_ptr<QIODevice> TZuLog::OpenForLoad(const QString& fileName, TFileError* error) {
    return OpenForReading(fileName, error);
}

int TZuLog::Save(const QString& fileName) {
    FlushAppends();
    const QString name = fileName.isEmpty() ? LogFileName : fileName;
    if (Protected && name == LogFileName) {
        ShowLogError(QStringLiteral("TZuLog.Save"), name, NotReadWhole);
        return 0;
    }
    IsOldFormat = false;
    // Written aside and renamed over the old file at the end, so a failure at
    // any point leaves the previous log whole.
    TSafeSave file(name);
    bool ok = file.Open();
    int written = 0;
    if (ok) {
        if (HeaderLine.isEmpty()) HeaderLine = NewHeader(ClockRef.Now());
        QByteArray bytes = HeaderLine.toUtf8();
        bytes.reserve(SaveChunk + 4096);
        for (const QByteArray& line : std::as_const(Kept)) bytes += "\r\n" + line;
        for (const auto& record : RecordList) {
            record->AppendLineTo(bytes, FileForm);
            ++written;
            if (bytes.size() >= SaveChunk) {
                if (!file.Write(bytes)) break;
                bytes.clear();
            }
        }
        ok = file.Write(bytes) && file.Commit();
    }
    if (!ok) {
        ShowLogError(QStringLiteral("TZuLog.Save"), name, file.Error().Reason);
        // The old file is still there untouched: the changes stay marked, so the
        // save on destruction tries again instead of dropping them.
        return 0;
    }
    IsModified = false;
    UnsavedFrom = -1;
    UnsavedFault.clear();
    DiskKeepsAll();
    Known.Valid = false;
    return written;
}

bool TZuLog::AppendBytes(const QByteArray& bytes, TFileStamp* before, TFileStamp* after,
                         TFileError* failure, bool flushLater) {
    // What waits for the disk goes first: bytes written after it must not
    // outlast it when it is cut back.
    if (!flushLater) FlushAppends();
    TFileError error;
    if (AppendToFile(LogFileName, bytes, &error, before, after,
                     flushLater ? &PendingAppends : nullptr))
        return true;
    if (failure) *failure = error;
    return false;
}

bool TZuLog::FlushAppends() {
    if (Worker && !Flights.empty()) Worker->Wait();
    bool ok = CollectFlushes();
    if (!PendingAppends.Pending()) return ok;
    const int from = PendingFrom;
    PendingFrom = -1;
    TFileError error;
    if (PendingAppends.Flush(&error)) return ok;
    FlushFailed(from, error);
    return false;
}

void TZuLog::SetDiskWorker(TDiskWorker* worker) {
    if (Worker && worker != Worker) FlushAppends();
    Worker = worker;
}

std::shared_ptr<const std::atomic<int>> TZuLog::FlushAppendsSoon() {
    CollectFlushes();
    if (!PendingAppends.Pending()) return DiskFault;
    if (!Worker) {
        FlushAppends();
        return DiskFault;
    }
    auto job = std::make_shared<TFlushJob>();
    job->Batch = PendingAppends.Take();
    job->From = PendingFrom;
    PendingFrom = -1;
    Flights.push_back(job);
    Worker->Post([job, fault = DiskFault] {
        const int error = FlushBatch(job->Batch);
        if (error != 0) fault->store(error, std::memory_order_release);
        job->Error.store(error, std::memory_order_release);
    });
    return DiskFault;
}

void TZuLog::DiskKeepsAll() {
    // A flush still on the worker may yet fail: the fault is over only after it.
    if (Flights.empty()) DiskFault->store(0);
}

bool TZuLog::CollectFlushes() {
    bool ok = true;
    while (!Flights.empty()) {
        const std::shared_ptr<TFlushJob> job = Flights.front();
        const int error = job->Error.load(std::memory_order_acquire);
        if (error < 0) break;  // still on the worker
        Flights.pop_front();
        // A flush after one that failed is void: its lines were cut with those,
        // and cutting back to its own start would now lengthen the file.
        if (error == 0 || job->Void) {
            CloseBatch(job->Batch);
            continue;
        }
        // Cut back here, on the thread that appends: the lines after these
        // (pending or on the worker) go with them, and their records wait too.
        CutBackBatch(job->Batch);
        TFileError failure;
        failure.Set(TFileFault::Failed, SystemReason(error));
        FlushFailed(job->From, failure);
        ok = false;
    }
    return ok;
}

void TZuLog::FlushFailed(int from, const TFileError& error) {
    // Whatever else waited for the disk lay after these lines and is cut with them.
    for (const std::shared_ptr<TFlushJob>& later : Flights) later->Void = true;
    if (PendingAppends.Pending()) {
        TAppendBatch dropped = PendingAppends.Take();
        CloseBatch(dropped);
        PendingFrom = -1;
    }
    if (from >= 0 && from < Count()) UnsavedFrom = UnsavedFrom < 0 ? from : qMin(UnsavedFrom, from);
    Known.Valid = false;
    TellUnsaved(error);
}

void TZuLog::TellUnsaved(const TFileError& error) {
    // Once per fault: every record of a long outage would repeat it.
    const QString reason = error.Reason.isEmpty() ? QStringLiteral("unknown error") : error.Reason;
    if (reason == UnsavedFault) return;
    UnsavedFault = reason;
    const QString text =
        QStringLiteral(
            "Orvane cannot write to its log %1: %2.\rThe calls of this run are kept "
            "and written as soon as the log takes them; if it still cannot when "
            "Orvane ends, they are kept in %3 and added to the log at the next start.")
            .arg(LogFileName, reason,
                 UnsavedFile.isEmpty() ? QStringLiteral("memory only") : UnsavedFile);
    WriteDiagnosticLine(QString(text).replace(u'\r', u' '));
    ShowMessageBox(nullptr, ErrorCaption, text, MbOk | MbIconWarning);
}

bool TZuLog::RetryUnsaved() {
    // A failed flush adds its records to the ones waiting, in front.
    FlushAppends();
    if (UnsavedFrom < 0) {
        // None wait, also where the ones that did were taken out.
        DiskKeepsAll();
        return true;
    }
    QByteArray bytes;
    for (size_t i = size_t(UnsavedFrom); i < RecordList.size(); ++i)
        RecordList[i]->AppendLineTo(bytes, FileForm);
    TFileError error;
    Known.Valid = false;
    if (!AppendBytes(bytes, nullptr, nullptr, &error)) {
        TellUnsaved(error);
        return false;
    }
    UnsavedFrom = -1;
    UnsavedFault.clear();
    DiskKeepsAll();
    return true;
}

bool TZuLog::WriteUnsavedAside() {
    if (UnsavedFrom < 0 || UnsavedFile.isEmpty()) return UnsavedFrom < 0;
    // Named for the log they belong to: only that log takes them back.
    QByteArray bytes;
    const TFileError at = CheckFileName(UnsavedFile);
    if (at.Fault != TFileFault::Missing) bytes += "\r\n";
    bytes += (QStringLiteral("[=Unsaved for ") + LogFileName + QStringLiteral("=]")).toUtf8();
    int count = 0;
    for (size_t i = size_t(UnsavedFrom); i < RecordList.size(); ++i, ++count)
        RecordList[i]->AppendLineTo(bytes, FileForm);
    QDir().mkpath(QFileInfo(UnsavedFile).absolutePath());
    TFileError error;
    if (!AppendToFile(UnsavedFile, bytes, &error)) {
        ShowLogError(QStringLiteral("TZuLog.WriteUnsaved"), UnsavedFile, error.Reason);
        return false;
    }
    ShowMessageBox(nullptr, ErrorCaption,
                   QStringLiteral("%1 records of this run could not be written to the log %2. "
                                  "They are kept in\r%3\rand added to the log at the next start.")
                       .arg(count)
                       .arg(LogFileName, UnsavedFile),
                   MbOk | MbIconWarning);
    UnsavedFrom = -1;
    return true;
}

int TZuLog::MergeUnsaved() {
    if (UnsavedFile.isEmpty() || CheckFileName(UnsavedFile).Fault == TFileFault::Missing) return 0;
    TZuLog pending(UnsavedFile, ClockRef);
    pending.LoadFile(UnsavedFile);
    if (pending.LastLoadFailed()) return 0;
    // Kept for another log (another home folder): not ours to take.
    if (pending.Header() != QStringLiteral("[=Unsaved for ") + LogFileName + QStringLiteral("=]"))
        return 0;
    QSet<QByteArray> present;
    for (const auto& r : RecordList) {
        QByteArray line;
        r->AppendLineTo(line, FileForm);
        present.insert(line);
    }
    int added = 0;
    bool written = true;
    for (const TLogRecord* r : pending.Records()) {
        QByteArray line;
        r->AppendLineTo(line, FileForm);
        if (present.contains(line)) continue;  // reached the log after all
        present.insert(line);
        written = AppendRecord(std::make_unique<TLogRecord>(*r)) && written;
        ++added;
    }
    pending.SetModified(false);
    // Still kept in memory when the log took them not: the end of this run
    // sets them aside again.
    if (FlushAppends() && written) RemoveFile(UnsavedFile, nullptr);
    if (added > 0)
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("%1 records that an earlier run could not write were added "
                                      "to the log from\r%2")
                           .arg(added)
                           .arg(UnsavedFile),
                       MbOk | MbIconInformation);
    return added;
}

bool TZuLog::AppendToLogFile(const QString& text) {
    Known.Valid = false;
    TFileError error;
    if (AppendBytes(text.toUtf8(), nullptr, nullptr, &error)) return true;
    // A failed write is the caller's to keep in memory; something that is not
    // a file in the log's place is worth telling, once.
    if (error.Fault == TFileFault::Refused && !AppendRefusalShown) {
        AppendRefusalShown = true;
        ShowLogError(QStringLiteral("TZuLog.AppendToLogFile"), LogFileName, error.Reason);
    }
    return false;
}

bool TZuLog::AppendRecord(std::unique_ptr<TLogRecord> record) {
    if (!record) return false;
    CollectFlushes();
    QByteArray bytes;
    record->AppendLineTo(bytes, FileForm);
    RecordList.push_back(std::move(record));
    ++Changes;
    ++Appends;
    // Records still waiting for the file go first, so the file never has a gap.
    if (UnsavedFrom >= 0) return RetryUnsaved();
    TFileStamp before, after;
    TFileError error;
    const bool ok = AppendBytes(bytes, &before, &after, &error, true);
    if (!ok) {
        UnsavedFrom = Count() - 1;
        TellUnsaved(error);
    } else if (PendingFrom < 0) {
        PendingFrom = Count() - 1;
    }
    // Our own line: the file grew by just that, so the reload it causes reads nothing.
    if (ok && Known.Valid && before.Valid && after.Valid && before.Device == Known.Device &&
        before.Inode == Known.Inode && before.Size == Known.Size &&
        after.Size == Known.Size + bytes.size()) {
        Known.Size = after.Size;
        Known.ModifiedNs = after.ModifiedNs;
        Known.Tail = QByteArray(Known.Tail + bytes).right(TailSize);
    } else {
        Known.Valid = false;
    }
    return ok;
}

void TZuLog::RemoveOldRecords(TDateTime now) {
    if (!OptionBool(Options, TOptionId::RemoveOlder) || RecordList.empty()) return;
    if (Protected) return;
    // A negative age limit would take today's records too.
    const qint64 maxDays = qMax(0, OptionInt(Options, TOptionId::RemoveAfterDays));
    // A clock before the newest record is wrong (a board without a real-time
    // clock, before its time is set): no age measured on it means anything.
    TDateTime newest = RecordList.front()->Start;
    for (const auto& record : RecordList) newest = qMax(newest, record->Start);
    if (now < newest) return;
    constexpr qint64 MsPerDay = 86400000;
    // Whole days of age counted on milliseconds, so that 101 days computed as
    // 100.99999999 still counts as 101.
    const auto aged = [&](TDateTime start) {
        return std::llround((now - start) * double(MsPerDay)) / MsPerDay > maxDays;
    };
    // Where the file left day and month open, a record may have been read the
    // wrong way round: it goes only when it is old read either way.
    const auto old = [&](const TLogRecord& record) {
        if (!aged(record.Start)) return false;
        TDateTime other = 0;
        return !OrderOpen || !SwappedDayAndMonth(record.Start, &other) || aged(other);
    };
    std::vector<int> indexes;
    for (size_t i = 0; i < RecordList.size(); ++i)
        if (old(*RecordList[i])) indexes.push_back(int(i));
    if (indexes.empty()) return;
    // So many at once may be a clock far ahead or a mistaken setting: the
    // records are kept in a file of their own first, from where an import
    // brings them back. All in the log's form, so the import reads them as one.
    const bool setAside = indexes.size() * 2 > RecordList.size();
    if (setAside) {
        QByteArray bytes;
        const TFileError at = CheckFileName(RemovedFileName());
        if (at.Fault != TFileFault::Missing) bytes += "\r\n";
        bytes += QStringLiteral("[=Removed %1 from %2=]")
                     .arg(FileForm.Text(now), QFileInfo(LogFileName).fileName())
                     .toUtf8();
        for (const int i : indexes) RecordList[size_t(i)]->AppendLineTo(bytes, FileForm);
        TFileError error;
        if (!AppendToFile(RemovedFileName(), bytes, &error)) {
            ShowLogError(QStringLiteral("TZuLog.RemoveOldRecords"), RemovedFileName(),
                         error.Reason + QStringLiteral("\rNo record was removed."));
            return;
        }
    }
    const int before = Count();
    const int removedCount = RemoveAt(std::move(indexes));
    BackupLog();
    Save();
    if (setAside)
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("%1 of the log's %2 records were older than %3 days and "
                                      "were removed. They were copied first to\r%4\rfrom "
                                      "where an import brings them back.")
                           .arg(removedCount)
                           .arg(before)
                           .arg(maxDays)
                           .arg(RemovedFileName()),
                       MbIconInformation);
}

QString TZuLog::BackupFileName() const {
    return QFileInfo(LogFileName).absolutePath() + QStringLiteral("/orvane.bak");
}

QString TZuLog::OlderBackupFileName() const {
    return QFileInfo(LogFileName).absolutePath() + QStringLiteral("/orvane.bk$");
}

QString TZuLog::RemovedFileName() const {
    return QFileInfo(LogFileName).absolutePath() + QStringLiteral("/orvane-removed.txt");
}

void TZuLog::BackupLog() {
    if (!OptionBool(Options, TOptionId::Backup) || Protected) return;
    CopyBackups();
}

void TZuLog::CopyBackups() {
    // A backup missing at first is normal. Any other failure is told, once,
    // and the rest goes on as the save does.
    const auto failed = [](const TFileError& e) {
        return !e.Ok() && e.Fault != TFileFault::Missing;
    };
    QString olderAt, newerAt;
    const TFileError older = CopyOver(BackupFileName(), OlderBackupFileName(), &olderAt);
    const TFileError newer = CopyOver(LogFileName, BackupFileName(), &newerAt);
    // The copy of the log as it stands matters most: its fault is the one told.
    if (failed(newer))
        ShowLogError(QStringLiteral("TZuLog.BackupLog"), newerAt, newer.Reason);
    else if (failed(older))
        ShowLogError(QStringLiteral("TZuLog.BackupLog"), olderAt, older.Reason);
}

}  // namespace orvane
