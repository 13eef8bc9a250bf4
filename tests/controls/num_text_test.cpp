// The numeric edit's rules without a widget: the filter of inserted text, the
// reading of reals and the texts of values.
#include "controls/num_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {

TNumFormat Integer(int radix = 10) { return TNumFormat{true, radix, u'.'}; }
TNumFormat Real(QChar point = u'.') { return TNumFormat{false, 10, point}; }

struct TFilterCase {
    const char* Inserted;
    const char* Remaining;
    TNumFormat Format;
    const char* Taken;
};

TEST(NumFilter, TakesOnlyWhatANumberHas) {
    const TFilterCase cases[] = {
        {"1.5", "", Real(u','), "1,5"},  // the point stands for the separator
        {"1,5", "", Real(u','), "1,5"},
        {",", "1,5", Real(u','), ""},       // a second separator is refused
        {"1.5.2", "", Real(u','), "1,52"},  // only the first of a paste
        {"-12", "", Real(), "-12"},
        {"1e5", "", Real(), "15"},  // no exponent by hand
        {"12-3", "", Integer(), "12-3"},
        {"1.5", "", Integer(), "15"},         // no separator in an integer
        {"abcF9", "", Integer(16), "ABCF9"},  // hex digits, upper case
        {"g-1", "", Integer(16), "1"},        // "-" only in base 10
        {"1278", "", Integer(8), "127"},
        {"0120", "", Integer(2), "010"},
        {"1\t2\n3 ", "", Integer(), "123"},  // control characters and blanks dropped
        {"x", "", Real(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            FilterNumInput(QString::fromUtf8(c.Inserted), QString::fromUtf8(c.Remaining), c.Format),
            QString::fromUtf8(c.Taken))
            << c.Inserted << " into " << c.Remaining;
}

TEST(NumFilter, AChangeKeepsWhatWasThereAndMovesTheCursor) {
    int cursor = 5;
    // "1,5" became "1,5.2x" by a paste at the end.
    EXPECT_EQ(FilterNumChange(QStringLiteral("1,5"), QStringLiteral("1,5.2x"), &cursor, Real(u',')),
              QStringLiteral("1,52"));
    EXPECT_EQ(cursor, 4);
    cursor = 2;
    // A letter typed in the middle of "12" is dropped, the cursor stays before the 2.
    EXPECT_EQ(FilterNumChange(QStringLiteral("12"), QStringLiteral("1a2"), &cursor, Integer()),
              QStringLiteral("12"));
    EXPECT_EQ(cursor, 1);
    cursor = 1;
    // Only removed: nothing to filter.
    EXPECT_EQ(FilterNumChange(QStringLiteral("1,5"), QStringLiteral("15"), &cursor, Real(u',')),
              QStringLiteral("15"));
}

TEST(NumText, RealsReadWithTheSeparatorAndNeverAGroupSeparator) {
    struct TCase {
        const char* Text;
        QChar Point;
        bool Read;
        double Value;
    };
    const TCase cases[] = {
        {"1,5", u',', true, 1.5},  {"1.500", u',', false, 0},  // de_DE's group separator
        {"1,500", u'.', false, 0}, {"-2.25", u'.', true, -2.25},
        {" 3 ", u'.', true, 3},    {"", u'.', false, 0},
        {"-", u'.', false, 0},     {"1e+20", u'.', true, 1e20},  // as a value is written
        {"inf", u'.', false, 0},   {"nan", u'.', false, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(ReadNumReal(QString::fromUtf8(c.Text), c.Point, &v), c.Read) << c.Text;
        if (c.Read) {
            EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
        }
    }
}

TEST(NumText, ValuesAsTexts) {
    EXPECT_EQ(NumIntText(255, 16), QStringLiteral("FF"));
    EXPECT_EQ(NumIntText(-1, 10), QStringLiteral("4294967295"));  // unsigned 32 bits
    EXPECT_EQ(NumIntText(5, 2), QStringLiteral("101"));
    EXPECT_EQ(NumRealText(1.5, u','), QStringLiteral("1,5"));
    EXPECT_EQ(NumRealText(0.1 + 0.2, u'.'), QStringLiteral("0.3"));  // 15 significant digits
    EXPECT_EQ(TruncatedToInt(2.7), 2);
    EXPECT_EQ(TruncatedToInt(-2.7), -2);
    EXPECT_EQ(TruncatedToInt(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncatedToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
