/*
 * Reads language files into sections of keys and values, judges each file by its checksum and
 * answers text lookups from the current one. Scan lists the files and passes each through Select,
 * which parses it with TIniText and fills its TLngInfo; Scan then sets Valid and makes the first
 * file current again. Lookups go through RawValue, which gives nothing until the current file is
 * valid, so Scan has to run first. The two Choose functions only pick an index; making it current
 * is left to the caller.
 */
#include "lang/lng_list.h"

#include <QDir>
#include <QFile>

#include "platform/diagnostic_log.h"
#include "util/crc.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orvane {

namespace {

const QString InfoSection = QStringLiteral("Info");

}  // namespace

// "$1F" gives 31 and "65537" wraps to 1, as only the low 16 bits are kept. A lone "$" has no
// digits and gives 0.
uint16_t ParseCrcValue(const QString& value) {
    const QString text = TrimBlanks(value);
    bool ok = false;
    const qint64 n =
        text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok ? uint16_t(n & 0xFFFF) : 0;
}

// section carries the open section from line to line and is null before the first header, where
// keys are dropped. It points into Sections, where a new entry may move the others, so it is set
// anew at each header and no older pointer is kept.
void TIniText::AddLine(const QString& raw, TSection*& section) {
    const QString line = TrimBlanks(raw);
    if (line.isEmpty() || line.startsWith(u';')) return;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        // A header without "]" is skipped, and the keys after it still go to the section open
        // before.
        if (close < 0) return;
        section = &Sections[TrimBlanks(line.mid(1, close - 1)).toLower()];
        return;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!section || eq < 0) return;
    const QString key = TrimBlanks(line.left(eq)).toLower();
    if (key.isEmpty() || section->contains(key)) return;  // the first one counts
    // Blanks right after "=" stay in the value: "Title = X" stores " X" under "title".
    section->insert(key, line.mid(eq + 1));
}

void TIniText::AddLines(const QString& text, TSection*& section) {
    // Lines end where the checksum's lines end, so every value is guarded text.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i].unicode())) continue;
        AddLine(text.mid(start, i - start), section);
        start = i + 1;
    }
    // What follows the last break is a line too; after a closing break it is empty and AddLine
    // drops it.
    AddLine(start == 0 ? text : text.mid(start), section);
}

TIniText TIniText::Parse(const QString& text) {
    TIniText ini;
    TSection* section = nullptr;
    // A byte order mark left in place would hide a "[" at the start of the first line, and that
    // header would be lost.
    ini.AddLines(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text, section);
    return ini;
}

TIniText TIniText::ReadFile(const QString& fileName, TTextFileError* error) {
    TIniText ini;
    // Declared outside the callback, so a section opened by one line still holds for the next.
    TSection* section = nullptr;
    // Language files are UTF-8 whatever the locale, so one file serves every
    // system; a single-byte code page would tie each file to one system setting.
    const TTextFileError failure =
        ReadUtf8Lines(fileName, [&](const QString& line) { ini.AddLines(line, section); });
    if (error) *error = failure;
    // Half a file is no language: its values are not the ones the checksum guards.
    return failure ? TIniText() : ini;
}

// A key written with nothing after "=" gives an empty string, not none, so callers can tell it
// from an absent key.
std::optional<QString> TIniText::Value(const QString& section, const QString& key) const {
    const auto s = Sections.constFind(section.toLower());
    if (s == Sections.constEnd()) return std::nullopt;
    const auto v = s->constFind(key.toLower());
    if (v == s->constEnd()) return std::nullopt;
    return *v;
}

// Goes left to right and takes each escape whole, so a character it produced is never read again:
// two backslashes and an "n" give one backslash and a plain "n".
QString ResolveEscapes(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) {  // a backslash at the very end stays
            out += c;
            break;
        }
        const QChar d = text[i + 1];
        if (d == u'!' || d == u'\\') {
            out += d;
            i += 2;
        } else if (d == u'n') {
            out += QChar(13);
            i += 2;
        } else if (d == u'r') {
            out += QChar(10);
            i += 2;
        } else if (IsRadixDigit(d, 10)) {
            // At most three characters are taken: "\1234" gives code 123 and then a plain "4".
            // "\300" wraps to 300 - 256 = 44, a comma.
            qsizetype j = i + 1;
            while (j < n && j < i + 4 && IsRadixDigit(text[j], 10)) ++j;
            // Codes are taken as Latin-1, the first 256 code points.
            out += QChar(char16_t(RadixToInt(text.mid(i + 1, j - i - 1), 10) & 0xFF));
            i = j;
        } else {
            out += c;
            out += d;
            i += 2;
        }
    }
    return out;
}

void SplitCaptionHint(const QString& value, QString* caption, QString* hint) {
    // With "Go\!now" the caption part is "Go\", whose closing backslash stays, and the hint is
    // "now". The limit of 999 counts characters before escapes are resolved.
    const qsizetype bang = value.indexOf(u'!');
    *caption = ResolveEscapes(bang < 0 ? value : value.left(bang));
    *hint = bang < 0 ? QString() : ResolveEscapes(value.mid(bang + 1, 999));
}

