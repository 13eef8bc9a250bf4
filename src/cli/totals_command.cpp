/*
 * Prints one month's totals per connection and user, as a table or as JSON. The command reads its
 * options, loads the price rules and the log, has MonthTotals add up the month and passes the rows
 * to one of two printers. The table printer formats the figures and adds a sum row before
 * PrintRows aligns the columns or separates them by tabs; the JSON printer passes the figures on
 * unformatted.
 */
#include "cli/totals_command.h"

#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "accounting/cost.h"
#include "accounting/month_totals.h"
#include "accounting/price_rule.h"
#include "cli/cli_commands.h"
#include "cli/cli_log.h"
#include "log/zu_log.h"
#include "platform/system_clock.h"
#include "platform/terminal.h"
#include "settings/settings_store.h"
#include "util/format.h"
#include "util/paths.h"

namespace orvane {

namespace {

const QString CommandName = QStringLiteral("totals");

int Usage(QTextStream& err, const QString& problem) {
    err << "orvanectl totals: " << problem << '\n';
    PrintUsage(err, CommandName);
    return CliUsage;
}

// "2024-03" gives the start of 1 March 2024. "2024-3" fails the pattern, "2024-13" and "0000-05"
// the range check. On false monthStart is left as it was.
bool ReadMonth(const QString& text, TDateTime* monthStart) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
    if (year < 1 || month < 1 || month > 12) return false;
    *monthStart = EncodeDateTime(year, month, 1);
    return true;
}

// Pads with zeros to the form ReadMonth accepts: year 2024 and month 3 give "2024-03".
QString MonthText(TDateTime monthStart) {
    int year = 0, month = 0;
    DecodeDate(monthStart, &year, &month, nullptr);
    return QStringLiteral("%1-%2").arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0'));
}

// A stream on a string has no device, and one on a device that is no file fails the cast; both
// count as no terminal, as does a file without a valid handle.
bool IsTerminal(QTextStream& out) {
    const auto* file = qobject_cast<QFileDevice*>(out.device());
    return file && file->handle() >= 0 && IsTerminalDescriptor(file->handle());
}

// The width of a text in a terminal's columns, taken as one per character.
int Width(const QString& text) { return int(text.toUcs4().size()); }

// Tab-separated, or aligned in columns: the names to the left, the figures to the right.
void PrintRows(const QList<QStringList>& rows, int leftColumns, bool aligned, QTextStream& out) {
    if (!aligned) {
        for (const QStringList& row : rows) out << row.join(u'\t') << '\n';
        return;
    }
    // Two passes are needed: the width of a column is known only after every row has been
    // measured.
    QList<int> widths;
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            // Rows may differ in length; the list grows with the longest one, so the second pass
            // finds a width for each cell.
            if (c >= widths.size()) widths.append(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    }
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            // In a column 10 wide, "ab" gets 8 blanks, after it in a left column and before it in
            // the others.
            const QString pad(widths[c] - Width(row[c]), u' ');
            if (c > 0) line += QStringLiteral("  ");
            line += c < leftColumns ? row[c] + pad : pad + row[c];
        }
        out << line << '\n';
    }
}

void PrintTable(const QList<TMonthTotals>& rows, const TKindMoneyAffixes& money,
                TDateTime monthStart, bool aligned, QTextStream& out) {
    out << "Totals of " << MonthText(monthStart) << '\n';
    // The headings are an ordinary first row, so they count for the column widths too.
    QList<QStringList> table = {{QStringLiteral("Connection"), QStringLiteral("User"),
                                 QStringLiteral("Telephone"), QStringLiteral("Telephone cost"),
                                 QStringLiteral("Connected"), QStringLiteral("Connection cost"),
                                 QStringLiteral("Sent"), QStringLiteral("Sent cost"),
                                 QStringLiteral("Received"), QStringLiteral("Received cost"),
                                 QStringLiteral("Traffic cost")}};
    // Appends one row of eleven cells, whose order must match the headings above. The names are
    // passed in separately so that the sum row can use the same code.
    const auto line = [&](const TMonthTotals& r, const QString& conn, const QString& user) {
        table.append(
            {conn, user, FormatSeconds(r.PhoneSeconds), money.Money(PkPhoneTime, r.PhoneCost),
             FormatSeconds(r.RasSeconds), money.Money(PkRasTime, r.RasCost), FormatBytes(r.TxBytes),
             money.Money(PkTxTraffic, r.TxCost), FormatBytes(r.RxBytes),
             money.Money(PkRxTraffic, r.RxCost), money.Money(PkTotalTraffic, r.TrafficCost)});
    };
    for (const TMonthTotals& r : rows) line(r, r.ConnName, r.UserName);
    // Added even when no record fell into the month; the table then holds the headings and this
    // row.
    line(SumOfTotals(rows), QStringLiteral("Total"), QString());
    PrintRows(table, 2, aligned, out);
}

