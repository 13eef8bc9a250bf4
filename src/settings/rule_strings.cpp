#include "settings/rule_strings.h"

#include "util/message_box.h"

namespace orvane {

void WarnRulesNotSaved(const QString& heading, const QStringList& rules) {
    if (rules.isEmpty()) return;
    QString text = heading;
    for (const QString& rule : rules) text += u'\n' + rule;
    ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
}

}  // namespace orvane
