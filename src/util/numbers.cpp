#include "util/numbers.h"

#include <QFileInfo>
#include <algorithm>

namespace orvane {

namespace {

bool IsKnownRadix(int radix) { return radix == 2 || radix == 8 || radix == 10 || radix == 16; }

// Value of a digit character; anything that is not a digit (the "-") counts 0.
uint32_t DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return 0;
}

}  // namespace

QString IntToRadix(int32_t value, int width, int radix) {
    if (!IsKnownRadix(radix)) return QString();
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Written from the right, in room for the longest (32 binary digits), and
    // made a text once rather than grown a digit at a time.
    constexpr qsizetype Room = 32;
    char16_t room[Room];
    qsizetype at = Room;
    uint32_t rest = uint32_t(value);
    do {
        room[--at] = digits[rest % uint32_t(radix)];
        rest /= uint32_t(radix);
    } while (rest != 0);
    const qsizetype count = Room - at;
    const qsizetype pad = std::max<qsizetype>(0, qsizetype(width) - count);
    QString text(count + pad, QChar(PadChar));
    std::copy(room + at, room + Room, reinterpret_cast<char16_t*>(text.data()) + pad);
    return text;
}

QString IntToDec(int32_t value) { return QString::number(value); }

bool IsRadixDigit(QChar c, int radix) {
    const char16_t u = c.unicode();
    switch (radix) {
        case 2:
            return u == u'0' || u == u'1';
        case 8:
            return u >= u'0' && u <= u'7';
        case 10:
            return (u >= u'0' && u <= u'9') || u == u'-';
        case 16:
            return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
        default:
            return false;
    }
}

bool IsRadixText(const QString& text, int radix) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!IsRadixDigit(c, radix)) return false;
    return true;
}

int32_t RadixToInt(const QString& text, int radix) {
    const QString digits = TrimBlanks(text);
    if (!IsRadixText(digits, radix)) return 0;
    // Unsigned arithmetic wraps exactly like the 32-bit ints the values are stored in.
    uint32_t sum = 0;
    uint32_t place = 1;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += place * DigitValue(digits[i]);
        place *= uint32_t(radix);
    }
    if (digits[0] == u'-') sum = 0u - sum;
    return int32_t(sum);
}

QChar LowerChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return QChar(char16_t(u + 32));
    // Upper-case Cyrillic А..Я, and Ё, which stands apart from that run.
    if (u >= 0x0410 && u <= 0x042F) return QChar(char16_t(u + 32));
    if (u == 0x0401) return QChar(char16_t(0x0451));
    return c;
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace orvane
