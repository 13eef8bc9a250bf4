#include "tray/tray_icon_widget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/orvane_main_form.h"
#include "fake_hot_key_grab.h"
#include "platform/scripted_link_source.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/paths.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class TrayIcon : public testing::Test {
  protected:
    void SetUp() override {
        Main.setObjectName(QStringLiteral("OrvaneMainForm"));
        Tray = std::make_unique<TTrayIconWidget>(*Core.Core, &Main);
        Tray->SetTrayProbe([this] { return TrayThere; });
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    }
    void TearDown() override { Tray.reset(); }
    void SetTray(bool there) {
        TrayThere = there;
        Tray->CheckTray();
    }
    void Minimize() {
        Main.showMinimized();
        QCoreApplication::processEvents();
    }

    TFakeHotKeyGrab Grab;  // outlives the core that holds it
    TTestCore Core;
    QWidget Main;
    bool TrayThere = true;
    std::unique_ptr<TTrayIconWidget> Tray;
    TMessageBoxRecorder Boxes;
};

TEST_F(TrayIcon, ThePictureAndTheHintFollowTheState) {
    QSystemTrayIcon* icon = Tray->Icon();
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->icon().cacheKey(), Tray->Picture(0).cacheKey());  // before the first tick
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Orvane"));
    for (int i : {3, 2, 1, 0}) {
        Core.Core->Tray().SetIcon(i);
        EXPECT_EQ(icon->icon().cacheKey(), Tray->Picture(i).cacheKey()) << i;
    }
    Core.Core->Tray().SetHint(QStringLiteral("Provider [0:01:05]"));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Provider [0:01:05]"));
    // Four pictures that differ.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(Tray->Picture(i).pixmap(16).toImage(), Tray->Picture(j).pixmap(16).toImage());
    EXPECT_EQ(icon->contextMenu(), Tray->RunMenu().Menu());
}

// The tray is looked for on the tick's wake-up, at most once every few
// seconds; the timer of its own is put off by the ticks that look and stands
// in only without ticks.
TEST_F(TrayIcon, TheTrayIsLookedForWithTheTicks) {
    EXPECT_GE(TTrayIconWidget::TrayCheckMs, 5000);
    EXPECT_GT(TTrayIconWidget::TrayCheckAloneMs, TTrayIconWidget::TrayCheckMs);
    // Shorter here, so the test does not wait for seconds.
    constexpr int checkMs = 300, aloneMs = 450;
    Tray->SetCheckIntervals(checkMs, aloneMs);
    int probes = 0;
    Tray->SetTrayProbe([&] {
        ++probes;
        return true;
    });
    QTimer* timer = Tray->findChild<QTimer*>(QStringLiteral("TrayTimer"));
    ASSERT_NE(timer, nullptr);
    emit Core.Core->Loop().TickDone();
    emit Core.Core->Loop().TickDone();
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), aloneMs);
    QTest::qWait(checkMs + 50);
    emit Core.Core->Loop().TickDone();
    EXPECT_EQ(probes, 2);
    // No ticks: the timer looks by itself.
    QTest::qWait(aloneMs + 300);
    EXPECT_EQ(probes, 3);
}

TEST_F(TrayIcon, MinimisingHidesTheWindowInTheTrayAndAClickBringsItBack) {
    Minimize();
    EXPECT_FALSE(Main.isVisible());
    EXPECT_TRUE(Tray->WindowState().HiddenInTray());

    // A double click comes as a first click, then the double click itself.
    emit Tray->Icon()->activated(QSystemTrayIcon::Trigger);
    emit Tray->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(Main.isVisible());
    EXPECT_FALSE(Main.isMinimized());
    EXPECT_FALSE(Tray->WindowState().HiddenInTray());

    // Other buttons do nothing.
    Minimize();
    emit Tray->Icon()->activated(QSystemTrayIcon::MiddleClick);
    emit Tray->Icon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(Main.isVisible());
}

