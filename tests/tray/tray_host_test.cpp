// The tray icon in a real tray host: an X server of its own (Xvfb), Debian's
// trayer as the tray, and xdotool as the user's mouse. Each test process starts
// its own server, so the tests run side by side; without these programs the
// tests skip and say which one is missing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>

#include "test_core.h"
#include "test_support.h"
#include "tray/tray_icon_widget.h"
#include "xvfb_server.h"

namespace orvane::test {
// Returns a reference, which lets main() set the temporary root by assignment before the tests
// run.
QString& TempRootStorage();
}

using namespace orvane;
using namespace orvane::test;

namespace {

// Passed to RunTestsOnXvfb() by main(). Any text in it makes SetUp() skip each test with that text
// as the reason.
QString SkipReason;
TXvfbServer Server;

// Shared limit and step for waits on other processes. The call is qualified because the plain name
// would find this one-argument function and hide the one in orvane::test.
bool WaitFor(const std::function<bool()>& done) { return test::WaitFor(done, 10000, 50); }

// Move and click go in one xdotool run, so the click lands at the new place. Buttons follow X
// numbering: 1 is left, 3 is right.
bool ClickAt(const QPoint& point, int button) {
    return Xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
}

// The share of the strongly coloured pixels of a part of the screen whose hue
// lies in [from, to] degrees.
double HueShare(const QRect& rect, int from, int to) {
    // Window 0 stands for the whole screen. The icon is drawn inside the tray's window, so
    // grabbing a window of the test itself would not show it.
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage();
    int coloured = 0, inRange = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y).toHsv();
            // Saturation and value run from 0 to 255. Grey and dark pixels are left out, as their
            // hue says little or is -1.
            if (c.hsvSaturation() < 120 || c.value() < 80) continue;
            ++coloured;
            // Both ends count, and a range cannot wrap past 359: a red with hue 350 is outside 0
            // to 15.
            if (c.hsvHue() >= from && c.hsvHue() <= to) ++inRange;
        }
    // Under 20 coloured pixels the answer is 0, which keeps a few stray pixels from deciding and
    // avoids dividing by zero. With 40 coloured and 30 in range it is 0.75, short of the 0.8 the
    // test asks for.
    return coloured < 20 ? 0.0 : double(inRange) / coloured;
}

void SaveScreenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + u'/' + name);
}

class TrayHost : public testing::Test {
  protected:
    void SetUp() override {
        if (!SkipReason.isEmpty()) GTEST_SKIP() << SkipReason.toStdString();
        StartTrayer();
        Core = std::make_unique<TTestCore>();
        TLngList& languages = Core->Core->Languages();
        if (languages.Scan()) languages.Select(languages.IndexOfSign(QStringLiteral("EN")));
        Main.setObjectName(QStringLiteral("OrvaneMainForm"));
        Main.setGeometry(40, 40, 400, 200);
        Tray = std::make_unique<TTrayIconWidget>(*Core->Core, &Main);
        Tray->RunMenu().Build();
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        ASSERT_TRUE(WaitForEmbedding()) << "the icon was not embedded in trayer";
    }
    void TearDown() override {
        // The widget holds references to the core and the main window, so it goes first.
        // GoogleTest calls TearDown() after a skipped SetUp() too, so each step here must cope
        // with null members.
        Tray.reset();
        Core.reset();
        StopTrayer();
    }

    void StartTrayer() {
        Trayer = std::make_unique<QProcess>();
        Trayer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Trayer->start(
            QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
             QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
             QStringLiteral("28"), QStringLiteral("--transparent"), QStringLiteral("false")});
        ASSERT_TRUE(Trayer->waitForStarted(5000));
    }
    void StopTrayer() {
        if (!Trayer) return;
        Trayer->terminate();
        if (!Trayer->waitForFinished(3000)) Trayer->kill();
        Trayer.reset();
    }
    // Embedded, and where the tray has put it: the same place three times running.
    bool WaitForEmbedding() {
        QRect last;
        int same = 0;
        return WaitFor([&] {
            // Looks for the tray in every round, so the icon appears as soon as the host is up
            // instead of at the widget's next own check.
            Tray->CheckTray();
            const QRect now = Tray->Icon()->geometry();
            // Counts repeats of the previous reading: places A, B, B, B, B give 0, 0, 1, 2, 3, and
            // only the last one passes. Empty readings repeat as well, hence the separate
            // isEmpty() test below.
            same = now == last ? same + 1 : 0;
            last = now;
            return Tray->Icon()->isVisible() && !now.isEmpty() && same >= 3;
        });
    }
    QPoint IconCentre() const { return Tray->Icon()->geometry().center(); }

    std::unique_ptr<QProcess> Trayer;
    std::unique_ptr<TTestCore> Core;
    QWidget Main;
    std::unique_ptr<TTrayIconWidget> Tray;
};

