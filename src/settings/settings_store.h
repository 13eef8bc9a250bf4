// The settings store: an INI file through QSettings (~/.config/ZuSoft/Orvane.conf).
// Sections are paths below the root such as "Options" or "Main\Filter" (either
// slash works). Texts, integers and booleans are stored as texts; placements and
// date-times as raw bytes. Reading never fails: it falls back to the default.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "util/date_time.h"

namespace orvane {

class TSettingsStore {
public:
    // The user's store; a test may name an INI file of its own.
    TSettingsStore();
    explicit TSettingsStore(const QString& iniFile);

    QString ReadText(const QString& section, const QString& name, const QString& def) const;
    // Decimal, or hexadecimal after "0x"/"0X" (more than two characters); else def.
    int32_t ReadInteger(const QString& section, const QString& name, int32_t def) const;
    bool ReadBool(const QString& section, const QString& name, bool def) const;

    bool WriteText(const QString& section, const QString& name, const QString& value);
    bool WriteInteger(const QString& section, const QString& name, int32_t value);
    bool WriteBool(const QString& section, const QString& name, bool value);

    // True when the section has keys or subsections (or was just created).
    bool SectionExists(const QString& section) const;
    bool OpenSection(const QString& section, bool create);

    // Raw values: a placement is 44 bytes, a date-time 8 (little-endian double).
    QByteArray ReadBinary(const QString& section, const QString& name) const;
    bool WriteBinary(const QString& section, const QString& name, const QByteArray& bytes);
    bool ReadDateTime(const QString& section, const QString& name, TDateTime* value) const;
    bool WriteDateTime(const QString& section, const QString& name, TDateTime value);

    bool ValueExists(const QString& section, const QString& name) const;
    // True when a value was deleted.
    bool DeleteValue(const QString& section, const QString& name);
    QStringList SubSections(const QString& section) const;

    // Removes a section with all its subsections; "" is the whole root.
    // 0 on success, NotFound when it does not exist.
    static constexpr int NotFound = 2;
    int DeleteKeyTree(const QString& section);

    void Sync();
    QString FileName() const;
    QSettings& Settings() { return *Store; }

private:
    static QString Key(const QString& section, const QString& name);
    static QString Group(const QString& section);
    std::unique_ptr<QSettings> Store;
};

// DeleteKeyTree through the user's store.
int DeleteKeyTree(const QString& section);

}  // namespace orvane
