#include "settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "platform/diagnostic_log.h"
#include "platform/safe_file.h"
#include "util/message_box.h"

namespace orvane {

namespace {

constexpr qint64 ScanBlock = 64 * 1024;
constexpr qint64 CopyBlock = 1 << 20;

// Follows the file the way QSettings splits it into entries, byte by byte, and
// notes the lines that hold anything longer than the limit. Lines end at LF,
// CR LF or a lone CR, as the rewrite counts them.
class TLongLineScan {
  public:
    explicit TLongLineScan(qsizetype limit) : Limit(limit) {}

    // A byte-order mark that QSettings passes over: part of the first line only.
    void SkipBom(int size) { LineLength += size; }
    void Feed(const char* data, qint64 size);
    QList<TLineRange> Finish();

  private:
    enum TMode { Between, Comment, Entry };

    void Byte(char b);
    // False when b ends the entry (it is then no part of it).
    bool EntryByte(char b, bool lineEnd);
    void EndEntry();
    void Cut(int first, int last) { Cuts.append({first, last}); }

    qsizetype Limit;
    QList<TLineRange> Cuts;
    int Line = 1;
    qint64 LineLength = 0;
    bool AfterCr = false;

    TMode Mode = Between;
    int EntryFirst = 0;
    int EntryLast = 0;  // the line of its last byte so far
    qint64 EntryLength = 0;
    bool EntryIsHeader = false;
    bool InQuotes = false;
    int Escape = 0;       // 1: the byte after a backslash; 2: maybe the second byte of its line end
    char EscapedEnd = 0;  // the line end byte that followed the backslash
    bool InDroppedSection = false;
};

// Bytes that matter inside an entry, and inside a comment.
constexpr uchar InEntry = 1;
constexpr uchar InComment = 2;
struct TSpecialBytes {
    uchar Of[256] = {};
    constexpr TSpecialBytes() {
        Of[uchar('\n')] = Of[uchar('\r')] = InEntry | InComment;
        Of[uchar('"')] = Of[uchar('\\')] = Of[uchar(';')] = InEntry;
    }
};
constexpr TSpecialBytes Special;

void TLongLineScan::Feed(const char* data, qint64 size) {
    qint64 i = 0;
    while (i < size) {
        // A run of ordinary bytes in an entry or a comment only adds to the lengths.
        const uchar mask = Mode == Comment ? InComment : Mode == Entry && Escape == 0 ? InEntry : 0;
        if (mask) {
            qint64 j = i;
            while (j < size && !(Special.Of[uchar(data[j])] & mask)) ++j;
            if (j > i) {
                LineLength += j - i;
                if (Mode == Entry) {
                    EntryLength += j - i;
                    EntryLast = Line;
                }
                AfterCr = false;
                i = j;
                continue;
            }
        }
        Byte(data[i++]);
    }
}

void TLongLineScan::Byte(char b) {
    const bool lineEnd = b == '\n' || b == '\r';
    if (Mode == Between) {
        if (b == ';') {
            Mode = Comment;
        } else if (!lineEnd && b != ' ' && b != '\t') {
            Mode = Entry;
            EntryFirst = Line;
            EntryLength = 0;
            EntryIsHeader = b == '[';
            InQuotes = false;
            Escape = 0;
        }
    } else if (Mode == Comment && lineEnd) {
        Mode = Between;
    }
    if (Mode == Entry) {
        if (EntryByte(b, lineEnd)) {
            ++EntryLength;
            EntryLast = Line;
        } else {
            EndEntry();
            Mode = lineEnd ? Between : Comment;  // after a ";" the rest of the line is a comment
        }
    }

    if (!lineEnd) {
        AfterCr = false;
        ++LineLength;
        return;
    }
    if (b == '\n' && AfterCr) {  // the second byte of CR LF
        AfterCr = false;
        return;
    }
    if (LineLength > Limit) Cut(Line, Line);
    LineLength = 0;
    AfterCr = b == '\r';
    ++Line;
}

bool TLongLineScan::EntryByte(char b, bool lineEnd) {
    if (Escape == 2) {
        Escape = 0;
        // LF CR and CR LF after a backslash are one line end to QSettings.
        if ((EscapedEnd == '\n' && b == '\r') || (EscapedEnd == '\r' && b == '\n')) return true;
    }
    if (Escape == 1) {
        Escape = lineEnd ? 2 : 0;
        EscapedEnd = b;
        return true;
    }
    if (b == '"')
        InQuotes = !InQuotes;
    else if (b == '\\')
        Escape = 1;
    else if (!InQuotes && (lineEnd || b == ';'))
        return false;
    return true;
}

void TLongLineScan::EndEntry() {
    if (EntryIsHeader) {
        // The entries under a dropped header would otherwise join the section before.
        InDroppedSection = EntryLength > Limit;
        if (InDroppedSection) Cut(EntryFirst, EntryLast);
    } else if (InDroppedSection || EntryLength > Limit) {
        Cut(EntryFirst, EntryLast);
    }
}

QList<TLineRange> TLongLineScan::Finish() {
    if (Mode == Entry) EndEntry();
    Mode = Between;
    if (LineLength > Limit) Cut(Line, Line);
    LineLength = 0;
    std::sort(Cuts.begin(), Cuts.end(),
              [](const TLineRange& x, const TLineRange& y) { return x.First < y.First; });
    QList<TLineRange> merged;
    for (const TLineRange& r : std::as_const(Cuts)) {
        if (!merged.isEmpty() && r.First <= merged.last().Last + 1)
            merged.last().Last = std::max(merged.last().Last, r.Last);
        else
            merged.append(r);
    }
    return merged;
}

// Rewrites the file without the lines of cuts, each kept line with its own line
// end; the old file stays whole unless everything was written.
bool WriteWithout(const QString& fileName, const QList<TLineRange>& cuts) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly)) return false;
    qsizetype next = 0;  // the first cut not yet passed
    auto kept = [&cuts, &next](int line) {
        while (next < cuts.size() && cuts[next].Last < line) ++next;
        return next >= cuts.size() || line < cuts[next].First;
    };
    int line = 1;
    bool keep = kept(line);
    bool keepBefore = keep;  // of the line a CR ended, whose LF may follow
    bool afterCr = false;
    QByteArray block(ScanBlock, Qt::Uninitialized);
    QByteArray keptBytes;
    keptBytes.reserve(ScanBlock);
    for (;;) {
        const qint64 got = in.read(block.data(), ScanBlock);
        if (got < 0) return false;
        if (got == 0) break;
        keptBytes.clear();
        const char* p = block.constData();
        const char* const end = p + got;
        while (p < end) {
            if (afterCr) {
                afterCr = false;
                if (*p == '\n') {
                    if (keepBefore) keptBytes.append('\n');
                    ++p;
                    continue;
                }
            }
            const char* stop = FindLineEnd(p, end);
            const bool ended = stop < end;
            if (ended) ++stop;  // with its line end
            if (keep) keptBytes.append(p, stop - p);
            if (ended) {
                afterCr = stop[-1] == '\r';
                keepBefore = keep;
                keep = kept(++line);
            }
            p = stop;
        }
        if (out.write(keptBytes) != keptBytes.size()) return false;
    }
    // Qt's commit alone can report success after a failed flush.
    return out.flush() && out.commit();
}

