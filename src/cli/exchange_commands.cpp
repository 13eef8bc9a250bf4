/*
 * Runs three orvanectl subcommands without a window: a report and an export that read the log, and
 * an import that adds to it. Report and export load the log, turn the selection options into a
 * filter, pick the matching rows and hand them to a writer. Import tries the run lock first: if it
 * gets it, it takes the home folder's lock too and imports in this process; otherwise it sends the
 * file to the running instance and tries again while none answers. Results go to out, problems to
 * err, and the returned code tells the outcome.
 */
#include "cli/exchange_commands.h"

#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include "accounting/cost.h"
#include "accounting/price_rule.h"
#include "app/single_instance.h"
#include "browser/record_costs.h"
#include "cli/cli_commands.h"
#include "cli/cli_log.h"
#include "lang/lng_list.h"
#include "log/zu_log.h"
#include "platform/run_lock.h"
#include "platform/safe_file.h"
#include "platform/system_clock.h"
#include "report/log_exchange.h"
#include "report/report_file.h"
#include "report/report_writer.h"
#include "settings/options.h"
#include "settings/options_ini.h"
#include "settings/settings_store.h"
#include "util/message_box.h"
#include "util/paths.h"

namespace orvane {

namespace {

// Prints and returns the code in one call, so a caller can end with a single return. The usage
// text follows because the command line itself was wrong.
int Usage(const QString& command, QTextStream& err, const QString& problem) {
    err << "orvanectl " << command << ": " << problem << '\n';
    PrintUsage(err, command);
    return CliUsage;
}

// For failures once the arguments were accepted: the reason alone, without the usage text.
int Fail(const QString& command, QTextStream& err, const QString& problem) {
    err << "orvanectl " << command << ": " << problem << '\n';
    return CliFailed;
}

// How long an import waits for the holder of the lock to answer or let go.
constexpr int LockAttempts = 25;
// Pause after each unanswered attempt: 25 pauses of 200 ms make 5000 ms. The same product is the
// wait for the home folder's lock.
constexpr unsigned long LockRetryMs = 200;

QString LogFileName() { return HomeFile(QStringLiteral("orvane.txt")); }

// The log read whole, or the reason why not. Read only: it is never saved from here.
bool LoadLog(TZuLog& log, QString* problem) {
    *problem = LogProblem(log.FileName());
    if (!problem->isEmpty()) return false;
    // Must exist before the load, to collect the messages it raises for the error text. A box text
    // "cannot open\rno access" adds ": no access", the part after its last carriage return.
    TDeferredMessageBoxes boxes;
    log.LoadFile(log.FileName());
    // Cleared before success or failure is decided, so the log carries no pending change on either
    // path.
    log.SetModified(false);
    if (!log.LastLoadFailed()) return true;
    *problem = QStringLiteral("cannot read the log ") + log.FileName();
    // The last line of the log's box is the system's reason.
    for (const TMessageBoxRequest& box : boxes.Take())
        *problem += QStringLiteral(": ") + box.Text.section(u'\r', -1);
    return false;
}

// The selection and the one file name the command takes (or none).
bool ReadArguments(const QString& command, const QStringList& args, const QStringList& extra,
                   int files, TRecordSelection* selection, QHash<QString, QString>* values,
                   QString* file, QTextStream& err, int* code) {
    // On false the problem has been printed and code holds the exit code; on true code keeps the
    // caller's value.
    QStringList rest;
    QString problem;
    if (!SplitOptions(args, SelectionOptions + extra, values, &rest, &problem) ||
        !ReadSelection(*values, selection, &problem)) {
        *code = Usage(command, err, problem);
        return false;
    }
    // With files 1 and the arguments a.txt b.txt, the first surplus one is rest.value(1), so b.txt
    // is named; with files 0 it is rest.value(0).
    if (rest.size() != files) {
        *code = Usage(command, err,
                      rest.size() < files
                          ? QStringLiteral("the file name is missing")
                          : QStringLiteral("unknown argument \"") + rest.value(files) + u'"');
        return false;
    }
    // With files 0 the list is empty here, so first() must not be called and the caller's string
    // stays as it was.
    if (files > 0) *file = rest.first();
    return true;
}

}  // namespace

int ReportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("report");
    const QString output = QStringLiteral("-o");
    TRecordSelection selection;
    QHash<QString, QString> values;
    QString noFile;
    int code = CliOk;
    if (!ReadArguments(command, args, {output}, 0, &selection, &values, &noFile, err, &code))
        return code;
    // A name given with -o is made absolute against the current folder, so the messages below show
    // the full path.
    const QString file = values.contains(output)
                             ? QFileInfo(values.value(output)).absoluteFilePath()
                             : HomeFile(QLatin1String(ReportHtmlName));

