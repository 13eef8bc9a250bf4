/*
 * Writes small run menu files into a temporary folder, lets the widget build a QMenu from them and
 * checks captions, pictures, enabled states and the effect of triggering entries. The fixture
 * hands over context, file name, launcher and commands first; a test then writes the file and
 * calls Build(), and a later edit shows only after another build. Triggered entries end up in one
 * of two logs: built-in commands in the fixture's list, started programs in the launcher's. Exit
 * and reload act only once events are processed, so those checks run the event loop in between.
 */
#include "tray/run_menu_widget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "test_support.h"
#include "tray/run_launch.h"
#include "tray/run_menu_icons.h"
#include "tray/tray_pictures.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class TRecordingLauncher : public TLauncher {
  public:
    bool StartDetached(const QString& program, const QStringList& arguments,
                       const QString& folder) override {
        // Joined with "|" so that argument borders stay visible: /bin/sh with -c and "exit 0" in
        // /bin gives "/bin/sh|-c|exit 0|/bin", where the space belongs to one argument.
        Calls << program + u'|' + arguments.join(u'|') + u'|' + folder;
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        Calls << url.toString();
        return true;
    }
    QStringList Calls;
};

class RunMenuWidget : public testing::Test {
  protected:
    void SetUp() override {
        // Only the path is set here. Until a test writes the file, a build finds nothing at it.
        File = NewTempDir() + QStringLiteral("/runmenu.ini");
        Menu = std::make_unique<TRunMenuWidget>(&Window);
        TRunMenuContext context;
        context.LanguageText = [](const QString& key) {
            // RunExit is the one key with a text, so a "$" caption in a test file has to use it to
            // get a real caption.
            return key == QStringLiteral("RunExit") ? QStringLiteral("E&xit") : MissingText;
        };
        context.Macros = TRunMacros::ForHomeFolder(QStringLiteral("/srv/orvane"));
        context.FolderIcon = FolderIconFile();
        Menu->SetContext(context);
        Menu->SetFileName(File);
        Menu->SetLauncher(&Launcher);
        // ShowOptions and ShowAbout get no command here, and the tests of disabled entries depend
        // on that. BuildRunMenu gets none either, yet its entry works, because the widget does the
        // reload itself.
        Menu->SetCommand(TRunCommand::ShowLog, [this] { Calls << QStringLiteral("ShowLog"); });
        Menu->SetCommand(TRunCommand::Disconnect,
                         [this] { Calls << QStringLiteral("Disconnect"); });
        Menu->SetCommand(TRunCommand::DoExit, [this] { Calls << QStringLiteral("DoExit"); });
    }
    void Write(const QString& text) { WriteFile(File, text.toUtf8()); }
    QMenu* Top() const { return Menu->Menu(); }
    QStringList Captions(QMenu* menu) const {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // Compares the whole text, ampersand included, and returns the first match in one menu without
    // going into submenus; pass the submenu to search there. No match gives null, so a caption
    // changed in a test's file must change in its lookups too.
    QAction* Entry(const QString& caption, QMenu* menu = nullptr) const {
        for (QAction* a : (menu ? menu : Top())->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }

    // Declared before Menu, which is given its address, so that it is destroyed after Menu.
    QWidget Window;
    QString File;
    std::unique_ptr<TRunMenuWidget> Menu;
    TRecordingLauncher Launcher;
    QStringList Calls;
    TMessageBoxRecorder Boxes;
};

TEST_F(RunMenuWidget, TheFileBecomesTheMenu) {
    // A "_" before the caption marks the default entry, "~" opens the named section as a submenu,
    // "$" looks the caption up through LanguageText, and "@" names a built-in command. Without "@"
    // the second field names a section with a program; a third field is the picture.
    Write(QStringLiteral("[Root]\n"
                         "0=_Show log,@ShowLog\n"
                         "1=~&Programs,Programs\n"
                         "2=Options,@ShowOptions,%1\n"
                         "3=-\n"
                         "4=Hang up,@Disconnect\n"
                         "5=$RunExit,@DoExit\n"
                         "6=Nothing,@NoSuchCommand\n"
                         "[Programs]\n"
                         "0=Tool,Tool\n"
                         "1=~\n"
                         "[Tool]\n"
                         "program=/bin/sh\n"
                         "params=-c 'exit 0'\n")
              .arg(FolderIconFile()));
    Menu->Build();
    EXPECT_EQ(Captions(Top()), (QStringList{QStringLiteral("Show log"), QStringLiteral("&Programs"),
                                            QStringLiteral("Options"), QStringLiteral("-"),
                                            QStringLiteral("Hang up"), QStringLiteral("E&xit"),
                                            QStringLiteral("Nothing")}));
    EXPECT_EQ(Top()->defaultAction(), Entry(QStringLiteral("Show log")));

    QMenu* programs = Entry(QStringLiteral("&Programs"))->menu();
    ASSERT_NE(programs, nullptr);
    EXPECT_EQ(Captions(programs), (QStringList{QStringLiteral("Tool"), QString()}));
    EXPECT_FALSE(Entry(QStringLiteral("&Programs"))->icon().isNull());  // the folder
    // Fetched by position, since "1=~" leaves it without a caption. It still gets a submenu, an
    // empty one, and the folder picture.
    QAction* empty = programs->actions().at(1);
    ASSERT_NE(empty->menu(), nullptr);
    EXPECT_TRUE(empty->menu()->actions().isEmpty());
    EXPECT_FALSE(empty->icon().isNull());

    // A command whose window does not exist yet is disabled until it is given.
    QAction* options = Entry(QStringLiteral("Options"));
    EXPECT_FALSE(options->isEnabled());
    // An unknown command name leaves the entry enabled, and triggering it below adds to neither
    // log and opens no box.
    EXPECT_TRUE(Entry(QStringLiteral("Nothing"))->isEnabled());
    Menu->SetCommand(TRunCommand::ShowOptions, [this] { Calls << QStringLiteral("ShowOptions"); });
    // The same action object changes at once, with no new build.
    EXPECT_TRUE(options->isEnabled());

    Entry(QStringLiteral("Show log"))->trigger();
    options->trigger();
    Entry(QStringLiteral("Nothing"))->trigger();
    programs->actions().at(0)->trigger();
    EXPECT_EQ(Calls, (QStringList{QStringLiteral("ShowLog"), QStringLiteral("ShowOptions")}));
    // The quotes around 'exit 0' are gone and keep it one argument. The section names no folder,
    // so the program's own folder, /bin, is used.
    EXPECT_EQ(Launcher.Calls, QStringList{QStringLiteral("/bin/sh|-c|exit 0|/bin")});
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(RunMenuWidget, ADisabledEntryShowsTheGreyCopyOfItsPicture) {
    const QString picture = NewTempDir() + QStringLiteral("/red.png");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(200, 40, 40));
    ASSERT_TRUE(red.save(picture));
    Write(QStringLiteral("[Root]\n0=About,@ShowAbout,%1\n").arg(picture));
    Menu->Build();
    QAction* about = Entry(QStringLiteral("About"));
    ASSERT_FALSE(about->isEnabled());
    // Asked for at ratio 1.0 in the picture's own size, so no scaling blends the colours before
    // the pixel is read.
    const QImage shown = about->icon().pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    const int g = GrayLevel(200, 40, 40);
    // QColor made from a pixel value ignores its alpha, so only the three colour parts are
    // compared.
    EXPECT_EQ(QColor(shown.pixel(3, 3)), QColor(g, g, g));
}

TEST_F(RunMenuWidget, ReloadingWaitsUntilTheMenuHasClosedAndShowsTheEditedFile) {
    Write(QStringLiteral("[Root]\n0=Old,@ShowLog\n1=Reload,@BuildRunMenu\n2=Exit,@DoExit\n"));
    Menu->Build();
    // This call stays queued until processEvents() below, which is why DoExit is logged in the end
    // although the rewritten file has no Exit entry.
    Entry(QStringLiteral("Exit"))->trigger();
    EXPECT_TRUE(Calls.isEmpty());  // not while its menu is on screen

    Write(QStringLiteral("[Root]\n0=New,@ShowLog\n1=Reload,@BuildRunMenu\n"));
    // A QPointer turns null when its action is deleted, so the test can see the rebuild remove the
    // old entries without touching freed memory.
    QPointer<QAction> reload = Entry(QStringLiteral("Reload"));
    reload->trigger();
    EXPECT_EQ(Captions(Top()).first(), QStringLiteral("Old"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reload.isNull());
    EXPECT_EQ(Captions(Top()), (QStringList{QStringLiteral("New"), QStringLiteral("Reload")}));
    EXPECT_EQ(Calls, QStringList{QStringLiteral("DoExit")});
}

TEST_F(RunMenuWidget, TheTickEnablesTheFirstDisconnectEntryOnly) {
    Write(
        QStringLiteral("[Root]\n0=~More,More\n1=Second,@Disconnect\n"
                       "[More]\n0=First,@Disconnect\n"));
    Menu->Build();
    QAction* first = Entry(QStringLiteral("First"), Entry(QStringLiteral("More"))->menu());
    // The submenu's entry counts as first because "More" stands before "Second" in the root, even
    // though it lies one level deeper.
    ASSERT_EQ(Menu->DisconnectItem(), first);
    EXPECT_FALSE(first->isEnabled());  // no connection known yet
    Menu->EnableDisconnectItem(true);
    EXPECT_TRUE(first->isEnabled());
    Menu->EnableDisconnectItem(false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(Entry(QStringLiteral("Second"))->isEnabled());

    // A rebuild keeps what the tick last said.
    Menu->EnableDisconnectItem(true);
    Menu->Build();
    ASSERT_NE(Menu->DisconnectItem(), nullptr);
    EXPECT_TRUE(Menu->DisconnectItem()->isEnabled());
    // No events are processed before the check: unlike DoExit, Disconnect runs directly from
    // trigger(). A disabled action would ignore the trigger, so this also relies on the state kept
    // through the rebuild.
    Menu->DisconnectItem()->trigger();
    EXPECT_EQ(Calls, QStringList{QStringLiteral("Disconnect")});

    Write(QStringLiteral("[Root]\n0=Show,@ShowLog\n"));
    Menu->Build();
    EXPECT_EQ(Menu->DisconnectItem(), nullptr);
    // With no disconnect entry in the menu the call must change nothing, neither fail on the null
    // item nor disable some other entry.
    Menu->EnableDisconnectItem(false);
    EXPECT_TRUE(Entry(QStringLiteral("Show"))->isEnabled());
}

TEST_F(RunMenuWidget, TheHomeCopyWinsThenTheShippedOneAndWithoutEitherTheMenuIsEmpty) {
    const QString shipped = NewTempDir() + QStringLiteral("/runmenu.ini");
    // The order is the priority: the first file that exists is used.
    Menu->SetFileNames({File, shipped});
    Menu->Build();
    EXPECT_TRUE(Top()->actions().isEmpty());

    WriteFile(shipped, "[Root]\n0=Shipped,@ShowLog\n");
    Menu->Build();
    EXPECT_EQ(Captions(Top()), QStringList{QStringLiteral("Shipped")});
    Write(QStringLiteral("[Root]\n0=Mine,@ShowLog\n"));
    Menu->Build();
    EXPECT_EQ(Captions(Top()), QStringList{QStringLiteral("Mine")});

    // The home copy exists but has no [Root]. The choice goes by existence alone, so the menu is
    // empty and the shipped file is not used instead.
    Write(QStringLiteral("[Other]\n0=Not the root\n"));
    Menu->Build();
    EXPECT_TRUE(Top()->actions().isEmpty());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(RunMenuWidget, OpenedByOrvaneItsRightEdgeIsAtThePointAndAGrabEnds) {
    Write(QStringLiteral("[Root]\n0=A fairly long caption,@ShowLog\n1=B,@ShowLog\n"));
    Menu->Build();
    QWidget panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Qt grabs the mouse only for a visible widget, hence the wait for the panel to be exposed.
    panel.grabMouse();
    QSignalSpy opening(Menu.get(), &TRunMenuWidget::PopupOpening);
    const QPoint point(500, 300);
    Menu->PopupAt(point);
    EXPECT_EQ(opening.count(), 1);
    EXPECT_NE(QWidget::mouseGrabber(), &panel);
    EXPECT_TRUE(Top()->isVisible());
    // QRect::right() is the last column inside the rectangle, left + width - 1. A menu 120 pixels
    // wide would start at 381 to end at 500.
    EXPECT_EQ(Top()->geometry().right(), point.x());
    EXPECT_EQ(Top()->geometry().top(), point.y());
    Top()->close();
}

}  // namespace
