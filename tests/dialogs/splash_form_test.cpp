// The splash: shown once, placed in the upper middle, gone after its ticks or
// a click, and telling so once.
#include "dialogs/splash_form.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "lang/lng_list.h"
#include "settings/settings_store.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Checks the splash window by calling its timer handler directly instead of waiting for real time,
// and by counting its Done signal with a spy. The fixture builds the language list, the window and
// the spy anew for each test, in that order, because the window is made from the list and the spy
// from the window. The last test does without the fixture and checks the setting that says whether
// a splash is wanted.
struct Splash : testing::Test {
    TLngList Languages{SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng")};
    TFrmSplash Window{Languages};
    QSignalSpy Done{&Window, &TFrmSplash::Done};
};

TEST_F(Splash, ItClosesAfterItsTicksAndTellsOnce) {
    Window.ShowSplash();
    ASSERT_TRUE(Window.isVisible());
    // The test enters no event loop after this, so the running timer adds no ticks to the direct
    // calls below.
    EXPECT_TRUE(Window.Timer->isActive());
    EXPECT_EQ(Window.Timer->interval(), 100);
    EXPECT_EQ(Window.Remaining(), 2000);
    // Twenty ticks use up its time; the next one closes it.
    for (int tick = 0; tick < 20; ++tick) Window.TimerTimer();
    EXPECT_EQ(Window.Remaining(), 0);
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Done.count(), 0);
    Window.TimerTimer();
    EXPECT_FALSE(Window.isVisible());
    EXPECT_FALSE(Window.Timer->isActive());
    EXPECT_EQ(Done.count(), 1);
    // Hiding a window that is hidden already must not signal again.
    Window.hide();
    EXPECT_EQ(Done.count(), 1);
}

TEST_F(Splash, AClickOrTheEndOfTheRunIsDoneToo) {
    Window.ShowSplash();
    QTest::mouseClick(&Window, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_EQ(Done.count(), 1);
    // Shown again and hidden by whatever closes the program.
    Window.ShowSplash();
    Window.ShowSplash();  // showing already: nothing more
    Window.close();
    // One from the click and one from the close.
    EXPECT_EQ(Done.count(), 2);
}

TEST_F(Splash, ItShowsNameAndVersionInTheUpperMiddleOnTop) {
    Window.ShowSplash();
    EXPECT_EQ(Window.LblTitle->text(), QStringLiteral("Orvane " ORVANE_VERSION));
    EXPECT_TRUE(Window.LblTitle->font().bold());
    EXPECT_FALSE(Window.Label2->text().isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Window.x(), screen.left() + (screen.width() - Window.width()) / 2);
    // The division comes first: a screen 1084 high gives 216 * 2 = 432 as the window's middle,
    // where 1084 * 2 / 5 would give 433.
    EXPECT_EQ(Window.y(), screen.top() + (screen.height() / 5) * 2 - Window.height() / 2);
    EXPECT_EQ(Window.height(), Window.PanTop->height());
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Window.parentWidget(), nullptr);
    EXPECT_EQ(Window.accessibleName(), QStringLiteral("Orvane"));
    Window.close();
}

TEST(SplashSetting, IsReadFromTheStoreAndOnWithoutIt) {
    TSettingsStore store(NewTempDir() + QStringLiteral("/Orvane.conf"));
    // The store's folder is new and holds no such key, so this is the default.
    EXPECT_TRUE(TFrmSplash::Wanted(store));
    store.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowSplash"), false);
    EXPECT_FALSE(TFrmSplash::Wanted(store));
}

}  // namespace
