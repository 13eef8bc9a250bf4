/*
 * Holds the table of commands and runs the one named by the first argument. The dispatcher, the
 * help command and the usage printer all walk this same table, so a new entry can be run and is
 * listed in the help at once. Usage that was asked for goes to out with CliOk; usage printed
 * because of a wrong call goes to err with CliUsage.
 */
#include "cli/cli_commands.h"

#include "cli/cost_command.h"
#include "cli/exchange_commands.h"
#include "cli/lng_crc_command.h"
#include "cli/totals_command.h"

namespace orvane {

namespace {

// Takes no argument or one command name, compared exactly, case included. The name is checked
// against the table here, because PrintUsage prints nothing for a name it does not find.
int HelpCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() > 1) {
        PrintUsage(err, QStringLiteral("help"));
        return CliUsage;
    }
    if (!args.isEmpty()) {
        for (const TCliCommand& c : CliCommands()) {
            if (c.Name == args.first()) {
                PrintUsage(out, c.Name);
                return CliOk;
            }
        }
        err << "orvanectl: unknown command \"" << args.first() << "\"\n";
        // Without a name this prints the whole list, so the user sees which commands there are to
        // choose from.
        PrintUsage(err);
        return CliUsage;
    }
    PrintUsage(out);
    return CliOk;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference and the
// entries reached through it stay valid. The help entry points to a function that calls back into
// this one; that works because the function runs only after the table is complete.
const QList<TCliCommand>& CliCommands() {
    static const QList<TCliCommand> commands = {
        {QStringLiteral("help"), QStringLiteral("[COMMAND]"),
         QStringLiteral("Shows the commands, or the usage of one command."), HelpCommand},
        {QStringLiteral("lng-crc"), QStringLiteral("FILE [--fix]"),
         QStringLiteral("Prints the checksum of a language file in decimal and $hex.\n"
                        "Fails (exit 1) when the file's CRC line does not match it.\n"
                        "--fix writes the checksum into the CRC line of [Info]."),
         LngCrcCommand},
        {QStringLiteral("cost"),
         QStringLiteral("--entry NAME --kind 0..4 --start \"YYYY-MM-DD HH:MM:SS\" "
                        "(--seconds N | --bytes N) [--rules FILE]"),
         QStringLiteral(
             "Prints the cost of a new span of time (kinds 0 telephone, 1 connection)\n"
             "or of traffic (2 sent, 3 received, 4 total) under the stored price rules,\n"
             "or under the rule strings in FILE, one a line."),
         CostCommand},
        {QStringLiteral("totals"), QStringLiteral("[--month YYYY-MM] [--tsv | --json]"),
         QStringLiteral("Prints the month's telephone and connection time, bytes and costs from\n"
                        "the log, per connection and user (the current month by default):\n"
                        "in aligned columns on a terminal, separated by tabs when piped or\n"
                        "with --tsv, or as JSON."),
         TotalsCommand},
        {QStringLiteral("report"),
         QStringLiteral("[--from DATE] [--to DATE] [--connection C] [--user U] [-o FILE]"),
         QStringLiteral("Writes the HTML report of the log's records that pass the filters (dates\n"
                        "YYYY-MM-DD, all day long; the whole log when none is given) with the\n"
                        "report columns of the settings, to report.htm in the home folder or to\n"
                        "FILE, and puts report.css beside it when none is there."),
         ReportCommand},
        {QStringLiteral("export"),
         QStringLiteral("[--from DATE] [--to DATE] [--connection C] [--user U] FILE"),
         QStringLiteral("Writes every record of the log, or those that pass the filters, to FILE\n"
                        "in the log's own line layout, which import reads."),
         ExportCommand},
        {QStringLiteral("import"), QStringLiteral("FILE"),
         QStringLiteral(
             "Appends the records of FILE (an export or another log) to the log, with\n"
             "the backups and the save. A running Orvane is handed the file and imports\n"
             "it itself; when it does not take it within a few seconds, nothing changes.\n"
             "A running Orvane that writes another log (another ORVANE_HOME) refuses it,\n"
             "and one of another session that holds the home folder's lock orvane.lock\n"
             "gets nothing imported."),
         ImportCommand},
    };
    return commands;
}

// Has two layouts: with an empty name a heading and every command, with a name only that command's
// usage line and its summary, not indented. Callers pass a name that is in the table.
void PrintUsage(QTextStream& stream, const QString& name) {
    if (name.isEmpty()) stream << "Usage: orvanectl COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const TCliCommand& c : CliCommands()) {
        if (!name.isEmpty() && c.Name != name) continue;
        if (name.isEmpty()) {
            stream << "  " << c.Name << ' ' << c.Usage << '\n';
            // The summary is split so that each of its lines gets the indent; the three lines of
            // "cost" would otherwise have only their first one set in.
            for (const QString& line : c.Summary.split(u'\n')) stream << "      " << line << '\n';
        } else {
            stream << "Usage: orvanectl " << c.Name << ' ' << c.Usage << '\n' << c.Summary << '\n';
        }
    }
    // Flushed here, so the text does not wait in the stream's buffer if the caller returns without
    // flushing, as the error paths of RunCli do.
    stream.flush();
}

int RunCli(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        PrintUsage(err);
        return CliUsage;
    }
    // Only the first argument is translated: "--help cost" acts as "help cost", but in "cost
    // --help" the option is passed on to the cost command, which refuses it as an unknown
    // argument.
    const QString name =
        args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
            ? QStringLiteral("help")
            : args.first();
    for (const TCliCommand& c : CliCommands()) {
        if (c.Name == name) {
            // The command gets the arguments without its own name: "cost --kind 0" arrives as
            // "--kind" and "0".
            const int code = c.Run(args.mid(1), out, err);
            // Both streams are flushed before the exit code goes back, so output is written even
            // when the command itself never flushes.
            out.flush();
            err.flush();
            return code;
        }
    }
    err << "orvanectl: unknown command \"" << name << "\"\n";
    PrintUsage(err);
    return CliUsage;
}

}  // namespace orvane
