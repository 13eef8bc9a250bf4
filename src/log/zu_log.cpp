#include "log/zu_log.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <memory>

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

qint64 ModifiedNs(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
}

// Replaces target with a copy of source in one step, so a failed copy leaves
// the old target whole. Failures are the caller's to ignore.
bool CopyOver(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    for (;;) {
        chunk = in.read(SaveChunk);
        if (chunk.isEmpty()) break;
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError) out.cancelWriting();
    return out.commit();
}

bool OptionBool(const TOptions* options, TOptionId id) {
    return options ? options->Value(id).toBool() : OptionInfo(id).Default.toBool();
}

int OptionInt(const TOptions* options, TOptionId id) {
    return options ? options->Value(id).toInt() : OptionInfo(id).Default.toInt();
}

}  // namespace

TZuLog::TZuLog(const QString& fileName, const TOptions* options)
    : LogFileName(fileName), Options(options), FileForm(TDateForm::Current()) {
    RecordList.reserve(1000);
}

TZuLog::~TZuLog() {
    int step = 0;
    try {
        if (IsModified) Save(LogFileName);
        step = 1;
        FreeRecords();
        step = 2;
        RecordList = QList<TLogRecord*>();
    } catch (...) {
        ShowMessageBox(nullptr, QStringLiteral("Orvane"),
                       QStringLiteral("Log destroy fatal error: ") + QString::number(step),
                       MbIconError);
    }
}

void TZuLog::FreeRecords() {
    ++Changes;
    qDeleteAll(RecordList);
    RecordList.clear();
}

TLogRecord* TZuLog::Item(int index) const {
    return index >= 0 && index < Count() ? RecordList[index] : nullptr;
}

void TZuLog::Add(TLogRecord* record) {
    if (!record) return;
    RecordList.append(record);
    ++Changes;
    ++Appends;
    // Memory now holds a record the file may or may not get: the next reload
    // compares the whole file.
    Known.Valid = false;
}

void TZuLog::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    delete RecordList.takeAt(index);
    ++Changes;
    Known.Valid = false;
    IsModified = true;
}

void TZuLog::Remove(TLogRecord* record) {
    if (!record) return;
    // Only a record of this log is freed; the newest are the likeliest to go.
    const qsizetype index = RecordList.lastIndexOf(record);
    if (index < 0) return;
    RecordList.removeAt(index);
    ++Changes;
    Known.Valid = false;
    delete record;
    IsModified = true;
}

void TZuLog::Replace(int index, const TLogRecord& record) {
    if (index < 0 || index >= Count()) return;
    RecordList[index]->Assign(record);
    ++Changes;
    Known.Valid = false;
    IsModified = true;
}

void TZuLog::Clear() {
    if (RecordList.isEmpty()) return;
    FreeRecords();
    HeaderLine.clear();
    Kept.clear();
    Texts.Clear();
    Known.Valid = false;
}

