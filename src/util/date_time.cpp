/*
 * Converts between day-number date-times, calendar fields, Qt types and text in a locale's format.
 * A locale's pattern is split into tokens, mended, built back into a pattern that QLocale writes
 * with, and compiled into a parser that reads the same text as UTF-8 bytes. Finished forms are
 * shared as constant data; the current one sits in a mutex-guarded state and is rebuilt when the
 * locale's name or raw formats change. Free-form reading tries the current form, then fixed
 * foreign forms, then the locale's unmended ones. A form that does not compile, or fails its
 * read-back check, gives way to ISO.
 */
#include "util/date_time.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

namespace {

constexpr qint64 MsPerDay = 86400000;
// QDate's Julian day of 30 December 1899, the day number 0.
constexpr qint64 JulianDayOfZero = 2415019;
// Keeps absurd values (1e300, infinities) inside what QDate and 64-bit
// milliseconds hold; about 27000 years either way.
constexpr double MaxDays = 1.0e7;

// Rounds towards minus infinity where plain division rounds towards zero: -1 ms over a day's
// milliseconds gives -1, not 0. Moments before day 0 depend on this, as it keeps the remainder
// non-negative.
constexpr qint64 FloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; the eras of 400 years
// are counted from 1 March so that the leap day falls last.
constexpr qint64 DaysFromCivil(qint64 y, int m, int d) {
    // January and February count as months of the year before, so that each counted year runs from
    // March to February.
    y -= m <= 2;
    const qint64 era = FloorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Day of the March-based year, from 0. The expression (153 * n + 2) / 5 yields the days before
    // month n counted from March: for 30 December n is 9, giving 275, plus 29 is day 304.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 shifts the count from 1 March of year
    // 0 to 1970-01-01. For 30 December 1899: 4 * 146097 + 109511 - 719468 = -25569.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same eras and March-based years. All three pointers are
// written, so none may be null; DecodeDate is the variant that takes nulls.
void CivilFromDays(qint64 z, qint64* year, int* month, int* day) {
    z += 719468;
    const qint64 era = FloorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era, 29 February: 146096 - 100 + 4 - 1 = 145999, which gives year 399 where 146000 would
    // already give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 to 11. Day 304 gives 1522 / 153 = 9, and the lines below turn
    // that into month 12 and day 304 - 275 + 1 = 30.
    const qint64 mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2);
}

// Comes to -25569. Subtracting it turns a 1970-based day count into a day number, adding it goes
// the other way.
constexpr qint64 DaysOfZeroFrom1970 = DaysFromCivil(1899, 12, 30);

// The milliseconds count forward from the start of the day for negative days too: day -1 at 06:00
// is -0.75, not -1.25. Split takes values apart by the same rule, so the two must change together.
TDateTime FromParts(qint64 days, qint64 msOfDay) {
    return double(days) + double(msOfDay) / double(MsPerDay);
}

// A date-time as whole days and milliseconds of the day, rounded to the
// millisecond first so a value a hair below midnight belongs to the next day,
// as it reads.
struct TSplit {
    // Whole days since 30 December 1899, rounded down, so negative before that date.
    qint64 Days;
    // From 0 to 86399999, also for negative days.
    int Ms;
};

// NaN and infinities become day 0, and other values are clamped before the multiplication so that
// the product fits 64 bits. A value of 1.999999999 is 172799999.91 ms, rounds to 172800000 and so
// splits into day 2, 0 ms.
TSplit Split(TDateTime value) {
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, -MaxDays, MaxDays);
    const qint64 total = qint64(std::llround(value * double(MsPerDay)));
    const qint64 days = FloorDiv(total, MsPerDay);
    return {days, int(total - days * MsPerDay)};
}