// "3", "3 and 9 to 12", "3, 9 to 12 and 40"; the first few only.
QString LineNumbersText(const QList<TLineRange>& cuts) {
    constexpr qsizetype Shown = 8;
    QStringList parts;
    for (qsizetype i = 0; i < cuts.size() && i < Shown; ++i)
        parts << (cuts[i].First == cuts[i].Last
                      ? QString::number(cuts[i].First)
                      : QStringLiteral("%1 to %2").arg(cuts[i].First).arg(cuts[i].Last));
    if (cuts.size() > Shown) parts << QStringLiteral("%1 more").arg(cuts.size() - Shown);
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last
                           : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A new file, the user's alone, that holds what the file holds; nothing is
// overwritten. (QFile::copy takes several times as long for a large file.)
bool CopyAside(const QString& fileName, const QString& aside) {
    QFile in(fileName);
    QFile out(aside);
    if (!in.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    bool ok = true;
    QByteArray block(CopyBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), CopyBlock);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (out.write(block.constData(), got) != got) {
            ok = false;
            break;
        }
    }
    ok = out.flush() && ok;
    out.close();
    if (!ok) out.remove();
    return ok;
}

// A name beside the file that nothing holds yet.
QString FreeAsideName(const QString& fileName) {
    const QString base = fileName + QStringLiteral(".orig");
    if (!QFileInfo::exists(base)) return base;
    for (int n = 2; n < 1000; ++n) {
        const QString name = base + u'.' + QString::number(n);
        if (!QFileInfo::exists(name)) return name;
    }
    return QString();
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The stored integer forms: signed decimal, or "0x" and up to 32 bits of hex
// digits taken as unsigned (so colours such as 0x8000000F read as written).
bool ParseInteger(const QString& raw, int32_t* out) {
    const QString text = raw.trimmed();
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        quint64 value = 0;
        for (int i = 2; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) return false;
            value = value * 16 + quint64(digit);
            if (value > 0xFFFFFFFFull) return false;
        }
        *out = int32_t(uint32_t(value));
        return true;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    *out = int32_t(value);
    return true;
}

