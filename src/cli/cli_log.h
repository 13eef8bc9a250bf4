// What the commands that read the log share: the check that the log can be
// read, and the choice of records by dates, connection and user.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "browser/record_filter.h"
#include "util/date_time.h"

namespace orvane {

class TZuLog;

// Why the log cannot be read, or nothing when it can.
QString LogProblem(const QString& fileName);

// Splits the arguments into the options that take a value (each given at
// most once) and the rest, in order. An argument that starts with "-" and is
// no option of the list is a problem, as are a missing value and a repeat.
bool SplitOptions(const QStringList& args, const QStringList& valued,
                  QHash<QString, QString>* values, QStringList* rest, QString* problem);

// --from DATE, --to DATE (YYYY-MM-DD), --connection C and --user U.
inline const QStringList SelectionOptions = {QStringLiteral("--from"), QStringLiteral("--to"),
                                             QStringLiteral("--connection"),
                                             QStringLiteral("--user")};
struct TRecordSelection {
    bool HasFrom = false;
    bool HasTo = false;
    TDateTime From = 0;  // whole days
    TDateTime To = 0;
    QString ConnName;
    QString UserName;
};
bool ReadSelection(const QHash<QString, QString>& values, TRecordSelection* selection,
                   QString* problem);
// The filter of the selection over the whole day: a date not given is the
// first or last day of the log (today for an empty log).
TRecordFilter SelectionFilter(const TRecordSelection& selection, const TZuLog& log,
                              TDateTime today);

}  // namespace orvane