bool IsLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table directly, so it must be 1 to 12; ValidDate tests the month before it
// calls this.
int DaysInMonth(qint64 y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// ---- Format patterns -------------------------------------------------------

// One piece of a Qt date-time format, split the way Qt's own parser does.
enum class TField {
    Literal,
    Day,
    DayName,
    Month,
    MonthName,
    Year,
    Hour24,
    Hour12,
    Minute,
    Second,
    Msec,
    AmPm,
    Zone
};

// Literal tokens made through AddLiteral are not empty and do not stand side by side. Mend relies
// on that when it looks at just one neighbour on either side of a time zone.
struct TToken {
    TField Field;
    // For an AM/PM marker the length of its text, for a literal 0.
    int Count;     // letters of the field
    QString Text;  // literal text, or the letters of an AM/PM marker
};

// Joins text to a literal that already ends the list, so quoted and unquoted pieces in a row
// become one token.
void AddLiteral(std::vector<TToken>* out, const QString& text) {
    if (text.isEmpty()) return;
    if (!out->empty() && out->back().Field == TField::Literal)
        out->back().Text += text;
    else
        out->push_back({TField::Literal, 0, text});
}

// Turns a pattern into tokens: "d. MMM yyyy" becomes Day 1, ". ", MonthName 3, " ", Year 4.
// Characters that are no field letters become literals, so every pattern is accepted here and
// unsupported fields are turned down later, in TParser::Add.
std::vector<TToken> Tokenize(const QString& f) {
    std::vector<TToken> out;
    const int n = int(f.size());
    // Length of the run of equal letters at i, at most max. What exceeds max starts a token of its
    // own: "ddddd" is DayName 4 followed by Day 1.
    auto repeat = [&](int i, int max) {
        int c = 1;
        while (i + c < n && c < max && f[i + c] == f[i]) ++c;
        return c;
    };
    int i = 0;
    while (i < n) {
        const char16_t c = f[i].unicode();
        if (c == u'\'') {
            // Two quotes in a row outside quoted text stand for one apostrophe and open nothing.
            if (i + 1 < n && f[i + 1] == u'\'') {
                AddLiteral(&out, QStringLiteral("'"));
                i += 2;
                continue;
            }
            // Collects text up to the closing quote, a doubled quote inside counting as an
            // apostrophe. If the closing quote is absent, the rest of the pattern is literal; j is
            // then n, i becomes n + 1 and the loop ends.
            QString lit;
            int j = i + 1;
            while (j < n) {
                if (f[j] == u'\'') {
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += f[j];
                ++j;
            }
            AddLiteral(&out, lit);
            i = j + 1;
            continue;
        }
        TField field = TField::Literal;
        int count = 1;
        switch (c) {
            case u'd':
                count = repeat(i, 4);
                field = count >= 3 ? TField::DayName : TField::Day;
                break;
            case u'M':
                count = repeat(i, 4);
                field = count >= 3 ? TField::MonthName : TField::Month;
                break;
            // A year has two or four letters. A single y stays a literal, and three are read as yy
            // followed by a literal y.
            case u'y': {
                const int r = repeat(i, 4);
                if (r >= 2) {
                    field = TField::Year;
                    count = r == 4 ? 4 : 2;
                }
                break;
            }
            case u'h':
                count = repeat(i, 2);
                field = TField::Hour12;
                break;
            case u'H':
                count = repeat(i, 2);
                field = TField::Hour24;
                break;
            case u'm':
                count = repeat(i, 2);
                field = TField::Minute;
                break;
            case u's':
                count = repeat(i, 2);
                field = TField::Second;
                break;
            case u'z':
                count = repeat(i, 3);
                field = TField::Msec;
                break;
            case u't':
                count = repeat(i, 4);
                field = TField::Zone;
                break;
            case u'a':
            case u'A': {
                // Keeps the letters as written, since their case tells QLocale how to write the
                // marker and Build has to give them back unchanged. A lone a or A is a marker as
                // well.
                QString marker(f[i]);
                if (i + 1 < n && (f[i + 1] == u'p' || f[i + 1] == u'P')) marker += f[i + 1];
                out.push_back({TField::AmPm, int(marker.size()), marker});
                i += int(marker.size());
                continue;
            }
            default:
                break;
        }
        // Reached with a literal for characters that are no field and for a single y. One
        // character is taken at a time, and AddLiteral joins them.
        if (field == TField::Literal) {
            AddLiteral(&out, QString(f[i]));
            ++i;
        } else {
            out.push_back({field, count, QString()});
            i += count;
        }
    }
    return out;
}

// The pattern letters a token came from, for Build. A marker returns its stored text because its
// case cannot be derived from the field.
QString FieldLetters(const TToken& t) {
    char16_t letter = u'?';
    switch (t.Field) {
        case TField::Day:
        case TField::DayName:
            letter = u'd';
            break;
        case TField::Month:
        case TField::MonthName:
            letter = u'M';
            break;
        case TField::Year:
            letter = u'y';
            break;
        case TField::Hour12:
            letter = u'h';
            break;
        case TField::Hour24:
            letter = u'H';
            break;
        case TField::Minute:
            letter = u'm';
            break;
        case TField::Second:
            letter = u's';
            break;
        case TField::Msec:
            letter = u'z';
            break;
        case TField::Zone:
            letter = u't';
            break;
        case TField::AmPm:
            return t.Text;
        case TField::Literal:
            return t.Text;
    }
    return QString(t.Count, QChar(letter));
}

// Makes a Qt pattern from tokens. For "d 'de' MMMM" the literal between the fields is " de ", so
// the result is "d' de 'MMMM": the quotes may move, but the pattern writes the same text.
QString Build(const std::vector<TToken>& tokens) {
    QString out;
    for (const TToken& t : tokens) {
        if (t.Field != TField::Literal) {
            out += FieldLetters(t);
            continue;
        }
        // An ASCII letter outside quotes could be taken for a field, so the whole literal is
        // quoted; separators such as ". " stay bare.
        const bool quote = std::any_of(t.Text.begin(), t.Text.end(), [](QChar c) {
            return c == u'\'' || (c.unicode() < 128 && c.isLetter());
        });
        if (quote) {
            QString inner = t.Text;
            inner.replace(QStringLiteral("'"), QStringLiteral("''"));
            out += u'\'' + inner + u'\'';
        } else {
            out += t.Text;
        }
    }
    return out;
}

// Rebuilds the list through AddLiteral, which skips empty literals and also joins two that became
// neighbours when the token between them was erased. Pointers into the old vector are invalid
// afterwards.
void DropEmptyLiterals(std::vector<TToken>* tokens) {
    std::vector<TToken> out;
    for (TToken& t : *tokens) {
        if (t.Field == TField::Literal)
            AddLiteral(&out, t.Text);
        else
            out.push_back(std::move(t));
    }
    *tokens = std::move(out);
}

void ChopTrailingSpace(QString* s) {
    while (!s->isEmpty() && s->back().isSpace()) s->chop(1);
}

void ChopLeadingSpace(QString* s) {
    int k = 0;
    while (k < s->size() && s->at(k).isSpace()) ++k;
    s->remove(0, k);
}

// What stands between a dropped time zone and the field beside it.
bool IsZoneSeparator(QChar c) { return c.isSpace() || c == u',' || c == u';'; }

void ChopSeparators(QString* s) {
    while (!s->isEmpty() && IsZoneSeparator(s->back())) s->chop(1);
}

void ChopLeadingSeparators(QString* s) {
    int k = 0;
    while (k < s->size() && IsZoneSeparator(s->at(k))) ++k;
    s->remove(0, k);
}

// The two mends: a two-digit year becomes four digits, and a time zone goes
// together with its brackets and the separator in front of it ("h:mm:ss AP, t"
// is "h:mm:ss AP"), since a text written with either would not read back to the
// same moment.
std::vector<TToken> Mend(std::vector<TToken> tokens) {
    // Only the width changes, and Build then writes yyyy. The parser for a form's dates is
    // compiled for four digits and refuses a two-digit year.
    for (TToken& t : tokens)
        if (t.Field == TField::Year && t.Count == 2) t.Count = 4;
    // Each round that finds a time zone erases that token and starts again from the front, because
    // the erasure shifts indexes and can join literals. The loop ends because every restart leaves
    // one zone fewer.
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].Field != TField::Zone) {
            ++i;
            continue;
        }
        // Points into tokens, as next does, so both may be used only before the erase below.
        TToken* prev = i > 0 && tokens[i - 1].Field == TField::Literal ? &tokens[i - 1] : nullptr;
        TToken* next = i + 1 < tokens.size() && tokens[i + 1].Field == TField::Literal
                           ? &tokens[i + 1]
                           : nullptr;
        // Brackets go only as a matching pair touching the zone on both sides. "h:mm:ss AP (t)"
        // has " (" before and ")" after; one character is cut from each, and the blank that is
        // left goes with the separators, giving "h:mm:ss AP".
        if (prev && next) {
            static const char16_t pairs[][2] = {{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}};
            for (const auto& p : pairs) {
                if (prev->Text.endsWith(QChar(p[0])) && next->Text.startsWith(QChar(p[1]))) {
                    prev->Text.chop(1);
                    next->Text.remove(0, 1);
                    break;
                }
            }
        }
        // With nothing but blanks in front of the zone, the separator to drop is the one after it:
        // "t h:mm:ss" becomes "h:mm:ss". Otherwise the one before it goes, and what follows the
        // zone stays.
        const bool atStart = i == 0 || (i == 1 && prev && prev->Text.trimmed().isEmpty());
        if (prev && !atStart)
            ChopSeparators(&prev->Text);
        else if (next)
            ChopLeadingSeparators(&next->Text);
        tokens.erase(tokens.begin() + std::ptrdiff_t(i));
        DropEmptyLiterals(&tokens);
        i = 0;
    }
    // Outer blanks would make the form's text begin or end with a space, while ReadText trims its
    // input before reading and would then not match.
    if (!tokens.empty() && tokens.front().Field == TField::Literal)
        ChopLeadingSpace(&tokens.front().Text);
    if (!tokens.empty() && tokens.back().Field == TField::Literal)
        ChopTrailingSpace(&tokens.back().Text);
    DropEmptyLiterals(&tokens);
    return tokens;
}

bool HasTwoDigitYear(const std::vector<TToken>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const TToken& t) { return t.Field == TField::Year && t.Count == 2; });
}

bool HasZone(const std::vector<TToken>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const TToken& t) { return t.Field == TField::Zone; });
}

// A two-digit year lands in the century window the original program used:
// from 50 years before this year to 49 years after it.
int WidenTwoDigitYear(int twoDigits, int currentYear) {
    // In 2026 the window is 1976 to 2075. Its start gives century 1900, so 76 becomes 1976, while
    // 75 becomes 1975, lies before the window and moves on to 2075.
    const int base = currentYear - 50;
    int widened = twoDigits + base / 100 * 100;
    if (widened < base) widened += 100;
    return widened;
}

int YearOf(TDateTime today) {
    int year = 0;
    DecodeDate(today, &year, nullptr, nullptr);
    return year;
}

// ---- Our own reader of a locale's pattern, on UTF-8 -------------------------

// One code point at p (well-formed UTF-8 only); its length, or 0.
int DecodeUtf8(const char* p, const char* end, char32_t* cp) {
    // Reads the first byte unconditionally, so p must be before end; the callers test for that. A
    // stray continuation byte or a character cut off by the end gives 0.
    const uchar b = uchar(*p);
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || end - p < length) return 0;
    // The mask keeps the payload bits of the lead byte: five, four or three for lengths two, three
    // and four. The Arabic-Indic zero D9 A0 gives 0x19, then 0x19 * 64 + 0x20 = 0x660.
    char32_t v = b & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
        const uchar c = uchar(p[k]);
        if ((c & 0xC0) != 0x80) return 0;
        v = (v << 6) | (c & 0x3F);
    }
    *cp = v;
    return length;
}

// Bytes of multi-byte characters pass unchanged, so letters outside ASCII match only in a case
// that AddName stored.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Whether text at p starts with name, ASCII letters in either case.
bool StartsWithFolded(const char* p, const char* end, const QByteArray& name) {
    // The length test comes first, so the loop cannot read past end. An empty name would match
    // anywhere, which is why AddName leaves empty ones out.
    if (end - p < name.size()) return false;
    for (qsizetype k = 0; k < name.size(); ++k)
        if (FoldAscii(p[k]) != FoldAscii(name[k])) return false;
    return true;
}

// One step of a compiled pattern. A literal uses Text, a numeric field the digit limits, and a
// name or marker field Names.
struct TStep {
    TField Field = TField::Literal;
    // With 1 and 2 the field may have either width; when both limits are equal the width is fixed,
    // which is what the templates in MakeFixed build on.
    int MinDigits = 0;
    int MaxDigits = 0;
    QByteArray Text;  // a literal
    // Text in UTF-8 and the value it stands for: month 1 to 12, weekday 1 to 7, or the marker.
    std::vector<std::pair<QByteArray, int>>
        Names;  // month or day names, AM (0) / PM (1); longest first
};

// Raw numbers as read, without range checks; ValidDate and TimeMs do those. A Pm of -1 means that
// no marker was read.
struct TFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Pm = -1;
};