TEST_F(TrayIcon, WithoutATrayTheWindowStaysReachable) {
    SetTray(false);
    EXPECT_FALSE(Tray->Icon()->isVisible());
    Minimize();
    EXPECT_TRUE(Main.isVisible());
    EXPECT_TRUE(Main.isMinimized());

    // The tray comes: the icon with it, and minimising goes there again.
    SetTray(true);
    EXPECT_TRUE(Tray->Icon()->isVisible());
    Main.showNormal();
    Minimize();
    EXPECT_FALSE(Main.isVisible());

    // The tray goes while the window is in it: the window comes back minimised.
    SetTray(false);
    EXPECT_TRUE(Main.isVisible());
    EXPECT_TRUE(Main.isMinimized());
    EXPECT_FALSE(Tray->Icon()->isVisible());
}

TEST_F(TrayIcon, ShowIconOffHidesTheIcon) {
    // Hidden only while the hot key can bring the program back.
    Core.Core->HotKey().SetGrab(&Grab);
    Core.Core->Options().SetHotKey(QStringLiteral("R"));
    Minimize();
    ASSERT_FALSE(Main.isVisible());
    Core.Core->Options().SetShowIcon(false);
    EXPECT_FALSE(Tray->Icon()->isVisible());
    EXPECT_TRUE(Main.isVisible());
    Main.showNormal();
    Minimize();
    EXPECT_TRUE(Main.isVisible());

    Core.Core->Options().SetShowIcon(true);
    EXPECT_TRUE(Tray->Icon()->isVisible());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

// The program never goes without both its icon and its hot key.
TEST_F(TrayIcon, TheIconStaysWhileNoHotKeyWorks) {
    Core.Core->HotKey().SetGrab(&Grab);
    Core.Core->Languages().Scan();
    Core.Core->Languages().Select(Core.Core->Languages().IndexOfSign(QStringLiteral("EN")));
    TOptions& options = Core.Core->Options();

    // No hot key at all: the box says why, and the icon stays.
    options.SetShowIcon(false);
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_EQ(Boxes.Boxes[0].Caption, QStringLiteral("Options"));
    EXPECT_TRUE(Boxes.Boxes[0].Text.startsWith(QStringLiteral("The tray icon cannot be hidden")));
    EXPECT_EQ(Boxes.Boxes[0].Flags, unsigned(MbOk | MbIconInformation));
    EXPECT_TRUE(options.ShowIcon());
    EXPECT_TRUE(Tray->Icon()->isVisible());

    // A key another program holds works no better.
    Grab.Answer = THotKeyRefusal::Taken;
    options.SetHotKey(QStringLiteral("R"));
    options.SetShowIcon(false);
    EXPECT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_TRUE(options.ShowIcon());

    // With a key held the icon may go; losing the key brings it back.
    Grab.Answer = THotKeyRefusal::None;
    options.SetHotKey(QStringLiteral("K"));
    options.SetShowIcon(false);
    EXPECT_EQ(Boxes.Boxes.size(), 2);
    EXPECT_FALSE(Tray->Icon()->isVisible());
    options.SetHotKey(QString());
    EXPECT_EQ(Boxes.Boxes.size(), 3);
    EXPECT_TRUE(options.ShowIcon());
    EXPECT_TRUE(Tray->Icon()->isVisible());
}

TEST_F(TrayIcon, TheHotKeyBringsTheWindowBack) {
    Core.Core->HotKey().SetGrab(&Grab);
    Core.Core->Options().SetHotKey(QStringLiteral("R"));
    Minimize();
    ASSERT_FALSE(Main.isVisible());
    Grab.Press();
    EXPECT_TRUE(Main.isVisible());
    EXPECT_FALSE(Main.isMinimized());
    EXPECT_FALSE(Tray->WindowState().HiddenInTray());
}

TEST_F(TrayIcon, AWindowShownMinimisedGoesIntoTheTray) {
    Main.hide();
    Main.setWindowState(Qt::WindowMinimized);
    Main.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Main.isVisible());
}