int TZuLog::Load(const QString& fileName, bool merge, bool skipInvalid) {
    const QString name = fileName.isEmpty() ? LogFileName : fileName;
    int taken = 0;
    if (merge && name == LogFileName && ReadAppended(&taken)) return taken;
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
    QFile file(name);
    bool failed = !file.open(QIODevice::ReadOnly);
    if (!failed) {
        TLogFileReader reader(file, &Texts, Today);
        // An import is read in its own form; a reload prefers the form known.
        reader.DetectForm(skipInvalid || merge ? FileForm : TDateForm::Current());
        // About 70 bytes a line: room for the whole file at once instead of
        // growing step by step.
        const qint64 expected = file.size() / 64 + 16;
        if (expected > RecordList.capacity() && expected < (qint64(1) << 26))
            RecordList.reserve(qsizetype(expected));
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
            for (;;) {
                const bool inPlace = merge && taken < before;
                if (!inPlace && !fresh) fresh = std::make_unique<TLogRecord>();
                TLogRecord& record = inPlace ? scratch : *fresh;
                if (!record.ReadFrom(reader, OldHeader)) break;
                if (reader.FormChanged()) break;
                const bool wasFirst = firstLine;
                firstLine = false;
                if (record.Valid) {
                    if (!inPlace) {
                        RecordList.append(fresh.release());
                    } else if (*RecordList[taken] != record) {
                        RecordList[taken]->Assign(record);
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
            while (Count() > before) delete RecordList.takeLast();
            if (!reader.Rewind()) break;
        }
        failed = reader.Failed();
        oldLines = reader.OldLayoutLines() > 0;
        bytesRead = reader.BytesRead();
        if (!skipInvalid) FileForm = reader.Form();
    }
    LoadFailed = failed;
    if (failed)
        ShowMessageBox(nullptr, ErrorCaption, QStringLiteral("TZuLog.Load IO Error:\r") + name,
                       MbIconError);
    IsOldFormat = OldHeader || oldLines;
    if (!skipInvalid) {
        if (merge) Kept.clear();
        Kept += kept;
    }
    // A reload that could not read the file keeps what memory holds rather than
    // emptying it (a later save would then wipe the file).
    int removed = 0;
    if (merge && !failed)
        for (; Count() > taken; ++removed) delete RecordList.takeLast();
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
    Known = TFileState();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return;
    struct stat st;
    if (fstat(file.handle(), &st) != 0 || st.st_size < size) return;
    const qint64 n = qMin(TailSize, size);
    if (!file.seek(size - n)) return;
    Known.Tail = file.read(n);
    if (Known.Tail.size() != n) return;
    Known.Device = quint64(st.st_dev);
    Known.Inode = quint64(st.st_ino);
    Known.Size = size;
    Known.ModifiedNs = ModifiedNs(st);
    Known.Valid = true;
}

bool TZuLog::ReadAppended(int* taken) {
    if (!Known.Valid) return false;
    QFile file(LogFileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    struct stat st;
    if (fstat(file.handle(), &st) != 0 || quint64(st.st_dev) != Known.Device ||
        quint64(st.st_ino) != Known.Inode || st.st_size < Known.Size)
        return false;
    // Rewritten in place without growing.
    if (st.st_size == Known.Size && ModifiedNs(st) != Known.ModifiedNs) return false;
    const qint64 n = Known.Tail.size();
    if (!file.seek(Known.Size - n) || file.read(n) != Known.Tail) return false;
    if (st.st_size > Known.Size) {
        // What was appended must start a line of its own, or the last line read
        // was only part of one.
        char first = 0;
        if (file.peek(&first, 1) != 1 || (first != '\r' && first != '\n')) return false;
        TLogFileReader reader(file, &Texts, Today);
        reader.SetForm(FileForm);
        QList<TLogRecord*> records;
        QList<QByteArray> kept;
        for (;;) {
            auto record = std::make_unique<TLogRecord>();
            if (!record->ReadFrom(reader, OldHeader)) break;
            if (record->Valid)
                records.append(record.release());
            else
                kept.append(reader.RawLine().toByteArray());
        }
        if (reader.Failed()) {
            qDeleteAll(records);
            return false;
        }
        IsOldFormat = IsOldFormat || reader.OldLayoutLines() > 0;
        RecordList += records;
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

void TZuLog::Open(TDateTime now) {
    Today = now;
    // An empty file is taken as none: it gets its header.
    const QFileInfo info(LogFileName);
    if (info.exists() && (info.size() > 0 || !info.isFile())) {
        LoadFile(LogFileName);
        if (IsOldFormat && !LoadFailed) {
            // The conversion rewrites every line: the file as it was is kept first.
            CopyBackups();
            Save();
        }
        return;
    }
    FileForm = TDateForm::Current();
    HeaderLine = NewHeader(now);
    TFileState before;
    if (AppendBytes(HeaderLine.toUtf8(), &before, nullptr) && before.Valid && before.Size == 0)
        RememberFile(LogFileName, HeaderLine.toUtf8().size());
}

QString TZuLog::NewHeader(TDateTime now) const {
    return QStringLiteral("[=Created ") + FileForm.Text(now) + QStringLiteral("=]");
}

int TZuLog::Save(const QString& fileName) {
    const QString name = fileName.isEmpty() ? LogFileName : fileName;
    IsOldFormat = false;
    // Written aside and renamed over the old file at the end, so a failure at
    // any point leaves the previous log whole.
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    int written = 0;
    if (ok) {
        if (HeaderLine.isEmpty()) HeaderLine = NewHeader(Clock().Now());
        QByteArray bytes = HeaderLine.toUtf8();
        bytes.reserve(SaveChunk + 4096);
        for (const QByteArray& line : std::as_const(Kept)) bytes += "\r\n" + line;
        for (const TLogRecord* record : std::as_const(RecordList)) {
            record->AppendLineTo(bytes, FileForm);
            ++written;
            if (bytes.size() >= SaveChunk) {
                if (file.write(bytes) != bytes.size()) {
                    ok = false;
                    break;
                }
                bytes.clear();
            }
        }
        if (ok && file.write(bytes) != bytes.size()) ok = false;
        if (ok) {
            ok = file.commit();
        } else {
            file.cancelWriting();
            file.commit();
        }
    }
    if (!ok) {
        ShowMessageBox(nullptr, ErrorCaption, QStringLiteral("TZuLog.Save IO Error:\r") + name,
                       MbIconError);
        // The old file is still there untouched: the changes stay marked, so the
        // save on destruction tries again instead of dropping them.
        return 0;
    }
    IsModified = false;
    Known.Valid = false;
    return written;
}

bool TZuLog::AppendBytes(const QByteArray& bytes, TFileState* before, TFileState* after) {
    QFile file(LogFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const auto identify = [&](TFileState* state) {
        struct stat st;
        if (!state || fstat(file.handle(), &st) != 0) return;
        state->Valid = true;
        state->Device = quint64(st.st_dev);
        state->Inode = quint64(st.st_ino);
        state->Size = qint64(st.st_size);
        state->ModifiedNs = ModifiedNs(st);
    };
    identify(before);
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    identify(after);
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool TZuLog::AppendToLogFile(const QString& text) {
    Known.Valid = false;
    return AppendBytes(text.toUtf8(), nullptr, nullptr);
}

bool TZuLog::AppendRecord(std::unique_ptr<TLogRecord> record) {
    if (!record) return false;
    QByteArray bytes;
    record->AppendLineTo(bytes, FileForm);
    RecordList.append(record.release());
    ++Changes;
    ++Appends;
    TFileState before, after;
    const bool ok = AppendBytes(bytes, &before, &after);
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

void TZuLog::RemoveOldRecords() {
    if (!OptionBool(Options, TOptionId::RemoveOlder)) return;
    const qint64 maxDays = OptionInt(Options, TOptionId::RemoveAfterDays);
    const TDateTime now = Clock().Now();
    constexpr qint64 MsPerDay = 86400000;
    QList<TLogRecord*> kept;
    kept.reserve(RecordList.size());
    int removed = 0;
    for (TLogRecord* record : std::as_const(RecordList)) {
        // Whole days of age counted on milliseconds, so that 101 days computed as
        // 100.99999999 still counts as 101.
        const qint64 ageMs = std::llround((now - record->Start) * double(MsPerDay));
        if (ageMs / MsPerDay > maxDays) {
            delete record;
            ++removed;
        } else {
            kept.append(record);
        }
    }
    if (removed == 0) return;
    RecordList = std::move(kept);
    ++Changes;
    IsModified = true;
    BackupLog();
    Save();
}

QString TZuLog::BackupFileName() const {
    return QFileInfo(LogFileName).absolutePath() + QStringLiteral("/orvane.bak");
}

QString TZuLog::OlderBackupFileName() const {
    return QFileInfo(LogFileName).absolutePath() + QStringLiteral("/orvane.bk$");
}

void TZuLog::BackupLog() {
    if (OptionBool(Options, TOptionId::Backup)) CopyBackups();
}

void TZuLog::CopyBackups() {
    CopyOver(BackupFileName(), OlderBackupFileName());
    CopyOver(LogFileName, BackupFileName());
}

}  // namespace orvane
