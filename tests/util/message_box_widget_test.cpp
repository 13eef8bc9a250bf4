/*
 * Opens real QMessageBox dialogs through ShowMessageBox and checks their buttons, texts, icons,
 * size and returned answers. ShowMessageBox doesn't return until the box is closed, so the checks
 * run in a callback that a timer fires from the box's own event loop. The fixture installs the
 * widget handler before each test and puts the former one back afterwards.
 */
#include "util/message_box_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "util/message_box.h"

using namespace orvane;

namespace {

// Shows a box through ShowMessageBox and lets `act` look at it and press a button.
int ShowAndAct(QObject* owner, unsigned flags, const std::function<void(QMessageBox*)>& act,
               const QString& caption = QStringLiteral("Orvane")) {
    // The timer has to be queued before the blocking call below. It fires once that call runs its
    // event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // ASSERT_NE leaves only this lambda: `act` is then skipped, while ShowAndAct itself goes
        // on.
        ASSERT_NE(box, nullptr);
        act(box);
        // An `act` that only looks leaves the box open, and without done(0) the call below would
        // never return.
        if (box->isVisible()) box->done(0);
    });
    // The lone CR is deliberate input: the tests expect to read it back from the box as a line
    // feed.
    return ShowMessageBox(owner, caption, QStringLiteral("one\rtwo"), flags);
}

class WidgetMessageBox : public ::testing::Test {
  protected:
    void SetUp() override {
        // The former handler is taken before the widget one goes in, so that TearDown restores the
        // state from before the test.
        Previous = SetMessageBoxHandler(nullptr);
        InstallWidgetMessageBox();
    }
    void TearDown() override { SetMessageBoxHandler(Previous); }
    TMessageBoxHandler Previous;
};

TEST_F(WidgetMessageBox, ButtonsDefaultsAndAnswers) {
    struct {
        unsigned Flags;
        QList<QMessageBox::StandardButton> Buttons;
        QMessageBox::StandardButton Default;
        // Differs from Default wherever there is more than one button, so an answer taken from the
        // default would fail.
        QMessageBox::StandardButton Press;
        int Answer;
    } cases[] = {
        {MbOk, {QMessageBox::Ok}, QMessageBox::Ok, QMessageBox::Ok, IdOk},
        {MbOkCancel,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Cancel,
         IdCancel},
        {MbYesNo | MbDefButton2,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::No,
         QMessageBox::Yes,
         IdYes},
        {MbYesNo, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Yes, QMessageBox::No, IdNo},
        {MbYesNoCancel,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Yes,
         QMessageBox::Cancel,
         IdCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        const int answer = ShowAndAct(nullptr, c.Flags, [&](QMessageBox* box) {
            QList<QMessageBox::StandardButton> shown;
            for (QAbstractButton* b : box->buttons()) shown << box->standardButton(b);
            // Containment together with equal counts compares the buttons as a set, whatever order
            // the box lists them in.
            for (auto b : c.Buttons) EXPECT_TRUE(shown.contains(b)) << b;
            EXPECT_EQ(shown.size(), c.Buttons.size());
            // MbDefButton2 moves the default to the second button: No for MbYesNo, where Yes is
            // the default without it.
            EXPECT_EQ(box->defaultButton(), box->button(c.Default));
            box->button(c.Press)->click();
        });
        EXPECT_EQ(answer, c.Answer);
    }
}

TEST_F(WidgetMessageBox, CaptionTextIconAndOwner) {
    QWidget owner;
    // No button flag is given here, yet the box must have an Ok button, which the callback clicks.
    ShowAndAct(&owner, MbIconWarning, [&](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Orvane"));
        EXPECT_EQ(box->text(), QStringLiteral("one\ntwo"));
        // Plain text keeps markup in a message from being rendered.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), &owner);
        box->button(QMessageBox::Ok)->click();
    });
    for (auto [flag, icon] : {std::pair{MbIconError, QMessageBox::Critical},
                              std::pair{MbIconQuestion, QMessageBox::Question},
                              std::pair{MbIconInformation, QMessageBox::Information}}) {
        // The callback presses nothing, so ShowAndAct closes the box. The init capture is needed
        // because C++17 can't capture a structured binding by name.
        ShowAndAct(nullptr, MbOk | flag,
                   [expected = icon](QMessageBox* box) { EXPECT_EQ(box->icon(), expected); });
    }
}

// Closing the box without a button counts as Cancel, or No where there is no Cancel.
TEST_F(WidgetMessageBox, ClosedBoxAnswers) {
    EXPECT_EQ(ShowAndAct(nullptr, MbOkCancel, [](QMessageBox* box) { box->reject(); }), IdCancel);
    EXPECT_EQ(ShowAndAct(nullptr, MbYesNo, [](QMessageBox* box) { box->reject(); }), IdNo);
    // With Ok alone there is neither Cancel nor No to fall back to, so closing gives IdOk.
    EXPECT_EQ(ShowAndAct(nullptr, MbOk, [](QMessageBox* box) { box->reject(); }), IdOk);
}

// The title bar shows the caption whole: bold, beside three buttons of about
// the bar's height. A caption wider than the screen leaves the box within it.
TEST_F(WidgetMessageBox, TheBoxIsWideEnoughForItsCaption) {
    for (const QString& caption :
         {QStringLiteral("Delete records"),
          QStringLiteral("The records of every connection of this month are deleted")}) {
        SCOPED_TRACE(caption.toStdString());
        ShowAndAct(
            nullptr, MbYesNo | MbIconQuestion,
            [&](QMessageBox* box) {
                QFont font = QApplication::font("QMdiSubWindowTitleBar");
                font.setBold(true);
                const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
                // For a caption 400 pixels wide and a bar 24 high, the box must be at least 400 +
                // 3 * 24 = 472 wide.
                EXPECT_GE(box->width(), QFontMetrics(font).horizontalAdvance(caption) + 3 * bar);
            },
            caption);
    }
    // 200 times 15 characters makes a caption of 3000.
    const QString endless = QStringLiteral("Delete records ").repeated(200);
    ShowAndAct(
        nullptr, MbOk,
        [](QMessageBox* box) {
            EXPECT_LE(box->width(), box->screen()->availableGeometry().width());
            EXPECT_EQ(box->text(), QStringLiteral("one\ntwo"));
        },
        endless);
}

}  // namespace