TEST_F(TrayIcon, HideAppRequestedHidesOnlyAWindowThatWasInTheTray) {
    // Minimised on the taskbar, with no tray to hide in: it stays there.
    SetTray(false);
    Minimize();
    emit Core.Core->HideAppRequested();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Main.isVisible());
    EXPECT_TRUE(Main.isMinimized());

    // In the tray, and shown again while a dialog came up: back into the tray.
    SetTray(true);
    Main.showNormal();
    Minimize();
    ASSERT_FALSE(Main.isVisible());
    Main.setVisible(true);
    emit Core.Core->HideAppRequested();
    EXPECT_FALSE(Main.isVisible());

    // Restored by the user, or by the raise of a later start: it stays.
    Tray->Restore();
    emit Core.Core->HideAppRequested();
    EXPECT_TRUE(Main.isVisible());
    Minimize();
    ASSERT_FALSE(Main.isVisible());
    Main.showNormal();
    emit Core.Core->HideAppRequested();
    EXPECT_TRUE(Main.isVisible());
}

TEST_F(TrayIcon, TheMenusBuiltInsReachTheWindowAndTheTracker) {
    const QString file = HomeFolder() + QStringLiteral("/runmenu.ini");
    WriteFile(file, "[Root]\n0=Show,@ShowLog\n1=Hang up,@Disconnect\n");
    // The file is chosen when the tray is made.
    TTestCore core(QStringLiteral("0 appear 7 Provider modem ttyS0 Connected\n"));
    QWidget main;
    main.setObjectName(QStringLiteral("OrvaneMainForm"));
    TTrayIconWidget tray(*core.Core, &main);
    core.Core->Loop().Tick();
    tray.RunMenu().Build();
    ASSERT_EQ(core.Core->Tracker().Count(), 1);
    ASSERT_NE(tray.RunMenu().DisconnectItem(), nullptr);
    tray.RunMenu().EnableDisconnectItem(true);
    tray.RunMenu().DisconnectItem()->trigger();
    auto& links = static_cast<TScriptedLinkSource&>(core.Core->Links());
    EXPECT_EQ(links.HangUpLog().size(), 1);

    main.showMinimized();
    tray.RunMenu().Menu()->actions().at(0)->trigger();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    QFile::remove(file);
}

TEST(TrayMainForm, TheTickBuildsTheMenuAndALanguageChangeRebuildsIt) {
    {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.WriteText(QStringLiteral("Main"), QStringLiteral("Language"), QStringLiteral("EN"));
        store.Sync();
    }
    TMessageBoxRecorder boxes;
    TTestCore core;
    TOrvaneMainForm form(*core.Core);
    core.Core->Loop().Tick();
    ASSERT_FALSE(core.Core->Loop().Failed());
    QMenu* menu = form.Tray().RunMenu().Menu();
    // The shipped file, through the shipped English texts.
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Show the log"));
    EXPECT_EQ(menu->defaultAction(), menu->actions().first());
    ASSERT_NE(form.Tray().RunMenu().DisconnectItem(), nullptr);
    EXPECT_FALSE(form.Tray().RunMenu().DisconnectItem()->isEnabled());

    QAction* german = nullptr;
    for (QAction* a : form.MnuLanguage->actions())
        if (a->text() == QStringLiteral("Deutsch")) german = a;
    ASSERT_NE(german, nullptr);
    german->trigger();
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&Protokoll anzeigen"));

    // "@DoExit" closes the window through the exit path, once the menu has closed.
    QAction* exit = menu->actions().last();
    ASSERT_EQ(exit->text(), QStringLiteral("&Beenden"));
    QSignalSpy closed(&form, &TOrvaneMainForm::MainFormClosed);
    exit->trigger();
    EXPECT_EQ(closed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(boxes.Boxes.isEmpty());
}

}  // namespace

namespace {

// With the main window in the tray, a dialog that closes is the last window
// to close: the run goes on all the same.
TEST_F(TrayIcon, TheRunOutlivesItsLastWindowClosing) {
    Minimize();
    ASSERT_FALSE(Main.isVisible());
    bool deadline = false;
    QDialog dialog;
    QTimer::singleShot(50, &dialog, [&] { dialog.show(); });
    QTimer::singleShot(150, &dialog, [&] { dialog.close(); });
    QTimer::singleShot(600, [&] {
        deadline = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(deadline) << "the run ended as the dialog closed";
}

}  // namespace