// Stores a name as given, in upper case and in lower case, because StartsWithFolded folds ASCII
// only. A spelling already in the list keeps its first value, and an empty name adds nothing.
void AddName(std::vector<std::pair<QByteArray, int>>* names, const QString& name, int value) {
    for (const QString& variant : {name, name.toUpper(), name.toLower()}) {
        if (variant.isEmpty()) continue;
        const QByteArray bytes = variant.toUtf8();
        const bool known = std::any_of(names->begin(), names->end(),
                                       [&](const auto& n) { return n.first == bytes; });
        if (!known) names->emplace_back(bytes, value);
    }
}

// Run takes the first name that matches, so "juni" has to come before "jun" or the i would be left
// over. The sort is stable, so among spellings of equal length the one the locale itself writes
// stays first, and MakeFixed picks that one.
void SortLongestFirst(std::vector<std::pair<QByteArray, int>>* names) {
    std::stable_sort(names->begin(), names->end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

bool IsNumeric(TField f) {
    return f == TField::Day || f == TField::Month || f == TField::Year || f == TField::Hour12 ||
           f == TField::Hour24 || f == TField::Minute || f == TField::Second;
}

// Reads the text of one date and time pattern. Compile turns the tokens into steps and must run
// once per object, since it appends to Date and Time; the Run methods are const after that. A
// parser whose Compile returned false may be half filled and must not be used.
class TParser {
  public:
    bool Compile(const QLocale& locale, const std::vector<TToken>& date,
                 const std::vector<TToken>& time, bool twoDigitYear);
    // Reads a date at the start of the text and reports where it ended; what follows is left to
    // the caller, and the numbers are not yet checked as a date.
    bool RunDate(const char* begin, const char* end, const char** stop, TFields* f) const {
        return Run(Date, begin, end, stop, f);
    }
    // The text must begin with the blank before the time and be used up completely. A template
    // that does not fit proves nothing, for instance when a marker has another case, so the steps
    // have the last word.
    bool RunTime(const char* begin, const char* end, TFields* f) const {
        for (const TFixedTime& t : Fixed)
            if (end - begin == t.Length && ReadFixed(t, begin, f)) return true;
        return RunSteps(begin, end, f);
    }
    bool HasAmPm = false;
    // Decides which year width Add accepts, so it has to be set before any tokens are added.
    bool TwoDigitYear = false;
    bool MonthNames = false;
    bool DayFirst = true;
    std::vector<TStep> Date;
    std::vector<TStep> Time;  // begins with the blank after the date

  private:
    // The time as a template of literal bytes and digits, where its fields have
    // fixed widths (one field of one or two digits gives two templates, and an
    // AM/PM marker one for each of the two as the locale writes them): most
    // times are read this way, byte by byte.
    struct TFixedTime {
        // Bytes in the whole time, leading blank included. ReadFixed reads exactly this many, so
        // RunTime compares the length before calling it.
        int Length = 0;
        int Pm = -1;  // the marker this template holds as a literal: 0 AM, 1 PM
        int LiteralCount = 0;
        int DigitCount = 0;
        // Offset of each literal byte in the text; Literal holds the byte expected there.
        unsigned char LiteralAt[32] = {};
        char Literal[32] = {};
        unsigned char DigitAt[32] = {};
        unsigned char DigitField[32] = {};  // 0 hour, 1 minute, 2 second
        // Times of 8 to 16 bytes as two words, at the start and at the end.
        bool Words = false;
        // Index 0 is the word at the start, index 1 the word at the end. Byte k of a word is taken
        // as bits 8k to 8k + 7, which presumes a little-endian machine.
        uint64_t LiteralMask[2] = {}, LiteralBytes[2] = {}, DigitMask[2] = {};
        // Per field (hour, minute, second): its digits, and where each stands.
        unsigned char FieldDigits[3] = {};
        // For each digit of a field, which of the two words holds it, and below it the shift that
        // brings it down to the lowest byte.
        unsigned char FieldWord[3][2] = {};
        unsigned char FieldShift[3][2] = {};
        // The usual time: every digit in the end word, each field's two side by
        // side. The start word then only adds the literals before the end word.
        bool Pairs = false;
        // Covers the bytes of the start word that lie before the end word; the others are compared
        // in the end word.
        uint64_t HeadMask = 0;
        uint64_t PairMask[3] = {};  // 0 for a field without digits
        unsigned char PairShift[3] = {};
    };
    // A time followed by anything else is refused here, because Run alone accepts a matching
    // prefix.
    bool RunSteps(const char* begin, const char* end, TFields* f) const {
        const char* stop = nullptr;
        return Run(Time, begin, end, &stop, f) && stop == end;
    }
    static bool ReadFixed(const TFixedTime& t, const char* p, TFields* f);
    void MakeFixed();
    std::vector<TFixedTime> Fixed;
    bool Add(const QLocale& locale, const std::vector<TToken>& tokens, std::vector<TStep>* steps);
    bool Check() const;
    bool Run(const std::vector<TStep>& steps, const char* p, const char* end, const char** stop,
             TFields* f) const;
    // Code point of the locale's digit zero; the digits are taken to be this one and the nine that
    // follow it.
    char32_t Zero = U'0';
};

bool TParser::Compile(const QLocale& locale, const std::vector<TToken>& date,
                      const std::vector<TToken>& time, bool twoDigitYear) {
    TwoDigitYear = twoDigitYear;
    // The zero must be a single code point, since Run derives every digit from its distance to it.
    // Otherwise the pattern is refused.
    const QString zero = locale.zeroDigit();
    const QByteArray zeroBytes = zero.toUtf8();
    if (zeroBytes.isEmpty() ||
        DecodeUtf8(zeroBytes.constData(), zeroBytes.constData() + zeroBytes.size(), &Zero) !=
            zeroBytes.size())
        return false;
    // The date reader stops right after the date, so the time steps begin with the blank that
    // stands between the two. Callers that hold a time alone have to put a blank in front, as
    // TDateForm::ReadTime does.
    TStep blank;
    blank.Text = " ";
    Time.push_back(blank);
    if (!Add(locale, date, &Date) || !Add(locale, time, &Time)) return false;
    // Positions of day and month among the steps. They may still be -1 when compared, but Check
    // then refuses the pattern.
    int day = -1, month = -1;
    for (size_t i = 0; i < Date.size(); ++i) {
        if (Date[i].Field == TField::Day) day = int(i);
        if (Date[i].Field == TField::Month || Date[i].Field == TField::MonthName) month = int(i);
    }
    DayFirst = day < month;
    if (!Check()) return false;
    // Comes after Check, so templates are built only from steps that can be read in one way. It
    // may add none, and RunTime then works by steps alone.
    MakeFixed();
    return true;
}

// Whether the marker names read a text in one way only: no name is a prefix
// of another, in either case, unless both are the same marker in another case.
bool MarkersReadAlike(const std::vector<std::pair<QByteArray, int>>& names) {
    for (const auto& a : names)
        for (const auto& b : names) {
            // The shorter name is tested as a prefix of the longer one. "AM" and "am" pass, being
            // one marker of equal length; "a" for one marker and "ap" for the other fail, as a
            // template and the steps might then read a text differently.
            const QByteArray& shorter = a.first.size() <= b.first.size() ? a.first : b.first;
            const QByteArray& longer = a.first.size() <= b.first.size() ? b.first : a.first;
            if (&a == &b ||
                !StartsWithFolded(longer.constData(), longer.constData() + longer.size(), shorter))
                continue;
            if (a.second != b.second || a.first.size() != b.first.size()) return false;
        }
    return true;
}

// Builds the templates that RunTime tries first. Each early return costs speed only: times without
// a template are read by the steps.
void TParser::MakeFixed() {
    // Templates count one byte per digit, which holds for ASCII digits.
    if (Zero != U'0') return;
    // Index of the one field that may have one or two digits. A second such field would multiply
    // the templates, so none are made then.
    int variable = -1;
    const TStep* marker = nullptr;
    for (size_t i = 0; i < Time.size(); ++i) {
        const TStep& s = Time[i];
        if (s.Field == TField::Literal) continue;
        if (s.Field == TField::AmPm) {
            marker = &s;
            continue;
        }
        if (s.Field != TField::Hour12 && s.Field != TField::Hour24 && s.Field != TField::Minute &&
            s.Field != TField::Second)
            return;
        if (s.MinDigits != s.MaxDigits) {
            if (variable >= 0) return;
            variable = int(i);
        }
    }
    // The marker as the locale writes it (the first name of each), taken as a literal.
    QByteArray markers[2];
    if (marker) {
        // A marker becomes plain literal bytes in a template, which is sound only if its names
        // cannot be mistaken for one another.
        if (!MarkersReadAlike(marker->Names)) return;
        for (const auto& [name, pm] : marker->Names)
            if (pm >= 0 && pm < 2 && markers[pm].isEmpty()) markers[pm] = name;
        if (markers[0].isEmpty() || markers[1].isEmpty()) return;
    }
    // One, two or four templates. With a variable field and a marker, forms 0 and 1 are AM with
    // two digits and with one, forms 2 and 3 the same for PM.
    for (int form = 0; form < (variable >= 0 ? 2 : 1) * (marker ? 2 : 1); ++form) {
        const bool narrow = variable >= 0 && form % 2 == 1;
        TFixedTime t;
        if (marker) t.Pm = variable >= 0 ? form / 2 : form;
        for (size_t i = 0; i < Time.size(); ++i) {
            // For "H:mm:ss" the wide form fits " 19:05:07" with 9 bytes, the narrow one " 9:05:07"
            // with 8.
            const TStep& s = Time[i];
            const QByteArray& text = s.Field == TField::AmPm ? markers[t.Pm] : s.Text;
            const bool literal = s.Field == TField::Literal || s.Field == TField::AmPm;
            const int count = literal                        ? int(text.size())
                              : int(i) == variable && narrow ? 1
                                                             : s.MaxDigits;
            // The arrays hold 32 bytes. Templates pushed before this point stay valid, and longer
            // times are left to the steps.
            if (t.Length + count > int(sizeof(t.Literal))) return;
            for (int k = 0; k < count; ++k, ++t.Length) {
                if (literal) {
                    t.LiteralAt[t.LiteralCount] = static_cast<unsigned char>(t.Length);
                    t.Literal[t.LiteralCount++] = text[k];
                } else {
                    t.DigitAt[t.DigitCount] = static_cast<unsigned char>(t.Length);
                    t.DigitField[t.DigitCount++] = s.Field == TField::Minute   ? 1
                                                   : s.Field == TField::Second ? 2
                                                                               : 0;
                }
            }
        }
        // From 8 to 16 bytes, one load at the start and one ending at the last byte cover the
        // whole text without reading beyond it. Below 16 bytes they overlap, and bytes in the
        // overlap enter the masks of both words.
        if (t.Length >= 8 && t.Length <= 16) {
            t.Words = true;
            const int second = t.Length - 8;  // where the second word starts
            for (int w = 0; w < 2; ++w) {
                const int from = w == 0 ? 0 : second;
                for (int i = 0; i < t.LiteralCount; ++i) {
                    const int at = t.LiteralAt[i] - from;
                    if (at < 0 || at >= 8) continue;
                    t.LiteralMask[w] |= uint64_t(0xFF) << (8 * at);
                    t.LiteralBytes[w] |= uint64_t(uchar(t.Literal[i])) << (8 * at);
                }
                for (int i = 0; i < t.DigitCount; ++i) {
                    const int at = t.DigitAt[i] - from;
                    if (at >= 0 && at < 8) t.DigitMask[w] |= uint64_t(0xFF) << (8 * at);
                }
            }
            for (int i = 0; i < t.DigitCount; ++i) {
                const int field = t.DigitField[i];
                const int k = t.FieldDigits[field]++;
                // The word layout has room for two digits per field, so a third one sends this
                // template to the byte-by-byte path.
                if (k >= 2) {
                    t.Words = false;
                    break;
                }
                const bool first = t.DigitAt[i] < 8;
                t.FieldWord[field][k] = first ? 0 : 1;
                t.FieldShift[field][k] =
                    static_cast<unsigned char>(8 * (t.DigitAt[i] - (first ? 0 : second)));
            }
            // The digits stand in the order of the time, so a field's two follow each other.
            t.Pairs = t.Words && t.DigitCount > 0 && t.DigitAt[0] >= second;
            // " 19:05:07" has its end word at offset 1, so all digits are in it and the shifts are
            // 0, 24 and 48. " 9:05:07" fails here because its hour has a single digit, and it uses
            // the general word path instead.
            for (int i = 0; t.Pairs && i < t.DigitCount; i += 2) {
                const int field = t.DigitField[i];
                t.Pairs = i + 1 < t.DigitCount && t.DigitField[i + 1] == field &&
                          t.DigitAt[i + 1] == t.DigitAt[i] + 1 && t.PairMask[field] == 0;
                t.PairShift[field] = static_cast<unsigned char>(8 * (t.DigitAt[i] - second));
                t.PairMask[field] = 0xFFFF;
            }
            // At offset 0 the end word already covers everything; the shift would then be by 64
            // bits, which is undefined, so that case is set apart. For " 19:05:07" the mask is
            // 0xFF, the blank alone.
            t.HeadMask = second == 0 ? 0 : ~uint64_t(0) >> (8 * (8 - second));
        }
        Fixed.push_back(t);
    }
}

// All eight bytes are ASCII digits.
inline bool EightDigits(uint64_t v) {
    // The high half of each byte must be 3, and still be 3 after adding 6: '9' goes from 0x39 to
    // 0x3F and passes, ':' from 0x3A to 0x40 and fails. A byte large enough to carry into its
    // neighbour fails by its own high half.
    return (((v & 0xF0F0F0F0F0F0F0F0ULL) | (((v + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >>
                                            4)) == 0x3333333333333333ULL);
}

// The caller must have matched the length. Fields are written only once the whole text has passed,
// so a failed template leaves f unchanged for the next one.
bool TParser::ReadFixed(const TFixedTime& t, const char* p, TFields* f) {
    if (t.Pairs) {
        uint64_t head, tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + t.Length - 8, 8);
        // Fills the places that hold no digits with '0', so that one test of all eight bytes
        // judges just the digits.
        constexpr uint64_t Zeros = 0x3030303030303030ULL;
        // XOR leaves zero bits wherever the text equals the template, and the masks limit the
        // comparison to literal bytes.
        if ((((head ^ t.LiteralBytes[0]) & t.HeadMask) |
             ((tail ^ t.LiteralBytes[1]) & t.LiteralMask[1])) != 0 ||
            !EightDigits((tail & t.DigitMask[1]) | (Zeros & ~t.DigitMask[1])))
            return false;
        const uint64_t digits = tail & 0x0F0F0F0F0F0F0F0FULL;
        const auto pair = [&](int k) {
            // The tens digit comes first in the text and so stands in the lower byte: "19" gives
            // 0x0901, that is 1 * 10 + 9. A field the pattern does not have has mask 0 and reads
            // as 0.
            const uint64_t x = (digits >> t.PairShift[k]) & t.PairMask[k];
            return int(x & 0xFF) * 10 + int(x >> 8);
        };
        f->Hour = pair(0);
        f->Minute = pair(1);
        f->Second = pair(2);
        f->Pm = t.Pm;
        return true;
    }
    if (t.Words) {
        uint64_t w[2];
        std::memcpy(&w[0], p, 8);
        std::memcpy(&w[1], p + t.Length - 8, 8);
        constexpr uint64_t Zeros = 0x3030303030303030ULL;
        // Both words are checked in full; a byte in the overlap is tested twice with the same
        // outcome.
        for (int k = 0; k < 2; ++k) {
            if (((w[k] ^ t.LiteralBytes[k]) & t.LiteralMask[k]) != 0) return false;
            if (!EightDigits((w[k] & t.DigitMask[k]) | (Zeros & ~t.DigitMask[k]))) return false;
        }
        const auto field = [&](int k) {
            const auto digit = [&](int d) {
                return int((w[t.FieldWord[k][d]] >> t.FieldShift[k][d]) & 0x0F);
            };
            return t.FieldDigits[k] == 2   ? digit(0) * 10 + digit(1)
                   : t.FieldDigits[k] == 1 ? digit(0)
                                           : 0;
        };
        f->Hour = field(0);
        f->Minute = field(1);
        f->Second = field(2);
        f->Pm = t.Pm;
        return true;
    }
    // For templates shorter than 8 or longer than 16 bytes, or with more digits in a field than
    // the words can describe.
    for (int i = 0; i < t.LiteralCount; ++i)
        if (p[t.LiteralAt[i]] != t.Literal[i]) return false;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < t.DigitCount; ++i) {
        // Unsigned arithmetic turns characters below '0' into large numbers, so the one comparison
        // catches both sides.
        const unsigned digit = unsigned(uchar(p[t.DigitAt[i]])) - unsigned('0');
        if (digit > 9) return false;
        values[t.DigitField[i]] = values[t.DigitField[i]] * 10 + int(digit);
    }
    f->Hour = values[0];
    f->Minute = values[1];
    f->Second = values[2];
    f->Pm = t.Pm;
    return true;
}

// Appends a step for each token. Time zones and milliseconds are refused, which makes the whole
// pattern unusable for this parser; earlier steps stay in the list.
bool TParser::Add(const QLocale& locale, const std::vector<TToken>& tokens,
                  std::vector<TStep>* steps) {
    for (const TToken& t : tokens) {
        TStep s;
        s.Field = t.Field;
        switch (t.Field) {
            case TField::Literal:
                s.Text = t.Text.toUtf8();
                break;
            case TField::Year:
                if (t.Count != (TwoDigitYear ? 2 : 4)) return false;
                s.MinDigits = s.MaxDigits = t.Count;
                break;
            case TField::Day:
            case TField::Month:
            case TField::Hour12:
            case TField::Hour24:
            case TField::Minute:
            case TField::Second:
                // A single letter allows one or two digits when reading, two letters demand both.
                s.MinDigits = t.Count == 1 ? 1 : 2;
                s.MaxDigits = 2;
                break;
            case TField::MonthName:
            case TField::DayName: {
                const QLocale::FormatType type =
                    t.Count == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                const bool month = t.Field == TField::MonthName;
                MonthNames |= month;
                for (int k = 1; k <= (month ? 12 : 7); ++k) {
                    // Adds both the form used inside a date and the standalone one, as some
                    // languages inflect month names; either is accepted in a text.
                    AddName(&s.Names, month ? locale.monthName(k, type) : locale.dayName(k, type),
                            k);
                    AddName(&s.Names,
                            month ? locale.standaloneMonthName(k, type)
                                  : locale.standaloneDayName(k, type),
                            k);
                }
                SortLongestFirst(&s.Names);
                break;
            }
            case TField::AmPm:
                HasAmPm = true;
                AddName(&s.Names, locale.amText(), 0);
                AddName(&s.Names, locale.pmText(), 1);
                SortLongestFirst(&s.Names);
                break;
            default:
                return false;
        }
        steps->push_back(std::move(s));
    }
    return true;
}

bool TParser::Check() const {
    // Each field once; a run of one or two digits must end at a separator,
    // or where it ends would be a guess.
    int seen[16] = {};
    bool hour24 = false, hour12 = false;
    for (const std::vector<TStep>* list : {&Date, &Time}) {
        for (size_t i = 0; i < list->size(); ++i) {
            const TStep& s = (*list)[i];
            if (s.Field == TField::Literal) continue;
            // A month by number and a month by name share one slot, so a pattern with both is
            // refused. A weekday name has its own slot and may stand beside the day number.
            const int f = s.Field == TField::MonthName ? int(TField::Month) : int(s.Field);
            if (seen[f]++) return false;
            hour24 |= s.Field == TField::Hour24;
            hour12 |= s.Field == TField::Hour12;
            // With "dMM" the text "111", the 1st of November, would give day 11 and leave a single
            // digit for the month. A literal or a name between the fields removes the doubt.
            if (IsNumeric(s.Field) && s.MinDigits != s.MaxDigits && i + 1 < list->size() &&
                IsNumeric((*list)[i + 1].Field))
                return false;
        }
    }
    // A date without day, month or year names no single day. The slot for the month is filled by a
    // month name as well.
    if (!seen[int(TField::Day)] || !seen[int(TField::Month)] || !seen[int(TField::Year)])
        return false;
    // A marker needs a 12-hour field to apply to, and a 24-hour field beside it could contradict
    // it.
    if (HasAmPm && (!hour12 || hour24)) return false;
    return true;
}

// Goes through the steps from left to right, each taking as much as it may, without stepping back.
// Fields are stored along the way, so after a failure f may be partly filled, while stop is set
// only on success.
bool TParser::Run(const std::vector<TStep>& steps, const char* p, const char* end,
                  const char** stop, TFields* f) const {
    for (const TStep& s : steps) {
        switch (s.Field) {
            case TField::Literal: {
                // Separators are a byte or two: compared in place.
                const qsizetype n = s.Text.size();
                if (end - p < n) return false;
                const char* t = s.Text.constData();
                for (qsizetype k = 0; k < n; ++k)
                    if (p[k] != t[k]) return false;
                p += n;
                break;
            }
            case TField::MonthName:
            case TField::DayName:
            case TField::AmPm: {
                auto it = std::find_if(s.Names.begin(), s.Names.end(), [&](const auto& name) {
                    return StartsWithFolded(p, end, name.first);
                });
                if (it == s.Names.end()) return false;
                // A weekday name is matched and passed over; it is not compared with the date that
                // was read.
                if (s.Field == TField::MonthName) f->Month = it->second;
                if (s.Field == TField::AmPm) f->Pm = it->second;
                p += it->first.size();
                break;
            }
            default: {
                int v = 0, digits = 0;
                if (Zero == U'0') {
                    // Stops at MaxDigits even if more digits follow. With "yyyy" a fifth digit is
                    // left for the next step, which normally fails on it.
                    while (digits < s.MaxDigits && p < end && unsigned(uchar(*p) - '0') <= 9) {
                        v = v * 10 + (*p - '0');
                        ++digits;
                        ++p;
                    }
                } else {
                    while (digits < s.MaxDigits && p < end) {
                        char32_t cp = 0;
                        const int length = DecodeUtf8(p, end, &cp);
                        if (length == 0 || cp < Zero || cp > Zero + 9) break;
                        v = v * 10 + int(cp - Zero);
                        ++digits;
                        p += length;
                    }
                }
                // Too few digits, or none, refuse the text: "5" does not satisfy "dd".
                if (digits < s.MinDigits || digits == 0) return false;
                switch (s.Field) {
                    case TField::Year:
                        f->Year = v;
                        break;
                    case TField::Month:
                        f->Month = v;
                        break;
                    case TField::Day:
                        f->Day = v;
                        break;
                    case TField::Hour12:
                    case TField::Hour24:
                        f->Hour = v;
                        break;
                    case TField::Minute:
                        f->Minute = v;
                        break;
                    case TField::Second:
                        f->Second = v;
                        break;
                    default:
                        return false;
                }
            }
        }
    }
    *stop = p;
    return true;
}

// The month is tested before DaysInMonth uses it as an index, so the order of the conditions
// matters. Year 0 is refused.
bool ValidDate(const TFields& f) {
    return f.Year >= 1 && f.Month >= 1 && f.Month <= 12 && f.Day >= 1 &&
           f.Day <= DaysInMonth(f.Year, f.Month);
}

// The time of day in milliseconds, or -1.
int TimeMs(const TFields& f, bool amPm) {
    // With a marker, hour 12 counts as 0 before noon's 12 hours are added: 12 AM is 0 and 12:30:45
    // PM is 45045000 ms. Hours 0 and 13 are refused there, although a 24-hour form takes them.
    int hour = f.Hour;
    if (amPm) {
        if (hour < 1 || hour > 12 || f.Pm < 0) return -1;
        hour = hour % 12 + (f.Pm ? 12 : 0);
    }
    if (hour > 23 || f.Minute > 59 || f.Second > 59) return -1;
    return ((hour * 60 + f.Minute) * 60 + f.Second) * 1000;
}

}  // namespace

// ---- Date forms ------------------------------------------------------------

struct TDateForm::TImpl {
    QLocale Locale = QLocale::c();
    // The mended patterns. QLocale writes with them and Parser was compiled from them, so a change
    // to one side needs the same change on the other.
    QString DatePattern;
    QString TimePattern;
    QString Name;
    TParser Parser;
    // Marks the built-in form that also stands in for locales whose own form is unusable.
    bool Iso = false;
    bool Checked = true;  // what it writes was seen to read back
    QByteArray Key;       // what the form writes: patterns, digits, markers, names
};

namespace {

// Forms with equal keys count as the same form in Known() and in operator==. Markers and names go
// in only if the pattern may show them, so locales that differ just in unused month names share a
// key.
QByteArray FormKey(const QLocale& locale, const QString& date, const QString& time) {
    // The unit separator keeps neighbouring parts apart, so that different splits of the same
    // letters do not give one key.
    QString key = date + u'\x1f' + time + u'\x1f' + locale.zeroDigit();
    if (time.contains(u'A') || time.contains(u'a'))
        key += u'\x1f' + locale.amText() + u'\x1f' + locale.pmText();
    if (date.contains(QLatin1String("MMM")))
        for (int m = 1; m <= 12; ++m)
            key += u'\x1f' + locale.monthName(m, QLocale::ShortFormat) + u'\x1f' +
                   locale.monthName(m, QLocale::LongFormat);
    if (date.contains(QLatin1String("ddd")))
        for (int d = 1; d <= 7; ++d)
            key += u'\x1f' + locale.dayName(d, QLocale::ShortFormat) + u'\x1f' +
                   locale.dayName(d, QLocale::LongFormat);
    return key.toUtf8();
}

std::shared_ptr<TDateForm::TImpl> MakeIso() {
    auto impl = std::make_shared<TDateForm::TImpl>();
    impl->DatePattern = QStringLiteral("yyyy-MM-dd");
    impl->TimePattern = QStringLiteral("HH:mm:ss");
    impl->Name = QStringLiteral("ISO");
    impl->Iso = true;
    impl->Parser.Compile(impl->Locale, Tokenize(impl->DatePattern), Tokenize(impl->TimePattern),
                         false);
    impl->Key = FormKey(impl->Locale, impl->DatePattern, impl->TimePattern);
    return impl;
}

const std::shared_ptr<const TDateForm::TImpl>& IsoImpl() {
    // Created once and shared, so every fallback to ISO holds the same object.
    static const std::shared_ptr<const TDateForm::TImpl> iso = MakeIso();
    return iso;
}

QString WriteDate(const TDateForm::TImpl& f, const QDate& date) {
    return f.Locale.toString(date, f.DatePattern);
}

QString WriteTime(const TDateForm::TImpl& f, int ms) {
    return f.Locale.toString(QTime::fromMSecsSinceStartOfDay(ms), f.TimePattern);
}

// Reads a date, or a date, a blank and a time, and nothing around them. The value may be null for
// a mere test and is written only on success.
bool ReadForm(const TDateForm::TImpl& f, QByteArrayView text, TDateTime* value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* stop = nullptr;
    TFields fields;
    if (!f.Parser.RunDate(begin, end, &stop, &fields) || !ValidDate(fields)) return false;
    int ms = 0;
    // A date that ends the text means midnight, as TDateForm::Text leaves the time out there.
    if (stop != end) {
        if (!f.Parser.RunTime(stop, end, &fields)) return false;
        ms = TimeMs(fields, f.Parser.HasAmPm);
        if (ms < 0) return false;
    }
    // The whole time of day goes in as milliseconds; EncodeDateTime only needs the sum.
    if (value) *value = EncodeDateTime(fields.Year, fields.Month, fields.Day, 0, 0, 0, ms);
    return true;
}

// What the form writes must read back, every hour of the day, every month
// and the days on either side of twelve included.
bool ReadsBack(const TDateForm::TImpl& f) {
    static const int moments[][6] = {
        {2026, 12, 21, 22, 5, 3},   {2026, 1, 2, 0, 0, 1},     {1999, 2, 28, 12, 0, 0},
        {2030, 6, 13, 9, 59, 59},   {2024, 2, 29, 23, 59, 59}, {2026, 3, 31, 12, 30, 45},
        {2026, 4, 5, 13, 0, 0},     {2026, 5, 1, 0, 0, 0},     {2026, 7, 19, 1, 2, 3},
        {2026, 8, 8, 11, 11, 11},   {2026, 9, 30, 15, 45, 0},  {2026, 10, 10, 18, 0, 59},
        {2026, 11, 11, 21, 21, 21}, {2100, 12, 31, 6, 7, 8}};
    for (const auto& m : moments) {
        const QDate date(m[0], m[1], m[2]);
        const int ms = ((m[3] * 60 + m[4]) * 60 + m[5]) * 1000;
        // Exact comparison of doubles works here, since both sides reach EncodeDateTime with the
        // same day and the same total of milliseconds.
        const TDateTime expected = EncodeDateTime(m[0], m[1], m[2], m[3], m[4], m[5]);
        TDateTime got = -1;
        const QByteArray dateOnly = WriteDate(f, date).toUtf8();
        if (!ReadForm(f, dateOnly, &got) || got != DayStart(expected)) return false;
        const QByteArray full = (WriteDate(f, date) + u' ' + WriteTime(f, ms)).toUtf8();
        if (!ReadForm(f, full, &got) || got != expected) return false;
    }
    return true;
}

// Tokens are made a second time from the built pattern, so the parser follows the very text
// QLocale gets. Without check a form that compiles is returned with Checked false, and
// TDateForm::Checked has to test it before it is used for writing.
std::shared_ptr<const TDateForm::TImpl> MakeForm(const QLocale& locale, bool check = true) {
    auto impl = std::make_shared<TDateForm::TImpl>();
    impl->Locale = locale;
    impl->Name = locale.name();
    impl->DatePattern = Build(Mend(Tokenize(locale.dateFormat(QLocale::ShortFormat))));
    impl->TimePattern = Build(Mend(Tokenize(locale.timeFormat(QLocale::LongFormat))));
    const bool compiled = impl->Parser.Compile(locale, Tokenize(impl->DatePattern),
                                               Tokenize(impl->TimePattern), false);
    if (!compiled || (check && !ReadsBack(*impl))) return IsoImpl();
    impl->Checked = check;
    impl->Key = FormKey(locale, impl->DatePattern, impl->TimePattern);
    return impl;
}

// The locale's unmended forms, which files from before the mends have.
struct TRawForms {
    QString Date;
    QString Time;
    // Years read through the raw date then need WidenYear or ReadTwoDigit to find their century.
    bool TwoDigitYear = false;
    bool TimeHasZone = false;
    TParser TwoDigit;  // the raw date with the mended time
    // Stays false when the raw date has no two-digit year, when the current form is ISO, or when
    // the pattern does not compile.
    bool TwoDigitOk = false;
};

// Lock guards every field. The forms are held by shared pointers to constant data, so a caller can
// go on using its form after the lock is released and the cache replaced.
struct TLocaleState {
    QMutex Lock;
    // Without a value the system locale applies, asked for anew at each use.
    std::optional<QLocale> Chosen;
    QString CachedFor;  // locale name and raw formats the cache was made for
    std::shared_ptr<const TDateForm::TImpl> Form;
    std::shared_ptr<const TRawForms> Raw;
    QString DecimalPoint;  // of the format locale; empty until asked for
};

TLocaleState& LocaleState() {
    static TLocaleState state;
    return state;
}

struct TCurrent {
    std::shared_ptr<const TDateForm::TImpl> Form;
    std::shared_ptr<const TRawForms> Raw;
    QLocale Locale;
};

TCurrent CurrentState() {
    TLocaleState& s = LocaleState();
    QMutexLocker lock(&s.Lock);
    const QLocale locale = s.Chosen ? *s.Chosen : QLocale::system();
    // Keyed on the formats themselves: the system locale may take its date
    // formats from LC_TIME and so differ from the locale it compares equal to.
    const QString rawDate = locale.dateFormat(QLocale::ShortFormat);
    const QString rawTime = locale.timeFormat(QLocale::LongFormat);
    const QString key = locale.name() + u'\x1f' + rawDate + u'\x1f' + rawTime;
    // SetFormatLocale does not touch the cached form; the changed key leads to the rebuild here,
    // at the next use.
    if (!s.Form || s.CachedFor != key) {
        s.CachedFor = key;
        s.Form = MakeForm(locale);
        auto raw = std::make_shared<TRawForms>();
        raw->Date = rawDate;
        raw->Time = rawTime;
        const std::vector<TToken> date = Tokenize(rawDate);
        raw->TwoDigitYear = HasTwoDigitYear(date);
        raw->TimeHasZone = HasZone(Tokenize(rawTime));
        // ISO as the current form has no time pattern of this locale to pair with the raw date, so
        // no two-digit reader is made then.
        if (raw->TwoDigitYear && !s.Form->Iso)
            raw->TwoDigitOk =
                raw->TwoDigit.Compile(locale, date, Tokenize(s.Form->TimePattern), true);
        s.Raw = raw;
    }
    // Copies the pointers while the lock is still held, so form, raw patterns and locale belong
    // together.
    return {s.Form, s.Raw, locale};
}

struct TWallTime {
    QDate Date;
    QTime Time;
};

// Reads the date and time as written, without a trip through local time: a
// time inside a daylight-saving gap still reads as the time it names.
std::optional<TWallTime> ReadWall(const QLocale& locale, const QString& text,
                                  const QString& format) {
    // Both the text and the pattern get a UTC zone, in which every wall time exists, so date and
    // time come back as they were written.
    const QDateTime d =
        locale.toDateTime(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
    if (!d.isValid()) return std::nullopt;
    return TWallTime{d.date(), d.time()};
}

// A text that names its own time zone means that moment, seen in local time.
std::optional<TWallTime> ReadZoned(const QLocale& locale, const QString& text,
                                   const QString& format) {
    const QDateTime d = locale.toDateTime(text, format);
    if (!d.isValid()) return std::nullopt;
    const QDateTime local = d.timeSpec() == Qt::LocalTime ? d : d.toLocalTime();
    return TWallTime{local.date(), local.time()};
}

std::optional<TWallTime> WidenYear(std::optional<TWallTime> w, int currentYear) {
    if (!w) return w;
    // Qt puts two-digit years into 1900 to 1999, so only those are moved: in 2026 the year 1930
    // becomes 2030 and 1980 stays. A day that the new year does not have gives no result.
    const int year = w->Date.year();
    if (year < 1900 || year > 1999) return w;
    const QDate widened(WidenTwoDigitYear(year - 1900, currentYear), w->Date.month(),
                        w->Date.day());
    if (!widened.isValid()) return std::nullopt;
    w->Date = widened;
    return w;
}

// The raw two-digit date of older files, by hand: Qt reads a two-digit year
// as 19xx and so misses 29.02.00.
bool ReadTwoDigit(const TRawForms& raw, bool amPm, QByteArrayView text, int currentYear,
                  TDateTime* value) {
    // The time part was compiled from the current form's pattern, which is why amPm is passed in
    // from that form's parser.
    if (!raw.TwoDigitOk) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* stop = nullptr;
    TFields f;
    if (!raw.TwoDigit.RunDate(begin, end, &stop, &f)) return false;
    int ms = 0;
    if (stop != end) {
        if (!raw.TwoDigit.RunTime(stop, end, &f)) return false;
        ms = TimeMs(f, amPm);
        if (ms < 0) return false;
    }
    // Widening has to come before the validity check: 00 read in 2026 becomes 2000, which has a 29
    // February, while year 0 would be refused.
    f.Year = WidenTwoDigitYear(f.Year, currentYear);
    if (!ValidDate(f)) return false;
    if (value) *value = EncodeDateTime(f.Year, f.Month, f.Day, 0, 0, 0, ms);
    return true;
}

// Tries the forms one after another and takes the first that fits, so their order decides how
// ambiguous texts read. On failure value is left alone.
bool ReadText(const TCurrent& current, const QString& raw, TDateTime* value, int currentYear) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return false;
    const QByteArray utf8 = text.toUtf8();
    // The current form has to come first. In a dd/MM/yyyy locale "03/04/2026" is 3 April here,
    // while the month-first form further down would make it 4 March.
    if (ReadForm(*current.Form, utf8, value)) return true;
    const QLocale c = QLocale::c();
    const QString blank = QStringLiteral(" ");
    std::optional<TWallTime> w;
    // Forms of other locales, so a log written elsewhere still loads.
    if (!w) w = ReadWall(c, text, QStringLiteral("yyyy-M-d H:m:s"));
    if (!w) w = ReadWall(c, text, QStringLiteral("yyyy-M-d"));
    if (!w) w = ReadWall(c, text, QStringLiteral("d.M.yyyy H:m:s"));
    if (!w) w = ReadWall(c, text, QStringLiteral("d.M.yyyy"));
    // The US form, told apart from day-first dates by its AM/PM marker.
    if (!w) w = ReadWall(c, text, QStringLiteral("M/d/yyyy h:m:s AP"));
    // Its midnight records carry the date alone. Slashed dates of a foreign
    // day-first locale read month first here: a record whose day is 12 or less
    // gets its day and month swapped, which beats losing it at the next save.
    if (!w) w = ReadWall(c, text, QStringLiteral("M/d/yyyy H:m:s"));
    if (!w) w = ReadWall(c, text, QStringLiteral("M/d/yyyy"));
    const TRawForms& r = *current.Raw;
    if (!w && r.TwoDigitYear &&
        ReadTwoDigit(r, current.Form->Parser.HasAmPm, utf8, currentYear, value))
        return true;
    const QLocale& locale = current.Locale;
    // Only worth trying if mending changed the date; otherwise the current form has already read
    // such texts.
    if (!w && r.Date != current.Form->DatePattern) {
        w = ReadWall(locale, text, r.Date + blank + current.Form->TimePattern);
        if (!w) w = ReadWall(locale, text, r.Date);
        if (r.TwoDigitYear) w = WidenYear(w, currentYear);
    }
    // The raw time names a zone, so the moment is converted to local time, unlike the forms above,
    // which take the time as written.
    if (!w && r.TimeHasZone) {
        w = ReadZoned(locale, text, r.Date + blank + r.Time);
        if (r.TwoDigitYear) w = WidenYear(w, currentYear);
    }
    if (!w || !w->Date.isValid() || w->Date.year() < 1) return false;
    if (value) {
        const QTime t = w->Time.isValid() ? w->Time : QTime(0, 0);
        *value = EncodeDateTime(w->Date.year(), w->Date.month(), w->Date.day(), t.hour(),
                                t.minute(), t.second(), t.msec());
    }
    return true;
}

}  // namespace

// ---- Day numbers -----------------------------------------------------------

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    // Out-of-range fields carry over (month 13 is January of the next year),
    // the way mktime treats them.
    qint64 y = year;
    // Month 13 gives 12 and moves to January of the next year; month 0 gives -1 and moves to
    // December of the year before.
    qint64 m0 = qint64(month) - 1;
    y += FloorDiv(m0, 12);
    m0 -= FloorDiv(m0, 12) * 12;
    // The day is added to the first of the month, so day 0 is the last day of the month before and
    // day 32 runs into the next one.
    const qint64 days = DaysFromCivil(y, int(m0) + 1, 1) - DaysOfZeroFrom1970 + (qint64(day) - 1);
    const qint64 ms =
        qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(second) * 1000 + msec;
    // The time may be negative or longer than a day: -1 ms carries -1 day and leaves 86399999 ms.
    const qint64 carry = FloorDiv(ms, MsPerDay);
    return FromParts(days + carry, ms - carry * MsPerDay);
}

