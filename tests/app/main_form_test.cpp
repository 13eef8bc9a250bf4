/*
 * Runs the main window in-process on a test core without links and checks what it logs, shows,
 * stores and opens. The tests drive it directly: they call Tick() on the core's loop, trigger menu
 * actions or emit the signals of panels and dialogs, then look at the widgets and the settings
 * store. The window and the core share one settings file, so the order of creation and destruction
 * matters: what one pair stored is read by the next pair made. The core is made before the window
 * in these tests and outlives it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/orvane_main_form.h"
#include "browser/log_browser_widget.h"
#include "dialogs/about_form.h"
#include "dialogs/splash_form.h"
#include "infopanel/info_panel_form.h"
#include "options/options_form.h"
#include "platform/diagnostic_log.h"
#include "platform/scripted_link_source.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "tray/run_menu_widget.h"
#include "tray/tray_icon_widget.h"
#include "util/clock.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class MainForm : public testing::Test {
  protected:
    // All keys are deleted and synced before a test makes its core, since the cores read the same
    // settings file. A placement or language left by an earlier test would otherwise change the
    // default size and the captions expected here.
    void SetUp() override {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        LogFile = NewTempDir() + QStringLiteral("/errlog.txt");
        SetDiagnosticLog(LogFile, StillClock());
    }
    void TearDown() override { StopDiagnosticLog(); }
    // A core on no links, with the user's settings file of this test process.
    std::unique_ptr<TTestCore> MakeCore() { return std::make_unique<TTestCore>(); }
    // Entries end in CR LF, so splitting leaves an empty piece after the last one: two entries
    // give three pieces. That piece is dropped, which makes the list's size the number of entries
    // and gives an empty list for an empty log.
    QStringList LogLines() const {
        QStringList lines = QString::fromUtf8(ReadFile(LogFile)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QString LogFile;
    TMessageBoxRecorder Boxes;
};

// The inner block ends the window's life while the core still exists, so the second reading of the
// log includes what the destructor wrote. Only the end of a line is compared; the text before it
// is left open.
TEST_F(MainForm, CreationAndDestructionWriteTheirSteps) {
    auto core = MakeCore();
    {
        TOrvaneMainForm form(*core->Core);
        const QStringList lines = LogLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Create main form: 10")));
    }
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" Destroy main form: 0")));
}

TEST_F(MainForm, WindowAsDesigned) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    EXPECT_EQ(form.objectName(), QStringLiteral("OrvaneMainForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orvane ") + QStringLiteral(ORVANE_VERSION));
    EXPECT_EQ(form.minimumSize(), QSize(500, 200));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* exit = form.findChild<QAction*>(QStringLiteral("MnuExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    auto* language = form.findChild<QMenu*>(QStringLiteral("MnuLanguage"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->title(), QStringLiteral("L&anguage"));
    // The menu stays disabled until the first tick fills it, as
    // FirstTickTranslatesTheWindowAndFillsTheLanguageMenu checks.
    EXPECT_FALSE(language->menuAction()->isEnabled());

    QTimer* timer = core->Core->Loop().Timer();
    EXPECT_EQ(timer->objectName(), QStringLiteral("Timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 200);
    EXPECT_FALSE(timer->isActive());
    form.StartPolling();
    EXPECT_TRUE(timer->isActive());

    // SetUp emptied the store, so this value was written after it. The folder is stored with a
    // closing slash.
    EXPECT_EQ(core->Core->Store().ReadText(QString(), QStringLiteral("Root"), QString()),
              QCoreApplication::applicationDirPath() + u'/');
}

// This depends on SetUp having removed any placement that
// OnlyTheExitPathClosesAndItSavesThePlacement stored. The window then takes the screen's full
// width and a height of 250.
TEST_F(MainForm, WithoutAStoredPlacementTheWindowSpansTheScreenTop) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(screen.width(), 250));
}

TEST_F(MainForm, OnlyTheExitPathClosesAndItSavesThePlacement) {
    {
        auto core = MakeCore();
        TOrvaneMainForm form(*core->Core);
        QSignalSpy closed(&form, &TOrvaneMainForm::MainFormClosed);
        form.show();
        // The size differs from the default height of 250, so finding 640 by 300 in the second
        // window proves that it was stored and read back.
        form.setGeometry(40, 50, 640, 300);
        form.StartPolling();
        // The window manager's close is refused.
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(closed.count(), 0);

        form.MnuExit->trigger();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(core->Core->Loop().Timer()->isActive());
        EXPECT_TRUE(Boxes.Boxes.isEmpty());
    }
    // The first window and its core are gone by now, so the new pair can know the size only from
    // the settings. The position is not compared.
    auto core = MakeCore();
    TOrvaneMainForm again(*core->Core);
    EXPECT_EQ(again.geometry().size(), QSize(640, 300));
}

TEST_F(MainForm, FirstTickTranslatesTheWindowAndFillsTheLanguageMenu) {
    {
        // The store is synced and closed before the core is made, so that the core finds the
        // language when its first tick loads the settings.
        TSettingsStore store;
        store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("RU"));
        store.Sync();
    }
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    // Calling Tick() directly does the deferred start at once, without waiting for the timer or an
    // event loop.
    core->Core->Loop().Tick();
    EXPECT_FALSE(core->Core->Loop().Failed());
    EXPECT_TRUE(form.MnuLanguage->menuAction()->isEnabled());
    EXPECT_FALSE(form.MnuLanguage->actions().isEmpty());
    EXPECT_NE(form.MnuExit->text(), QStringLiteral("E&xit"));  // the Russian caption
    EXPECT_EQ(form.windowTitle(), TOrvaneMainForm::CaptionText());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(MainForm, RaiseRestoresAMinimizedWindow) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    form.showMinimized();
    ASSERT_TRUE(form.isMinimized());
    form.BringToFront();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

// The info panel's right click opens the run menu, its right edge at the cursor.
TEST_F(MainForm, ThePanelsRightClickOpensTheRunMenu) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    TFrmInfoPanel panel(*core->Core);
    form.SetInfoPanel(&panel);
    emit panel.RunMenuRequested(QPoint(600, 300));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("MainPopup"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // QRect::right() is left plus width minus 1, hence the added 1: a menu 100 wide at x 500 has
    // right() 599 and its edge at 600.
    EXPECT_NEAR(menu->geometry().right() + 1, 600, 3);  // the style's frame
    menu->hide();
    // Locals are destroyed in reverse order, so the panel goes before the window. The window has
    // to let go of it first, or it would keep a pointer to a destroyed panel.
    form.SetInfoPanel(nullptr);
}

// The run menu's "@ShowOptions" is greyed until the dialog is there, then opens it.
TEST_F(MainForm, TheRunMenuOpensTheOptionsAndASaveRepricesTheBrowser) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    TFrmInfoPanel panel(*core->Core);
    form.SetInfoPanel(&panel);
    const QString file = NewTempDir() + QStringLiteral("/runmenu.ini");
    WriteFile(file, "[Root]\n0=Options,@ShowOptions\n");
    TRunMenuWidget& menu = form.Tray().RunMenu();
    menu.SetFileName(file);
    menu.Build();
    QAction* entry = menu.Menu()->actions().value(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());

    TFrmOptions options(*core->Core, &panel, &form);
    form.SetOptionsDialog(&options);
    // The entry built earlier is enabled in place, without another Build().
    EXPECT_TRUE(entry->isEnabled());
    bool shown = false;
    // The zero timer needs an event loop to fire, and the result is checked straight after
    // trigger(), so it has to fire while the dialog runs its own loop. reject() ends that loop;
    // without it trigger() would not return.
    QTimer::singleShot(0, &options, [&] {
        shown = options.isVisible();
        options.reject();
    });
    entry->trigger();
    EXPECT_TRUE(shown);

    // A save asks the browser for new time presets and totals.
    TBrowserDispatcher& jobs = form.Browser()->Browser().Dispatcher();
    // Both flags are cleared first, so that only the OptionsSaved signal can account for their
    // being set below.
    jobs.PresetsRequested = jobs.TotalsRequested = false;
    emit options.OptionsSaved();
    EXPECT_TRUE(jobs.PresetsRequested);
    EXPECT_TRUE(jobs.TotalsRequested);
    // The dialog and the panel are destroyed before the window, so both are unhooked here.
    form.SetOptionsDialog(nullptr);
    form.SetInfoPanel(nullptr);
}

// "&About" and the run menu's "@ShowAbout" open one about box at a time.
TEST_F(MainForm, TheAboutBoxOpensFromTheMenuAndTheRunMenu) {
    auto core = MakeCore();
    TOrvaneMainForm form(*core->Core);
    ASSERT_NE(form.MnuAbout, nullptr);
    EXPECT_EQ(form.MnuAbout->text(), QStringLiteral("&About"));
    EXPECT_TRUE(form.Browser()->MnuHelp->actions().contains(form.MnuAbout));
    const QString file = NewTempDir() + QStringLiteral("/runmenu.ini");
    WriteFile(file, "[Root]\n0=About,@ShowAbout\n");
    TRunMenuWidget& menu = form.Tray().RunMenu();
    menu.SetFileName(file);
    menu.Build();
    QAction* entry = menu.Menu()->actions().value(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());

    // Two things add up here: 1 for the box being visible and 1 for the single TFrmAbout found
    // after the second request. A second box would make it 3.
    int opened = 0;
    QTimer::singleShot(0, &form, [&] {
        opened += form.FrmAbout && form.FrmAbout->isVisible();
        // A second request while it shows brings no second box.
        entry->trigger();
        opened += int(form.findChildren<TFrmAbout*>().size());
        form.FrmAbout->accept();
    });
    // This returns only after the lambda has accepted the box, so the pointer can be checked for
    // null right away.
    form.MnuAbout->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(form.FrmAbout.isNull());
}

// However the splash goes, the main window destroys it afterwards.
TEST_F(MainForm, TheSplashIsDestroyedOnceItIsDone) {
    auto core = MakeCore();
    {
        TOrvaneMainForm form(*core->Core);
        form.ShowSplash();
        ASSERT_FALSE(form.FrmSplash.isNull());
        EXPECT_TRUE(form.FrmSplash->isVisible());
        form.FrmSplash->close();
        // The splash is expected to be gone only after events were processed, not as soon as
        // close() returns.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.FrmSplash.isNull());
        // One still showing goes with the window.
        form.ShowSplash();
        ASSERT_FALSE(form.FrmSplash.isNull());
    }
    // The second splash was still showing when the window went out of scope. qobject_cast gives
    // null for widgets of other types, so only a surviving splash fails the check.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmSplash*>(w), nullptr);
}

}  // namespace
