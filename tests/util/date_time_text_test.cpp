// Date-time texts: the mended locale formats, writing, tolerant reading and
// the fast reader that must agree with it.
#include <gtest/gtest.h>

#include <QStringList>

#include "date_time_test_support.h"
#include "util/date_time.h"

using namespace orvane;
using orvane::test::TFormatLocaleScope;
using orvane::test::TTimeZoneScope;

namespace {

// Reads the literals as UTF-8, which the Cyrillic and Arabic texts below need.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Two-digit years land within 50 years of this day.
const TDateTime Today = EncodeDateTime(2026, 6, 1);

// Locales picked for what is awkward in them: 12-hour clocks with the marker
// before or after the time, two-digit years, a time zone at the start or in
// brackets, quoted literals, native digits, month names.
const char* const Locales[] = {"de_DE", "en_US", "en_GB", "fr_FR", "ja_JP", "ko_KR",
                               "zh_CN", "zh_TW", "fa_IR", "ar_EG", "bg_BG", "hu_HU",
                               "ru_RU", "fi_FI", "el_GR", "en_CA", "es_ES", "C"};

// Five dates at eight times of day, then one evening in each month of 2026: 52 moments. The times
// take in midnight, noon and the hours next to them, where 12-hour clocks go wrong. All are whole
// seconds, because the written texts carry no milliseconds and the tests compare for exact
// equality.
QList<TDateTime> Moments() {
    QList<TDateTime> out;
    const int dates[][3] = {
        {2026, 1, 1}, {2024, 2, 29}, {1999, 12, 31}, {2030, 6, 5}, {2026, 12, 21}};
    const int times[][3] = {{0, 0, 0},  {0, 0, 1},    {0, 59, 59}, {9, 5, 7},
                            {12, 0, 0}, {12, 30, 45}, {13, 0, 0},  {23, 59, 59}};
    for (const auto& d : dates)
        for (const auto& t : times) out << EncodeDateTime(d[0], d[1], d[2], t[0], t[1], t[2]);
    for (int month = 1; month <= 12; ++month)
        out << EncodeDateTime(2026, month, 10 + month, 20, 15, 30);
    return out;
}

// A text and the moment it stands for. In the 12-hour test a value of -1 means that the text must
// be refused.
struct TReadCase {
    const char* Text;
    TDateTime Value;
};

struct TFormatCase {
    const char* Locale;
    const char* ShortDate;
    const char* LongTime;
};

// The formats follow the current format locale, so each case needs its scope alive while it asks
// for them.
TEST(DateTimeFormats, YearWidenedAndZoneDropped) {
    const TFormatCase cases[] = {
        {"de_DE", "dd.MM.yyyy", "HH:mm:ss"},     {"en_US", "M/d/yyyy", "h:mm:ss AP"},
        {"zh_CN", "yyyy/M/d", "HH:mm:ss"},        // zone before the time
        {"fa_IR", "yyyy/M/d", "H:mm:ss"},         // zone in brackets
        {"bg_BG", "d.MM.yyyy г.", "H:mm:ss ч."},  // unquoted: only Latin letters are fields
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        TFormatLocaleScope locale(c.Locale);
        EXPECT_EQ(ShortDateFormat(), Q(c.ShortDate));
        EXPECT_EQ(LongTimeFormat(), Q(c.LongTime));
    }
}

TEST(DateTimeText, WritesDateAndTimeOrTheDateAlone) {
    {
        TFormatLocaleScope locale("de_DE");
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21, 10, 5, 3)), Q("21.12.2026 10:05:03"));
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21)), Q("21.12.2026"));
        // Half a second past midnight still gives the date alone: what counts is whether the time
        // would show as 00:00:00, not whether the fraction is exactly 0.
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21, 0, 0, 0, 500)), Q("21.12.2026"));
        // 0.9 ms after the last second must not push the text to the next second, which would also
        // be the next day.
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21, 23, 59, 59) + 0.9e-3 * OneSecond),
                  Q("21.12.2026 23:59:59"));
        EXPECT_EQ(DateToText(EncodeDateTime(2026, 3, 1, 22)), Q("01.03.2026"));
        EXPECT_EQ(TimeToText(EncodeDateTime(2026, 3, 1, 7, 8, 9)), Q("07:08:09"));
    }
    {
        TFormatLocaleScope locale("en_US");
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21, 22, 5, 3)),
                  Q("12/21/2026 10:05:03 PM"));
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 12, 21, 0, 0, 1)),
                  Q("12/21/2026 12:00:01 AM"));
        EXPECT_EQ(DateTimeToText(EncodeDateTime(2026, 1, 2)), Q("1/2/2026"));
        EXPECT_EQ(TimeToText(EncodeDateTime(2026, 1, 2, 12, 30)), Q("12:30:00 PM"));
    }
}

