// The about box: its place, its links and what it says of the language.
#include "dialogs/about_form.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "controls/link_label_widget.h"
#include "settings/settings_store.h"
#include "test_core.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Fixture that builds the box on a test core and replaces its ways to the desktop. Tests set
// Cursor and OpenAnswer, run the box through Show, and then read Opened, Boxes and the player's
// beeps.
class AboutBox : public testing::Test {
  protected:
    void SetUp() override {
        About = std::make_unique<TFrmAbout>(*Core.Core);
        // Both hooks capture this and read the members when called, so a test may change
        // OpenAnswer or Cursor after the box is built.
        About->OpenUrl = [this](const QUrl& url) {
            Opened << url;
            return OpenAnswer;
        };
        About->CursorPosition = [this] { return Cursor; };
    }
    // The box refers to the core, so it is destroyed while the core still exists.
    void TearDown() override { About.reset(); }
    void SelectLanguage(const char* sign) {
        TLngList& languages = Core.Core->Languages();
        // A failed ASSERT returns only from this helper; the calling test goes on without a
        // selected language.
        ASSERT_TRUE(languages.Scan());
        languages.Select(languages.IndexOfSign(QString::fromLatin1(sign)));
    }
    // Shown modally; the work runs while it is open, then OK closes it.
    void Show(const std::function<void()>& work) {
        bool ran = false;
        // Queued before the modal call, which would otherwise hold up the test: the timer fires in
        // the event loop that runs while the box is open. Capturing locals by reference is fine
        // because they outlive that call.
        QTimer::singleShot(0, About.get(), [&] {
            ran = About->isVisible();
            work();
            // Work may close the box itself; otherwise this click is what lets ShowAbout return.
            if (About->isVisible()) About->ButOK->click();
        });
        About->ShowAbout();
        // Without this check, expectations inside work would be skipped unnoticed if the timer
        // never fired.
        EXPECT_TRUE(ran);
    }
    QRect WorkArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    TTestCore Core;
    std::unique_ptr<TFrmAbout> About;
    QList<QUrl> Opened;
    bool OpenAnswer = true;
    QPoint Cursor{10, 10};
    TMessageBoxRecorder Boxes;
};

TEST_F(AboutBox, NameVersionAndCopyrightComeFromTheBuild) {
    EXPECT_EQ(About->windowTitle(), QStringLiteral("About Orvane"));
    EXPECT_EQ(About->LblTitle->text(), QStringLiteral("Orvane " ORVANE_VERSION));
    EXPECT_TRUE(About->LblTitle->font().bold());
    EXPECT_EQ(About->LblTitle->font().pointSize(), 16);
    EXPECT_TRUE(About->LblCopyright->text().startsWith(QStringLiteral("Copyright")));
    EXPECT_FALSE(About->ImgLogo->pixmap().isNull());
    // The version is written at the root of the settings.
    EXPECT_EQ(TSettingsStore().ReadText(QString(), QStringLiteral("Version"), QString()),
              QStringLiteral(ORVANE_VERSION));
}