// The text of a stored value; false for raw bytes and anything else that is
// not one of the text kinds.
bool TextOf(const QVariant& value, QString* out) {
    switch (value.typeId()) {
        case QMetaType::QString:
            *out = value.toString();
            return true;
        // An unquoted "a, b" typed into the file by hand comes back as a list.
        case QMetaType::QStringList:
            *out = value.toStringList().join(u',');
            return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            *out = value.toString();
            return true;
        default:
            return false;
    }
}

// QSettings' own user path for the INI format ends in ".ini"; the desktop's
// convention, and ours, is ".conf" (what QSettings uses for its native format
// on Linux, which is the same INI text).
QString UserIniFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ZuSoft/Orvane.conf");
}

// A name in an INI file as QSettings writes it: %XX and %UXXXX for anything
// but letters, digits and "_-.", a backslash for a subgroup's slash.
QString IniName(QByteArrayView text) {
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            name += u'/';
            continue;
        }
        if (c == '%') {
            const bool wide = i + 1 < text.size() && text[i + 1] == 'U';
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            bool ok = from + digits <= text.size();
            const uint code =
                ok ? QByteArray(text.sliced(from, digits).data(), digits).toUInt(&ok, 16) : 0;
            if (ok) {
                name += QChar(char16_t(code));
                i = from + digits - 1;
                continue;
            }
        }
        name += QLatin1Char(c);
    }
    return name;
}

// Whether the INI file that QSettings has just written holds every key the
// store holds. Each key is one line and the file ends with a line end, so a
// file cut short lacks a key or its last line end. QSettings of Qt 6.4 does
// not see that happen on a full disk: its QSaveFile commit reports success
// after a failed final flush.
bool WrittenWhole(const QString& fileName, const QStringList& keys) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return keys.isEmpty();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (keys.isEmpty()) return true;
    if (!bytes.endsWith('\n')) return false;
    QSet<QString> found;
    QString section;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            const QByteArray name = line.mid(1, line.size() - (line.endsWith(']') ? 2 : 1));
            // The root's values stand under [General]; a group of that name is %General.
            section = name == "General"    ? QString()
                      : name == "%General" ? QStringLiteral("General")
                                           : IniName(name);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QString key = IniName(line.first(equals).trimmed());
        found.insert(section.isEmpty() ? key : section + u'/' + key);
    }
    for (const QString& key : keys)
        if (!found.contains(key)) return false;
    return true;
}

}  // namespace

QList<TLineRange> FindLongSettingsLines(const QString& fileName, qsizetype limit) {
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    TLongLineScan scan(limit);
    QByteArray block(ScanBlock, Qt::Uninitialized);
    for (bool first = true;; first = false) {
        const qint64 got = file.read(block.data(), ScanBlock);
        if (got < 0) return {};
        if (got == 0) break;
        const int bom = first && got >= 3 && block.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        scan.SkipBom(bom);
        scan.Feed(block.constData() + bom, got - bom);
    }
    return scan.Finish();
}

TSettingsStore::TSettingsStore() {
    LeaveOutLongLines();
    Renew();
}

TSettingsStore::TSettingsStore(const QString& iniFile) : IniFile(iniFile) {
    LeaveOutLongLines();
    Renew();
}

TSettingsStore::~TSettingsStore() = default;

QString TSettingsStore::Path() const { return IniFile.isEmpty() ? UserIniFile() : IniFile; }

