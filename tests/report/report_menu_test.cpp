// "&Report...", "&Export..." and "&Import..." in the main window, on the
// offscreen platform: the entries, the report written and opened, the file
// dialogs and what they remember, the rows by focus, the boxes and when they
// come, the faults of the disk, and the quiet import of orvanectl.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/orvane_main_form.h"
#include "browser/log_browser_widget.h"
#include "file_faults.h"
#include "report/report_menu_widget.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Gives one record with its line break in front and none behind, so that records can be appended
// to a heading line or to each other. Line("carl", "Satellite", 7, 5) is a break and then
// carl,Satellite,2024-03-07 09:00:00,120,60,5,2000,modem,ttyS0.
QByteArray Line(const char* user, const char* conn, int day, int tx) {
    return QStringLiteral("\r\n%1,%2,2024-03-%3 09:00:00,120,60,%4,2000,modem,ttyS0")
        .arg(QLatin1String(user), QLatin1String(conn))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(tx)
        .toUtf8();
}

// Runs the real main form with message boxes recorded and the browser and file dialogs replaced by
// lambdas, so no test waits for a user. All tests but the menu one call FirstTick(), because the
// log is opened only there.
class ReportMenus : public testing::Test {
  protected:
    void SetUp() override {
        // What an earlier test left in the settings must go before the core and the form are made:
        // the export test expects the first name proposed to be export.txt in the home folder, not
        // a remembered one.
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        for (const char* name : {"report.htm", "report.css", "export.txt", "orvane.bak"})
            QFile::remove(HomeFile(QLatin1String(name)));
        // Six records on 1 to 6 March with 1000 to 1005 bytes sent. Even i gives anna and odd i
        // bert; i = 0 and 3 give Provider, the other four Mobile.
        QByteArray log = "[=Created 2024-03-01 00:00:00=]";
        for (int i = 0; i < 6; ++i)
            log += Line(i % 2 ? "bert" : "anna", i % 3 ? "Mobile" : "Provider", 1 + i, 1000 + i);
        WriteFile(HomeFile(QStringLiteral("orvane.txt")), log);
        Core = std::make_unique<TTestCore>();
        Form = std::make_unique<TOrvaneMainForm>(*Core->Core);
        Form->resize(900, 400);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Export looks at the focus and the shortcut is matched in the active window, so the form
        // has to be active before a test sets a focus or sends Ctrl+R.
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        R().OpenUrl = [this](const QUrl& url) {
            Opened.append(url);
            return true;
        };
        // Keeps each request for the checks and answers at once with Answer. An empty Answer is
        // what a cancelled dialog gives.
        R().ChooseFile = [this](const TReportMenuWidget::TFileDialogRequest& request) {
            Asked.append(request);
            return Answer;
        };
    }
    // The form was made with a reference to the core, so it goes first.
    void TearDown() override {
        Form.reset();
        Core.reset();
    }
    void FirstTick() {
        Core->Core->Loop().Tick();
        Dispatch();
    }
    TReportMenuWidget& R() { return *Form->ReportMenus(); }
    TLogBrowserWidget& W() { return *Form->Browser(); }
    TLogBrowser& B() { return W().Browser(); }
    void Dispatch() {
        QApplication::processEvents();
        B().Dispatcher().Run();
    }
    void SelectRows(int first, int last) {
        QAbstractItemModel* model = W().List->model();
        W().List->selectionModel()->select(
            QItemSelection(model->index(first, 0), model->index(last, model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Takes the first field of each line after the heading. A line break at the end of the file
    // would add an empty name, so comparing the whole list also checks that the file ends with its
    // last record.
    QStringList ExportedUsers(const QString& file) {
        QStringList users;
        const QList<QByteArray> lines = ReadFile(file).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            users << QString::fromUtf8(lines[i].split(',').value(0));
        return users;
    }

    TMessageBoxRecorder Boxes;
    std::unique_ptr<TTestCore> Core;
    std::unique_ptr<TOrvaneMainForm> Form;
    QList<QUrl> Opened;
    QList<TReportMenuWidget::TFileDialogRequest> Asked;
    QString Answer;
};

TEST_F(ReportMenus, TheLogMenuHoldsTheThreeEntriesAboveRefresh) {
    QMenu* log = Form->menuBar()->findChild<QMenu*>(QStringLiteral("MnuLog"));
    ASSERT_TRUE(log);
    QStringList names;
    for (const QAction* a : log->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names.join(u' '), QStringLiteral("MnuOptions - MnuReport MnuExport MnuImport - "
                                               "MnuRefresh - MnuExit"));
    EXPECT_EQ(R().MnuReport->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

TEST_F(ReportMenus, CtrlRWritesTheListsReportAndOpensIt) {
    FirstTick();
    ASSERT_EQ(W().List->model()->rowCount(), 6);
    QTest::keyClick(W().List, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(HomeFile(QStringLiteral("report.htm"))));
    const QString html = QString::fromUtf8(ReadFile(HomeFile(QStringLiteral("report.htm"))));
    // Date cells have this class, one for each run of rows on the same day. The six records lie on
    // six days, so there are six.
    EXPECT_EQ(html.count(QStringLiteral("class=rcell1>")), 6);
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>Connection report</h1>")));
    // The style sheet is put beside it, once.
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("report.css"))),
              ReadFile(SourceDataDir() + QStringLiteral("/report.css")));
    WriteFile(HomeFile(QStringLiteral("report.css")), "td { color: red }");
    R().MnuReport->trigger();
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("report.css"))), "td { color: red }");
    EXPECT_TRUE(Boxes.Boxes.isEmpty());

