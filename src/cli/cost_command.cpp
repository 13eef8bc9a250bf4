/*
 * Prices one span of time or one amount of traffic given on the command line and prints the sum.
 * Arguments are read and checked in full before any file is touched; then the rules come from a
 * file or the settings store, and the log is loaded for the time kinds only. The calculator works
 * on both, and the money format is taken from the same rules. The date reader and the rule file
 * loader can also be used from outside.
 */
#include "cli/cost_command.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <limits>
#include <memory>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "cli/cli_commands.h"
#include "log/zu_log.h"
#include "platform/system_clock.h"
#include "settings/settings_store.h"
#include "util/paths.h"

namespace orvane {

namespace {

const QString CommandName = QStringLiteral("cost");

// Gives back CliUsage, so a caller can report a problem and leave in one return statement.
int Usage(QTextStream& err, const QString& problem) {
    err << "orvanectl cost: " << problem << '\n';
    PrintUsage(err, CommandName);
    return CliUsage;
}

// Accepts 0 to max, both included. Text that is no number or overflows 64 bits clears ok, and on
// failure value is left alone.
bool ReadWhole(const QString& text, qint64 max, qint64* value) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

bool ReadIsoDateTime(const QString& text, TDateTime* value) {
    // The time is one optional group and the seconds another inside it, so "2024-03-05",
    // "2024-03-05 7:30" and "2024-03-05T07:30:15" all match, but an hour without minutes does not.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch()) return false;
    // A group that took no part in the match is captured as empty and counts as 0, so a date alone
    // means midnight.
    const auto number = [&m](int n) { return m.captured(n).isEmpty() ? 0 : m.captured(n).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern checks only the count of digits; "2023-02-30" or an hour of 25 gets through it
    // and is stopped here.
    if (!date.isValid() || !time.isValid()) return false;
    // Read as written, without a trip through local time.
    *value = EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                            time.second());
    return true;
}

bool LoadRuleFile(const QString& fileName, TPriceRules& rules, QTextStream& err) {
    QFile file(fileName);
    // Tested before the rules are cleared, so a file that cannot be opened leaves the caller's
    // rules as they were.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    rules.Clear();
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Counted before blank lines are passed over, so the number in the message is the line's
        // place in the file.
        ++lineNumber;
        if (line.isEmpty()) continue;
        auto rule = std::make_unique<TPriceRule>();
        if (!rule->ReadFromString(line)) {
            err << fileName << ':' << lineNumber << ": the checksum does not match; rule skipped\n";
            continue;
        }
        // Must come before Add: the move leaves the pointer empty, and Kind, Prefix and Suffix
        // could no longer be read through it.
        rules.KindMoneyAffixes().Set(rule->Kind, rule->Prefix, rule->Suffix);
        rules.Add(std::move(rule));
    }
    // A read error in the middle gives false too, though the rules of the lines before it have
    // been added by then.
    return file.error() == QFileDevice::NoError;
}

int CostCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString entry, rulesFile;
    bool haveEntry = false, haveKind = false, haveStart = false, haveSeconds = false,
         haveBytes = false, haveRules = false;
    int kind = 0;
    TDateTime start = 0;
    qint64 seconds = 0, bytes = 0;

    // Arguments come in pairs of option and value, in any order. An option given again overwrites
    // the earlier value, unlike in SplitOptions, where a repeat is refused.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        static const QStringList known = {QStringLiteral("--entry"), QStringLiteral("--kind"),
                                          QStringLiteral("--start"), QStringLiteral("--seconds"),
                                          QStringLiteral("--bytes"), QStringLiteral("--rules")};
        if (!known.contains(a)) return Usage(err, QStringLiteral("unknown argument \"") + a + u'"');
        if (i + 1 >= args.size()) return Usage(err, QStringLiteral("missing value after ") + a);
        const QString& v = args[++i];
        if (a == QLatin1String("--entry")) {
            entry = v;
            haveEntry = true;
        } else if (a == QLatin1String("--kind")) {
            qint64 k = 0;
            if (!ReadWhole(v, PriceKindCount - 1, &k))
                return Usage(err, QStringLiteral("--kind must be 0 to 4, not \"") + v + u'"');
            kind = int(k);
            haveKind = true;
        } else if (a == QLatin1String("--start")) {
            if (!ReadIsoDateTime(v, &start))
                return Usage(
                    err,
                    QStringLiteral("--start must be \"YYYY-MM-DD HH:MM:SS\", not \"") + v + u'"');
            haveStart = true;
        } else if (a == QLatin1String("--seconds")) {
            // The bound is that of the 32-bit parameter the seconds are cast to for TimeCost, so
            // the cast below cannot cut anything off.
            if (!ReadWhole(v, std::numeric_limits<int32_t>::max(), &seconds))
                return Usage(
                    err, QStringLiteral("--seconds must be a whole number of seconds, not \"") + v +
                             u'"');
            haveSeconds = true;
        } else if (a == QLatin1String("--bytes")) {
            if (!ReadWhole(v, std::numeric_limits<qint64>::max(), &bytes))
                return Usage(
                    err,
                    QStringLiteral("--bytes must be a whole number of bytes, not \"") + v + u'"');
            haveBytes = true;
        } else {  // --rules
            rulesFile = v;
            haveRules = true;
        }
    }
    if (!haveEntry) return Usage(err, QStringLiteral("--entry is missing"));
    if (!haveKind) return Usage(err, QStringLiteral("--kind is missing"));
    if (!haveStart) return Usage(err, QStringLiteral("--start is missing"));
    const bool timeKind = kind == PkPhoneTime || kind == PkRasTime;
    // Equality catches both wrong cases at once: neither amount given, or both. The two tests
    // after it can then rely on exactly one being there.
    if (haveSeconds == haveBytes)
        return Usage(err, QStringLiteral("give either --seconds or --bytes"));
    if (timeKind && !haveSeconds)
        return Usage(err, QStringLiteral("kinds 0 and 1 price --seconds"));
    if (!timeKind && !haveBytes) return Usage(err, QStringLiteral("kinds 2 to 4 price --bytes"));

    TPriceRules rules;
    if (haveRules) {
        // Skipped lines do not fail the command: damaged rules are reported, and the price is
        // worked out under the rest.
        if (!LoadRuleFile(rulesFile, rules, err)) {
            err << "orvanectl cost: cannot read " << rulesFile << '\n';
            return CliFailed;
        }
    } else {
        TSettingsStore store;
        rules.Load(store);
    }

    // The log only feeds the month quotas; it is read, never written.
    const QString logName = HomeFile(QStringLiteral("orvane.txt"));
    const TSystemClock clock;
    TZuLog log(logName, clock);
    // Traffic kinds never load the log. For the time kinds a missing file is no failure either;
    // the calculator then simply works on a log into which nothing was loaded.
    if (timeKind && QFileInfo(logName).isFile()) log.LoadFile(logName);
    // Figures from a log that could not be read would be wrong, not empty.
    if (log.LastLoadFailed()) return CliFailed;
    log.SetModified(false);

    TCostCalculator costs(rules, &log);
    // The hook does nothing, so a reminder raised during the calculation has no effect here.
    costs.SetReminderHook([] {});
    const double cost = timeKind
                            ? costs.TimeCost(entry, kind, int32_t(seconds), start, false, false)
                            : costs.TrafficCost(entry, kind, double(bytes), start);
    // The kind picks the prefix and suffix around the sum; with --rules they are the ones
    // LoadRuleFile set from the file's rules.
    out << rules.KindMoneyAffixes().Money(kind, cost) << '\n';
    return CliOk;
}

}  // namespace orvane
