// orvanectl report, export and import on a fixture log: the report's range and
// columns, the filters, the faults of the disk, the command lines refused, and
// the import with and without a running Orvane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "app/orvane_main_form.h"
#include "app/single_instance.h"
#include "browser/log_browser_widget.h"
#include "file_faults.h"
#include "platform/local_user.h"
#include "report/report_menu_widget.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Builds one record of March 2024 with its line break in front, so that calls can be joined to a
// first line or to each other. Day and hour are padded to two digits: anna, Provider, 4, 9, 1500
// gives "anna,Provider,2024-03-04 09:00:00,120,60,1500,2000,modem,ttyS0". The received bytes stay
// at 2000.
QByteArray Line(const char* user, const char* conn, int day, int hour, int tx = 1000) {
    return QStringLiteral("\r\n%1,%2,2024-03-%3 %4:00:00,120,60,%5,2000,modem,ttyS0")
        .arg(QString::fromUtf8(user), QString::fromUtf8(conn))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(tx)
        .toUtf8();
}

// The records of a log or export file: its lines after the first.
QList<QByteArray> RecordLines(const QString& file) {
    // Splitting at the line feed leaves a carriage return at the end of each line, which trimming
    // removes. The first line goes because it holds a time that differs between a log and its
    // export.
    QList<QByteArray> lines = ReadFile(file).split('\n');
    if (!lines.isEmpty()) lines.removeFirst();
    for (QByteArray& l : lines) l = l.trimmed();
    return lines;
}

// Runs the built orvanectl as a child process against settings, a log and a runtime folder that
// are made anew for each test. Nothing but files, environment and the instance socket links the
// two processes, so whatever a test prepares has to be on disk before the child starts.
class OrvanectlExchange : public testing::Test {
  protected:
    void SetUp() override {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        // The child reads the stored settings for itself, so the removal must be written out
        // before it runs.
        store.Sync();
        Runtime = NewTempDir(QStringLiteral("runtime"));
        // Only the owner may enter the folder that is to hold the instance socket; the check after
        // it stops the test if the folder does not count as private.
        QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(IsPrivateFolder(Runtime));
        // Reports and backups left by an earlier test would otherwise pass for the work of this
        // one.
        for (const char* name : {"report.htm", "report.css", "orvane.bak", "orvane.bk$"})
            QFile::remove(HomeFile(QLatin1String(name)));
        // Four records on the 4th, the 5th and twice on the 6th, the last of them at 23:00. The
        // expected ranges, counts and row spans in the tests come from these.
        Log = "[=Created 2024-03-01 00:00:00=]" + Line("anna", "Provider", 4, 9, 1500) +
              Line("bert", "Mobile", 5, 22) + Line("anna", "Mobile", 6, 7) +
              Line("Пётр", "Provider", 6, 23, 3000);
        WriteFile(LogFile(), Log);
    }
    static QString LogFile() { return HomeFile(QStringLiteral("orvane.txt")); }

    // The British locale fixes the form of dates in the reports: the 4th of March is 04/03/2024.
    QList<QPair<QString, QString>> Environment() const {
        // No real Orvane of this user is ever met: the instance lives here.
        return {{QStringLiteral("XDG_RUNTIME_DIR"), Runtime},
                {QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8")}};
    }
    TRun Run(const QStringList& args) const {
        return RunProgram(QStringLiteral(ORVANE_BINARY_DIR "/orvanectl"), args, Environment());
    }
    // Runs it while this process serves its instance socket.
    TRun RunServing(const QStringList& args) const {
        // The child waits for an answer that only this process can give, so a plain blocking wait
        // would leave both waiting for each other. The loop handles events for up to 20 ms, looks
        // at the child for 10 ms, and gives up after 30 seconds.
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Environment()) e.insert(name, value);
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(ORVANE_BINARY_DIR "/orvanectl"), args);
        QElapsedTimer waited;
        waited.start();
        while (p.state() != QProcess::NotRunning && waited.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(10);
        }
        TRun r;
        // A child that crashed has no exit code of its own and gets -1, which none of the expected
        // codes matches.
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    void Option(const char* section, const char* name, const QString& value) {
        TSettingsStore store;
        store.WriteText(QLatin1String(section), QLatin1String(name), value);
        // Without this the child could start before the value has reached the disk.
        store.Sync();
    }

    QString Runtime;
    QByteArray Log;
};

TEST_F(OrvanectlExchange, ReportWithoutOptionsCoversTheWholeLogAllDayLong) {
    const TRun r = Run({QStringLiteral("report")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString file = HomeFile(QStringLiteral("report.htm"));
    EXPECT_EQ(r.Out, QStringLiteral("Report of 4 records written to ") + file + u'\n');
    const QString html = QString::fromUtf8(ReadFile(file));
    // With no range given, the dates come from the log's first and last records, while the times
    // span the whole day and not the hours of those records.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<td class=fcell>&nbsp;&nbsp;04/03/2024</td><td class=fhead>&nbsp;&nbsp;to</td>"
        "<td class=fcell>&nbsp;&nbsp;06/03/2024</td>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<td class=fcell>&nbsp;&nbsp;00:00:00</td><td class=fhead>&nbsp;&nbsp;to</td>"
        "<td class=fcell>&nbsp;&nbsp;23:59:59</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&nbsp;&nbsp;all connections")));
    // The shipped texts, log order, and the day of the 6th shared by two rows.
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>Connection report</h1>")));
    // Both records of the 6th share one date cell, hence the span of 2.
    EXPECT_TRUE(html.contains(QStringLiteral("<td rowspan=2 class=rcell1>06/03/2024</td>")));
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("report.css"))),
              ReadFile(SourceDataDir() + QStringLiteral("/report.css")));
    // Read only: the log is as it was.
    EXPECT_EQ(ReadFile(LogFile()), Log);
}

