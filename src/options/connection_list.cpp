#include "options/connection_list.h"

#include <QSet>

#include "accounting/price_rule.h"
#include "log/log_names.h"
#include "log/zu_log.h"
#include "restrictions/rest_rule.h"

namespace orvane {

QStringList ConnectionEntryNames(const TZuLog* log, const TPriceRules& prices,
                                 const TRestRules& restrictions, const QStringList& tracked,
                                 const QStringList& peers) {
    QStringList names;
    QSet<QString> seen;
    auto add = [&](const QString& name) {
        if (name.isEmpty() || seen.contains(name)) return;
        seen.insert(name);
        names.append(name);
    };
    if (log) {
        // Records share one text per name, so a run of one entry costs no lookup.
        const QChar* last = nullptr;
        for (const TLogRecord* record : log->Records()) {
            if (!record || record->ConnName.constData() == last) continue;
            last = record->ConnName.constData();
            add(record->ConnName);
        }
    }
    for (const auto& rule : prices) add(rule->ConnName);
    for (const auto& rule : restrictions) add(rule->ConnName);
    // A link's name as the log will keep it.
    for (const QString& name : tracked) add(CleanLogName(name));
    for (const QString& name : peers) add(CleanLogName(name));
    return names;
}

int ConnectionToSelect(const QStringList& boxEntries, const QString& remembered, int tag) {
    const int found = remembered.isEmpty() ? -1 : int(boxEntries.indexOf(remembered));
    if (found > 0) return found;
    if (tag > 0 && tag < boxEntries.size()) return tag;
    return 0;
}

}  // namespace orvane
