// The language files: one small INI file per language in the data folder's
// language/ folder. The list finds them, checks their checksums, keeps one
// current and answers every text lookup from it.
#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

#include "util/message_lookup.h"
#include "util/text_lines.h"

namespace orvane {

// One language file, as its "Info" section describes it.
struct TLngInfo {
    QString FileName;  // inside the language folder
    QString Title;     // shown in the language menu and the about box
    QString Sign;      // stored as the Language setting; names the manual's subfolder
    QString Copyright;
    QString TranslatorName;
    QString TranslatorEMail;
    QString TranslatorURL;
    bool Valid = false;  // the checksum matched
    // Why the file could not be read to its end (a line too long, say), naming
    // the file and the line; empty when it was read.
    QString Problem;
};

// The parsed sections of an INI text. Section and key names compare without case,
// as INI readers do; a value is the rest of its line after the first "=".
class TIniText {
  public:
    // Lines are trimmed of blanks and control characters first, exactly as the
    // checksum sees them, so a value holds only what the checksum guards.
    static TIniText Parse(const QString& text);
    // UTF-8, read line by line. Empty when the file cannot be read to its end:
    // missing, unreadable, or a line longer than MaxTextLineBytes (reading stops
    // there, so a huge line costs no more than the limit); *error says which.
    static TIniText ReadFile(const QString& fileName, TTextFileError* error = nullptr);

    // The first value of the key in the section; none when absent.
    std::optional<QString> Value(const QString& section, const QString& key) const;

  private:
    using TSection = QHash<QString, QString>;
    // One line of the file, which may still hold the rarer line breaks.
    void AddLines(const QString& text, TSection*& section);
    void AddLine(const QString& raw, TSection*& section);

    QHash<QString, TSection> Sections;  // lower-case names
};

// Resolves the escapes of message texts, captions and hints:
// \! -> !, \\ -> \, \n -> code 13, \r -> code 10, \ and one to three characters
// of digits and "-" -> the character of that decimal code modulo 256; any other
// backslash stays as written.
QString ResolveEscapes(const QString& text);

// Splits a component's value at its first "!" (before escapes, so "\!" splits
// too): the caption part and the hint part, at most 999 characters, escapes
// resolved in both.
void SplitCaptionHint(const QString& value, QString* caption, QString* hint);

// The "CRC" value of section "Info": decimal, or hexadecimal after "$", as a
// 16-bit number; anything unreadable is 0.
uint16_t ParseCrcValue(const QString& value);

class TLngList : public TMessageLookup {
  public:
    // The data folder's language/ folder with the mask "*.lng".
    TLngList();
    TLngList(const QString& folder, const QString& mask);
    ~TLngList() override;
    TLngList(const TLngList&) = delete;
    TLngList& operator=(const TLngList&) = delete;

    static QString DefaultFolder();

    const QString& Folder() const { return FolderPath; }
    const QString& Mask() const { return FileMask; }

    // Finds the files anew, checks each one and makes the first current (even
    // when it is not valid). True when at least one file was found.
    bool Scan();
    // Makes a language current and reads its "Info" anew; an index outside the
    // list is ignored.
    void Select(int index);

    int LanguageCount() const { return Languages.size(); }
    const TLngInfo* LanguageInfo(int index) const;  // none outside the list
    int CurrentIndex() const { return Current; }    // -1 before the first scan
    const TLngInfo* CurrentLanguage() const { return LanguageInfo(Current); }
    // A language is current and its file is intact.
    bool HasValidCurrent() const;
    // The last valid language carrying the sign, -1 when none: with two files of
    // one sign the later one wins.
    int IndexOfSign(const QString& sign) const;

    // "???" without a valid current language, for a blank key or an absent key;
    // otherwise the value with its escapes resolved.
    QString Lookup(const QString& section, const QString& key) const;
    QString Message(const QString& key) const override {
        return Lookup(QStringLiteral("Messages"), key);
    }
    // The value as written (no escapes); none when absent, the key is blank or no
    // valid language is current. Window translation needs to tell absent from present.
    std::optional<QString> RawValue(const QString& section, const QString& key) const;

  private:
    QString FilePath(int index) const;

    QString FolderPath;
    QString FileMask;
    QList<TLngInfo> Languages;
    int Current = -1;
    TIniText CurrentFile;
    TTextFileError CurrentFileError;
};

// The language to show: the one whose sign is stored; on a first start (nothing
// stored) the one of the locale's language when a file for it exists, else
// English. -1 when there is none of these.
int ChooseLanguage(const TLngList& languages, const QString& storedSign, const QLocale& locale);
// The same, but a stored language without an intact file (removed, damaged,
// never shipped) counts as a first start, so that the texts are never missing.
int ChooseShownLanguage(const TLngList& languages, const QString& storedSign,
                        const QLocale& locale);

}  // namespace orvane
