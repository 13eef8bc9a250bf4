// Number texts that do not depend on the user's locale, the choosers and the
// character helpers shared by the rule strings, the log and the language files.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace orvane {

// Pads number texts to a width; "0" for the whole run.
inline constexpr char16_t PadChar = u'0';

// Digits of value (taken as unsigned) in radix 2, 8, 10 or 16, upper case, padded
// on the left to at least width; empty for any other radix.
QString IntToRadix(int32_t value, int width, int radix);
QString IntToDec(int32_t value);
bool IsRadixDigit(QChar c, int radix);
bool IsRadixText(const QString& text, int radix);
// Never fails: unreadable text gives 0; sum and place value wrap like 32-bit ints.
int32_t RadixToInt(const QString& text, int radix);
QChar LowerChar(QChar c);

inline int32_t ChooseInt(bool flag, int32_t a, int32_t b) { return flag ? a : b; }
inline double ChooseReal(bool flag, double a, double b) { return flag ? a : b; }
inline QString ChooseText(bool flag, const QString& a, const QString& b) { return flag ? a : b; }
inline uint16_t HiWordOf(uint32_t v) { return uint16_t(v >> 16); }
inline uint16_t LoWordOf(uint32_t v) { return uint16_t(v & 0xFFFF); }

// Removes leading and trailing blanks and control characters (codes up to 32).
QString TrimBlanks(const QString& text);

bool IsDirectory(const QString& path);

}  // namespace orvane
