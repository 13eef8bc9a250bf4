// The browser in the main window, on the offscreen platform: focus and
// totals, the commands by menu and key, the header clicks, the filter rows,
// the folding row, the state after a restart and a record appended.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "app/orvane_main_form.h"
#include "browser/log_browser_widget.h"
#include "browser/status_bar_widget.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Drives the browser inside the real main window: a log file is written, a core and its form are
// started on it, and the tests send clicks and keys or call the browser and then read widgets,
// panels and rows. Many changes reach the list in two steps, first through Qt's event queue and
// then through the browser's dispatcher, so a test calls Dispatch between an action and its
// checks. Settings and log lie outside the form, which lets a test prepare them before Start or
// carry them over a Stop.
QByteArray Line(const char* user, const char* conn, int day, int hour, int tx = 1000) {
    return QStringLiteral("\r\n%1,%2,2024-03-%3 %4:00:00,120,60,%5,2000,modem,ttyS0")
        .arg(QLatin1String(user), QLatin1String(conn))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(tx)
        .toUtf8();
}

// SetUp only prepares settings and log; each test calls Start itself, so it can first replace the
// log or write a setting that is read at startup.
class BrowserWindow : public testing::Test {
  protected:
    void SetUp() override {
        TSettingsStore store;
        // Stored state outlives a test, and a grouping, node or folded row kept from the one
        // before would change the expected numbers.
        store.DeleteKeyTree(QString());
        store.Sync();
        QByteArray log = "[=Created 2024-03-01 00:00:00=]";
        // 25 records, one a day from March 1 to 25 at 9:00. bert has every third (9), anna the
        // other 16; Provider has the even i (13), Mobile the odd (12). The bytes sent, 1000 + i,
        // are all different, so that column identifies a row.
        for (int i = 0; i < 25; ++i)
            log += Line(i % 3 == 0 ? "bert" : "anna", i % 2 ? "Mobile" : "Provider", 1 + i, 9,
                        1000 + i);
        WriteFile(HomeFile(QStringLiteral("orvane.txt")), log);
    }