TEST_F(AboutBox, ItIsPlacedAtTheCursorInsideTheWorkArea) {
    const QRect area = WorkArea();
    // Far enough from the edges for the box to fit, so its corner must be exactly at the cursor.
    Cursor = area.topLeft() + QPoint(40, 30);
    About->show();
    EXPECT_EQ(About->pos(), Cursor);

    // Near the bottom-right corner: moved in, whole, at each showing.
    About->hide();
    // Three pixels from the corner leave no room, so the box has to be pushed back until its right
    // and bottom edges meet those of the work area.
    Cursor = area.bottomRight() - QPoint(3, 3);
    About->show();
    const QRect box = About->frameGeometry();
    EXPECT_TRUE(area.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_EQ(box.right(), area.right());
    EXPECT_EQ(box.bottom(), area.bottom());
    About->hide();
}

TEST_F(AboutBox, TheLinksOpenTheMakersAndTheTranslatorsAddresses) {
    SelectLanguage("EN");
    const TLngInfo* language = Core.Core->Languages().CurrentLanguage();
    Show([&] {
        EXPECT_EQ(About->LblLngName->text(), language->Title);
        EXPECT_EQ(About->LblTransName->text(), language->TranslatorName);
        About->LblEMail->Activate();
        About->LblURL->Activate();
        About->LblTransName->Activate();
        About->LblTransURL->Activate();
    });
    // An ASSERT, because the lines below index four entries. They stand in the order in which the
    // links were activated.
    ASSERT_EQ(Opened.size(), 4);
    EXPECT_EQ(Opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(Opened[0].path(), Core.Core->Options().MakerMail());
    // Full decoding turns escapes such as %20 back into blanks, so the subject compares with plain
    // text.
    EXPECT_EQ(QUrlQuery(Opened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Orvane " ORVANE_VERSION));
    EXPECT_EQ(Opened[1], QUrl(Core.Core->Options().MakerUrl()));
    EXPECT_EQ(Opened[2], QUrl(QStringLiteral("mailto:") + language->TranslatorEMail));
    EXPECT_EQ(Opened[3], QUrl(language->TranslatorURL));
    EXPECT_EQ(Core.Player.Beeps, 0);
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(AboutBox, ALinkWithoutAnAddressBeeps) {
    // No language: the translator's labels keep their design texts.
    Core.Core->Options().SetMakerUrl(QString());
    TFrmAbout about(*Core.Core);
    // Shares the fixture's recorder, so an empty Opened covers this box too.
    about.OpenUrl = About->OpenUrl;
    QTimer::singleShot(0, &about, [&] {
        EXPECT_EQ(about.LblTransName->text(), QStringLiteral("(none)"));
        about.LblTransName->Activate();
        about.LblTransURL->Activate();
        about.LblURL->Activate();
        about.accept();
    });
    about.ShowAbout();
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_EQ(Core.Player.Beeps, 3);
}

TEST_F(AboutBox, AnAddressNoProgramOpensIsShownToCopy) {
    // Answers as if no program took the address; the box must then show it in a message that ends
    // with it.
    OpenAnswer = false;
    SelectLanguage("EN");
    Show([&] { About->LblURL->Activate(); });
    ASSERT_EQ(Boxes.Boxes.size(), 1);
    EXPECT_TRUE(Boxes.Boxes[0].Text.endsWith(Core.Core->Options().MakerUrl()));
}

TEST_F(AboutBox, TheMenuOfALinkCopiesItsAddress) {
    SelectLanguage("EN");
    Show([&] {
        // Opened from the keyboard, on the translator's page.
        QTimer::singleShot(0, About.get(), [&] {
            EXPECT_TRUE(About->URLPopup->isVisible());
            About->PopURLToClipboard->trigger();
            About->URLPopup->hide();
        });
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2),
                               About->LblTransURL->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(About->LblTransURL, &menu);
    });
    // Read after the box has closed, so the copied address must outlast it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              Core.Core->Languages().CurrentLanguage()->TranslatorURL);
}

TEST_F(AboutBox, ItSpeaksTheLanguageShownAndEveryLinkIsReachable) {
    SelectLanguage("DE");
    Show([&] {
        EXPECT_EQ(About->windowTitle(), QStringLiteral("Über Orvane"));
        EXPECT_EQ(About->LblLngName->text(), QStringLiteral("Deutsch"));
        EXPECT_EQ(About->LblTitle->text(), QStringLiteral("Orvane " ORVANE_VERSION));
        // Tab goes from link to link and on to OK.
        QList<QWidget*> order;
        // Starts at the first link and collects five stops. The inner loop passes over widgets
        // that Tab does not reach; the focus chain is a ring, so it has no null end to test for.
        QWidget* w = About->LblEMail;
        for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
            order << w;
        }
        EXPECT_EQ(order, (QList<QWidget*>{About->LblEMail, About->LblURL, About->LblTransName,
                                          About->LblTransURL, About->ButOK}));
        // A screen reader sees links it can press.
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(About->LblURL);
        // Inside the lambda a failed ASSERT leaves only the lambda; Show still closes the box.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_EQ(link->text(QAccessible::Name), About->LblURL->text());
        EXPECT_EQ(link->text(QAccessible::Description), Core.Core->Options().MakerUrl());
        // Pressing through the accessibility interface must do what a click does; the one address
        // counted after the box closes comes from here.
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    EXPECT_EQ(Opened.size(), 1);
}

TEST_F(AboutBox, LinksStayReadableAndRedenUnderTheMouse) {
    // A light and a dark ground: pure blue reads well on the first but poorly on the second, so
    // the link may have to change its shade.
    for (const QColor ground : {QColor(0xF0, 0xF0, 0xF0), QColor(0x20, 0x22, 0x26)}) {
        QPalette palette = About->palette();
        palette.setColor(QPalette::Window, ground);
        palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
        // The palette is set on the box and has to reach the label, whose colour is read only
        // afterwards.
        About->setPalette(palette);
        TLinkLabel* link = About->LblURL;
        const QColor rest = link->TextColor();
        // The enter and leave events are made by hand, so the real mouse pointer plays no part.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(link, &enter);
        const QColor hover = link->TextColor();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->TextColor(), rest);
        // Blue at rest, red under the mouse, each readable on the ground.
        EXPECT_GE(rest.hsvHue(), 200);
        EXPECT_LE(rest.hsvHue(), 250);
        // Red lies on both sides of the hue circle's seam, hence two ranges: 0 to 10 and 350 to
        // 359.
        EXPECT_TRUE(hover.hsvHue() <= 10 || hover.hsvHue() >= 350) << hover.hsvHue();
        for (const QColor& c : {rest, hover}) {
            // ReadableOn is used as the judge: a colour it gives back unchanged needed no
            // correction on this ground.
            const QColor same = ReadableOn(c, ground);
            EXPECT_EQ(same, c) << "not readable on " << ground.name().toStdString();
        }
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
}

}  // namespace