// Seconds, bytes and costs go out as numbers without units or money signs, and there is no sum
// row. QJsonObject writes its keys in alphabetical order, whatever the order of assignment here.
void PrintJson(const QList<TMonthTotals>& rows, TDateTime monthStart, QTextStream& out) {
    QJsonArray list;
    for (const TMonthTotals& r : rows) {
        QJsonObject o;
        o[QStringLiteral("connection")] = r.ConnName;
        o[QStringLiteral("user")] = r.UserName;
        o[QStringLiteral("phoneSeconds")] = r.PhoneSeconds;
        o[QStringLiteral("phoneCost")] = r.PhoneCost;
        o[QStringLiteral("rasSeconds")] = r.RasSeconds;
        o[QStringLiteral("rasCost")] = r.RasCost;
        o[QStringLiteral("txBytes")] = r.TxBytes;
        o[QStringLiteral("txCost")] = r.TxCost;
        o[QStringLiteral("rxBytes")] = r.RxBytes;
        o[QStringLiteral("rxCost")] = r.RxCost;
        o[QStringLiteral("trafficCost")] = r.TrafficCost;
        list.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("month")] = MonthText(monthStart);
    root[QStringLiteral("totals")] = list;
    out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

}  // namespace

int TotalsCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const TSystemClock clock;
    // The default month, overwritten if --month is given. With several --month options the last
    // one counts.
    TDateTime monthStart = MonthStart(clock.Now());
    bool json = false, tsv = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--tsv")) {
            tsv = true;
        } else if (a == QLatin1String("--month")) {
            if (i + 1 >= args.size())
                return Usage(err, QStringLiteral("missing value after --month"));
            // Steps over the value, so the loop does not take it for an argument of its own.
            const QString& v = args[++i];
            if (!ReadMonth(v, &monthStart))
                return Usage(err, QStringLiteral("--month must be YYYY-MM, not \"") + v + u'"');
        } else {
            return Usage(err, QStringLiteral("unknown argument \"") + a + u'"');
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (json && tsv) return Usage(err, QStringLiteral("--json and --tsv exclude each other"));

    TPriceRules rules;
    TSettingsStore store;
    rules.Load(store);

    // Figures from a log that could not be read would be wrong, not empty.
    const QString logName = HomeFile(QStringLiteral("orvane.txt"));
    const QString problem = LogProblem(logName);
    if (!problem.isEmpty()) {
        err << "orvanectl totals: " << problem << '\n';
        return CliFailed;
    }
    TZuLog log(logName, clock);
    log.LoadFile(logName);
    // Read only: the log is never written from here.
    log.SetModified(false);
    // LoadFile's outcome is asked for separately. Without this check a failed load would go on to
    // print totals.
    if (log.LastLoadFailed()) {
        err << "orvanectl totals: cannot read the log " << logName << '\n';
        return CliFailed;
    }

    // The rules must be loaded and the log read before this, as the costs are worked out from
    // both.
    TCostCalculator costs(rules, &log);
    // An empty hook: adding up a month sets off no reminder.
    costs.SetReminderHook([] {});
    const QList<TMonthTotals> rows = MonthTotals(log, costs, monthStart);
    if (json)
        PrintJson(rows, monthStart, out);
    else
        PrintTable(rows, rules.KindMoneyAffixes(), monthStart, !tsv && IsTerminal(out), out);
    return CliOk;
}

}  // namespace orvane
