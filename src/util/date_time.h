// Date-times are days since 30 December 1899 in local time, the time of day
// being the fraction (one second is 1/86400).
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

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
// The locale's short date (year widened to four digits) and long time (no time zone).
QString ShortDateFormat();
QString LongTimeFormat();

// Date, and a blank and the time unless the time is 00:00:00.
QString DateTimeToText(TDateTime value);
QString DateToText(TDateTime value);
QString TimeToText(TDateTime value);
// Reads the locale's forms first, then ISO "yyyy-MM-dd HH:mm:ss" and
// "dd.MM.yyyy H:mm:ss", then the locale's unmended forms (a two-digit year
// lands within 50 years before and 49 after Clock()'s year; a named time zone
// is converted to local time); a date alone is accepted and surrounding blanks
// are ignored. The date and time read are taken as written, also inside a
// daylight-saving gap. False (and value untouched) when nothing fits.
bool TextToDateTime(const QString& text, TDateTime* value);

}  // namespace orvane

namespace orvane {

// Reads many date-time texts fast (a whole log): the locale's own pattern is
// parsed directly; any other text goes through TextToDateTime. Built for the
// locale in force when it is made.
class TDateTimeReader {
  public:
    TDateTimeReader();
    ~TDateTimeReader();
    TDateTimeReader(const TDateTimeReader&) = delete;
    TDateTimeReader& operator=(const TDateTimeReader&) = delete;
    bool Read(QStringView text, TDateTime* value) const;

  private:
    struct TPattern;
    TPattern* Pattern;
};

}  // namespace orvane