// A stored language without a file: the report in the one a first start takes.
TEST_F(OrvanectlExchange, ReportWithAnUnknownStoredLanguageTakesTheFirstStartsOne) {
    {
        // The name is well formed but no language file belongs to it. The store is closed again
        // before the child starts.
        TSettingsStore store;
        store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("XX"));
        store.Sync();
    }
    const TRun r = Run({QStringLiteral("report")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("report.htm"))))
                    .contains(QStringLiteral("<h1>Connection report</h1>")));
}

TEST_F(OrvanectlExchange, ReportTakesTheFiltersAndTheColumnsOfTheSettings) {
    // Switches the date column off and the one for the total volume on; the checks on rcell1 and
    // on the last cell of the row below depend on these two.
    Option("Report", "Column0", QStringLiteral("0"));
    Option("Report", "Column10", QStringLiteral("1"));
    Option("Options", "CSS2Browser", QStringLiteral("0"));
    const QString folder = NewTempDir(QStringLiteral("out"));
    // Anna has records on the 4th and the 6th. The start date drops the first, so one row must
    // remain.
    const TRun r = Run({QStringLiteral("report"), QStringLiteral("--user"), QStringLiteral("anna"),
                        QStringLiteral("--from"), QStringLiteral("2024-03-05"),
                        QStringLiteral("-o"), folder + QStringLiteral("/mine.htm")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString html = QString::fromUtf8(ReadFile(folder + QStringLiteral("/mine.htm")));
    EXPECT_TRUE(html.contains(QStringLiteral("&nbsp;&nbsp;anna</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&nbsp;&nbsp;05/03/2024</td>")));
    // One record (anna on the 6th at 07:00), no date column, the total volume.
    EXPECT_EQ(html.count(QStringLiteral("<tr valign=center><td class=rcell2>07:00:00</td>")), 1);
    EXPECT_FALSE(html.contains(QStringLiteral("rcell1")));
    // Sent and received bytes together, counted in units of 1024: 1000 + 2000 = 3000, and 3000 /
    // 1024 = 2.93.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=rcell2>2.93kb</td></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<table border=1 width=100%")));
    // The style sheet goes beside a report elsewhere too.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/report.css")).isFile());
}

TEST_F(OrvanectlExchange, AReportOrExportThatCannotBeWrittenFailsAndLeavesTheOlderFile) {
    const QString folder = NewTempDir(QStringLiteral("out"));
    for (const QString& command : {QStringLiteral("report"), QStringLiteral("export")}) {
        SCOPED_TRACE(command.toStdString());
        const QString file = WriteFile(folder + u'/' + command + QStringLiteral(".old"), "older");
        TRun r;
        {
            // 64 bytes hold the first line of an export, 32 bytes long, but no record after it, so
            // the write breaks off midway and not at the start.
            TFileSizeLimit full(64);  // the child inherits it: a full disk
            // A report takes its target through an option, an export as a plain argument.
            r = Run(command == QLatin1String("report")
                        ? QStringList{command, QStringLiteral("-o"), file}
                        : QStringList{command, file});
        }
        // Code 1 stands for work that failed; a command line that is not understood gives 2, as
        // the test of refused lines expects.
        EXPECT_EQ(r.Code, 1);
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("orvanectl ") + command +
                                     QStringLiteral(": cannot write ") + file))
            << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
        EXPECT_EQ(ReadFile(file), "older");
    }
}