void TSettingsStore::LeaveOutLongLines() {
    // QSettings reads the whole file and keeps every entry, however long, and
    // splits a long list value into a list costing many times its size.
    const QString path = Path();
    const QList<TLineRange> cuts = FindLongSettingsLines(path);
    if (cuts.isEmpty()) return;
    QString aside = FreeAsideName(path);
    bool done = !aside.isEmpty() && CopyAside(path, aside);
    if (done) {
        done = WriteWithout(path, cuts);
        if (!done) QFile::remove(aside);
    }
    if (done) AsideFile = aside;

    // One long line, or lines that hold a long entry (or belong to a section
    // whose header is one).
    const bool one = cuts.size() == 1 && cuts[0].First == cuts[0].Last;
    const QString numbers = LineNumbersText(cuts);
    const QString limit = QString::number(MaxTextLineBytes);
    QString text;
    if (done && one)
        text = QStringLiteral(
                   "Orvane left line %1 of %2 out of its settings: it is longer than %3 bytes. "
                   "The file as it was is kept as %4.")
                   .arg(numbers, path, limit, aside);
    else if (done)
        text = QStringLiteral(
                   "Orvane left lines %1 of %2 out of its settings: they hold lines or entries "
                   "longer than %3 bytes. The file as it was is kept as %4.")
                   .arg(numbers, path, limit, aside);
    else if (one)
        text = QStringLiteral(
                   "Line %1 of %2 is longer than %3 bytes. Orvane could not keep a copy of the "
                   "file beside it to leave the line out, so the settings are read as they are.")
                   .arg(numbers, path, limit);
    else
        text = QStringLiteral(
                   "Lines %1 of %2 hold lines or entries longer than %3 bytes. Orvane could not "
                   "keep a copy of the file beside it to leave them out, so the settings are read "
                   "as they are.")
                   .arg(numbers, path, limit);
    WriteDiagnosticLine(QStringLiteral("Settings: ") + text);
    ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
}

void TSettingsStore::Renew() {
    Dirty = false;
    Store.reset();
    Store = std::make_unique<QSettings>(Path(), QSettings::IniFormat);
    // Only our own file: no organisation-wide or system-wide values mixed in.
    Store->setFallbacksEnabled(false);
}

QString TSettingsStore::Group(const QString& section) {
    QString group = section;
    group.replace(u'\\', u'/');
    const QStringList parts = group.split(u'/', Qt::SkipEmptyParts);
    return parts.join(u'/');
}

QString TSettingsStore::Key(const QString& section, const QString& name) {
    const QString group = Group(section);
    return group.isEmpty() ? name : group + u'/' + name;
}

QString TSettingsStore::ReadText(const QString& section, const QString& name,
                                 const QString& def) const {
    QString text;
    return TextOf(Store->value(Key(section, name)), &text) ? text : def;
}

int32_t TSettingsStore::ReadInteger(const QString& section, const QString& name,
                                    int32_t def) const {
    QString text;
    int32_t value = 0;
    if (!TextOf(Store->value(Key(section, name)), &text) || !ParseInteger(text, &value)) return def;
    return value;
}