// Every text a locale writes reads back to the same moment, through the full
// reader and through the fast one.
TEST(DateTimeText, WrittenTextsReadBackInEveryLocale) {
    const QList<TDateTime> moments = Moments();
    for (const char* name : Locales) {
        SCOPED_TRACE(name);
        TFormatLocaleScope locale(name);
        // The reader is built inside the locale scope because it keeps the formats that are
        // current at that time.
        const TDateTimeReader reader(Today);
        for (TDateTime moment : moments) {
            const QString text = DateTimeToText(moment);
            SCOPED_TRACE(text.toStdString());
            // Midnight moments are written as a date alone, so this loop covers both forms of
            // text. Both values start at -1, which is no moment of the list, so a reader that
            // reports success without writing its result fails.
            TDateTime slow = -1, fast = -1;
            ASSERT_TRUE(TextToDateTime(text, &slow, Today));
            EXPECT_EQ(slow, moment);
            ASSERT_TRUE(reader.Read(text, &fast));
            EXPECT_EQ(fast, slow);
        }
    }
}

// Texts a locale does not write: the fast reader answers as the full one does.
TEST(DateTimeText, FastReaderAgreesOnOtherTexts) {
    const char* const texts[] = {
        "2026-12-21 22:05:03",
        "2026-12-21",
        "21.12.2026 22:05:03",
        "1.2.2026 3:04:05",
        "21.12.2026",
        "  12/21/2026 10:05:03 pm\t",
        "12/21/26 10:05:03 PM",
        "21.12.26 22:05:03",
        "21.12.26",
        "12/21/26",
        "29.02.00",
        "2/29/00 1:02:03 AM",
        "1/5/75",
        "21/12/26 22:05:03",
        "12/21/2026 0:05:03 AM",
        "12/21/2026 13:05:03 PM",
        "21 Dec 2026 22:05:03",
        "21 dec 2026",
        "31.02.2026",
        "2/30/2026",
        "21.12.2026 24:00:00",
        "21.12.2026 10:60:00",
        "12/21/2026 10:05",
        "21.12.2026 22:05:03 UTC",
        "abc",
        "",
        " ",
        "10:05:03",
        "21.12.2026x",
        "0001-01-01",
        "9999-12-31 23:59:59",
        "2026-12-21 22:05:03.5",
        "021.12.2026",
        "٢١‏/١٢‏/٢٠٢٦ ١٠:٠٥:٠٣ م",
        "21/12/2026 22:05:03",
    };
    // No verdict is written down for these texts, because the same text may be valid in one locale
    // and not in another. The full reader sets the expected answer, so a change to what it accepts
    // has to be matched in the fast one.
    for (const char* name : Locales) {
        SCOPED_TRACE(name);
        TFormatLocaleScope locale(name);
        const TDateTimeReader reader(Today);
        for (const char* raw : texts) {
            const QString text = Q(raw);
            SCOPED_TRACE(raw);
            TDateTime slow = -1, fast = -1;
            const bool slowOk = TextToDateTime(text, &slow, Today);
            EXPECT_EQ(reader.Read(text, &fast), slowOk);
            // This holds for refused texts too: both must leave their value at -1.
            EXPECT_EQ(fast, slow);
        }
    }
}