    // Options and rules are declared before the log and the calculator that are given them, and so
    // outlive both.
    TSettingsStore store;
    TOptions options;
    LoadIni(store, options);
    TPriceRules rules;
    rules.Load(store);
    TLngList languages;
    const QString stored =
        store.ReadText(QStringLiteral("Main"), QStringLiteral("Language"), QString());
    // A failed scan gives -1, and the check below treats any negative index as no language.
    const int language =
        languages.Scan() ? ChooseShownLanguage(languages, stored, QLocale::system()) : -1;
    if (language < 0)
        return Fail(
            command, err,
            QStringLiteral("no language file for the report's texts in ") + languages.Folder());
    // The writer below is given the list itself, so the language has to be selected before the
    // report is written.
    languages.Select(language);

    const TSystemClock clock;
    TZuLog log(LogFileName(), clock, &options);
    QString problem;
    if (!LoadLog(log, &problem)) return Fail(command, err, problem);

    // Built after the load because it takes the log as input. It serves twice: to pick the rows
    // and to fill the filter passed to the report.
    const TRecordFilter filter = SelectionFilter(selection, log, clock.Now());
    const std::vector<uint32_t> rows = FilteredRows(log, filter);
    TCostCalculator costs(rules, &log);
    // An empty hook, so working out the costs of logged records sets off no reminder here.
    costs.SetReminderHook([] {});
    // The cache is given the log and the calculator, and the writer the cache; this order of
    // declarations keeps each alive as long as its user.
    TRecordCostCache cache(log, costs);
    TReportWriter writer(languages, rules.KindMoneyAffixes(), cache);
    writer.Columns = TReportColumns::FromOptions(options);
    writer.Css2Browser = options.CSS2Browser();
    const TReportFilter shown{filter.UserName, filter.ConnName,  filter.FirstDate,
                              filter.LastDate, filter.FirstTime, filter.LastTime};
    TFileError error;
    if (!SaveReport(file, writer, log, rows, shown, &error))
        return Fail(command, err,
                    QStringLiteral("cannot write ") + file + QStringLiteral(": ") + error.Reason);
    out << "Report of " << rows.size() << " records written to " << file << '\n';
    return CliOk;
}

int ExportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("export");
    TRecordSelection selection;
    QHash<QString, QString> values;
    QString file;
    int code = CliOk;
    if (!ReadArguments(command, args, {}, 1, &selection, &values, &file, err, &code)) return code;
    file = QFileInfo(file).absoluteFilePath();

    const TSystemClock clock;
    // Made without options, unlike the report's log, since an export loads no settings.
    TZuLog log(LogFileName(), clock);
    QString problem;
    if (!LoadLog(log, &problem)) return Fail(command, err, problem);
    const std::vector<uint32_t> rows =
        FilteredRows(log, SelectionFilter(selection, log, clock.Now()));
    const TExportResult result = ExportRecords(log, rows, file, clock.Now());
    if (!result.Ok)
        return Fail(
            command, err,
            QStringLiteral("cannot write ") + file + QStringLiteral(": ") + result.Error.Reason);
    // The count comes from ExportRecords, not from the number of rows handed to it.
    out << result.Count << " records exported to " << file << '\n';
    return CliOk;
}

