// The warning window as the main window makes, shows and destroys it.
#include "restrictions/restriction_form.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "app/orvane_main_form.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"
#include "util/placement.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Fixture that drives the warning window only through the sink the main window gives to the core,
// and watches it through the main window's own pointer. Each test gets its own core and main
// window, built after the settings are cleared, because a placement left by an earlier test would
// upset the default position checked below.
class RestrictionForm : public ::testing::Test {
  protected:
    void SetUp() override {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        Core = std::make_unique<TTestCore>();
        Main = std::make_unique<TOrvaneMainForm>(*Core->Core);
        Main->show();
    }
    void TearDown() override {
        // The main window was built on a reference to the core, so it has to go first. Resetting
        // it again after a test has already done so does nothing.
        Main.reset();
        Core.reset();
    }
    // What a rule firing asks of the window.
    void Fire(const QString& action = QStringLiteral("Hanging up the connection My ISP"),
              const QString& reason = QStringLiteral("Reason: user alice has reached the limit")) {
        TRestrictionSink* sink = Core->Core->Restrictions().GetSink();
        // A fatal assertion returns only from this helper, not from the calling test, so a test
        // that goes on to use the window can check it for null itself.
        ASSERT_NE(sink, nullptr);
        sink->ShowRestriction(action, reason);
    }
    // Null while no window exists, which is what the tests wait for after a dismissal.
    TFrmRestriction* Window() const { return Main->FrmRestriction.data(); }
    // Reads through the core's store, so it still works once the main window is gone.
    QByteArray SavedPlacement() const {
        return Core->Core->Store().ReadBinary(TFrmRestriction::Section(),
                                              QStringLiteral("Placement"));
    }

    std::unique_ptr<TTestCore> Core;
    std::unique_ptr<TOrvaneMainForm> Main;
};