// A 12-hour time reads by its marker, in either case and with one or two hour
// digits; an hour the clock does not have is refused.
TEST(DateTimeText, TwelveHourTimesReadByTheirMarker) {
    TFormatLocaleScope locale("en_US");
    // The form is taken from the current locale, so the scope above has to come first.
    const TDateForm form = TDateForm::Current();
    // Hour 12 counts as 0 before the marker is applied: 12:05:03 AM is 00:05:03, 12:05:03 PM is
    // 12:05:03, and 10:05:03 PM is 10 + 12 = 22. Hours 0 and 13 do not exist on this clock. The
    // marker must be complete, so a lone P is refused.
    const TReadCase cases[] = {
        {"12/21/2026 10:05:03 PM", EncodeDateTime(2026, 12, 21, 22, 5, 3)},
        {"12/21/2026 10:05:03 AM", EncodeDateTime(2026, 12, 21, 10, 5, 3)},
        {"12/21/2026 12:05:03 AM", EncodeDateTime(2026, 12, 21, 0, 5, 3)},
        {"12/21/2026 12:05:03 PM", EncodeDateTime(2026, 12, 21, 12, 5, 3)},
        {"12/21/2026 9:05:03 PM", EncodeDateTime(2026, 12, 21, 21, 5, 3)},
        {"12/21/2026 9:05:03 pm", EncodeDateTime(2026, 12, 21, 21, 5, 3)},
        {"12/21/2026 09:05:03 Am", EncodeDateTime(2026, 12, 21, 9, 5, 3)},
        {"12/21/2026 13:05:03 PM", -1},
        {"12/21/2026 0:05:03 AM", -1},
        {"12/21/2026 10:05:03 XM", -1},
        {"12/21/2026 10:05:03 P", -1},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TDateTime value = -1;
        // The sign of the expected value doubles as the expected verdict. The next check then also
        // proves that a refused text leaves the value at -1.
        EXPECT_EQ(form.Read(QByteArray(c.Text), &value), c.Value >= 0);
        EXPECT_EQ(value, c.Value);
    }
}

// A form's own texts: any byte of the time put out of place is refused.
TEST(DateTimeText, AFormRefusesATimeWithAByteOutOfPlace) {
    const TDateTime moment = EncodeDateTime(2026, 12, 21, 22, 5, 3);
    for (const char* name : Locales) {
        SCOPED_TRACE(name);
        TFormatLocaleScope locale(name);
        const TDateForm form = TDateForm::Current();
        const QByteArray text = form.Text(moment).toUtf8();
        // The length is taken in UTF-8 bytes, not characters, because the form reads bytes and
        // native digits take more than one byte each.
        const qsizetype date = form.DateText(moment).toUtf8().size();
        TDateTime read = 0;
        ASSERT_TRUE(form.Read(text, &read));
        EXPECT_EQ(read, moment);
        // Starts at the first byte after the date, so the separator, the time and any marker are
        // covered. In German the date of "21.12.2026 22:05:03" takes 10 bytes and the loop breaks
        // bytes 10 to 18, one at a time. Each round starts from a fresh copy, so a refusal comes
        // from that one byte.
        for (qsizetype i = date; i < text.size(); ++i) {
            QByteArray bad = text;
            bad[i] = 'x';
            SCOPED_TRACE(bad.toStdString());
            EXPECT_FALSE(form.Read(bad, &read));
        }
    }
}

// Year-first dates and dotted day-first dates are read whatever the locale, so such texts stay
// readable after the locale changes. Blanks around the text and a one-digit hour are accepted.
TEST(DateTimeText, ReadsFallbackFormsUnderAnyLocale) {
    const TReadCase cases[] = {
        {"2026-12-21 22:05:03", EncodeDateTime(2026, 12, 21, 22, 5, 3)},
        {"2026-12-21", EncodeDateTime(2026, 12, 21)},
        {"21.12.2026 22:05:03", EncodeDateTime(2026, 12, 21, 22, 5, 3)},
        {"21.12.2026 7:05:03", EncodeDateTime(2026, 12, 21, 7, 5, 3)},
        {"21.12.2026", EncodeDateTime(2026, 12, 21)},
        {" 2026-01-02 03:04:05 ", EncodeDateTime(2026, 1, 2, 3, 4, 5)},
    };
    for (const char* name : {"en_US", "ja_JP", "C", "de_DE"}) {
        SCOPED_TRACE(name);
        TFormatLocaleScope locale(name);
        for (const TReadCase& c : cases) {
            SCOPED_TRACE(c.Text);
            TDateTime value = -1;
            EXPECT_TRUE(TextToDateTime(Q(c.Text), &value, Today));
            EXPECT_EQ(value, c.Value);
        }
    }
}

