#include "settings/rule_strings.h"

#include <algorithm>

#include "util/crc.h"
#include "util/message_box.h"
#include "util/numbers.h"
#include "util/text_lines.h"

namespace orvane {

QString WriteRuleFields(std::initializer_list<QString> fields) {
    QString body;
    for (const QString& field : fields) body += field + RuleFieldEnd;
    if (body.size() > MaxRuleBodyLength) return QString();
    return IntToRadix(CrcOfText(body, CrcGenerator), 4, 16) + body;
}

bool ReadRuleFields(const QString& text, QStringList* fields) {
    // Only the start of the body is summed, so a huge text with a good start
    // would pass the checksum.
    if (Utf8LongerThan(text)) return false;
    const QString body = text.mid(4, MaxRuleBodyLength);
    // Four hex digits and a body: text that is no number reads as 0, the
    // checksum of nothing is 0 too, and garbage would pass as an empty rule.
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (body.isEmpty() || !std::all_of(text.begin(), text.begin() + 4, hex)) return false;
    if (uint16_t(RadixToInt(text.left(4), 16)) != CrcOfText(body, CrcGenerator)) return false;
    *fields = body.split(RuleFieldEnd, Qt::SkipEmptyParts);
    for (QString& field : *fields) field = TrimBlanks(field);
    return true;
}

void WarnRulesNotSaved(const QString& heading, const QStringList& rules) {
    if (rules.isEmpty()) return;
    QString text = heading;
    for (const QString& rule : rules) text += u'\n' + rule;
    ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
}

}  // namespace orvane