TDateTime DateFromQt(const QDate& date) {
    // An invalid date gives the same 0 as 30 December 1899, so a caller that must tell them apart
    // has to test first.
    if (!date.isValid()) return 0;
    return double(date.toJulianDay() - JulianDayOfZero);
}

QDate DateToQt(TDateTime value) {
    return QDate::fromJulianDay(Split(value).Days + JulianDayOfZero);
}

TDateTime DateTimeFromQt(const QDateTime& dt) {
    if (!dt.isValid()) return 0;
    // Day numbers hold local wall time without a zone, so a moment given in another zone is
    // converted first.
    const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    return FromParts(local.date().toJulianDay() - JulianDayOfZero,
                     local.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQt(TDateTime value) {
    const TSplit s = Split(value);
    const QDate date = QDate::fromJulianDay(s.Days + JulianDayOfZero);
    const QTime time = QTime::fromMSecsSinceStartOfDay(s.Ms);
    QDateTime result(date, time);
    if (result.isValid()) return result;
    // The local time falls into a daylight-saving gap: move on by the gap,
    // as the clocks did, using the offset in force before it.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // Reading the wall time as UTC is off by hours at most, so two days back lies before the
    // change of clocks. With an offset of one hour before a gap from 2:00 to 3:00, 2:30 becomes
    // 1:30 UTC, which shows as 3:30.
    const int before =
        QDateTime::fromMSecsSinceEpoch(wall - 2 * MsPerDay, Qt::LocalTime).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(wall - qint64(before) * 1000, Qt::LocalTime);
}

// Each pointer may be null when that part is not wanted, as in YearOf.
void DecodeDate(TDateTime value, int* year, int* month, int* day) {
    qint64 y = 0;
    int m = 0, d = 0;
    CivilFromDays(Split(value).Days + DaysOfZeroFrom1970, &y, &m, &d);
    if (year) *year = int(y);
    if (month) *month = m;
    if (day) *day = d;
}

int DayOfWeek(TDateTime value) {
    // Day 0 was a Saturday.
    const qint64 days = Split(value).Days;
    // Sunday is 1 and Saturday 7: day 0 gives 6 + 1, and day 1 wraps round to 0 + 1. FloorDiv
    // keeps days before day 0 within the same range.
    return int(days + 6 - FloorDiv(days + 6, 7) * 7) + 1;
}

// Rounds to the millisecond before cutting the time off, so a value less than half a millisecond
// short of midnight gives the following day.
TDateTime DayStart(TDateTime value) { return double(Split(value).Days); }

double TimeOfDay(TDateTime value) { return double(Split(value).Ms) / double(MsPerDay); }

TDateTime MonthStart(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, &y, &m, &d);
    return EncodeDateTime(y, m, 1);
}

TDateTime NextMonthStart(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, &y, &m, &d);
    // In December month 13 is passed, and EncodeDateTime carries it into January of the next year.
    return EncodeDateTime(y, m + 1, 1);
}

