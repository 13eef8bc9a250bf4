// The numeric edit's rules apart from the widget: which characters it takes
// when text is typed, pasted or composed into it, how it reads its text and
// how it writes a value.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace orvane {

struct TNumFormat {
    bool IntNumber = true;  // an integer in Radix, else a real number
    int Radix = 10;         // 2, 8, 10 or 16
    QChar DecimalPoint = u'.';
};

// The user's decimal separator (the locale the texts follow).
QChar LocaleDecimalPoint();

// The characters of inserted that the box takes, in order, upper case: "."
// stands for the decimal separator; an integer takes the digits of its radix
// ("-" too in base 10); a real number takes digits, "-" and one decimal
// separator, none when remaining (the text the insertion goes into) holds one.
// Everything else is dropped, control characters included.
QString FilterNumInput(const QString& inserted, const QString& remaining, const TNumFormat& format);

// A text that changed from before to after by an insertion (typed, pasted,
// dropped or composed): after with the inserted part filtered as above.
// *cursor, a position in after, moves with the characters dropped.
QString FilterNumChange(const QString& before, const QString& after, int* cursor,
                        const TNumFormat& format);

// The digits of the value taken as unsigned 32 bits, upper case, no leading zeros.
QString NumIntText(int32_t value, int radix);
// Up to 15 significant digits with the separator, no group separators.
QString NumRealText(double value, QChar decimalPoint);
// The text as a real number with the separator; a group separator, or
// anything else that is not a finite number, is refused. Blanks are trimmed.
bool ReadNumReal(const QString& text, QChar decimalPoint, double* value);
// Truncated toward zero and held in 32 bits; what lies beyond goes to the nearest bound.
int32_t TruncatedToInt(double value);

}  // namespace orvane
