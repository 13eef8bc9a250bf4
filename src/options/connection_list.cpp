/*
 * Gathers connection names from five sources into one list without repeats, and works out which
 * box position to select from it.
 */
#include "options/connection_list.h"

#include "accounting/price_rule.h"
#include "log/log_names.h"
#include "log/log_record.h"
#include "restrictions/rest_rule.h"

namespace orvane {

QStringList ConnectionEntryNames(const TZuLog* log, const TPriceRules& prices,
                                 const TRestRules& restrictions, const QStringList& tracked,
                                 const QStringList& peers) {
    TNameList names;
    if (log) names.AddLogNames(*log, &TLogRecord::ConnName);
    for (const auto& rule : prices) names.Add(rule->ConnName);
    for (const auto& rule : restrictions) names.Add(rule->ConnName);
    // A link's name as the log will keep it.
    for (const QString& name : tracked) names.Add(CleanLogName(name));
    for (const QString& name : peers) names.Add(CleanLogName(name));
    return names.Names();
}

int ConnectionToSelect(const QStringList& boxEntries, const QString& remembered, int tag) {
    // An entry found at position 0 counts as not found. With four entries and tag 3, a remembered
    // entry at 0 gives 3; tag 4 lies outside the box and gives 0.
    const int found = remembered.isEmpty() ? -1 : int(boxEntries.indexOf(remembered));
    if (found > 0) return found;
    if (tag > 0 && tag < boxEntries.size()) return tag;
    return 0;
}

}  // namespace orvane