TLngList::TLngList() : TLngList(DefaultFolder(), QStringLiteral("*.lng")) {}

TLngList::TLngList(const QString& folder, const QString& mask)
    : FolderPath(folder), FileMask(mask) {}

TLngList::~TLngList() = default;

QString TLngList::DefaultFolder() { return DataFolder() + QStringLiteral("/language"); }

bool TLngList::Scan() {
    Languages.clear();
    Current = -1;
    CurrentFile = TIniText();
    CurrentFileError = TTextFileError();
    // The order by name, ignoring case, fixes each index, and with it which file is current after
    // a scan and which of two files with one sign is the later.
    const QStringList names =
        QDir(FolderPath).entryList({FileMask}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        TLngInfo info;
        info.FileName = name;
        Languages.append(info);
    }
    // The first file read stays current: it is the one made current at the end.
    TIniText first;
    TTextFileError firstError;
    for (int i = 0; i < Languages.size(); ++i) {
        // Select writes into the list entry, so all entries must be in the list before this loop.
        // It also replaces CurrentFile, which the checksum test below reads.
        Select(i);
        if (i == 0) {
            first = CurrentFile;
            firstError = CurrentFileError;
        }
        TLngInfo& info = Languages[i];
        // A file that cannot be read to its end is not intact, whatever the
        // checksum of its lines says; it is not summed either.
        if (CurrentFileError) {
            info.Valid = false;
            WriteDiagnosticLine(QStringLiteral("Languages.Scan: ") + info.Problem +
                                QStringLiteral(" The language cannot be chosen."));
            continue;
        }
        // A missing or unreadable CRC entry counts as 0 and so matches only a sum of 0.
        info.Valid =
            ParseCrcValue(
                CurrentFile.Value(InfoSection, QStringLiteral("CRC")).value_or(QString())) ==
            CrcOfTextFile(FilePath(i), CrcGenerator);
    }
    if (Languages.isEmpty()) return false;
    Current = 0;
    CurrentFile = first;
    CurrentFileError = firstError;
    return true;
}

// Reads the file from disk at each call and refreshes the entry's texts and Problem, but leaves
// Valid as Scan set it.
void TLngList::Select(int index) {
    if (index < 0 || index >= Languages.size()) return;
    Current = index;
    CurrentFile = TIniText::ReadFile(FilePath(index), &CurrentFileError);
    TLngInfo& info = Languages[index];
    info.Problem = CurrentFileError.Text();
    // Reads CurrentFile directly because Lookup answers only for a valid language, and during a
    // scan Valid is not settled yet. A file that failed to read is empty here, so its title
    // becomes MissingText.
    auto infoValue = [this](const char* key) {
        return CurrentFile.Value(InfoSection, QString::fromLatin1(key)).value_or(MissingText);
    };
    info.Title = infoValue("Title");
    info.Sign = infoValue("Sign");
    info.Copyright = infoValue("Copyright");
    info.TranslatorName = infoValue("TranslatorName");
    info.TranslatorEMail = infoValue("TranslatorEMail");
    info.TranslatorURL = infoValue("TranslatorURL");
}

const TLngInfo* TLngList::LanguageInfo(int index) const {
    return index >= 0 && index < Languages.size() ? &Languages[index] : nullptr;
}

bool TLngList::HasValidCurrent() const {
    const TLngInfo* info = CurrentLanguage();
    return info && info->Valid;
}

// Signs compare with case, and files that are not valid are passed over even when their sign
// matches.
int TLngList::IndexOfSign(const QString& sign) const {
    int found = -1;
    for (int i = 0; i < Languages.size(); ++i)
        if (Languages[i].Valid && Languages[i].Sign == sign) found = i;
    return found;
}

std::optional<QString> TLngList::RawValue(const QString& section, const QString& key) const {
    if (!HasValidCurrent() || TrimBlanks(key).isEmpty()) return std::nullopt;
    return CurrentFile.Value(section, key);
}

QString TLngList::Lookup(const QString& section, const QString& key) const {
    const std::optional<QString> value = RawValue(section, key);
    return value ? ResolveEscapes(*value) : MissingText;
}

// Does not check the index: callers pass only one inside the list.
QString TLngList::FilePath(int index) const {
    return FolderPath + u'/' + Languages[index].FileName;
}

// A stored sign that matches no valid file gives -1 without trying the locale. Otherwise a locale
// named "de_DE" looks for the sign "DE".
int ChooseLanguage(const TLngList& languages, const QString& storedSign, const QLocale& locale) {
    if (!storedSign.isEmpty()) return languages.IndexOfSign(storedSign);
    // A first start: the user's own language when we ship it, else English.
    const int own = languages.IndexOfSign(locale.name().left(2).toUpper());
    return own >= 0 ? own : languages.IndexOfSign(QStringLiteral("EN"));
}

int ChooseShownLanguage(const TLngList& languages, const QString& storedSign,
                        const QLocale& locale) {
    const int stored = ChooseLanguage(languages, storedSign, locale);
    // The empty sign makes ChooseLanguage take its first-start path. The result is still -1 when
    // neither the locale's language nor English has a valid file.
    return stored >= 0 ? stored : ChooseLanguage(languages, QString(), locale);
}

}  // namespace orvane