    // No browser to open it: the path is shown instead.
    R().OpenUrl = [](const QUrl&) { return false; };
    R().MnuReport->trigger();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.endsWith(HomeFile(QStringLiteral("report.htm"))));
}

TEST_F(ReportMenus, AReportThatCannotBeWrittenIsToldAndLeavesTheOlderOne) {
    FirstTick();
    WriteFile(HomeFile(QStringLiteral("report.htm")), "older report");
    {
        // The limit holds until the closing brace, so that the checks after it run without it.
        TFileSizeLimit full(200);
        R().MnuReport->trigger();
    }
    EXPECT_TRUE(Opened.isEmpty());
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Flags & 0xF0, unsigned(MbIconError));
    EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("The file could not be written:\r") +
                                               HomeFile(QStringLiteral("report.htm"))));
    EXPECT_EQ(ReadFile(HomeFile(QStringLiteral("report.htm"))), "older report");
}

TEST_F(ReportMenus, ExportTakesAllRowsFromTheTreeAndTheSelectedOnesFromTheList) {
    FirstTick();
    // Sorted by the bytes sent, descending: the list's order, not the log's.
    B().ListColumnClick(5);
    // The first click sorts ascending and the second turns it round: 1005 comes first and 1000
    // last.
    B().ListColumnClick(5);
    const QString first = NewTempDir(QStringLiteral("export")) + QStringLiteral("/all.txt");
    Answer = first;
    W().Tree->setFocus();
    Dispatch();
    R().MnuExport->trigger();
    ASSERT_EQ(Asked.size(), 1);
    const TReportMenuWidget::TFileDialogRequest& request = Asked[0];
    EXPECT_EQ(request.ObjectName, QStringLiteral("DlgSave"));
    EXPECT_EQ(request.Title, QStringLiteral("Export records"));
    EXPECT_TRUE(request.Save);
    EXPECT_EQ(request.FileName, HomeFile(QStringLiteral("export.txt")));
    EXPECT_EQ(request.Filters,
              (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")}));
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("txt"));
    // The record with 1005 bytes is bert's (i = 5), so bert leads here; in the log's order anna
    // would.
    EXPECT_EQ(ExportedUsers(first), (QStringList{QStringLiteral("bert"), QStringLiteral("anna"),
                                                 QStringLiteral("bert"), QStringLiteral("anna"),
                                                 QStringLiteral("bert"), QStringLiteral("anna")}));
    // This has to hold for the next line to mean anything: indexOf() gives -1 for a missing text,
    // which would count as coming earlier.
    EXPECT_TRUE(ReadFile(first).contains(",1005,"));
    EXPECT_TRUE(ReadFile(first).indexOf(",1005,") < ReadFile(first).indexOf(",1004,"));
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Export records"));
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("6 record(s) exported to:\r") + first);

    // Three rows selected in the focused list: those three; the dialog
    // proposes the name chosen last.
    W().List->setFocus();
    // Rows 0 to 5 now hold 1005 down to 1000, so rows 1 to 3 are 1004, 1003 and 1002.
    SelectRows(1, 3);
    Dispatch();
    const QString second = NewTempDir(QStringLiteral("export")) + QStringLiteral("/three.txt");
    Answer = second;
    R().MnuExport->trigger();
    EXPECT_EQ(Asked[1].FileName, first);
    const QList<QByteArray> lines = ReadFile(second).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].contains(",1004,"));
    EXPECT_TRUE(lines[3].contains(",1002,"));
    EXPECT_EQ(R().ExchangeFileName(), second);

    // Cancelled: nothing is written and the name stays.
    Answer.clear();
    // Both dialogs return the empty Answer now. They are the third and fourth requests, so the
    // import's is Asked[3].
    R().MnuExport->trigger();
    R().MnuImport->trigger();
    EXPECT_EQ(R().ExchangeFileName(), second);
    EXPECT_EQ(Asked[3].ObjectName, QStringLiteral("DlgOpen"));
    EXPECT_FALSE(Asked[3].Save);
    EXPECT_EQ(Asked[3].Title, QStringLiteral("Import records"));
    EXPECT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_EQ(Core->Core->Log().Count(), 6);
}