TEST_F(RestrictionForm, ASmallNoticeOnTopWithoutAnOwnerPlacedAThirdDownTheScreen) {
    Fire();
    TFrmRestriction* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("FrmRestriction"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Orvane User Restrictions"));
    // A title and a close button, nothing to minimise or maximise it with.
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The mask test is nonzero if even one of the three buttons is present, so this fails for any
    // of them.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowContextHelpButtonHint));
    // Without a Qt parent the window isn't deleted as a child of the main window, which must
    // destroy it explicitly.
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->LblAction->text(), QStringLiteral("Hanging up the connection My ISP"));
    EXPECT_EQ(w->LblReason->text(), QStringLiteral("Reason: user alice has reached the limit"));
    EXPECT_EQ(w->width(), 352);
    EXPECT_GE(w->height(), 145);
    EXPECT_EQ(w->ImgIcon->size(), QSize(32, 32));
    EXPECT_FALSE(w->ImgIcon->pixmap().isNull());
    EXPECT_EQ(w->ImgIcon->accessibleName(), QStringLiteral("Warning"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Worked on a 1920 x 1080 screen at the origin: x is (1920 - 352) / 2 = 784 and y is (1080 -
    // 145) / 3 = 311, rounded down. The full screen geometry counts, with no allowance for panels.
    EXPECT_EQ(w->x(), screen.x() + (screen.width() - 352) / 2);
    EXPECT_EQ(w->y(), screen.y() + (screen.height() - 145) / 3);

    // A second firing replaces the texts of the one window.
    Fire(QStringLiteral("Limit reached!"), QStringLiteral("Another reason"));
    EXPECT_EQ(Window(), w);
    EXPECT_EQ(w->LblAction->text(), QStringLiteral("Limit reached!"));
    EXPECT_EQ(w->LblReason->text(), QStringLiteral("Another reason"));
}

// Names come from outside: a name that looks like markup is shown as written.
TEST_F(RestrictionForm, TextsAreShownAsWrittenAndALongReasonMakesTheWindowTaller) {
    // 23 characters plus 100 times 5 make 523, far too many for one line in a window 352 wide, so
    // the label has to wrap.
    const QString reason =
        QStringLiteral("Reason: user <b>bob</b>") + QStringLiteral(" word").repeated(100);
    Fire(QStringLiteral("<i>Hanging up</i>"), reason);
    EXPECT_EQ(Window()->LblAction->textFormat(), Qt::PlainText);
    EXPECT_EQ(Window()->LblReason->textFormat(), Qt::PlainText);
    EXPECT_GT(Window()->height(), 145);
    // The label must be at least as tall as its wrapped text needs at its actual width, or the
    // last lines would be cut off.
    EXPECT_GE(Window()->LblReason->height(),
              Window()->LblReason->heightForWidth(Window()->LblReason->width()));
}

TEST_F(RestrictionForm, OkEnterEscapeAndTheCloseButtonDismissItAndTheMainWindowDestroysIt) {
    const std::pair<const char*, std::function<void(TFrmRestriction*)>> ways[] = {
        {"OK", [](TFrmRestriction* w) { QTest::mouseClick(w->ButOK, Qt::LeftButton); }},
        {"Enter", [](TFrmRestriction* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"keypad Enter", [](TFrmRestriction* w) { QTest::keyClick(w, Qt::Key_Enter); }},
        {"Escape", [](TFrmRestriction* w) { QTest::keyClick(w->ButOK, Qt::Key_Escape); }},
        {"close button", [](TFrmRestriction* w) { w->close(); }},
    };
    for (const auto& [why, dismiss] : ways) {
        SCOPED_TRACE(why);
        // Forget the placement saved by the previous round, so that the check at the end proves
        // this way of dismissing wrote one.
        Core->Core->Store().DeleteKeyTree(TFrmRestriction::Section());
        Fire();
        // A guarded pointer turns null when the window is deleted. It is still used right after
        // the dismissal, so the deletion must come later, from the event loop, and not inside the
        // click or key handler.
        QPointer<TFrmRestriction> w = Window();
        ASSERT_TRUE(w);
        TRestrictionSink* sink = Core->Core->Restrictions().GetSink();
        EXPECT_TRUE(sink->RestrictionShown());
        dismiss(w);
        EXPECT_FALSE(w->isVisible());
        // The checks learn it at once: a reminder may take the window again.
        EXPECT_FALSE(sink->RestrictionShown());
        // The main window destroys it once the dismissal has come through.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
        EXPECT_EQ(Window(), nullptr);
        TPlacement placement;
        EXPECT_TRUE(TPlacement::FromBytes(SavedPlacement(), &placement));
    }
}

TEST_F(RestrictionForm, ANewWindowComesBackWhereTheLastOneWas) {
    Fire();
    Window()->move(100, 120);
    // Read the position back instead of assuming 100, 120, since the window system may adjust a
    // move.
    const QPoint moved = Window()->pos();
    Window()->ButOKClick();
    // Firing before the old window is gone could reuse it, and the test would then say nothing
    // about restoring a saved placement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window() == nullptr; }, 2000));
    Fire();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->pos(), moved);
    EXPECT_TRUE(Window()->isVisible());
    // The program ends while it shows: the placement is written all the same.
    Core->Core->Store().DeleteKeyTree(TFrmRestriction::Section());
    // The placement saved by the first dismissal was just deleted, so whatever is found next was
    // written while the main window was being destroyed.
    Main.reset();
    EXPECT_EQ(SavedPlacement().size(), PlacementSize);
}

// The taskbar button of a minimized program is hidden again when the window
// comes or goes.
TEST_F(RestrictionForm, ShownOrHiddenWhileMinimizedItRaisesHideAppRequested) {
    QSignalSpy requests(Core->Core.get(), &TOrvaneCore::HideAppRequested);
    Fire();
    Window()->ButOKClick();
    EXPECT_EQ(requests.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window() == nullptr; }, 2000));

    Main->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->isMinimized(); }, 2000));
    Fire();
    // The spy's count adds up over the whole test: still 0 after the round with a normal main
    // window, 1 after showing while minimized, 2 after hiding.
    EXPECT_EQ(requests.count(), 1);
    Window()->ButOKClick();
    EXPECT_EQ(requests.count(), 2);
}

// Minimised by the window manager, a notice was seen: the next text takes the
// window and brings it back.
TEST_F(RestrictionForm, AMinimisedNoticeIsNoLongerShown) {
    Fire();
    TRestrictionSink* sink = Core->Core->Restrictions().GetSink();
    Window()->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window()->isMinimized(); }, 2000));
    EXPECT_FALSE(sink->RestrictionShown());
    Fire(QStringLiteral("Limit reached!"));
    // Checked without running the event loop, so the window must be restored within the call
    // itself.
    EXPECT_FALSE(Window()->isMinimized());
    EXPECT_TRUE(sink->RestrictionShown());
}

TEST_F(RestrictionForm, TheWindowSpeaksTheLanguageShown) {
    TLngList& languages = Core->Core->Languages();
    ASSERT_TRUE(languages.Scan());
    // The language is chosen before the window exists, so this covers the texts a new window
    // starts with, not a change while it is open.
    languages.Select(languages.IndexOfSign(QStringLiteral("RU")));
    ASSERT_TRUE(languages.HasValidCurrent());
    Fire();
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("Ограничения Orvane"));
    EXPECT_EQ(Window()->ButOK->toolTip(), QStringLiteral("Закрыть это предупреждение"));
    EXPECT_EQ(Window()->ImgIcon->accessibleName(), QStringLiteral("Предупреждение"));
    // An accessible name counts if one is set, otherwise the button's text. That text is compared
    // raw, so a mnemonic such as &OK would not match.
    EXPECT_EQ(Window()->ButOK->accessibleName().isEmpty() ? Window()->ButOK->text()
                                                          : Window()->ButOK->accessibleName(),
              QStringLiteral("OK"));
}

}  // namespace