TEST_F(OrvanectlExchange, ExportWritesEveryRecordOrThoseThatPass) {
    const QString folder = NewTempDir(QStringLiteral("out"));
    TRun r = Run({QStringLiteral("export"), folder + QStringLiteral("/all.txt")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out,
              QStringLiteral("4 records exported to ") + folder + QStringLiteral("/all.txt\n"));
    EXPECT_TRUE(ReadFile(folder + QStringLiteral("/all.txt")).startsWith("[*Exported "));
    // The export must repeat the log's records in the same order and the same date form; only the
    // first lines differ.
    EXPECT_EQ(RecordLines(folder + QStringLiteral("/all.txt")), RecordLines(LogFile()));

    // The last day counts in full: the record of the 6th at 23:00 still passes. Of the three
    // records not dated the 5th, anna's of the 6th falls out by its connection.
    r = Run({QStringLiteral("export"), QStringLiteral("--connection"), QStringLiteral("Provider"),
             QStringLiteral("--to"), QStringLiteral("2024-03-06"),
             folder + QStringLiteral("/provider.txt")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QList<QByteArray> lines = RecordLines(folder + QStringLiteral("/provider.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("anna,Provider,"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Пётр,Provider,").toUtf8()));
}

TEST_F(OrvanectlExchange, CommandLinesThatMakeNoSenseAreRefused) {
    // The cases cover a month 13, a date with a time, a range that ends before it begins, an
    // option without its value, an unknown option, a stray argument, too few and too many files,
    // and options that belong to another command.
    const QStringList cases[] = {
        {QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2024-13-01")},
        {QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2024-03-06 10:00")},
        {QStringLiteral("report"), QStringLiteral("--from"), QStringLiteral("2024-03-06"),
         QStringLiteral("--to"), QStringLiteral("2024-03-05")},
        {QStringLiteral("report"), QStringLiteral("--user")},
        {QStringLiteral("report"), QStringLiteral("--month"), QStringLiteral("2024-03")},
        {QStringLiteral("report"), QStringLiteral("stray")},
        {QStringLiteral("export")},
        {QStringLiteral("export"), QStringLiteral("a.txt"), QStringLiteral("b.txt")},
        {QStringLiteral("export"), QStringLiteral("-o"), QStringLiteral("a.txt")},
        {QStringLiteral("import")},
        {QStringLiteral("import"), QStringLiteral("--user"), QStringLiteral("x")},
    };
    for (const QStringList& args : cases) {
        const TRun r = Run(args);
        EXPECT_EQ(r.Code, 2) << args.join(u' ').toStdString();
        // The answer must show the usage of the command that was tried, which is the first word of
        // each case.
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Usage: orvanectl ") + args.first()))
            << args.join(u' ').toStdString() << ": " << r.Err.toStdString();
    }
    const TRun help = Run({QStringLiteral("help")});
    for (const char* usage :
         {"report [--from DATE] [--to DATE] [--connection C] [--user U] [-o FILE]",
          "export [--from DATE] [--to DATE] [--connection C] [--user U] FILE", "import FILE"})
        EXPECT_TRUE(help.Out.contains(QLatin1String(usage))) << usage;
}

TEST_F(OrvanectlExchange, ImportWithoutARunningOrvaneAppendsWithTheBackups) {
    // The broken line stands between two good ones, so the count of 2 shows that reading goes on
    // after it.
    const QString file =
        WriteFile(NewTempDir(QStringLiteral("in")) + QStringLiteral("/in.txt"),
                  "[*Exported 2024-03-13 10:00:00*]" + Line("carl", "Satellite", 7, 8) +
                      "\r\nbroken,line" + Line("carl", "Satellite", 8, 8));
    TRun r = Run({QStringLiteral("import"), file});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("2 records imported from ") + file + u'\n');
    const QList<QByteArray> lines = RecordLines(LogFile());
    // The four records of the log and the two new ones, which come last; the next line needs index
    // 4 to exist.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[4].startsWith("carl,Satellite,"));
    // The backup must equal the old log byte for byte, its creation line included, while the log
    // itself gets a new one.
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("orvane.bak"))), Log);
    EXPECT_TRUE(ReadFile(LogFile()).startsWith("[=Created "));
    EXPECT_FALSE(ReadFile(LogFile()).startsWith("[=Created 2024-03-01 00:00:00=]"));

    // A file that is not there changes nothing.
    const QByteArray now = ReadFile(LogFile());
    // A missing file is refused before the log is touched: not even the creation line changes, as
    // it does after an import.
    r = Run({QStringLiteral("import"), file + QStringLiteral(".gone")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("no such file"))) << r.Err.toStdString();
    EXPECT_EQ(ReadFile(LogFile()), now);
}