TEST_F(TrayHost, TheIconIsEmbeddedAndItsPictureFollowsTheState) {
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    const QRect where = Tray->Icon()->geometry();
    // Inside the tray at the bottom right of the screen.
    EXPECT_GT(where.top(), 700);

    // trayer redraws in its own time, so each colour is waited for. The three hue ranges do not
    // overlap, so the picture of the state before cannot satisfy the next wait.
    Core->Core->Tray().SetIcon(2);
    EXPECT_TRUE(WaitFor([&] { return HueShare(where, 90, 160) > 0.8; }))
        << "no green picture for a connected link";
    Core->Core->Tray().SetIcon(3);
    EXPECT_TRUE(WaitFor([&] { return HueShare(where, 25, 55) > 0.8; }))
        << "no amber picture while dialling";
    Core->Core->Tray().SetIcon(1);
    EXPECT_TRUE(WaitFor([&] { return HueShare(where, 0, 15) > 0.8; }))
        << "no red picture for a failed poll";
    SaveScreenshot(QStringLiteral("tray-error.png"));
}

TEST_F(TrayHost, ALeftClickBringsTheMinimisedWindowBack) {
    Main.showMinimized();
    ASSERT_TRUE(WaitFor([this] { return !Main.isVisible(); })) << "not hidden in the tray";
    ASSERT_TRUE(ClickAt(IconCentre(), 1));
    EXPECT_TRUE(WaitFor([this] { return Main.isVisible() && !Main.isMinimized(); }));
}

TEST_F(TrayHost, ARightClickOpensTheRunMenu) {
    QMenu* menu = Tray->RunMenu().Menu();
    ASSERT_FALSE(menu->actions().isEmpty());
    ASSERT_TRUE(ClickAt(IconCentre(), 3));
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); })) << "no menu after a right click";
    EXPECT_EQ(QApplication::activePopupWidget(), menu);

    // The submenu open, for a look at the icons, the folder and a disabled entry.
    QAction* more = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu()) more = a;
    ASSERT_NE(more, nullptr);
    // actionGeometry() is relative to the menu, while xdotool needs screen coordinates.
    const QPoint inMore = menu->mapToGlobal(menu->actionGeometry(more).center());
    // Two moves, four pixels apart, so that the pointer really travels within the entry and the
    // menu gets a mouse move there; the submenu opens on that.
    Xdotool({QStringLiteral("mousemove"), QString::number(inMore.x() - 4),
             QString::number(inMore.y())});
    Xdotool(
        {QStringLiteral("mousemove"), QString::number(inMore.x()), QString::number(inMore.y())});
    EXPECT_TRUE(WaitFor([more] { return more->menu()->isVisible(); }));
    QTest::qWait(200);
    SaveScreenshot(QStringLiteral("tray-run-menu.png"));

    // A click elsewhere closes it, running nothing.
    ASSERT_TRUE(ClickAt(QPoint(300, 400), 1));
    // The clicked point lies below the main window, which reaches from 40 to 239 down, and outside
    // the menu.
    EXPECT_TRUE(WaitFor([menu] { return !menu->isVisible(); }));
    EXPECT_FALSE(Main.isMinimized());
}

TEST_F(TrayHost, WithoutATrayHostMinimisingKeepsTheWindowAndTheIconComesBackWithTheHost) {
    StopTrayer();
    ASSERT_TRUE(WaitFor([this] {
        Tray->CheckTray();
        return !Tray->Icon()->isVisible();
    })) << "the icon stayed after the tray went";
    Main.showMinimized();
    // A fixed wait, because the check is that nothing happens: waiting for a visible window would
    // succeed at once, before a late hide could show.
    QTest::qWait(300);
    EXPECT_TRUE(Main.isVisible());

    StartTrayer();
    EXPECT_TRUE(WaitForEmbedding()) << "the icon did not come back with the tray";
    // The window is still minimised from before, so it is restored first to make the next
    // minimising a real change of state.
    Main.showNormal();
    Main.showMinimized();
    EXPECT_TRUE(WaitFor([this] { return !Main.isVisible(); }));
}

}  // namespace

int main(int argc, char** argv) {
    // The name is unique to each process, so parallel runs do not share files. The folder is
    // removed when main() returns, after the tests.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"));
    TempRootStorage() = temp.path();
    const QByteArray root = temp.path().toLocal8Bit();
    for (const char* sub : {"home", "config", "data", "orvane", "runtime"})
        QDir(temp.path()).mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder open to its owner only, and Qt warns about other
    // permissions.
    QFile::setPermissions(temp.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the application object exists, so that whatever reads these variables at startup
    // already finds the temporary folders and not the user's own.
    setenv("HOME", QByteArray(root + "/home").constData(), 1);
    setenv("XDG_CONFIG_HOME", QByteArray(root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", QByteArray(root + "/data").constData(), 1);
    setenv("ORVANE_HOME", QByteArray(root + "/orvane").constData(), 1);
    setenv("XDG_RUNTIME_DIR", QByteArray(root + "/runtime").constData(), 1);
    // The tray of the X server, not a StatusNotifierItem host of a session bus.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Takes GoogleTest's own flags out of argv before the rest goes on to QApplication.
    testing::InitGoogleTest(&argc, argv);

    return RunTestsOnXvfb<QApplication>(argc, argv, Server, {"Xvfb", "trayer", "xdotool"},
                                        SkipReason);
}
