// Date-times are days since 30 December 1899 in local time, the time of day
// being the fraction (one second is 1/86400).
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

namespace orvane {

using TDateTime = double;

inline constexpr double SecondsPerDay = 86400.0;
inline constexpr double OneSecond = 1.0 / SecondsPerDay;
// The end of a day, as a fraction.
inline constexpr double DayEndFraction = 0.999999;

// Conversions work in local time and to the millisecond; a value a hair below
// midnight counts as that midnight. An invalid QDateTime gives 0.
TDateTime DateTimeFromQt(const QDateTime& dt);  // local time
// A local time skipped by a daylight-saving change gives the moment the clocks
// showed instead (02:30 in a gap from 02:00 to 03:00 gives 03:30), never an
// invalid QDateTime.
QDateTime DateTimeToQt(TDateTime value);
TDateTime DateFromQt(const QDate& date);
QDate DateToQt(TDateTime value);
// Out-of-range fields carry over (month 13 is January of the next year).
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);

// Year, month and day of a date-time.
void DecodeDate(TDateTime value, int* year, int* month, int* day);

int DayOfWeek(TDateTime value);         // 1 Sunday ... 7 Saturday
TDateTime DayStart(TDateTime value);    // midnight of its day
double TimeOfDay(TDateTime value);      // the fraction
TDateTime MonthStart(TDateTime value);  // midnight of the 1st of its month
TDateTime NextMonthStart(TDateTime value);
// Hours, minutes, seconds and milliseconds of a fraction, rounded to the
// millisecond; the last half millisecond of a day gives 23:59:59.999.
void DecodeTime(double fraction, int* hour, int* minute, int* second, int* msec);

// The locale whose formats texts follow: the system's, or what a test sets.
QLocale FormatLocale();
void SetFormatLocale(const QLocale& locale);
// FormatLocale().decimalPoint().
QString FormatDecimalPoint();
// The patterns of the running locale's form (see TDateForm): its short date
// (year widened to four digits) and long time (no time zone), or the ISO ones
// where the locale's own texts would not read back.
QString ShortDateFormat();
QString LongTimeFormat();

// One way of writing date-times: a locale's short date, a blank and its long
// time, mended so that what is written reads back to the same moment; read by
// our own parser of that pattern, not by Qt's. A form whose texts would still
// not read back (checked when it is made) is the ISO form instead. Cheap to copy.
class TDateForm {
  public:
    TDateForm();  // the ISO form, yyyy-MM-dd HH:mm:ss
    static TDateForm OfLocale(const QLocale& locale);
    static TDateForm Current();  // FormatLocale()'s
    // The distinct forms of every locale Qt knows, the ISO form among them, for
    // reading: built on first use (some milliseconds) without the check that
    // what they write reads back, which Checked() makes.
    static const std::vector<TDateForm>& Known();
    // This form where what it writes reads back; else the ISO form.
    TDateForm Checked() const;

    // The date, and a blank and the time unless the time is 00:00:00.
    QString Text(TDateTime value) const;
    QString DateText(TDateTime value) const;
    QString TimeText(TDateTime value) const;  // the time of day alone

    // Exactly this form (the date alone accepted); text trimmed by the caller.
    // A text may be UTF-16 or UTF-8.
    bool Read(QStringView text, TDateTime* value) const;
    bool Read(QByteArrayView utf8, TDateTime* value) const;
    bool ReadTime(QStringView text, double* fraction) const;
    // The two halves, for readers that meet one date text many times: the
    // date from the start of the text, giving where it ends; and the time
    // (with the blank in front of it) that makes up the rest of the text.
    bool ReadDatePart(QByteArrayView utf8, qsizetype* end, TDateTime* day) const;
    bool ReadTimePart(QByteArrayView utf8, int* msOfDay) const;

    bool IsIso() const;
    bool DayBeforeMonth() const;
    bool HasMonthNames() const;
    QString DatePattern() const;
    QString TimePattern() const;
    QString Name() const;  // the locale it came from
    // Writes and reads the same texts.
    bool operator==(const TDateForm& other) const;
    bool operator!=(const TDateForm& other) const { return !(*this == other); }

    struct TImpl;

  private:
    explicit TDateForm(std::shared_ptr<const TImpl> impl) : Impl(std::move(impl)) {}
    std::shared_ptr<const TImpl> Impl;
};

// Date, and a blank and the time unless the time is 00:00:00, in the running
// locale's form.
QString DateTimeToText(TDateTime value);
QString DateToText(TDateTime value);
QString TimeToText(TDateTime value);
// A time of day as TimeToText writes it (or H:m:s); the fraction of the day.
bool TextToTime(const QString& text, double* fraction);
// Reads the running locale's form first, then ISO "yyyy-MM-dd HH:mm:ss" and
// "dd.MM.yyyy H:mm:ss", then the US forms, then the locale's unmended forms (a
// two-digit year lands within 50 years before and 49 after the year of today;
// a named time zone is converted to local time); a date alone is accepted and
// surrounding blanks are ignored. The date and time read are taken as written,
// also inside a daylight-saving gap. False (and value untouched) when nothing
// fits.
bool TextToDateTime(const QString& text, TDateTime* value, TDateTime today);

}  // namespace orvane

namespace orvane {

// Reads many date-time texts as TextToDateTime does, for the locale in force
// when it is made, with the patterns worked out once.
class TDateTimeReader {
  public:
    explicit TDateTimeReader(TDateTime today);
    ~TDateTimeReader();
    TDateTimeReader(const TDateTimeReader&) = delete;
    TDateTimeReader& operator=(const TDateTimeReader&) = delete;
    bool Read(QStringView text, TDateTime* value) const;

  private:
    struct TPattern;
    TPattern* Pattern;
};

}  // namespace orvane