TEST_F(ReportMenus, AnExportThatCannotBeWrittenIsToldAndLeavesTheOlderFile) {
    FirstTick();
    Answer = WriteFile(NewTempDir(QStringLiteral("export")) + QStringLiteral("/old.txt"), "old");
    {
        TFileSizeLimit full(100);
        R().MnuExport->trigger();
    }
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Flags & 0xF0, unsigned(MbIconError));
    EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("The file could not be written:\r") +
                                               Answer));
    EXPECT_EQ(ReadFile(Answer), "old");
}

TEST_F(ReportMenus, ImportTellsTheCountOnlyOnceTheLogIsSaved) {
    FirstTick();
    // Two good records with a damaged line between them, under the heading of an exported file.
    // The damaged line is passed over and does not stop the record after it, so the count told is
    // 2.
    Answer = WriteFile(NewTempDir(QStringLiteral("import")) + QStringLiteral("/in.txt"),
                       "[*Exported 2024-03-13 10:00:00*]" + Line("carl", "Satellite", 7, 5) +
                           "\r\ndamaged line" + Line("carl", "Satellite", 8, 6));
    {
        // A full disk: the backups fit, the save fails and its own box tells,
        // and the log is as it was.
        TFileSizeLimit full(QFileInfo(HomeFile(QStringLiteral("orvane.txt"))).size() + 40);
        // Each new record takes 62 bytes with its line break, 124 for both, so the grown log
        // passes the limit, which is 40 bytes above the old size, while a copy of the old log
        // stays under it.
        R().MnuImport->trigger();
    }
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("TZuLog.Save IO Error")));
    EXPECT_EQ(Core->Core->Log().Count(), 6);

    // The same file again, now with room. The total of 8 also shows that the first try left
    // nothing behind.
    R().MnuImport->trigger();
    ASSERT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_EQ(Boxes.Boxes[1].Caption, QStringLiteral("Import records"));
    EXPECT_EQ(Boxes.Boxes[1].Text, QStringLiteral("2 record(s) imported from:\r") + Answer);
    EXPECT_EQ(Core->Core->Log().Count(), 8);
    EXPECT_FALSE(Core->Core->Log().Modified());
    EXPECT_TRUE(ReadFile(HomeFile(QStringLiteral("orvane.txt"))).contains("carl,Satellite"));
    // The tree is built anew with the new connection.
    Dispatch();
    EXPECT_TRUE(B().Tree().FindTreeNode(nullptr, QString(), QStringLiteral("Satellite")));
    EXPECT_EQ(W().List->model()->rowCount(), 8);
}

TEST_F(ReportMenus, OrvanectlsImportWaitsForTheOpenLogAndForNoDialogToBeUp) {
    EXPECT_FALSE(R().CanImportNow());  // the log opens at the first tick
    FirstTick();
    EXPECT_TRUE(R().CanImportNow());
    // Starts as true so that the check fails unless the lambda has run and found false.
    bool underDialog = true;
    QDialog dialog(Form.get());
    // exec() does not return until the dialog is closed, so the question is put from a timer that
    // fires in the dialog's own event loop. It has to be set before exec(), and reject() ends the
    // loop.
    QTimer::singleShot(0, &dialog, [&] {
        underDialog = R().CanImportNow();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(underDialog);

    const QString file = WriteFile(NewTempDir(QStringLiteral("import")) + QStringLiteral("/in.txt"),
                                   Line("carl", "Satellite", 7, 5));
    const TSingleInstance::TImportAnswer answer = R().ImportQuietly(file);
    EXPECT_TRUE(answer.Ok);
    EXPECT_EQ(answer.Count, 1);
    EXPECT_TRUE(answer.Problem.isEmpty());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
    // No Dispatch() comes before this: the tree must have the new connection as soon as the call
    // returns.
    EXPECT_TRUE(B().Tree().FindTreeNode(nullptr, QString(), QStringLiteral("Satellite")));

    const TSingleInstance::TImportAnswer missing = R().ImportQuietly(file + QStringLiteral(".no"));
    // Ok says nothing of a failed read: it stays true with a count of 0, and only Problem tells. A
    // caller has to look at Problem too.
    EXPECT_TRUE(missing.Ok);
    EXPECT_EQ(missing.Count, 0);
    EXPECT_TRUE(missing.Problem.contains(QStringLiteral("TZuLog.Load IO Error")));
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

}  // namespace