// Takes a fraction of a day, not a whole date-time: values outside 0 to 1 are clamped and
// non-finite ones count as 0. So 0.75 is 18:00, and 1.0 is 23:59:59.999. Unwanted parts may be
// null.
void DecodeTime(double fraction, int* hour, int* minute, int* second, int* msec) {
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // The last half millisecond of a day stays in that day, never hour 24.
    const qint64 ms = std::min<qint64>(std::llround(fraction * double(MsPerDay)), MsPerDay - 1);
    if (hour) *hour = int(ms / 3600000);
    if (minute) *minute = int(ms / 60000 % 60);
    if (second) *second = int(ms / 1000 % 60);
    if (msec) *msec = int(ms % 1000);
}

// ---- Locale and texts ------------------------------------------------------

QLocale FormatLocale() {
    TLocaleState& s = LocaleState();
    QMutexLocker lock(&s.Lock);
    return s.Chosen ? *s.Chosen : QLocale::system();
}

void SetFormatLocale(const QLocale& locale) {
    TLocaleState& s = LocaleState();
    QMutexLocker lock(&s.Lock);
    s.Chosen = locale;
    // The decimal point is cached without a key, so it must be cleared here; the date form notices
    // the change by its key.
    s.DecimalPoint.clear();
}

QString FormatDecimalPoint() {
    TLocaleState& s = LocaleState();
    QMutexLocker lock(&s.Lock);
    // Every amount on the panel asks, every second; the locale's data is looked up once.
    if (s.DecimalPoint.isEmpty())
        s.DecimalPoint = (s.Chosen ? *s.Chosen : QLocale::system()).decimalPoint();
    return s.DecimalPoint;
}