    // A core and its main window after the first tick, shown and active.
    void Start() {
        // The form was built on the core by reference, so the old form has to go before the old
        // core is replaced. Stop keeps the same order.
        Form.reset();
        Core = std::make_unique<TTestCore>();
        Form = std::make_unique<TOrvaneMainForm>(*Core->Core);
        Form->resize(900, 400);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        Core->Core->Loop().Tick();
        Dispatch();
    }
    void Stop() {
        Form.reset();
        Core.reset();
    }
    TLogBrowserWidget& W() { return *Form->Browser(); }
    TLogBrowser& B() { return Form->Browser()->Browser(); }
    // Events come first because handling them can raise the refill that Run then carries out. In
    // the other order that refill would wait for the next call.
    void Dispatch() {
        QApplication::processEvents();
        B().Dispatcher().Run();
    }
    QString Panel(int i) { return W().StatusPanels->Text(i); }
    void SelectRows(int first, int last) {
        QAbstractItemModel* model = W().List->model();
        // Both ends are included, so SelectRows(2, 4) selects three rows. The earlier selection is
        // replaced; the keyboard focus does not move, and tests that depend on it set it
        // themselves.
        W().List->selectionModel()->select(
            QItemSelection(model->index(first, 0), model->index(last, model->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString Header(int column) {
        return W().List->model()->headerData(column, Qt::Horizontal).toString();
    }

    // Answers No unless a test sets Answer, so a delete command stops at its question and the log
    // stays whole. Being declared before Core and Form, it is also destroyed after them.
    TMessageBoxRecorder Boxes{IdNo};
    std::unique_ptr<TTestCore> Core;
    std::unique_ptr<TOrvaneMainForm> Form;
};

TEST_F(BrowserWindow, TotalsFollowTheFocusAlsoThroughTheMenuBar) {
    Start();
    EXPECT_EQ(W().List->model()->rowCount(), 25);
    EXPECT_EQ(Panel(1), QStringLiteral("25/25"));
    EXPECT_EQ(Panel(2), QStringLiteral("Ph:"));

    W().List->setFocus();
    // The second number of the panel counts the selected rows while the list has the focus and all
    // rows while the tree has it. The selection survives the change of focus, which is why 3 can
    // come back below.
    SelectRows(2, 4);
    Dispatch();
    EXPECT_EQ(Panel(1), QStringLiteral("25/3"));
    W().Tree->setFocus();
    Dispatch();
    EXPECT_EQ(Panel(1), QStringLiteral("25/25"));

    // The menu bar takes the focus for a command: the list's rows still count.
    W().List->setFocus();
    Dispatch();
    Form->menuBar()->setFocus(Qt::MenuBarFocusReason);
    Dispatch();
    EXPECT_EQ(Panel(1), QStringLiteral("25/3"));
    W().MnuDelete->trigger();
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Delete 3 record(s)?"));
}

TEST_F(BrowserWindow, KeysSelectAllDeleteTheSelectedAndEscapeMinimises) {
    Start();
    W().List->setFocus();
    QTest::keyClick(W().List, Qt::Key_A, Qt::ControlModifier);
    Dispatch();
    EXPECT_EQ(Panel(1), QStringLiteral("25/25"));
    EXPECT_EQ(W().List->selectionModel()->selectedRows().size(), 25);

    SelectRows(0, 1);
    // With Yes there are two boxes, the question and the report. The log shrinks to 23 before the
    // key call returns, while the list's row count is read only after Dispatch.
    Boxes.Answer = IdYes;
    QTest::keyClick(W().List, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_EQ(Boxes.Boxes[0].Text, QStringLiteral("Delete 2 record(s)?"));
    EXPECT_EQ(Boxes.Boxes[1].Text, QStringLiteral("2 record(s) deleted."));
    EXPECT_EQ(Core->Core->Log().Count(), 23);
    Dispatch();
    EXPECT_EQ(W().List->model()->rowCount(), 23);

    // The key goes to a date field, so Escape has to work from the filter row as well as from the
    // list.
    QTest::keyClick(W().DEdFirst, Qt::Key_Escape);
    EXPECT_TRUE(Form->windowState() & Qt::WindowMinimized);
}

TEST_F(BrowserWindow, HeaderClicksSortMarkAndClick) {
    Start();
    // Drops sounds played during startup, so the count of 3 below stands for the three header
    // clicks alone.
    Core->Player.Played.clear();
    QHeaderView* header = W().List->horizontalHeader();
    const auto click = [&](int column) {
        // Five pixels in from the left edge, to keep off the section border where a press can
        // start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    click(0);
    EXPECT_EQ(Header(0), QStringLiteral("+ User name"));
    EXPECT_EQ(W().List->model()->index(0, 0).data().toString(), QStringLiteral("anna"));
    click(0);
    EXPECT_EQ(Header(0), QStringLiteral("- User name"));
    // The third click ends the sorting, and the rows return to the order of the log: bert's record
    // of March 1, then anna's of March 2.
    click(0);
    EXPECT_EQ(Header(0), QStringLiteral("User name"));
    Dispatch();
    EXPECT_EQ(W().List->model()->index(0, 0).data().toString(), QStringLiteral("bert"));
    EXPECT_EQ(W().List->model()->index(1, 0).data().toString(), QStringLiteral("anna"));
    ASSERT_EQ(Core->Player.Played.size(), 3);
    EXPECT_TRUE(Core->Player.Played[0].endsWith(QStringLiteral("click.wav")));

    // A right press on the tree selects the node.
    const QModelIndex mobile = B().Tree().IndexOf(B().Tree().Root()->Children[0].get());
    QTest::mousePress(W().Tree->viewport(), Qt::RightButton, {},
                      W().Tree->visualRect(mobile).center());
    QTest::mouseRelease(W().Tree->viewport(), Qt::RightButton, {},
                        W().Tree->visualRect(mobile).center());
    EXPECT_EQ(B().CurrentNode(), B().Tree().Root()->Children[0].get());

    // A press on the tree, the grouping box and the preset boxes clicks too.
    for (QWidget* w :
         {W().Tree->viewport(), static_cast<QWidget*>(W().CbTreeMode),
          static_cast<QWidget*>(W().CbPreset), static_cast<QWidget*>(W().CbAdvPreset)}) {
        Core->Player.Played.clear();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(3, 3));
        QApplication::processEvents();
        EXPECT_FALSE(Core->Player.Played.isEmpty()) << w->objectName().toStdString();
        // A press on a combo box opens its list, and an open popup would take the mouse input
        // meant for the next widget.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
}

// A click below the last node chooses none: the node chosen and its list stay.
TEST_F(BrowserWindow, AClickBesideTheNodesKeepsTheChosenNode) {
    Start();
    const TTreeNode* mobile = B().Tree().Root()->Children[0].get();
    const QModelIndex index = B().Tree().IndexOf(mobile);
    QTest::mouseClick(W().Tree->viewport(), Qt::LeftButton, {},
                      W().Tree->visualRect(index).center());
    Dispatch();
    ASSERT_EQ(B().CurrentNode(), mobile);
    const int rows = W().List->model()->rowCount();
    // The count must not be zero, or a list emptied by the second click would look unchanged.
    ASSERT_GT(rows, 0);
    const QPoint below(5, W().Tree->viewport()->height() - 3);
    // Makes sure the point really is below the nodes; in a lower window or with a longer tree it
    // could hit one.
    ASSERT_FALSE(W().Tree->indexAt(below).isValid());
    QTest::mouseClick(W().Tree->viewport(), Qt::LeftButton, {}, below);
    Dispatch();
    EXPECT_EQ(B().CurrentNode(), mobile);
    EXPECT_EQ(W().List->model()->rowCount(), rows);
    EXPECT_FALSE(W().Tree->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(BrowserWindow, AHandEditedDateIsUserDefinedUntilApplied) {
    Start();
    EXPECT_EQ(W().CbPreset->currentIndex(), DpCurrentMonth);
    EXPECT_EQ(W().DEdFirst->date(), QDate(2024, 3, 1));
    W().DEdFirst->setDate(QDate(2024, 3, 20));
    EXPECT_EQ(W().CbPreset->currentIndex(), DpUserDefined);
    EXPECT_FALSE(B().Dispatcher().RefillRequested);
    Dispatch();
    EXPECT_EQ(W().List->model()->rowCount(), 25);
    QTest::mouseClick(W().SbUpdateList, Qt::LeftButton);
    Dispatch();
    // The range is now March 20 to the end of the month and the log ends on the 25th, which leaves
    // 6 rows. Until the click the old 25 stay, even through a Dispatch.
    EXPECT_EQ(W().List->model()->rowCount(), 6);

    // Exclude turns it round at once.
    QTest::mouseClick(W().CbExclude, Qt::LeftButton);
    Dispatch();
    // The other 19 of the 25 records, without a click on the update button.
    EXPECT_EQ(W().List->model()->rowCount(), 19);
}

TEST_F(BrowserWindow, TheAdvancedRowFoldsOutAndBack) {
    Start();
    EXPECT_FALSE(W().PanAdvFilter->isVisible());
    QTest::mouseClick(W().SbAdvFilter, Qt::LeftButton);
    EXPECT_TRUE(W().PanAdvFilter->isVisible());
    // The row is shown at once but grows step by step, so right after the click it is still almost
    // flat. The full height can be checked only when AdvancedRowSettled says so, and on folding
    // back the row is hidden only at the end.
    EXPECT_LT(W().PanAdvFilter->height(), 5);
    QTRY_VERIFY(W().AdvancedRowSettled());
    EXPECT_GE(W().PanAdvFilter->height(), 22);
    EXPECT_TRUE(B().Controls().AdvShown);
    // It lines up under the basic row, and a screen reader finds no empty
    // panel in it.
    EXPECT_EQ(W().CbAdvExclude->geometry().right(), W().CbExclude->geometry().right());
    EXPECT_EQ(W().CbAdvPreset->geometry().right(), W().CbPreset->geometry().right());
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(W().PanAdvFilter);
    // Client is the role Qt gives a plain widget without one of its own, so a bare container would
    // show up here.
    for (int i = 0; i < row->childCount(); ++i)
        EXPECT_NE(row->child(i)->role(), QAccessible::Client) << i;
    QTest::mouseClick(W().SbAdvFilter, Qt::LeftButton);
    QTRY_VERIFY(W().AdvancedRowSettled());
    EXPECT_FALSE(W().PanAdvFilter->isVisible());
    EXPECT_FALSE(B().Controls().AdvShown);
}

TEST_F(BrowserWindow, TheStateComesBackAfterARestart) {
    Start();
    B().CbTreeModeChange(TmByUserName);
    B().SelectNode(
        B().Tree().FindTreeNode(nullptr, QStringLiteral("bert"), QStringLiteral("Mobile")));
    QTest::mouseClick(W().SbAdvFilter, Qt::LeftButton);
    W().HSplit->setSizes({250, 650});
    // Close runs while the form still exists. The second Start builds a new core and form, which
    // can only know the old state from what was stored.
    Core->Core->Close();
    Stop();

    Start();
    EXPECT_EQ(W().CbTreeMode->currentIndex(), TmByUserName);
    ASSERT_NE(B().CurrentNode(), nullptr);
    EXPECT_EQ(Panel(0), QStringLiteral("bert, Mobile"));
    const QModelIndexList selected = W().Tree->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), QStringLiteral("Mobile"));
    EXPECT_TRUE(W().PanAdvFilter->isVisible());
    EXPECT_TRUE(W().SbAdvFilter->isChecked());
    EXPECT_EQ(W().HSplit->sizes().value(0), 250);
    // Panels 0 and 1 end where the tree pane does, also when it changes.
    const auto underTree = [&] {
        const auto& w = W().StatusPanels->Widths();
        QWidget* pane = W().HSplit->widget(0);
        // The point at x = width lies just past the pane's last pixel. Mapped to the form, it is
        // where the first two panels together must end.
        return w[0] + w[1] == pane->mapTo(Form.get(), QPoint(pane->width(), 0)).x();
    };
    EXPECT_TRUE(underTree());
    W().HSplit->setSizes({320, 580});
    QApplication::processEvents();
    EXPECT_TRUE(underTree());
    // bert's records on Mobile have an i that is odd and divisible by 3: 3, 9, 15 and 21.
    EXPECT_EQ(W().List->model()->rowCount(), 4);
}

TEST_F(BrowserWindow, AnAppendedRecordKeepsTheSelectionAndTheWidths) {
    Start();
    W().List->horizontalHeader()->resizeSection(0, 77);
    B().ListColumnClick(ckTxBytes);  // by bytes sent
    SelectRows(3, 3);
    const QString selected = W().List->model()->index(3, 5).data().toString();
    auto record = std::make_unique<TLogRecord>(*Core->Core->Log().Item(0));
    // Sorted by bytes sent, the rows run from 1000 up, so 5 goes to row 0 and pushes the selected
    // record, 1003, from row 3 to row 4. The selection has to follow the record, not the row
    // number.
    record->TxBytes = 5;  // goes first
    Core->Core->Log().Add(std::move(record));
    emit Core->Core->RecordWritten();
    QApplication::processEvents();
    EXPECT_EQ(W().List->model()->rowCount(), 26);
    EXPECT_EQ(W().List->model()->index(0, 5).data().toString(), QStringLiteral("5"));
    const QModelIndexList rows = W().List->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 4);
    EXPECT_EQ(W().List->model()->index(4, 5).data().toString(), selected);
    EXPECT_EQ(W().List->horizontalHeader()->sectionSize(0), 77);
    EXPECT_EQ(Header(5), QStringLiteral("Sent +"));
}

// Every cell of the row shows whole: its column is at least as wide as the cell needs.
void ExpectRowFits(QTableView* list, int row, int except = -1) {
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        if (column == except) continue;
        const QModelIndex cell = list->model()->index(row, column);
        EXPECT_GE(list->horizontalHeader()->sectionSize(column),
                  list->sizeHintForIndex(cell).width())
            << "column " << column << " " << cell.data().toString().toStdString();
    }
}

// A record with longer texts than the list shows, as a call or an import brings it.
std::unique_ptr<TLogRecord> WideRecord(const TLogRecord& like) {
    // Copying an existing record keeps its start and other fields, so the new one passes the same
    // date filter. Both byte counts have 12 digits and do not fit in 32 bits.
    auto record = std::make_unique<TLogRecord>(like);
    record->UserName = QStringLiteral("someone with a long name");
    record->ConnName = QStringLiteral("A provider with a long name");
    record->TxBytes = 123456789012;
    record->RxBytes = 987654321098;
    return record;
}

TEST_F(BrowserWindow, ColumnsWidenForArrivingRecordsButKeepTheUsersWidths) {
    Start();
    QHeaderView* header = W().List->horizontalHeader();
    header->resizeSection(0, 40);  // by hand, narrower than its cells
    const int wideStart = header->sectionSize(2) + 60;
    header->resizeSection(2, wideStart);  // and wider
    TZuLog& log = Core->Core->Log();
    log.Add(WideRecord(*log.Item(0)));
    emit Core->Core->RecordWritten();
    QApplication::processEvents();
    ASSERT_EQ(W().List->model()->rowCount(), 26);
    // The list is unsorted, so the new record is its last row. Column 0 is left out because it was
    // made too narrow on purpose; column 2 is tested, its width being larger than needed.
    ExpectRowFits(W().List, 25, 0);
    EXPECT_EQ(header->sectionSize(0), 40);
    EXPECT_EQ(header->sectionSize(2), wideStart);

    // An import rebuilds the tree and refills the list.
    auto wider = WideRecord(*log.Item(1));
    // The second record must be wider than the first, or the columns already widened for that one
    // would fit it and the refill would prove nothing.
    wider->ConnName = wider->ConnName.Text() + QStringLiteral(" and more");
    wider->TxBytes *= 1000;
    log.Add(std::move(wider));
    B().BuildTree();
    Dispatch();
    ASSERT_EQ(W().List->model()->rowCount(), 27);
    ExpectRowFits(W().List, 26, 0);
    EXPECT_EQ(header->sectionSize(0), 40);
    EXPECT_EQ(header->sectionSize(2), wideStart);
}

TEST_F(BrowserWindow, TheFirstRecordOfAnEmptyListShowsWhole) {
    // Replaces the log from SetUp with one that has only its header line. This must happen before
    // Start, which loads the log.
    WriteFile(HomeFile(QStringLiteral("orvane.txt")), "[=Created 2024-03-01 00:00:00=]");
    Start();
    ASSERT_EQ(W().List->model()->rowCount(), 0);
    // There is no record to copy, so the fields are filled in by hand. The start lies in March
    // 2024, inside the current month that the list shows by default.
    TLogRecord like;
    like.Start = EncodeDateTime(2024, 3, 13, 9, 0, 0);
    like.PhoneSeconds = 107;
    like.RasSeconds = 101;
    like.DevType = QStringLiteral("modem");
    like.DevName = QStringLiteral("ttyS0");
    like.Valid = true;
    Core->Core->Log().Add(WideRecord(like));
    emit Core->Core->RecordWritten();
    QApplication::processEvents();
    ASSERT_EQ(W().List->model()->rowCount(), 1);
    ExpectRowFits(W().List, 0);
}

QString AccessibleText(QObject* object, QAccessible::Text text) {
    // Qt keeps the interface and hands out a pointer that the caller must not delete. It is null
    // for an object without accessibility support, and the text "(none)" then fails the comparison
    // instead of crashing the test.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(object);
    return view ? view->text(text) : QStringLiteral("(none)");
}

TEST_F(BrowserWindow, AScreenReaderHearsWhatEachControlIs) {
    Start();
    // The preset boxes say what they choose, then what is chosen.
    const std::pair<QComboBox*, const char*> boxes[] = {
        {W().CbTreeMode, "How the tree groups the records"},
        {W().CbPreset, "Date range"},
        {W().CbAdvPreset, "Time of day"}};
    for (const auto& [box, name] : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(AccessibleText(box, QAccessible::Name), QLatin1String(name));
        EXPECT_EQ(AccessibleText(box, QAccessible::Value), box->currentText());
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(box);
        // Stops the test before child(0) is used on a box without children. The checks after it go
        // down to the popup's list and back up, since a screen reader walks the tree both ways.
        ASSERT_EQ(view->childCount(), 1);
        EXPECT_EQ(view->child(0)->object(), box->view());
        EXPECT_EQ(view->indexOfChild(view->child(0)), 0);
        EXPECT_EQ(view->child(0)->parent(), view);
    }
    EXPECT_EQ(AccessibleText(W().CbExclude, QAccessible::Name), QStringLiteral("Exclude dates"));
    EXPECT_EQ(AccessibleText(W().CbAdvExclude, QAccessible::Name),
              QStringLiteral("Exclude times of day"));

    // The split pane holds its two panes, not the handles between them.
    QAccessibleInterface* split = QAccessible::queryAccessibleInterface(W().HSplit);
    ASSERT_EQ(split->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(split->child(i)->object(), W().HSplit->widget(i));
        EXPECT_EQ(split->indexOfChild(split->child(i)), i);
        EXPECT_EQ(split->child(i)->parent(), split);
    }
}

TEST_F(BrowserWindow, RussianReachesTheHeadersTheStatusBarAndTheCalendars) {
    TSettingsStore store;
    store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("RU"));
    // The core reads the language while it starts, so the setting has to be written and synced
    // before Start.
    store.Sync();
    Start();
    EXPECT_EQ(Header(0), QStringLiteral("Пользователь"));
    EXPECT_EQ(Panel(2), QStringLiteral("Тел:"));
    EXPECT_EQ(W().CbPreset->itemText(DpCurrentMonth), QStringLiteral("Текущий месяц"));
    EXPECT_EQ(W().CbAdvPreset->itemText(1), QStringLiteral("Весь день"));
    EXPECT_EQ(W().DEdFirst->calendarWidget()->windowTitle(),
              QStringLiteral("Выбор начальной даты"));
    EXPECT_EQ(B().Tree().Root()->Text, QStringLiteral("Все записи"));
    EXPECT_EQ(W().SbUpdateList->accessibleName(), QStringLiteral("Применить фильтр"));
    EXPECT_EQ(AccessibleText(W().CbPreset, QAccessible::Name), QStringLiteral("Период"));
    EXPECT_EQ(W().CbExclude->accessibleName(), QStringLiteral("Исключить период"));
    EXPECT_EQ(W().CbAdvExclude->accessibleName(), QStringLiteral("Исключить время суток"));
}

}  // namespace
