#include "log/zu_log.h"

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
    : LogFileName(fileName), Options(options) {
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
}

void TZuLog::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    delete RecordList.takeAt(index);
    ++Changes;
    IsModified = true;
}

void TZuLog::Remove(TLogRecord* record) {
    if (!record) return;
    // Only a record of this log is freed; the newest are the likeliest to go.
    const qsizetype index = RecordList.lastIndexOf(record);
    if (index < 0) return;
    RecordList.removeAt(index);
    ++Changes;
    delete record;
    IsModified = true;
}

void TZuLog::Replace(int index, const TLogRecord& record) {
    if (index < 0 || index >= Count()) return;
    RecordList[index]->Assign(record);
    ++Changes;
    IsModified = true;
}

void TZuLog::Clear() {
    if (RecordList.isEmpty()) return;
    FreeRecords();
    HeaderLine.clear();
    Texts.Clear();
}

int TZuLog::Load(const QString& fileName, bool merge, bool skipInvalid) {
    // A merge overwrites records in place.
    if (merge) ++Changes;
    const QString name = fileName.isEmpty() ? LogFileName : fileName;
    const int before = Count();
    HeaderLine.clear();
    IsOldFormat = false;
    int taken = 0;
    if (Texts.Size() > MaxPooledTexts) Texts.Clear();

    QFile file(name);
    bool failed = !file.open(QIODevice::ReadOnly);
    if (!failed) {
        TLogFileReader reader(file, &Texts);
        // About 70 bytes a line: room for the whole file at once instead of
        // growing step by step.
        const qint64 expected = file.size() / 64 + 16;
        if (expected > RecordList.capacity() && expected < (qint64(1) << 26))
            RecordList.reserve(qsizetype(expected));
        // Merging reads into a scratch record and copies it into the one in place;
        // otherwise each record is read straight into the object the log keeps.
        TLogRecord scratch;
        std::unique_ptr<TLogRecord> fresh;
        bool firstLine = true;
        for (;;) {
            const bool inPlace = merge && taken < Count();
            if (!inPlace && !fresh) fresh = std::make_unique<TLogRecord>();
            TLogRecord& record = inPlace ? scratch : *fresh;
            if (!record.ReadFrom(reader, IsOldFormat)) break;
            const bool wasFirst = firstLine;
            firstLine = false;
            if (record.Valid) {
                if (inPlace)
                    RecordList[taken]->Assign(record);
                else
                    Add(fresh.release());
                ++taken;
                continue;
            }
            // Only the first line may be the header and so decide the layout: a file
            // without one must not have its later lines read in the older layout.
            if (skipInvalid || !wasFirst) continue;
            const QString& text = record.UserName;
            if (text.startsWith(QLatin1String("[="))) {
                HeaderLine = text;
            } else if (text.startsWith(u'[')) {
                IsOldFormat = true;
                HeaderLine = QStringLiteral("[=") + text.mid(1, qMax(0, int(text.size()) - 2)) +
                             QStringLiteral("=]");
            }
            // Anything else is a damaged record, not a header: skipped like others.
        }
        failed = reader.Failed();
        file.close();
    }
    LoadFailed = failed;
    if (failed)
        ShowMessageBox(nullptr, ErrorCaption, QStringLiteral("TZuLog.Load IO Error:\r") + name,
                       MbIconError);
    // A reload that could not read the file keeps what memory holds rather than
    // emptying it (a later save would then wipe the file).
    if (merge && !failed)
        while (Count() > taken) delete RecordList.takeLast();
    // Records appended to a log that already held some differ from any one file.
    IsModified = taken > 0 && (name != LogFileName || (!merge && before > 0));
    return taken;
}

QString TZuLog::NewHeader() {
    return QStringLiteral("[=Created ") + DateTimeToText(Clock().Now()) + QStringLiteral("=]");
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
        if (HeaderLine.isEmpty()) HeaderLine = NewHeader();
        QByteArray bytes = HeaderLine.toUtf8();
        bytes.reserve(SaveChunk + 4096);
        for (const TLogRecord* record : std::as_const(RecordList)) {
            record->AppendLineTo(bytes);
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
    return written;
}

bool TZuLog::AppendToLogFile(const QString& text) {
    QFile file(LogFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = text.toUtf8();
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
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
    if (!OptionBool(Options, TOptionId::Backup)) return;
    CopyOver(BackupFileName(), OlderBackupFileName());
    CopyOver(LogFileName, BackupFileName());
}

}  // namespace orvane