// The instance's own records and the imported ones all reach the log: the
// running Orvane imports the file itself, between two calls it logs.
TEST_F(OrvanectlExchange, ImportWithARunningOrvaneHandsTheFileToIt) {
    TMessageBoxRecorder boxes;
    // The first number of each line is the second at which it happens: one call ends at 5, the
    // other runs from 20 to 25. The import falls between them.
    TTestCore core(QStringLiteral(R"(
0    appear 1 "Dial-up" modem ttyS0 Connected
0    rate 1 1000 4000
5    disappear 1
20   appear 2 "Dial-up" modem ttyS0 Connected
25   disappear 2
)"));
    TOrvaneMainForm form(*core.Core);
    // Folder and name must be those the child works out from its environment, or it would find no
    // running instance and write to the log itself.
    TSingleInstance instance(Runtime, TSingleInstance::InstanceName(false));
    ASSERT_EQ(instance.Listen(), TSingleInstance::TListenResult::Listening);
    form.ReportMenus()->ServeImports(instance);
    // Each round plays one second: the loop ticks, the events are handled, then the clock moves
    // on. Ten rounds cover seconds 0 to 9, the twenty after the import cover 10 to 29.
    const auto tick = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            core.Core->Loop().Tick();
            QApplication::processEvents();
            core.Clock.AdvanceMs(1000);
        }
    };
    tick(10);
    // The four records of the fixture and the first call, which ended at second 5.
    ASSERT_EQ(core.Core->Log().Count(), 5);
    // This file has no first line of its own, just an empty one, and both records must be taken
    // all the same.
    const QString file =
        WriteFile(NewTempDir(QStringLiteral("in")) + QStringLiteral("/in.txt"),
                  Line("carl", "Satellite", 7, 8) + Line("carl", "Satellite", 8, 8));
    const TRun r = RunServing({QStringLiteral("import"), file});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("2 records imported from ") + file +
                         QStringLiteral(" by the running Orvane\n"));
    // The records are in the memory of the running instance as soon as the child has its answer;
    // had the child only changed the file, the count would still be 5.
    EXPECT_EQ(core.Core->Log().Count(), 7);
    tick(20);
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    const QList<QByteArray> lines = RecordLines(LogFile());
    // 4 + 1 + 2 + 1. The second call is logged after the import and must follow the imported
    // records; a save from an outdated list would have lost them.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[4].contains(",Dial-up,"));
    EXPECT_TRUE(lines[5].startsWith("carl,Satellite,"));
    EXPECT_TRUE(lines[6].startsWith("carl,Satellite,"));
    EXPECT_TRUE(lines[7].contains(",Dial-up,"));
    // The tree knows the imported connection.
    EXPECT_TRUE(form.Browser()->Browser().Tree().FindTreeNode(nullptr, QString(),
                                                              QStringLiteral("Satellite")));
}

// A running Orvane that cannot take the file in time (a dialog of it is up)
// leaves everything as it was, also once it could.
TEST_F(OrvanectlExchange, ImportRefusesWhenTheRunningOrvaneDoesNotTakeTheFile) {
    TSingleInstance instance(Runtime, TSingleInstance::InstanceName(false));
    ASSERT_EQ(instance.Listen(), TSingleInstance::TListenResult::Listening);
    bool ready = false;
    int imports = 0;
    // The first function does the import and is merely counted here; the second says whether a
    // file can be taken at the moment, and answers no until the child has given up.
    instance.SetImportHandler(
        [&](const QString&) {
            ++imports;
            return TSingleInstance::TImportAnswer{true, 1, QString()};
        },
        [&] { return ready; });
    const QString file = WriteFile(NewTempDir(QStringLiteral("in")) + QStringLiteral("/in.txt"),
                                   Line("carl", "Satellite", 7, 8));
    const TRun r = RunServing({QStringLiteral("import"), file});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("did not take the file within 5 seconds")))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("nothing was imported")));
    // From here on the instance could take the file, but the child has already reported that
    // nothing was imported. Events run for another half second, and a request served this late
    // would raise the count.
    ready = true;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(ReadFile(LogFile()), Log);
}

}  // namespace