TDateForm::TDateForm() : Impl(IsoImpl()) {}

// Gives the ISO form if the locale's patterns cannot be compiled or do not read back.
TDateForm TDateForm::OfLocale(const QLocale& locale) { return TDateForm(MakeForm(locale)); }

TDateForm TDateForm::Current() { return TDateForm(CurrentState().Form); }

const std::vector<TDateForm>& TDateForm::Known() {
    static const std::vector<TDateForm> known = [] {
        // ISO is put in first, so the list is not empty, and keys starts with its key to keep
        // equal forms of locales out.
        std::vector<TDateForm> forms{TDateForm()};
        std::vector<QByteArray> keys{forms[0].Impl->Key};
        const QList<QLocale> all = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale& locale : all) {
            // Many locales share a form: the cheap key first, the full check once.
            const QByteArray key =
                FormKey(locale, Build(Mend(Tokenize(locale.dateFormat(QLocale::ShortFormat)))),
                        Build(Mend(Tokenize(locale.timeFormat(QLocale::LongFormat)))));
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
            // Stored before the form is made, so a pattern that turns out unusable is not compiled
            // again for the next locale that has it.
            keys.push_back(key);
            // Checked when one is taken for writing (Checked()), not all on the way.
            TDateForm form(MakeForm(locale, false));
            // MakeForm returns ISO for patterns that do not compile, and ISO already heads the
            // list.
            if (!form.IsIso()) forms.push_back(form);
        }
        return forms;
    }();
    return known;
}

