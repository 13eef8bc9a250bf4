// The entries of the options dialog's two connection boxes, and which one to
// select when the dialog opens.
#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

class TPriceRules;
class TRestRules;
class TZuLog;

// Each entry once (exact comparison), in this order: those of the log in
// order of their first record, those named by price and by restriction
// rules, the tracked connections, then the pppd peers. So a rule is always
// shown, also for an entry that has no records (yet, or any more).
QStringList ConnectionEntryNames(const TZuLog* log, const TPriceRules& prices,
                                 const TRestRules& restrictions, const QStringList& tracked,
                                 const QStringList& peers);

// The position to select in a box of count entries (position 0 the
// all-connections entry): that of the remembered entry when it is found
// after position 0; else the stored tag when it lies inside the box after
// position 0; else 0.
int ConnectionToSelect(const QStringList& boxEntries, const QString& remembered, int tag);

}  // namespace orvane