// Files written before the mends have two-digit years (and may name a zone).
TEST(DateTimeText, ReadsTheLocalesUnmendedForms) {
    // The case that names UTC is converted to local time, so its expected value depends on the
    // zone; the zone is fixed to keep the result the same on every machine.
    TTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct TCase {
        const char* Locale;
        const char* Text;
        TDateTime Value;
    };
    // The century is chosen around Today, which lies in 2026. Year 80 becomes 1980, 46 years back;
    // year 75 would be 51 years back as 1975, so it becomes 2075, 49 years on. The date has to be
    // checked with the final century: 29 February is valid in 2000 but not in 1900.
    const TCase cases[] = {
        {"en_US", "12/21/26 10:05:03 PM", EncodeDateTime(2026, 12, 21, 22, 5, 3)},
        {"en_US", "12/21/26", EncodeDateTime(2026, 12, 21)},
        {"en_US", "1/5/80 1:00:00 AM", EncodeDateTime(1980, 1, 5, 1)},  // within 50 years back
        {"en_US", "1/5/75", EncodeDateTime(2075, 1, 5)},                // within 49 years on
        {"de_DE", "21.12.26 22:05:03", EncodeDateTime(2026, 12, 21, 22, 5, 3)},
        {"de_DE", "29.02.00", EncodeDateTime(2000, 2, 29)},  // 1900 had no 29 February
        // A named zone is a moment: 22:05 UTC is 23:05 in Central Europe.
        {"de_DE", "21.12.26 22:05:03 UTC", EncodeDateTime(2026, 12, 21, 23, 5, 3)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TFormatLocaleScope locale(c.Locale);
        TDateTime value = -1;
        EXPECT_TRUE(TextToDateTime(Q(c.Text), &value, Today));
        EXPECT_EQ(value, c.Value);
    }
}

// Beyond plain nonsense this pins some near misses: a time without a date, a time without seconds,
// hour 24, a second time after the first, and year 0. Hour 24 is refused here although
// EncodeDateTime carries it into the next day.
TEST(DateTimeText, GarbageReadsAsFalseAndLeavesTheValue) {
    const char* const texts[] = {"",
                                 "   ",
                                 "abc",
                                 "32.12.2026",
                                 "29.02.2026",
                                 "21.12.2026 24:00:00",
                                 "21.12.2026 10:61:00",
                                 "10:05:03",
                                 "21.12.2026 10:05",
                                 "21.12.2026x",
                                 "2026-13-01",
                                 "0000-01-01",
                                 "21.12.2026 22:05:03 22:05:03",
                                 ",,,"};
    for (const char* name : {"de_DE", "en_US", "C"}) {
        TFormatLocaleScope locale(name);
        const TDateTimeReader reader(Today);
        for (const char* raw : texts) {
            SCOPED_TRACE(std::string(name) + " " + raw);
            // One value serves both readers, so 42 must survive two refusals. A caller can
            // therefore set a default before reading.
            TDateTime value = 42;
            EXPECT_FALSE(TextToDateTime(Q(raw), &value, Today));
            EXPECT_FALSE(reader.Read(Q(raw), &value));
            EXPECT_EQ(value, 42);
        }
    }
}

// A time that the clocks skipped is still the time the text names.
TEST(DateTimeText, TimeInADaylightSavingGapReads) {
    TTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    TFormatLocaleScope locale("de_DE");
    const TDateTime expected = EncodeDateTime(2026, 3, 29, 2, 30);
    TDateTime value = -1;
    EXPECT_TRUE(TextToDateTime(Q("29.03.2026 02:30:00"), &value, Today));
    EXPECT_EQ(value, expected);
    // Reset so that the fast reader cannot pass on the value left by the full one.
    value = -1;
    EXPECT_TRUE(TDateTimeReader(Today).Read(u"29.03.2026 02:30:00", &value));
    EXPECT_EQ(value, expected);
    EXPECT_EQ(DateTimeToText(expected), Q("29.03.2026 02:30:00"));
}

TEST(DateTimeText, ReaderKeepsTheLocaleItWasBuiltFor) {
    TFormatLocaleScope german("de_DE");
    const TDateTimeReader reader(Today);
    // The scopes nest: this one ends first and restores German, then the outer one restores the
    // locale from before the test. The reader was built in between and must not notice the change.
    TFormatLocaleScope american("en_US");
    TDateTime value = -1;
    EXPECT_TRUE(reader.Read(u"21.12.2026 22:05:03", &value));
    EXPECT_EQ(value, EncodeDateTime(2026, 12, 21, 22, 5, 3));
    // Day 21 cannot be a month, so this text fits no American form. Reading it shows that the
    // fallback to the full reader also uses the German formats and not the current ones.
    EXPECT_TRUE(reader.Read(u"21.12.26 22:05:03", &value));  // German two-digit form, full reader
    EXPECT_EQ(value, EncodeDateTime(2026, 12, 21, 22, 5, 3));
    EXPECT_FALSE(reader.Read(u"21-12-2026 22:05:03", &value));  // no locale here writes this
}

}  // namespace
