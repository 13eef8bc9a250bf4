#include "util/date_time.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "util/clock.h"

namespace orvane {

namespace {

constexpr qint64 MsPerDay = 86400000;
// QDate's Julian day of 30 December 1899, the day number 0.
constexpr qint64 JulianDayOfZero = 2415019;
// Keeps absurd values (1e300, infinities) inside what QDate and 64-bit
// milliseconds hold; about 27000 years either way.
constexpr double MaxDays = 1.0e7;

constexpr qint64 FloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; the eras of 400 years
// are counted from 1 March so that the leap day falls last.
constexpr qint64 DaysFromCivil(qint64 y, int m, int d) {
    y -= m <= 2;
    const qint64 era = FloorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(qint64 z, qint64* year, int* month, int* day) {
    z += 719468;
    const qint64 era = FloorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2);
}

constexpr qint64 DaysOfZeroFrom1970 = DaysFromCivil(1899, 12, 30);

TDateTime FromParts(qint64 days, qint64 msOfDay) {
    return double(days) + double(msOfDay) / double(MsPerDay);
}

// A date-time as whole days and milliseconds of the day, rounded to the
// millisecond first so a value a hair below midnight belongs to the next day,
// as it reads.
struct TSplit {
    qint64 Days;
    int Ms;
};

TSplit Split(TDateTime value) {
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, -MaxDays, MaxDays);
    const qint64 total = qint64(std::llround(value * double(MsPerDay)));
    const qint64 days = FloorDiv(total, MsPerDay);
    return {days, int(total - days * MsPerDay)};
}

bool IsLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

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

struct TToken {
    TField Field;
    int Count;     // letters of the field
    QString Text;  // literal text, or the letters of an AM/PM marker
};

void AddLiteral(std::vector<TToken>* out, const QString& text) {
    if (text.isEmpty()) return;
    if (!out->empty() && out->back().Field == TField::Literal)
        out->back().Text += text;
    else
        out->push_back({TField::Literal, 0, text});
}

std::vector<TToken> Tokenize(const QString& f) {
    std::vector<TToken> out;
    const int n = int(f.size());
    auto repeat = [&](int i, int max) {
        int c = 1;
        while (i + c < n && c < max && f[i + c] == f[i]) ++c;
        return c;
    };
    int i = 0;
    while (i < n) {
        const char16_t c = f[i].unicode();
        if (c == u'\'') {
            if (i + 1 < n && f[i + 1] == u'\'') {
                AddLiteral(&out, QStringLiteral("'"));
                i += 2;
                continue;
            }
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
                QString marker(f[i]);
                if (i + 1 < n && (f[i + 1] == u'p' || f[i + 1] == u'P')) marker += f[i + 1];
                out.push_back({TField::AmPm, int(marker.size()), marker});
                i += int(marker.size());
                continue;
            }
            default:
                break;
        }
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

QString Build(const std::vector<TToken>& tokens) {
    QString out;
    for (const TToken& t : tokens) {
        if (t.Field != TField::Literal) {
            out += FieldLetters(t);
            continue;
        }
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

// The two mends: a two-digit year becomes four digits, and a time zone goes
// (with its brackets and the blank beside it), since a text written with
// either would not read back to the same moment.
std::vector<TToken> Mend(std::vector<TToken> tokens) {
    for (TToken& t : tokens)
        if (t.Field == TField::Year && t.Count == 2) t.Count = 4;
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].Field != TField::Zone) {
            ++i;
            continue;
        }
        TToken* prev = i > 0 && tokens[i - 1].Field == TField::Literal ? &tokens[i - 1] : nullptr;
        TToken* next = i + 1 < tokens.size() && tokens[i + 1].Field == TField::Literal
                           ? &tokens[i + 1]
                           : nullptr;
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
        const bool atStart = i == 0 || (i == 1 && prev && prev->Text.trimmed().isEmpty());
        if (prev && !atStart)
            ChopTrailingSpace(&prev->Text);
        else if (next)
            ChopLeadingSpace(&next->Text);
        tokens.erase(tokens.begin() + std::ptrdiff_t(i));
        DropEmptyLiterals(&tokens);
        i = 0;
    }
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

// The formats of one locale, worked out once.
struct TFormats {
    QLocale Locale;
    QString ShortDate;  // mended
    QString LongTime;   // mended
    QString RawDate;    // as the locale has them
    QString RawTime;
    bool RawTwoDigitYear = false;
    bool RawTimeHasZone = false;
};

TFormats MakeFormats(const QLocale& locale) {
    TFormats f;
    f.Locale = locale;
    f.RawDate = locale.dateFormat(QLocale::ShortFormat);
    f.RawTime = locale.timeFormat(QLocale::LongFormat);
    const std::vector<TToken> date = Tokenize(f.RawDate);
    const std::vector<TToken> time = Tokenize(f.RawTime);
    f.ShortDate = Build(Mend(date));
    f.LongTime = Build(Mend(time));
    f.RawTwoDigitYear = HasTwoDigitYear(date);
    f.RawTimeHasZone = HasZone(time);
    return f;
}

struct TLocaleState {
    QMutex Lock;
    std::optional<QLocale> Chosen;
    std::optional<TFormats> Cache;
};

TLocaleState& LocaleState() {
    static TLocaleState state;
    return state;
}

TFormats CurrentFormats() {
    TLocaleState& s = LocaleState();
    QMutexLocker lock(&s.Lock);
    const QLocale locale = s.Chosen ? *s.Chosen : QLocale::system();
    // Keyed on the formats themselves: the system locale may take its date
    // formats from LC_TIME and so differ from the locale it compares equal to.
    if (!s.Cache || s.Cache->RawDate != locale.dateFormat(QLocale::ShortFormat) ||
        s.Cache->RawTime != locale.timeFormat(QLocale::LongFormat))
        s.Cache = MakeFormats(locale);
    s.Cache->Locale = locale;
    return *s.Cache;
}

// ---- Reading ---------------------------------------------------------------

// A two-digit year lands in the century window the original program used:
// from 50 years before this year to 49 years after it.
int WidenTwoDigitYear(int twoDigits, int currentYear) {
    const int base = currentYear - 50;
    int widened = twoDigits + base / 100 * 100;
    if (widened < base) widened += 100;
    return widened;
}

struct TWallTime {
    QDate Date;
    QTime Time;
};

// Reads the date and time as written, without a trip through local time: a
// time inside a daylight-saving gap still reads as the time it names.
std::optional<TWallTime> ReadWall(const QLocale& locale, const QString& text,
                                  const QString& format) {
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

int CurrentYear();

std::optional<TWallTime> WidenYear(std::optional<TWallTime> w) {
    if (!w) return w;
    const int year = w->Date.year();
    if (year < 1900 || year > 1999) return w;
    const QDate widened(WidenTwoDigitYear(year - 1900, CurrentYear()), w->Date.month(),
                        w->Date.day());
    if (!widened.isValid()) return std::nullopt;
    w->Date = widened;
    return w;
}

// Reads texts of one locale by hand, without QDateTime, for speed: the
// mended date and time, and the two-digit-year date of older files. Patterns
// with weekday names, milliseconds or native digits outside the BMP are left
// to the full reader.
class TPatternReader {
  public:
    TPatternReader(const TFormats& formats, int currentYear);
    bool ReadMended(QStringView text, TDateTime* value) const {
        return Mended && Read(Date, false, text, value);
    }
    bool ReadOld(QStringView text, TDateTime* value) const {
        return Old && Read(OldDate, true, text, value);
    }

  private:
    struct TStep {
        TField Field;
        int MinDigits;
        int MaxDigits;
        QString Text;  // a literal
    };
    enum { FYear, FMonth, FDay, FHour, FMinute, FSecond, FPm, FieldCount };

    static bool IsNumeric(TField f) {
        return f == TField::Day || f == TField::Month || f == TField::Year || f == TField::Hour12 ||
               f == TField::Hour24 || f == TField::Minute || f == TField::Second;
    }
    bool Compile(const std::vector<TToken>& tokens, bool twoDigitYear, std::vector<TStep>* steps);
    bool Check(const std::vector<TStep>& date) const;
    bool Run(const std::vector<TStep>& steps, QStringView text, int* pos, int fields[]) const;
    bool Read(const std::vector<TStep>& date, bool widen, QStringView text, TDateTime* value) const;

    QLocale Locale;
    int CurrentYear;
    bool Mended = false;
    bool Old = false;
    std::vector<TStep> Date;
    std::vector<TStep> OldDate;
    std::vector<TStep> Time;  // begins with the blank after the date
    char16_t Zero = u'0';
    bool HasAmPm = false;
    QString Am, Pm;
    std::vector<std::pair<QString, int>> MonthNames;  // longest first
};

TPatternReader::TPatternReader(const TFormats& formats, int currentYear)
    : Locale(formats.Locale), CurrentYear(currentYear) {
    const QString zero = Locale.zeroDigit();
    if (zero.size() != 1) return;
    Zero = zero[0].unicode();
    Am = Locale.amText();
    Pm = Locale.pmText();
    Time.push_back({TField::Literal, 0, 0, QStringLiteral(" ")});
    if (!Compile(Tokenize(formats.LongTime), false, &Time)) return;
    Mended = Compile(Tokenize(formats.ShortDate), false, &Date) && Check(Date);
    Old = formats.RawTwoDigitYear && Compile(Tokenize(formats.RawDate), true, &OldDate) &&
          Check(OldDate);
}

bool TPatternReader::Compile(const std::vector<TToken>& tokens, bool twoDigitYear,
                             std::vector<TStep>* steps) {
    for (const TToken& t : tokens) {
        switch (t.Field) {
            case TField::Literal:
                steps->push_back({t.Field, 0, 0, t.Text});
                break;
            case TField::Year:
                if (t.Count != (twoDigitYear ? 2 : 4)) return false;
                steps->push_back({t.Field, t.Count, t.Count, QString()});
                break;
            case TField::Day:
            case TField::Month:
            case TField::Hour12:
            case TField::Hour24:
            case TField::Minute:
            case TField::Second:
                steps->push_back({t.Field, t.Count == 1 ? 1 : 2, 2, QString()});
                break;
            case TField::MonthName:
                if (MonthNames.empty()) {
                    const QLocale::FormatType type =
                        t.Count == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
                    for (int m = 1; m <= 12; ++m) {
                        for (const QString& name :
                             {Locale.monthName(m, type), Locale.standaloneMonthName(m, type)})
                            if (!name.isEmpty()) MonthNames.emplace_back(name, m);
                    }
                    std::stable_sort(MonthNames.begin(), MonthNames.end(),
                                     [](const auto& a, const auto& b) {
                                         return a.first.size() > b.first.size();
                                     });
                }
                steps->push_back({t.Field, 0, 0, QString()});
                break;
            case TField::AmPm:
                HasAmPm = true;
                steps->push_back({t.Field, 0, 0, QString()});
                break;
            default:
                return false;
        }
    }
    return true;
}

bool TPatternReader::Check(const std::vector<TStep>& date) const {
    // Each field once; a run of one or two digits must end at a separator,
    // or where it ends would be a guess.
    int seen[16] = {};
    bool hour24 = false, hour12 = false;
    for (const std::vector<TStep>* list : {&date, &Time}) {
        for (size_t i = 0; i < list->size(); ++i) {
            const TStep& s = (*list)[i];
            if (s.Field == TField::Literal) continue;
            const int f = s.Field == TField::MonthName ? int(TField::Month) : int(s.Field);
            if (seen[f]++) return false;
            hour24 |= s.Field == TField::Hour24;
            hour12 |= s.Field == TField::Hour12;
            if (IsNumeric(s.Field) && s.MinDigits != s.MaxDigits && i + 1 < list->size() &&
                IsNumeric((*list)[i + 1].Field))
                return false;
        }
    }
    if (!seen[int(TField::Day)] || !seen[int(TField::Month)] || !seen[int(TField::Year)])
        return false;
    if (HasAmPm && (!hour12 || hour24 || Am.isEmpty() || Pm.isEmpty() ||
                    Am.compare(Pm, Qt::CaseInsensitive) == 0))
        return false;
    return true;
}

bool TPatternReader::Run(const std::vector<TStep>& steps, QStringView text, int* pos,
                         int fields[]) const {
    const int n = int(text.size());
    int p = *pos;
    for (const TStep& s : steps) {
        switch (s.Field) {
            case TField::Literal:
                if (!text.mid(p).startsWith(s.Text)) return false;
                p += int(s.Text.size());
                break;
            case TField::MonthName: {
                auto it = std::find_if(MonthNames.begin(), MonthNames.end(), [&](const auto& name) {
                    return text.mid(p).startsWith(name.first);
                });
                if (it == MonthNames.end()) return false;
                fields[FMonth] = it->second;
                p += int(it->first.size());
                break;
            }
            case TField::AmPm: {
                // The longer marker first, so neither is mistaken for the other's start.
                const bool amFirst = Am.size() >= Pm.size();
                const QString* order[] = {amFirst ? &Am : &Pm, amFirst ? &Pm : &Am};
                const QString* found = nullptr;
                for (const QString* marker : order) {
                    if (text.mid(p, marker->size()).compare(*marker, Qt::CaseInsensitive) == 0) {
                        found = marker;
                        break;
                    }
                }
                if (!found) return false;
                fields[FPm] = found == &Pm ? 1 : 0;
                p += int(found->size());
                break;
            }
            default: {
                int v = 0, digits = 0;
                while (digits < s.MaxDigits && p < n) {
                    const int d = int(text[p].unicode()) - int(Zero);
                    if (d < 0 || d > 9) break;
                    v = v * 10 + d;
                    ++digits;
                    ++p;
                }
                if (digits < s.MinDigits || digits == 0) return false;
                switch (s.Field) {
                    case TField::Year:
                        fields[FYear] = v;
                        break;
                    case TField::Month:
                        fields[FMonth] = v;
                        break;
                    case TField::Day:
                        fields[FDay] = v;
                        break;
                    case TField::Hour12:
                    case TField::Hour24:
                        fields[FHour] = v;
                        break;
                    case TField::Minute:
                        fields[FMinute] = v;
                        break;
                    case TField::Second:
                        fields[FSecond] = v;
                        break;
                    default:
                        return false;
                }
            }
        }
    }
    *pos = p;
    return true;
}

bool TPatternReader::Read(const std::vector<TStep>& date, bool widen, QStringView text,
                          TDateTime* value) const {
    int fields[FieldCount] = {0, 0, 0, 0, 0, 0, 0};
    int pos = 0;
    if (!Run(date, text, &pos, fields)) return false;
    const bool dateOnly = pos == text.size();
    if (!dateOnly && (!Run(Time, text, &pos, fields) || pos != text.size())) return false;
    if (widen) fields[FYear] = WidenTwoDigitYear(fields[FYear], CurrentYear);
    const int y = fields[FYear], m = fields[FMonth], d = fields[FDay];
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    int hour = fields[FHour];
    if (!dateOnly && HasAmPm) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (fields[FPm] ? 12 : 0);
    }
    if (hour > 23 || fields[FMinute] > 59 || fields[FSecond] > 59) return false;
    if (value) *value = EncodeDateTime(y, m, d, hour, fields[FMinute], fields[FSecond]);
    return true;
}

int CurrentYear() {
    int year = 0;
    DecodeDate(Clock().Now(), &year, nullptr, nullptr);
    return year;
}

bool ReadText(const TFormats& f, const QString& raw, TDateTime* value) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return false;
    const QLocale c = QLocale::c();
    const QString blank = QStringLiteral(" ");
    std::optional<TWallTime> w = ReadWall(f.Locale, text, f.ShortDate + blank + f.LongTime);
    if (!w) w = ReadWall(f.Locale, text, f.ShortDate);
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
    // The locale's own unmended forms, as older files have them. Qt reads a
    // two-digit year as 19xx and so misses 29.02.00; the hand reader does not.
    if (!w && f.RawTwoDigitYear && TPatternReader(f, CurrentYear()).ReadOld(text, value))
        return true;
    if (!w && f.RawDate != f.ShortDate) {
        w = ReadWall(f.Locale, text, f.RawDate + blank + f.LongTime);
        if (!w) w = ReadWall(f.Locale, text, f.RawDate);
        if (f.RawTwoDigitYear) w = WidenYear(w);
    }
    if (!w && f.RawTimeHasZone) {
        w = ReadZoned(f.Locale, text, f.RawDate + blank + f.RawTime);
        if (f.RawTwoDigitYear) w = WidenYear(w);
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
    qint64 m0 = qint64(month) - 1;
    y += FloorDiv(m0, 12);
    m0 -= FloorDiv(m0, 12) * 12;
    const qint64 days = DaysFromCivil(y, int(m0) + 1, 1) - DaysOfZeroFrom1970 + (qint64(day) - 1);
    const qint64 ms =
        qint64(hour) * 3600000 + qint64(minute) * 60000 + qint64(second) * 1000 + msec;
    const qint64 carry = FloorDiv(ms, MsPerDay);
    return FromParts(days + carry, ms - carry * MsPerDay);
}

TDateTime DateFromQt(const QDate& date) {
    if (!date.isValid()) return 0;
    return double(date.toJulianDay() - JulianDayOfZero);
}

QDate DateToQt(TDateTime value) {
    return QDate::fromJulianDay(Split(value).Days + JulianDayOfZero);
}

TDateTime DateTimeFromQt(const QDateTime& dt) {
    if (!dt.isValid()) return 0;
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
    const int before =
        QDateTime::fromMSecsSinceEpoch(wall - 2 * MsPerDay, Qt::LocalTime).offsetFromUtc();
    return QDateTime::fromMSecsSinceEpoch(wall - qint64(before) * 1000, Qt::LocalTime);
}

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
    return int(days + 6 - FloorDiv(days + 6, 7) * 7) + 1;
}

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
    return EncodeDateTime(y, m + 1, 1);
}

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
}

