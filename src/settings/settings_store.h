// The settings store: an INI file through QSettings (~/.config/ZuSoft/Orvane.conf).
// Sections are paths below the root such as "Options" or "Main\Filter" (either
// slash works). Texts, integers and booleans are stored as texts; placements and
// date-times as raw bytes. Reading never fails: it falls back to the default.
// Nothing here throws.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

#include "util/date_time.h"
#include "util/text_lines.h"

namespace orvane {

// Lines First to Last of a file, counted from 1.
struct TLineRange {
    int First = 0;
    int Last = 0;
    bool operator==(const TLineRange& o) const { return First == o.First && Last == o.Last; }
};

// The lines of an INI file to leave out so that QSettings takes nothing longer
// than limit bytes: every line longer than that, and every entry longer than
// that as QSettings reads it (inside quotes and after a backslash it runs on
// over line ends), and after a section header that is too long the entries of
// its section, which would otherwise land in the section before. Sorted and
// merged; empty when the file is fine or cannot be read. One pass, in blocks.
QList<TLineRange> FindLongSettingsLines(const QString& fileName,
                                        qsizetype limit = MaxTextLineBytes);

class TSettingsStore {
  public:
    // The user's store; a test may name an INI file of its own. Before QSettings
    // reads the file, lines too long to take (FindLongSettingsLines) are left
    // out: the file as it was is copied beside it (Orvane.conf.orig, or .orig.2
    // and on when that exists), the file is rewritten without them, and a box
    // and a diagnostic line name the file, the lines and the copy. When no copy
    // can be made the file is read as it is.
    TSettingsStore();
    explicit TSettingsStore(const QString& iniFile);
    ~TSettingsStore();

    // Missing, or a value that is not text (raw bytes): def.
    QString ReadText(const QString& section, const QString& name, const QString& def) const;
    // Decimal, or hexadecimal after "0x"/"0X" (more than two characters, up to
    // 32 bits, so 0xFFFFFFFF is -1); anything else gives def.
    int32_t ReadInteger(const QString& section, const QString& name, int32_t def) const;
    // An integer with the default 1 or 0; non-zero is true.
    bool ReadBool(const QString& section, const QString& name, bool def) const;

    // Each write is on disk when it returns (except inside a batch); false when
    // the file could not be written.
    bool WriteText(const QString& section, const QString& name, const QString& value);
    bool WriteInteger(const QString& section, const QString& name, int32_t value);
    bool WriteBool(const QString& section, const QString& name, bool value);

    // True when the section has values or subsections. An INI file cannot hold
    // an empty section, so a section exists from its first value on.
    bool SectionExists(const QString& section) const;
    // Without create: whether the section exists. With create: always true, the
    // section comes into being with its first value.
    bool OpenSection(const QString& section, bool create);

    // Raw values: a placement is 44 bytes, a date-time 8 (little-endian double).
    // A value that is not raw bytes reads as empty.
    QByteArray ReadBinary(const QString& section, const QString& name) const;
    bool WriteBinary(const QString& section, const QString& name, const QByteArray& bytes);
    // False, value untouched, unless exactly 8 bytes holding a finite number.
    bool ReadDateTime(const QString& section, const QString& name, TDateTime* value) const;
    bool WriteDateTime(const QString& section, const QString& name, TDateTime value);

    bool ValueExists(const QString& section, const QString& name) const;
    // True when a value was deleted.
    bool DeleteValue(const QString& section, const QString& name);
    QStringList SubSections(const QString& section) const;
    // The texts stored as prefix0, prefix1, ... below the count stored under
    // countName, in number order. Only the keys that exist are visited (a
    // damaged count in the billions would otherwise mean billions of reads);
    // "prefix07" is no number. A text longer than a settings line may be reads
    // as empty, with a diagnostic line; a missing one is not listed.
    QStringList ReadNumberedTexts(const QString& section, const QString& prefix,
                                  const QString& countName);

    // Removes a section with all its subsections; "" is the whole root.
    // 0 on success, NotFound when it does not exist (nothing is deleted then),
    // AccessDenied when the file could not be written.
    static constexpr int NotFound = 2;
    static constexpr int AccessDenied = 5;
    int DeleteKeyTree(const QString& section);

    // A batch defers the writing to disk to its end, so a run of writes (all of
    // SaveIni) writes the file once. Batches nest; EndBatch answers whether
    // everything since the batch began reached the disk.
    void BeginBatch();
    bool EndBatch();

    // Writes pending changes; false when the file could not be written whole
    // (the old file is then put back).
    bool Sync();
    QString FileName() const;
    // Where the file was copied before long lines were left out; empty when
    // nothing was left out.
    const QString& SetAsideFile() const { return AsideFile; }
    // For reading only what the calls above do not cover; do not keep the
    // reference: the store renews its QSettings after a failed write.
    QSettings& Settings() { return *Store; }

  private:
    static QString Key(const QString& section, const QString& name);
    static QString Group(const QString& section);
    // Sync unless inside a batch; a failure inside a batch is kept for EndBatch.
    bool Written();
    void Renew();
    QString Path() const;
    void LeaveOutLongLines();

    std::unique_ptr<QSettings> Store;
    QString IniFile;  // empty for the user's store
    QString AsideFile;
    int BatchDepth = 0;
    bool BatchFailed = false;
    bool Dirty = false;  // changes since the last sync
};

// DeleteKeyTree through the user's store.
int DeleteKeyTree(const QString& section);

}  // namespace orvane