namespace {

// No Orvane runs and the lock is ours: the import as the program makes it.
int ImportHere(const QString& command, const QString& file, QTextStream& out, QTextStream& err) {
    // Precondition: the callers hold the run lock and the home folder's lock until this returns.
    // Nothing here checks it.
    TSettingsStore store;
    TOptions options;
    LoadIni(store, options);
    const TSystemClock clock;
    TZuLog log(LogFileName(), clock, &options);
    QString opening;
    {
        // The block ends the collecting of messages before the import starts.
        TDeferredMessageBoxes boxes;
        log.Open(clock.Now());
        // Flattens each message to one line: "a\rb" becomes "a b ", and the trim further down
        // drops the last blank.
        for (const TMessageBoxRequest& box : boxes.Take())
            opening += QString(box.Text).replace(u'\r', u' ') + u' ';
    }
    const TQuietImport quiet = ImportRecordsQuietly(log, file);
    const QString problem = QString(opening + quiet.Problem).trimmed();
    // Saved decides whether the import counts as done. The failure text joins the messages of the
    // opening and of the import, as either may hold the reason.
    if (!quiet.Result.Saved)
        return Fail(
            command, err,
            QStringLiteral("nothing was imported from ") + file + QStringLiteral(": ") + problem);
    out << quiet.Result.Count << " records imported from " << file << '\n';
    // A problem after a successful save still gives CliFailed, although the count was printed. The
    // records are in the log by then, so running the command again may append them twice.
    if (!quiet.Problem.isEmpty()) return Fail(command, err, quiet.Problem);
    return CliOk;
}

// The answer of the running instance; false with NoInstance, when none answered.
bool ImportThere(const QString& command, const QString& file, TSingleInstance& instance,
                 QTextStream& out, QTextStream& err, int* code) {
    const TSingleInstance::TImportReply reply =
        instance.SendImport(file, TSingleInstance::DefaultImportWaitMs, LogFileName());
    switch (reply.Result) {
        // The one result that leaves code unset and lets the caller try again.
        case TSingleInstance::TImportResult::NoInstance:
            return false;
        case TSingleInstance::TImportResult::Imported:
            out << reply.Count << " records imported from " << file << " by the running Orvane\n";
            *code = reply.Problem.isEmpty() ? CliOk : Fail(command, err, reply.Problem);
            return true;
        case TSingleInstance::TImportResult::Failed:
            *code = Fail(command, err,
                         QStringLiteral("the running Orvane imported nothing from ") + file +
                             QStringLiteral(": ") + reply.Problem);
            return true;
        // Returns true like the other final results, so the caller does not send the file again
        // after this long wait.
        case TSingleInstance::TImportResult::NoAnswer:
            *code = Fail(command, err,
                         QStringLiteral("the running Orvane did not take the file within %1 "
                                        "seconds (a dialog of it may be open); nothing was "
                                        "imported")
                             .arg(TSingleInstance::DefaultImportWaitMs / 1000));
            return true;
        // The outcome is unknown, so the message claims neither success nor failure. Returning
        // true also prevents another attempt, which might append the same records twice.
        case TSingleInstance::TImportResult::Lost:
            break;
    }
    *code = Fail(command, err,
                 QStringLiteral("the running Orvane took the file but did not answer; see in its "
                                "log whether the records of ") +
                     file + QStringLiteral(" are there"));
    return true;
}

// No instance answers here, but one started in another session (another
// $XDG_RUNTIME_DIR) may write the same log: its home folder's lock says so.
int ImportUnderTheHomeLock(const QString& command, const QString& file, TSingleInstance& instance,
                           QTextStream& out, QTextStream& err) {
    const QString home = HomeFolder();
    // Called with the run lock already held, so the two locks are taken in that order. Waits up to
    // 25 * 200 = 5000 ms for the second.
    switch (instance.LockHomeFolder(home, LockAttempts * int(LockRetryMs))) {
        case TRunLock::TResult::Taken:
            return ImportHere(command, file, out, err);
        case TRunLock::TResult::HeldByAnother:
            return Fail(command, err,
                        QStringLiteral("another Orvane uses the folder %1 and cannot be reached "
                                       "from here (it was started in another session or with "
                                       "another environment); nothing was imported")
                            .arg(home));
        case TRunLock::TResult::Failed:
            break;
    }
    return Fail(command, err, instance.ErrorText() + QStringLiteral("; nothing was imported"));
}

}  // namespace

int ImportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString command = QStringLiteral("import");
    QHash<QString, QString> values;
    QStringList rest;
    QString problem;
    if (!SplitOptions(args, {}, &values, &rest, &problem)) return Usage(command, err, problem);
    if (rest.size() != 1)
        return Usage(command, err,
                     rest.isEmpty() ? QStringLiteral("the file name is missing")
                                    : QStringLiteral("unknown argument \"") + rest.value(1) + u'"');
    // The running instance works in a folder of its own.
    const QString file = QFileInfo(rest.first()).absoluteFilePath();
    // Checked before any lock is tried, so a wrong name fails at once instead of after the
    // waiting.
    const TFileError check = CheckFileName(file);
    if (!check.Ok())
        return Fail(command, err,
                    QStringLiteral("cannot read ") + file + QStringLiteral(": ") +
                        (check.Fault == TFileFault::Missing ? QStringLiteral("no such file")
                                                            : check.Reason));

    QString why;
    const QString folder = TSingleInstance::InstanceFolder(&why);
    // Without this folder there is no lock to ask, and importing anyway could write a log that a
    // running Orvane has open.
    if (folder.isEmpty())
        return Fail(
            command, err,
            QStringLiteral("cannot tell whether Orvane runs (%1); nothing was imported").arg(why));
    TSingleInstance instance(folder, TSingleInstance::InstanceName(false));
    // Whoever holds the run lock writes the log: a running Orvane is handed the
    // file. A holder that does not answer is an Orvane still starting or
    // another import, and is given a moment.
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        // A new object for each attempt. After Taken it stays in scope until
        // ImportUnderTheHomeLock has returned, and so spans the whole import.
        TRunLock lock;
        switch (lock.Take(instance.LockFileName(), &why)) {
            case TRunLock::TResult::Taken:
                return ImportUnderTheHomeLock(command, file, instance, out, err);
            case TRunLock::TResult::Failed:
                return Fail(command, err,
                            QStringLiteral("cannot take Orvane's lock %1: %2; nothing was imported")
                                .arg(instance.LockFileName(), why));
            // Leaves the switch but not the loop: the holder is asked next.
            case TRunLock::TResult::HeldByAnother:
                break;
        }
        int code = CliOk;
        if (ImportThere(command, file, instance, out, err, &code)) return code;
        // The holder may let go during the pause, so the next pass starts with the lock again and
        // not with the request.
        QThread::msleep(LockRetryMs);
    }
    return Fail(command, err,
                QStringLiteral("Orvane's lock %1 is held by a process that does not answer (an "
                               "Orvane starting, or another import); nothing was imported")
                    .arg(instance.LockFileName()));
}

}  // namespace orvane
