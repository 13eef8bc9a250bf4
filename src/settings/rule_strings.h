// Rules stored as rule strings, and rule lists stored as numbered rule strings
// (Price0, Price1 ... and PriceCount), which TSettingsStore::ReadNumberedTexts
// reads back.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "settings/settings_store.h"

namespace orvane {

// Ends every field of a rule string; there is no escape for it inside a field.
inline constexpr char16_t RuleFieldEnd = u'!';
// Longest body a rule string may have; anything beyond is not read.
inline constexpr int MaxRuleBodyLength = 999;

// The checksum of the body in four hex digits, then the body: each field
// followed by "!". Empty when the body is longer than the reader takes, so a
// rule that would never load again is not written.
QString WriteRuleFields(std::initializer_list<QString> fields);
// The fields of a rule string, trimmed of blanks, empty ones left out. False
// when the text is longer than MaxTextLineBytes or the checksum does not match.
bool ReadRuleFields(const QString& text, QStringList* fields);

// Writes prefix<j> for each rule that has a rule string (WriteToString, j
// counting those only) and countName = j, and answers j; -1 when a value could
// not be written. The rules without a string are added to *refused.
template <class TRules, class TRule>
int WriteRuleStrings(TSettingsStore& store, const QString& section, const QString& prefix,
                     const QString& countName, const TRules& rules, QList<const TRule*>* refused) {
    int written = 0;
    for (const auto& rule : rules) {
        const QString text = rule->WriteToString();
        if (text.isEmpty()) {
            if (refused) refused->append(rule.get());
            continue;
        }
        if (!store.WriteText(section, prefix + QString::number(written), text)) return -1;
        ++written;
    }
    if (!store.WriteInteger(section, countName, written)) return -1;
    return written;
}

// A warning box of the heading and a line for each rule that could not be
// saved, so that no rule is left out of the settings unseen; none when every
// rule was saved.
void WarnRulesNotSaved(const QString& heading, const QStringList& rules);

}  // namespace orvane
