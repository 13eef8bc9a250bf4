/*
 * Filters what goes into a numeric edit and converts between its text and numbers. FilterNumChange
 * finds the inserted part of a changed text, and FilterNumInput decides which of its characters
 * stay. The filter looks at single characters, not at the whole number, so a text it lets through
 * can still be refused by ReadNumReal.
 */
#include "controls/num_text.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "util/date_time.h"
#include "util/numbers.h"

namespace orvane {

// A separator that is empty or longer than one character cannot be held in a QChar, so the point
// stands in.
QChar LocaleDecimalPoint() {
    const QString point = FormatDecimalPoint();
    return point.size() == 1 ? point[0] : QChar(u'.');
}

// For a real number with a comma as separator, "1.2.3" put into an empty text gives "1,23": the
// first point becomes the comma and the second is dropped. The place of a "-" is not checked here.
QString FilterNumInput(const QString& inserted, const QString& remaining,
                       const TNumFormat& format) {
    QString taken;
    bool hasPoint = remaining.contains(format.DecimalPoint);
    for (QChar c : inserted) {
        if (c == u'.') c = format.DecimalPoint;
        if (format.IntNumber) {
            if (!IsRadixDigit(c, format.Radix)) continue;
        } else if (c == format.DecimalPoint) {
            if (hasPoint) continue;
            hasPoint = true;
        } else if (!((c >= u'0' && c <= u'9') || c == u'-')) {
            continue;
        }
        taken += c.toUpper();
    }
    return taken;
}

QString FilterNumChange(const QString& before, const QString& after, int* cursor,
                        const TNumFormat& format) {
    const int shorter = int(std::min(before.size(), after.size()));
    int prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    // Stopping at shorter - prefix keeps the two matches from overlapping: from "11" to "111" the
    // prefix is 2 and the suffix 0, leaving one inserted character.
    int suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const int insertedSize = int(after.size()) - prefix - suffix;
    if (insertedSize <= 0) return after;  // only removed
    const QString head = after.left(prefix);
    const QString tail = after.right(suffix);
    const QString taken = FilterNumInput(after.mid(prefix, insertedSize), head + tail, format);
    // Behind the insertion the cursor moves back by the number dropped; inside it, it stops at the
    // end of what was kept. For a real number, "12" changed to "1ab2" with the cursor at 3 gives
    // "12" and 1.
    if (cursor) {
        if (*cursor >= prefix + insertedSize)
            *cursor -= insertedSize - int(taken.size());
        else if (*cursor > prefix + int(taken.size()))
            *cursor = prefix + int(taken.size());
    }
    return head + taken + tail;
}

QString NumIntText(int32_t value, int radix) { return IntToRadix(value, 0, radix); }

QString NumRealText(double value, QChar decimalPoint) {
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 reads "0.3". Large values take an
    // exponent, as in "1e+20".
    QString text = QString::number(value, 'g', 15);
    if (decimalPoint != u'.') text.replace(u'.', decimalPoint);
    return text;
}

// On failure *value is left untouched.
bool ReadNumReal(const QString& text, QChar decimalPoint, double* value) {
    QString digits = TrimBlanks(text);
    if (digits.isEmpty()) return false;
    if (decimalPoint != u'.') {
        // A point here can only be a group separator (1.500 under de_DE).
        if (digits.contains(u'.')) return false;
        digits.replace(decimalPoint, u'.');
    }
    QLocale c = QLocale::c();
    // Without this option the C locale would accept commas as group separators.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(digits, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The bounds are tested before the cast because converting a double outside the range is
// undefined. -2.7 gives -2, 3e9 gives 2147483647 and NaN gives 0.
int32_t TruncatedToInt(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (t >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(t);
}

}  // namespace orvane
