// Scopes the date-time tests use: a time zone, a format locale and a clock
// that hold only while the scope lives.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include "util/clock.h"
#include "util/date_time.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace orvane::test {

// Sets TZ (a POSIX rule needs no zone files) and puts back what was there.
class TTimeZoneScope {
  public:
    explicit TTimeZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        HadOld = old != nullptr;
        if (old) Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TTimeZoneScope() {
        if (HadOld)
            setenv("TZ", Old.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

  private:
    bool HadOld = false;
    QByteArray Old;
};

class TFormatLocaleScope {
  public:
    explicit TFormatLocaleScope(const QLocale& locale) : Old(FormatLocale()) {
        SetFormatLocale(locale);
    }
    explicit TFormatLocaleScope(const char* name)
        : TFormatLocaleScope(QLocale(QString::fromLatin1(name))) {}
    ~TFormatLocaleScope() { SetFormatLocale(Old); }
    TFormatLocaleScope(const TFormatLocaleScope&) = delete;
    TFormatLocaleScope& operator=(const TFormatLocaleScope&) = delete;

  private:
    QLocale Old;
};

}  // namespace orvane::test
