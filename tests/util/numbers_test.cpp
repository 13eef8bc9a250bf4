/*
 * Checks the number, character, text and folder helpers, mostly against tables of input and
 * expected result. Writing and reading in a radix are tested apart and then as a round trip.
 * Unusable input shows up in the plain result, as an empty string, zero or false, so the tables
 * mix it with good input.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace orvane;

namespace {

struct TRadixCase {
    int32_t Value;
    // Least number of digits, filled with zeros on the left; 0 asks for no filling.
    int Width;
    int Radix;
    const char* Text;
};

TEST(IntToRadix, DigitsPaddingAndRadixes) {
    // 255 is FF, which width 4 fills to 00FF. A negative value is written from its 32 bits, so -1
    // gives 2^32 - 1.
    const TRadixCase cases[] = {
        {255, 4, 16, "00FF"},
        {5, 0, 2, "101"},
        {7, 3, 12, ""},             // unknown radix
        {-1, 0, 10, "4294967295"},  // taken as unsigned
        {0, 0, 16, "0"},            // at least one digit
        {8, 2, 10, "08"},           // the two-digit fields of durations
        {123, 2, 10, "123"},        // width is a minimum, not a cut
        {511, 0, 8, "777"},
        {int32_t(0x8000ABCD), 4, 16, "8000ABCD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntToRadix(c.Value, c.Width, c.Radix), QString::fromLatin1(c.Text))
            << c.Value << " width " << c.Width << " radix " << c.Radix;
}

// Unlike IntToRadix with radix 10, this keeps the sign.
TEST(IntToDec, SignedDecimal) {
    EXPECT_EQ(IntToDec(-7), QStringLiteral("-7"));
    EXPECT_EQ(IntToDec(0), QStringLiteral("0"));
    // INT32_MIN has no positive counterpart in 32 bits, so negating it before writing the digits
    // would overflow.
    EXPECT_EQ(IntToDec(INT32_MIN), QStringLiteral("-2147483648"));
}

TEST(IsRadixText, DigitSetsOfEachRadix) {
    // A minus passes in radix 10 but not in 16. Radix 3 is refused even for "1", a digit it would
    // have.
    struct {
        const char* Text;
        int Radix;
        bool Result;
    } cases[] = {
        {"", 10, false},    {"1f", 16, true},  {"1F", 16, true},  {"1g", 16, false},
        {"1.5", 10, false}, {"-12", 10, true}, {"-1", 16, false}, {"102", 2, false},
        {"1010", 2, true},  {"8", 8, false},   {"7", 8, true},    {"1", 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRadixText(QString::fromLatin1(c.Text), c.Radix), c.Result)
            << c.Text << " radix " << c.Radix;
}

TEST(RadixToInt, ReadsWrapsAndFallsBackToZero) {
    // "1-2" reads as 1 * 100 + 0 * 10 + 2 = 102. 99999999999 less 23 times 2^32 leaves 1215752191,
    // which still fits a positive int32_t.
    struct {
        const char* Text;
        int Radix;
        int32_t Value;
    } cases[] = {
        {"-12", 10, -12},
        {"1-2", 10, 102},        // an inner "-" is a zero digit
        {"4294967295", 10, -1},  // wraps like a 32-bit int
        {"+5", 10, 0},
        {"1 2", 10, 0},  // inner blank
        {"", 10, 0},
        {"  42\t\r\n", 10, 42},  // outer blanks and control characters go
        {"00FF", 16, 255},
        {"ffff", 16, 65535},
        {"101", 2, 5},
        {"777", 8, 511},
        {"12", 7, 0},  // unknown radix
        {"99999999999", 10, int32_t(uint32_t(99999999999ULL & 0xFFFFFFFFu))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RadixToInt(QString::fromLatin1(c.Text), c.Radix), c.Value)
            << c.Text << " radix " << c.Radix;
}

TEST(RadixToInt, ReadsBackWhatIntToRadixWrites) {
    // In radix 10, -1 goes out as 4294967295 and returns to -1 only because reading wraps at 32
    // bits.
    for (int32_t v : {0, 1, 59, 0x202F, 0xFFFF, INT32_MAX, -1, INT32_MIN})
        for (int radix : {2, 8, 10, 16}) EXPECT_EQ(RadixToInt(IntToRadix(v, 4, radix), radix), v);
}

TEST(LowerChar, LatinAndCyrillicCapitals) {
    // '@' and '[' are the neighbours of A and Z and catch a range that is one too wide. Ё lies
    // outside the run from А to Я and needs its own handling, while É stays as it is.
    struct {
        char16_t In;
        char16_t Out;
    } cases[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'a', u'a'}, {u'@', u'@'}, {u'[', u'['}, {u'1', u'1'},
        {u'А', u'а'}, {u'Я', u'я'}, {u'Ж', u'ж'}, {u'Ё', u'ё'}, {u'я', u'я'}, {u'É', u'É'},
    };
    for (const auto& c : cases) EXPECT_EQ(LowerChar(QChar(c.In)), QChar(c.Out)) << int(c.In);
}

TEST(TrimBlanks, RemovesBlanksAndControlsAtBothEnds) {
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t\x01 a b \r\n")), QStringLiteral("a b"));
    // QString() compares equal to any empty string, so this doesn't tell null from empty.
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \x1f ")), QString());
    EXPECT_EQ(TrimBlanks(QStringLiteral("ab")), QStringLiteral("ab"));
    // A non-breaking space is text, not a blank.
    EXPECT_EQ(TrimBlanks(QString(QChar(0xA0)) + u'x'), QString(QChar(0xA0)) + u'x');
}

TEST(IsDirectory, OnlyExistingFolders) {
    const QString dir = test::NewTempDir();
    const QString file = test::WriteFile(dir + QStringLiteral("/f.txt"), "x");
    EXPECT_TRUE(IsDirectory(dir));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsDirectory(dir + QStringLiteral("/missing")));
    // An empty path must not pass for the current folder.
    EXPECT_FALSE(IsDirectory(QString()));
}

}  // namespace
