#include "settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/safe_file.h"

namespace orvane {

namespace {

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

TSettingsStore::TSettingsStore() { Renew(); }

TSettingsStore::TSettingsStore(const QString& iniFile) : IniFile(iniFile) { Renew(); }

TSettingsStore::~TSettingsStore() = default;

void TSettingsStore::Renew() {
    Dirty = false;
    Store.reset();
    Store = std::make_unique<QSettings>(IniFile.isEmpty() ? UserIniFile() : IniFile,
                                        QSettings::IniFormat);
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

}  // namespace orvane