QString ShortDateFormat() { return CurrentFormats().ShortDate; }

QString LongTimeFormat() { return CurrentFormats().LongTime; }

QString DateTimeToText(TDateTime value) {
    const TFormats f = CurrentFormats();
    const TSplit s = Split(value);
    const QDate date = QDate::fromJulianDay(s.Days + JulianDayOfZero);
    QString text = f.Locale.toString(date, f.ShortDate);
    // Milliseconds alone do not make a time worth writing.
    if (s.Ms >= 1000)
        text += u' ' + f.Locale.toString(QTime::fromMSecsSinceStartOfDay(s.Ms), f.LongTime);
    return text;
}

QString DateToText(TDateTime value) {
    const TFormats f = CurrentFormats();
    return f.Locale.toString(DateToQt(value), f.ShortDate);
}

QString TimeToText(TDateTime value) {
    const TFormats f = CurrentFormats();
    return f.Locale.toString(QTime::fromMSecsSinceStartOfDay(Split(value).Ms), f.LongTime);
}

bool TextToDateTime(const QString& text, TDateTime* value) {
    return ReadText(CurrentFormats(), text, value);
}

// ---- The fast reader -------------------------------------------------------

struct TDateTimeReader::TPattern {
    TFormats Formats;
    TPatternReader Reader;
};

TDateTimeReader::TDateTimeReader() {
    TFormats formats = CurrentFormats();
    Pattern = new TPattern{formats, TPatternReader(formats, CurrentYear())};
}

TDateTimeReader::~TDateTimeReader() { delete Pattern; }

bool TDateTimeReader::Read(QStringView text, TDateTime* value) const {
    const QStringView t = text.trimmed();
    if (Pattern->Reader.ReadMended(t, value) || Pattern->Reader.ReadOld(t, value)) return true;
    return ReadText(Pattern->Formats, t.toString(), value);
}

}  // namespace orvane