QString TDateForm::Text(TDateTime value) const {
    // Date and time come from a single split, so a value that rounds up to midnight gets the new
    // day together with the time 0, not one without the other.
    const TSplit s = Split(value);
    QString text = WriteDate(*Impl, QDate::fromJulianDay(s.Days + JulianDayOfZero));
    // Milliseconds alone do not make a time worth writing.
    if (s.Ms >= 1000) text += u' ' + WriteTime(*Impl, s.Ms);
    return text;
}

QString TDateForm::DateText(TDateTime value) const { return WriteDate(*Impl, DateToQt(value)); }

QString TDateForm::TimeText(TDateTime value) const { return WriteTime(*Impl, Split(value).Ms); }

bool TDateForm::Read(QByteArrayView utf8, TDateTime* value) const {
    return ReadForm(*Impl, utf8, value);
}

bool TDateForm::Read(QStringView text, TDateTime* value) const {
    return ReadForm(*Impl, text.toUtf8(), value);
}

bool TDateForm::ReadTime(QStringView text, double* fraction) const {
    // The compiled time steps begin with a blank, so one is put in front of the trimmed text.
    const QByteArray utf8 = (QStringLiteral(" ") + text.trimmed()).toUtf8();
    TFields f;
    if (!Impl->Parser.RunTime(utf8.constData(), utf8.constData() + utf8.size(), &f)) return false;
    const int ms = TimeMs(f, Impl->Parser.HasAmPm);
    if (ms < 0) return false;
    if (fraction) *fraction = double(ms) / double(MsPerDay);
    return true;
}

