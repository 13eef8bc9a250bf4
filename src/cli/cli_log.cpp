/*
 * Takes the commands that read the log from raw arguments to a record filter. The split fills a
 * table of option values, the selection is read from that table, and the filter is made from the
 * selection and a log that must already be loaded, since its records supply the missing dates.
 * Problems come back as text for the caller to print.
 */
#include "cli/cli_log.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "cli/cost_command.h"
#include "log/zu_log.h"

namespace orvane {

QString LogProblem(const QString& fileName) {
    // The tests run from the plainest cause to the last: existence comes first, because a missing
    // path is neither a folder nor a file and would get the wrong message.
    const QFileInfo info(fileName);
    if (!info.exists()) return QStringLiteral("there is no log at ") + fileName;
    if (info.isDir()) return QStringLiteral("the log ") + fileName + QStringLiteral(" is a folder");
    // Opening a pipe or a device could wait for ever or read something else.
    if (!info.isFile())
        return QStringLiteral("the log ") + fileName + QStringLiteral(" is not a plain file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the log ") + fileName + QStringLiteral(": ") +
               file.errorString();
    return QString();
}

bool SplitOptions(const QStringList& args, const QStringList& valued,
                  QHash<QString, QString>* values, QStringList* rest, QString* problem) {
    // Values and rest are added to, not cleared, so they should come in empty; after a failure
    // they hold what was read before the problem.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (valued.contains(a)) {
            if (i + 1 >= args.size()) {
                *problem = QStringLiteral("missing value after ") + a;
                return false;
            }
            if (values->contains(a)) {
                *problem = a + QStringLiteral(" is given twice");
                return false;
            }
            // Stepping i takes the next argument as the value whatever it looks like, so "--user
            // -x" gives the name "-x".
            values->insert(a, args[++i]);
        } else if (a.startsWith(u'-') && a.size() > 1) {
            *problem = QStringLiteral("unknown argument \"") + a + u'"';
            return false;
        } else {
            // A lone "-" lands here too, as only longer arguments count as options.
            rest->append(a);
        }
    }
    return true;
}

bool ReadSelection(const QHash<QString, QString>& values, TRecordSelection* selection,
                   QString* problem) {
    const auto readDay = [&](const char* option, bool* has, TDateTime* day) {
        const QString name = QLatin1String(option);
        // An option not given is no problem: has and day keep what they held.
        if (!values.contains(name)) return true;
        const QString text = values.value(name);
        TDateTime value = 0;
        // The length test shuts out a time of day, which ReadIsoDateTime alone would accept:
        // "2024-03-05 10:00" has 16 characters, not 10.
        if (text.trimmed().size() != 10 || !ReadIsoDateTime(text, &value)) {
            *problem = name + QStringLiteral(" must be a date YYYY-MM-DD, not \"") + text + u'"';
            return false;
        }
        *has = true;
        *day = DayStart(value);
        return true;
    };
    if (!readDay("--from", &selection->HasFrom, &selection->From) ||
        !readDay("--to", &selection->HasTo, &selection->To))
        return false;
    // Equal dates pass and select a single day.
    if (selection->HasFrom && selection->HasTo && selection->From > selection->To) {
        *problem = QStringLiteral("--from comes after --to");
        return false;
    }
    selection->ConnName = values.value(QStringLiteral("--connection"));
    selection->UserName = values.value(QStringLiteral("--user"));
    return true;
}

TRecordFilter SelectionFilter(const TRecordSelection& selection, const TZuLog& log,
                              TDateTime today) {
    TRecordFilter filter;
    filter.ConnName = selection.ConnName;
    filter.UserName = selection.UserName;
    TDateTime first = DayStart(today), last = DayStart(today);
    bool any = false;
    for (const TLogRecord* r : log.Records()) {
        const TDateTime day = DayStart(r->Start);
        // The first record replaces today instead of being compared with it. Records of 3 and 7
        // March read on 20 March thus give 3 to 7 March, not 3 to 20.
        first = any ? std::min(first, day) : day;
        last = any ? std::max(last, day) : day;
        any = true;
    }
    filter.FirstDate = selection.HasFrom ? selection.From : first;
    filter.LastDate = selection.HasTo ? selection.To : last;
    filter.FirstTime = 0;
    // The whole last second of the day too.
    filter.LastTime = FullDayLastTime;
    return filter;
}

}  // namespace orvane
