#include "cli/totals_command.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "cli/cli_commands.h"
#include "log/zu_log.h"
#include "platform/system_clock.h"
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

bool ReadMonth(const QString& text, TDateTime* monthStart) {
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
    if (year < 1 || month < 1 || month > 12) return false;
    *monthStart = EncodeDateTime(year, month, 1);
    return true;
}

QString MonthText(TDateTime monthStart) {
    int year = 0, month = 0;
    DecodeDate(monthStart, &year, &month, nullptr);
    return QStringLiteral("%1-%2").arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0'));
}

int32_t AddSeconds(int32_t a, int32_t b) {
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

void PrintTable(const QList<TMonthTotals>& rows, const TKindMoneyAffixes& money,
                TDateTime monthStart, QTextStream& out) {
    out << "Totals of " << MonthText(monthStart) << '\n';
    out << "Connection\tUser\tTelephone\tTelephone cost\tConnected\tConnection cost\tSent\t"
           "Sent cost\tReceived\tReceived cost\tTraffic cost\n";
    TMonthTotals sum;
    const auto line = [&](const TMonthTotals& r, const QString& conn, const QString& user) {
        out << conn << '\t' << user << '\t' << FormatSeconds(r.PhoneSeconds) << '\t'
            << money.Money(PkPhoneTime, r.PhoneCost) << '\t' << FormatSeconds(r.RasSeconds) << '\t'
            << money.Money(PkRasTime, r.RasCost) << '\t' << FormatBytes(r.TxBytes) << '\t'
            << money.Money(PkTxTraffic, r.TxCost) << '\t' << FormatBytes(r.RxBytes) << '\t'
            << money.Money(PkRxTraffic, r.RxCost) << '\t'
            << money.Money(PkTotalTraffic, r.TrafficCost) << '\n';
    };
    for (const TMonthTotals& r : rows) {
        line(r, r.ConnName, r.UserName);
        sum.PhoneSeconds = AddSeconds(sum.PhoneSeconds, r.PhoneSeconds);
        sum.PhoneCost += r.PhoneCost;
        sum.RasSeconds = AddSeconds(sum.RasSeconds, r.RasSeconds);
        sum.RasCost += r.RasCost;
        sum.TxBytes += r.TxBytes;
        sum.TxCost += r.TxCost;
        sum.RxBytes += r.RxBytes;
        sum.RxCost += r.RxCost;
        sum.TrafficCost += r.TrafficCost;
    }
    line(sum, QStringLiteral("Total"), QString());
}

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

QList<TMonthTotals> MonthTotals(const TZuLog& log, TCostCalculator& costs, TDateTime monthStart) {
    const TDateTime from = MonthStart(monthStart);
    const TDateTime to = MonthEnd(from);
    // One pass, summing as LoggedSeconds, LoggedBytes and LoggedCost do, but
    // with names compared exactly: an empty name is a name here, not "any".
    std::map<std::pair<QString, QString>, TMonthTotals> totals;
    const QList<TLogRecord*> records = log.Records();
    for (const TLogRecord* record : records) {
        if (!record) continue;
        const TDateTime rasStart = RasStartOf(*record);
        const bool phoneIn = from <= record->Start && record->Start <= to;
        const bool rasIn = from <= rasStart && rasStart <= to;
        if (!phoneIn && !rasIn) continue;
        const QString& conn = record->ConnName;
        TMonthTotals& r = totals[{conn, record->UserName}];
        r.ConnName = conn;
        r.UserName = record->UserName;
        if (phoneIn) {
            const int32_t s = SecondsUpTo(record->Start, record->PhoneSeconds, to);
            r.PhoneSeconds = AddSeconds(r.PhoneSeconds, s);
            r.PhoneCost += costs.TimeCost(conn, PkPhoneTime, s, record->Start, false, true);
        }
        if (rasIn) {
            const int32_t s = SecondsUpTo(rasStart, record->RasSeconds, to);
            r.RasSeconds = AddSeconds(r.RasSeconds, s);
            r.RasCost += costs.TimeCost(conn, PkRasTime, s, rasStart, false, true);
            const double tx = double(record->TxBytes), rx = double(record->RxBytes);
            r.TxBytes += tx;
            r.RxBytes += rx;
            r.TxCost += costs.TrafficCost(conn, PkTxTraffic, tx, rasStart);
            r.RxCost += costs.TrafficCost(conn, PkRxTraffic, rx, rasStart);
            r.TrafficCost += costs.TrafficCost(conn, PkTotalTraffic, tx + rx, rasStart);
        }
    }
    QList<TMonthTotals> rows;
    for (const auto& entry : totals) rows.append(entry.second);
    return rows;
}

int TotalsCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    TDateTime monthStart = MonthStart(TSystemClock().Now());
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--month")) {
            if (i + 1 >= args.size())
                return Usage(err, QStringLiteral("missing value after --month"));
            const QString& v = args[++i];
            if (!ReadMonth(v, &monthStart))
                return Usage(err, QStringLiteral("--month must be YYYY-MM, not \"") + v + u'"');
        } else {
            return Usage(err, QStringLiteral("unknown argument \"") + a + u'"');
        }
    }

    TPriceRules rules;
    TSettingsStore store;
    rules.Load(store);

    const QString logName = HomeFile(QStringLiteral("orvane.txt"));
    TZuLog log(logName);
    if (QFileInfo(logName).isFile()) log.LoadFile(logName);
    // Figures from a log that could not be read would be wrong, not empty.
    if (log.LastLoadFailed()) return CliFailed;
    // Read only: the log is never written from here.
    log.SetModified(false);

    TCostCalculator costs(rules, &log);
    costs.SetReminderHook([] {});
    const QList<TMonthTotals> rows = MonthTotals(log, costs, monthStart);
    if (json)
        PrintJson(rows, monthStart, out);
    else
        PrintTable(rows, rules.KindMoneyAffixes(), monthStart, out);
    return CliOk;
}

}  // namespace orvane