// For callers that handle date and time apart: end receives the offset just after the date, and
// the bytes from there on, blank included, are what ReadTimePart expects.
bool TDateForm::ReadDatePart(QByteArrayView utf8, qsizetype* end, TDateTime* day) const {
    const char* stop = nullptr;
    TFields f;
    if (!Impl->Parser.RunDate(utf8.data(), utf8.data() + utf8.size(), &stop, &f) || !ValidDate(f))
        return false;
    *end = stop - utf8.data();
    *day = EncodeDateTime(f.Year, f.Month, f.Day);
    return true;
}

// Needs an actual time; an empty rest fails here, whereas Read takes it for midnight. The result
// is in whole seconds, given as milliseconds.
bool TDateForm::ReadTimePart(QByteArrayView utf8, int* msOfDay) const {
    TFields f;
    if (!Impl->Parser.RunTime(utf8.data(), utf8.data() + utf8.size(), &f)) return false;
    const int ms = TimeMs(f, Impl->Parser.HasAmPm);
    if (ms < 0) return false;
    *msOfDay = ms;
    return true;
}

TDateForm TDateForm::Checked() const {
    // A form not tested when it was made is tested now and replaced by ISO if it fails. The
    // outcome is not stored in the shared data, so an untested form is tested again at each call.
    return Impl->Checked || ReadsBack(*Impl) ? *this : TDateForm();
}

bool TDateForm::IsIso() const { return Impl->Iso; }
bool TDateForm::DayBeforeMonth() const { return Impl->Parser.DayFirst; }
bool TDateForm::HasMonthNames() const { return Impl->Parser.MonthNames; }
QString TDateForm::DatePattern() const { return Impl->DatePattern; }
QString TDateForm::TimePattern() const { return Impl->TimePattern; }
QString TDateForm::Name() const { return Impl->Name; }
bool TDateForm::operator==(const TDateForm& other) const {
    // The pointer comparison settles copies of one form at once; otherwise forms of different
    // locales are equal if they share a key.
    return Impl == other.Impl || Impl->Key == other.Impl->Key;
}

// Returns the mended pattern, which may differ from what QLocale reports: four-digit years and no
// time zone.
QString ShortDateFormat() { return CurrentState().Form->DatePattern; }

QString LongTimeFormat() { return CurrentState().Form->TimePattern; }

QString DateTimeToText(TDateTime value) { return TDateForm::Current().Text(value); }

QString DateToText(TDateTime value) { return TDateForm::Current().DateText(value); }

QString TimeToText(TDateTime value) { return TDateForm::Current().TimeText(value); }

bool TextToTime(const QString& text, double* fraction) {
    if (TDateForm::Current().ReadTime(text, fraction)) return true;
    // Falls back to a plain 24-hour time, so "14:05:00" is understood in an AM/PM locale too.
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:m:s"));
    if (!time.isValid()) return false;
    if (fraction) *fraction = double(time.msecsSinceStartOfDay()) / double(MsPerDay);
    return true;
}

// The year of today sets the century window for two-digit years.
bool TextToDateTime(const QString& text, TDateTime* value, TDateTime today) {
    return ReadText(CurrentState(), text, value, YearOf(today));
}

// ---- The reader ------------------------------------------------------------

struct TDateTimeReader::TPattern {
    // A snapshot taken when the reader is made. A later change of locale does not reach it, and
    // reading many texts neither locks nor looks the locale up again.
    TCurrent Current;
    int Year;
};

TDateTimeReader::TDateTimeReader(TDateTime today)
    : Pattern(new TPattern{CurrentState(), YearOf(today)}) {}

// The pattern is allocated in the constructor and belongs to this reader alone.
TDateTimeReader::~TDateTimeReader() { delete Pattern; }

bool TDateTimeReader::Read(QStringView text, TDateTime* value) const {
    return ReadText(Pattern->Current, text.toString(), value, Pattern->Year);
}

}  // namespace orvane
