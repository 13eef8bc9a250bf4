/*
 * Turns numbers, durations and weekday sets into display text, and day spans into whole seconds.
 * Byte counts and money go through TwoDecimals to LocaleNumber, which puts in the decimal
 * separator and keeps a few recent results per thread. Weekday texts take their names from a
 * TWeekDayNames, whose Load replaces the built-in names with looked-up messages.
 */
#include "util/format.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "util/message_lookup.h"
#include "util/numbers.h"

namespace orvane {

namespace {

// Two decimals, the way every amount and size of the program is written.
QString TwoDecimals(double value) { return LocaleNumber(value, 'f', 2); }

int64_t Checked(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw TIntegerOverflow();
    return value;
}

}  // namespace

QString LocaleNumber(double value, char format, int precision) {
    const QString point = FormatDecimalPoint();
    // The panel writes the same few amounts every second: they are kept.
    struct TWritten {
        quint64 Bits = 0;
        char Format = 0;
        int Precision = 0;
        QString Point, Text;
    };
    thread_local std::array<TWritten, 4> written;
    thread_local size_t next = 0;
    quint64 bits;
    // Comparing bits lets a NaN find its own earlier text and keeps -0.0 apart from 0.0, which ==
    // would not.
    std::memcpy(&bits, &value, sizeof bits);
    // The separator is part of the match, so a changed one misses the old texts; a null Text marks
    // a slot not yet filled.
    for (const TWritten& w : written)
        if (!w.Text.isNull() && w.Bits == bits && w.Format == format && w.Precision == precision &&
            w.Point == point)
            return w.Text;
    QString text = QString::number(value, format, precision);
    if (point != QLatin1String(".")) text.replace(u'.', point);
    // Slots are overwritten in turn, so a fifth distinct number displaces the oldest.
    written[next] = TWritten{bits, format, precision, point, text};
    next = (next + 1) % written.size();
    return text;
}

QString FormatBytes(double count) {
    // The fraction is cut off, not rounded: 1023.9 gives 1023b.
    if (count < 1024.0) return QString::number(int64_t(count)) + u'b';
    if (count < 1048576.0) return TwoDecimals(count / 1024.0) + QLatin1String("kb");
    return TwoDecimals(count / 1048576.0) + QLatin1String("Mb");
}

QString FormatSeconds(int32_t seconds) {
    // Durations are never negative in practice; a negative one still reads sensibly.
    int64_t rest = seconds;
    const bool negative = rest < 0;
    // Negated in 64 bits because -2147483648 has no positive 32-bit counterpart.
    if (negative) rest = -rest;
    const int64_t hours = rest / 3600;
    const int minutes = int(rest % 3600 / 60);
    const int secs = int(rest % 60);
    // Written from the right and made a text once: the panel shows a few every tick.
    constexpr qsizetype Room = 24;  // "-596523:14:08" at most
    char16_t room[Room];
    qsizetype at = Room;
    auto twoDigits = [&](int v) {
        room[--at] = char16_t(u'0' + v % 10);
        room[--at] = char16_t(u'0' + v / 10);
    };
    twoDigits(secs);
    room[--at] = u':';
    twoDigits(minutes);
    room[--at] = u':';
    int64_t h = hours;
    // The body runs at least once, so zero hours still write a digit: 5 seconds give 0:00:05.
    do {
        room[--at] = char16_t(u'0' + h % 10);
        h /= 10;
    } while (h != 0);
    if (negative) room[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(room + at), Room - at);
}

QString FormatMoney(const QString& prefix, double value, const QString& suffix) {
    return prefix + TwoDecimals(value) + suffix;
}

int32_t SpanToSeconds(TDateTime span) {
    const double whole = std::trunc(span);
    if (!std::isfinite(span) || std::fabs(whole) > double(std::numeric_limits<int32_t>::max()))
        throw TIntegerOverflow();
    const int64_t days = int64_t(whole);
    // The time of day to the nearest millisecond; the milliseconds are then dropped.
    const int64_t ms = std::llround((span - whole) * SecondsPerDay * 1000.0);
    // ms has the sign of the span and can round up to a full day; hours is then 24 and carries
    // into the next day.
    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms / 60000 % 60;
    const int64_t seconds = ms / 1000 % 60;
    // Each 64-bit step is checked before the next one multiplies it. A span of 1.5 runs through
    // 24, 36 and 2160 to 129600 seconds.
    int64_t total = Checked(days * 24);
    total = Checked(total + hours);
    total = Checked(total * 60);
    total = Checked(total + minutes);
    total = Checked(total * 60);
    total = Checked(total + seconds);
    return int32_t(total);
}

TWeekDayNames::TWeekDayNames() {
    static const char* const start[] = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int day = 0; day <= 7; ++day) Names[day] = QString::fromLatin1(start[day]);
}

void TWeekDayNames::Load(const TMessageLookup& messages) {
    for (int day = 1; day <= 7; ++day)
        Names[day] = messages.Message(QStringLiteral("WeekDay") + QString::number(day));
}

QString TWeekDayNames::Name(int day) const { return day >= 1 && day <= 7 ? Names[day] : QString(); }

QString WeekDaysText(int32_t set, const TWeekDayNames& names, const TMessageLookup& messages) {
    if (set == 0) return messages.Message(QStringLiteral("WeekDayNone"));
    if (set == AllWeekDays) return messages.Message(QStringLiteral("WeekDayAll"));
    QString text;
    bool first = true;
    for (int day = 1; day <= 7; ++day) {
        // Bit 0 is not tested. A set of 6 has bits 1 and 2 and gives Sun,Mon with the built-in
        // names.
        if (!(set & (1 << day))) continue;
        if (!first) text += u',';
        text += names.Name(day);
        first = false;
    }
    return text;
}

}  // namespace orvane