bool TSettingsStore::ReadBool(const QString& section, const QString& name, bool def) const {
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

bool TSettingsStore::WriteText(const QString& section, const QString& name, const QString& value) {
    Store->setValue(Key(section, name), value);
    Dirty = true;
    return Written();
}

bool TSettingsStore::WriteInteger(const QString& section, const QString& name, int32_t value) {
    return WriteText(section, name, QString::number(value));
}

bool TSettingsStore::WriteBool(const QString& section, const QString& name, bool value) {
    return WriteText(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TSettingsStore::SectionExists(const QString& section) const {
    const QString group = Group(section);
    if (group.isEmpty()) return !Store->allKeys().isEmpty();
    Store->beginGroup(group);
    const bool exists = !Store->childKeys().isEmpty() || !Store->childGroups().isEmpty();
    Store->endGroup();
    return exists;
}

bool TSettingsStore::OpenSection(const QString& section, bool create) {
    return create || SectionExists(section);
}

QByteArray TSettingsStore::ReadBinary(const QString& section, const QString& name) const {
    const QVariant value = Store->value(Key(section, name));
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

bool TSettingsStore::WriteBinary(const QString& section, const QString& name,
                                 const QByteArray& bytes) {
    Store->setValue(Key(section, name), bytes);
    Dirty = true;
    return Written();
}

bool TSettingsStore::ReadDateTime(const QString& section, const QString& name,
                                  TDateTime* value) const {
    const QByteArray bytes = ReadBinary(section, name);
    if (bytes.size() != 8) return false;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    // A NaN or an infinity is no moment; the caller falls back as for a missing value.
    if (!std::isfinite(number)) return false;
    *value = number;
    return true;
}

bool TSettingsStore::WriteDateTime(const QString& section, const QString& name, TDateTime value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(bits, bytes.data());
    return WriteBinary(section, name, bytes);
}

bool TSettingsStore::ValueExists(const QString& section, const QString& name) const {
    return Store->contains(Key(section, name));
}

bool TSettingsStore::DeleteValue(const QString& section, const QString& name) {
    const QString key = Key(section, name);
    if (!Store->contains(key)) return false;
    Store->remove(key);
    Dirty = true;
    return Written();
}

QStringList TSettingsStore::SubSections(const QString& section) const {
    const QString group = Group(section);
    if (!group.isEmpty()) Store->beginGroup(group);
    const QStringList groups = Store->childGroups();
    if (!group.isEmpty()) Store->endGroup();
    return groups;
}

int TSettingsStore::DeleteKeyTree(const QString& section) {
    if (!SectionExists(section)) return NotFound;
    const QString group = Group(section);
    if (group.isEmpty())
        Store->clear();
    else
        Store->remove(group);
    Dirty = true;
    return Written() ? 0 : AccessDenied;
}

void TSettingsStore::BeginBatch() {
    if (BatchDepth++ == 0) BatchFailed = false;
}

bool TSettingsStore::EndBatch() {
    if (BatchDepth == 0) return Sync();
    if (--BatchDepth > 0) return !BatchFailed;
    const bool ok = Sync() && !BatchFailed;
    BatchFailed = false;
    return ok;
}

bool TSettingsStore::Written() {
    if (BatchDepth > 0) return true;
    return Sync();
}

bool TSettingsStore::Sync() {
    const QString file = Store->fileName();
    // Kept aside while QSettings replaces it, so a file it cut short can be
    // put back whole.
    std::unique_ptr<TKeptFile> kept;
    if (Dirty) kept = std::make_unique<TKeptFile>(file);
    Store->sync();
    const QSettings::Status status = Store->status();
    // A damaged file reports a format error, yet the write went through and
    // left the file well-formed; only a file we cannot write is a failure.
    bool ok = status != QSettings::AccessError;
    if (ok && status != QSettings::NoError) {
        const QFileInfo info(file);
        ok = info.exists() ? info.isWritable() : true;
    }
    if (ok && Dirty && !WrittenWhole(file, Store->allKeys())) {
        ok = false;
        kept->Restore(nullptr);
    }
    if (ok && Dirty) {
        // Ours alone, as every file we write; a link to a file of the user's
        // own keeps that file's rights.
        const QFileInfo info(file);
        if (!info.isSymLink() && info.isFile()) QFile::setPermissions(file, PrivateFileRights);
    }
    if (ok) {
        Dirty = false;
        if (status == QSettings::NoError) return true;
    }
    // QSettings keeps its first error for good; a fresh object lets a later
    // write report its own outcome. Changes that failed to reach the disk go.
    Renew();
    if (BatchDepth > 0 && !ok) BatchFailed = true;
    return ok;
}

QString TSettingsStore::FileName() const { return Store->fileName(); }

int DeleteKeyTree(const QString& section) {
    TSettingsStore store;
    return store.DeleteKeyTree(section);
}

QStringList TSettingsStore::ReadNumberedTexts(const QString& section, const QString& prefix,
                                              const QString& countName) {
    const int32_t count = ReadInteger(section, countName, 0);
    if (count <= 0) return {};
    std::map<int32_t, QString> present;
    Store->beginGroup(Group(section));
    const QStringList keys = Store->childKeys();
    Store->endGroup();
    for (const QString& key : keys) {
        if (!key.startsWith(prefix)) continue;
        const QString digits = key.mid(prefix.size());
        if (digits.isEmpty() || (digits.size() > 1 && digits[0] == u'0') ||
            !std::all_of(digits.begin(), digits.end(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const int32_t n = digits.toInt(&ok);
        if (ok && n < count) present.emplace(n, key);
    }
    QStringList texts;
    for (const auto& [n, name] : present) {
        QString text = ReadText(section, name, QString());
        if (Utf8LongerThan(text)) {
            WriteDiagnosticLine(QStringLiteral("%1.%2: the rule string is longer than %3 bytes; "
                                               "the rule is skipped.")
                                    .arg(section, name)
                                    .arg(MaxTextLineBytes));
            text.clear();
        }
        texts.append(text);
    }
    return texts;
}

}  // namespace orvane
