/*
 * Checks the way from a folder of language files to a translated program. The fixture writes files
 * into a temporary folder, a scan lists them, ChooseLanguage picks an index, and BuildLanguageMenu
 * or FillLanguageMenu turns the list into menu entries that report a choice through a callback.
 * The list must be scanned before an index is chosen or the menu is filled, as both work on the
 * scanned entries. The last test leaves the menu out and checks the order in which ApplyLanguage
 * translates windows and calls its callbacks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include "lang/language_menu_widget.h"
#include "lang/lng_list.h"
#include "lng_test_files.h"
#include "test_support.h"
#include "util/format.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Gives each test its own folder, list and menu. The list is built over the folder while it is
// still empty, so a test writes its files first and then calls Scan.
class LanguageMenuTest : public ::testing::Test {
  protected:
    // With valid false the file is written so that it fails its checksum: it is still listed, but
    // cannot be chosen. The text in more is handed to LngBody for lines beyond the sign and title.
    void Write(const char* file, const char* sign, const char* title, bool valid = true,
               const QString& more = QString()) {
        WriteLngFile(Dir + u'/' + QString::fromLatin1(file),
                     LngBody(QString::fromLatin1(sign), QString::fromUtf8(title), more), valid);
    }
    QList<QAction*> Entries() const { return Menu.actions(); }

    // Must stand before List, which takes Dir in its initializer; members are initialized in the
    // order of declaration.
    QString Dir = NewTempDir(QStringLiteral("menu"));
    TLngList List{Dir, QStringLiteral("*.lng")};
    QMenu Menu{QStringLiteral("&Language")};
    QList<int> Chosen;
    // Records the index instead of switching the language, so a test can see what a click reports.
    std::function<void(int)> Choose = [this](int i) { Chosen.append(i); };
};

TEST_F(LanguageMenuTest, OneEntryPerLanguageAndTheLastValidOfTheStoredSignIsChosen) {
    Write("1-english.lng", "EN", "English");
    Write("2-deutsch.lng", "DE", "Deutsch", false);
    Write("3-english.lng", "EN", "English too");
    Write("4-broken.lng", "EN", "English damaged", false);

    // Catches message boxes, so that the test can prove that none was shown.
    TMessageBoxRecorder boxes;
    ASSERT_TRUE(List.Scan());
    const int chosen = ChooseLanguage(List, QStringLiteral("EN"), QLocale::c());
    // Indexes 0, 2 and 3 all carry EN, but 3 is damaged, so the last valid one is 2.
    EXPECT_EQ(chosen, 2);
    BuildLanguageMenu(&Menu, List, chosen, Choose, nullptr);
    EXPECT_TRUE(boxes.Boxes.isEmpty());
    EXPECT_TRUE(Menu.menuAction()->isEnabled());

    const QList<QAction*> entries = Entries();
    ASSERT_EQ(entries.size(), 4);
    QStringList titles;
    for (QAction* a : entries) titles << a->text();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch"),
                           QStringLiteral("English too"), QStringLiteral("English damaged")}));
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_FALSE(entries[3]->isEnabled());
    // The entry carries its index in the list, which is what the callback receives.
    EXPECT_EQ(entries[2]->data().toInt(), 2);
    EXPECT_TRUE(entries[2]->isChecked());
    EXPECT_FALSE(entries[0]->isChecked());

    // The click alone moves the check mark; the menu is not filled again.
    entries[0]->trigger();
    EXPECT_EQ(Chosen, QList<int>{0});
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[2]->isChecked());  // exclusive
}

TEST_F(LanguageMenuTest, AnUnknownSignChoosesNothingAndARefillReplacesTheEntries) {
    Write("en.lng", "EN", "English");
    Write("ru.lng", "RU", "Русский");
    // Added before the build, so it stays in front and the languages follow at 1 and 2.
    Menu.addAction(QStringLiteral("kept"));  // not ours: a refill leaves it
    ASSERT_TRUE(List.Scan());
    EXPECT_EQ(ChooseLanguage(List, QStringLiteral("FR"), QLocale::c()), -1);
    BuildLanguageMenu(&Menu, List, -1, Choose, nullptr);
    // One kept entry and two languages.
    EXPECT_EQ(Entries().size(), 3);
    // Fills the same menu a second time. Were the old language entries not removed first, it would
    // now hold five entries instead of three.
    FillLanguageMenu(&Menu, List, ChooseLanguage(List, QStringLiteral("RU"), QLocale::c()), Choose);
    ASSERT_EQ(Entries().size(), 3);
    EXPECT_EQ(Entries()[0]->text(), QStringLiteral("kept"));
    EXPECT_TRUE(Entries()[2]->isChecked());
}

// The file is stamped as valid, so the long line alone disables it. "Help=" and 70000 letters make
// 70005 bytes, over the limit of 65536.
TEST_F(LanguageMenuTest, AFileWithALineTooLongIsDisabledAndItsEntrySaysWhy) {
    Write("en.lng", "EN", "English");
    Write("de.lng", "DE", "Deutsch", true,
          QStringLiteral("[FrmOptions]\nHelp=") + QString(70000, u'h') + u'\n');
    ASSERT_TRUE(List.Scan());
    const int chosen = ChooseLanguage(List, QStringLiteral("DE"), QLocale::c());
    // The stored sign exists, but its only file is unusable, so there is no choice; English is not
    // taken in its place.
    EXPECT_EQ(chosen, -1);
    BuildLanguageMenu(&Menu, List, chosen, Choose, nullptr);
    // de.lng comes before en.lng by name, so the disabled entry is the first.
    const QList<QAction*> entries = Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[0]->isChecked());
    const QString why = QStringLiteral("Line 9 of %1/de.lng is longer than 65536 bytes.").arg(Dir);
    EXPECT_EQ(entries[0]->toolTip(), why);
    EXPECT_EQ(entries[0]->statusTip(), why);
    // A QMenu does not show the tool tips of its actions unless this is switched on, and the
    // reason would stay hidden.
    EXPECT_TRUE(Menu.toolTipsVisible());
    EXPECT_TRUE(entries[1]->isEnabled());
    EXPECT_EQ(entries[1]->statusTip(), QString());
}

TEST_F(LanguageMenuTest, NoLanguageFileDisablesTheMenuAndWarns) {
    // Must exist before the menu is built, since the warning comes from that call.
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(List.Scan());
    BuildLanguageMenu(&Menu, List, ChooseLanguage(List, QStringLiteral("EN"), QLocale::c()), Choose,
                      nullptr);
    EXPECT_FALSE(Menu.menuAction()->isEnabled());
    EXPECT_TRUE(Entries().isEmpty());
    ASSERT_EQ(boxes.Boxes.size(), 1);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Orvane"));
    EXPECT_EQ(boxes.Boxes[0].Text, MissingText);
    EXPECT_EQ(boxes.Boxes[0].Flags, unsigned(MbOk | MbIconWarning));
}

// Each callback notes a text that an earlier step must have set, so the recorded strings prove the
// order as well as the calls.
TEST_F(LanguageMenuTest, ApplyLanguageRunsEveryStepInOrder) {
    QString days;
    for (int d = 1; d <= 7; ++d) days += QStringLiteral("WeekDay%1=Day%1\n").arg(d);
    // The day lines come without a header of their own and so belong to the section open at that
    // point. FrmMain is both section and key, and that key gives the window its title.
    Write("de.lng", "DE", "Deutsch", true,
          days + QStringLiteral("[FrmMain]\nFrmMain=Haupt\n[FrmOptions]\nButOk=&OK!Speichern\n"));
    ASSERT_TRUE(List.Scan());

    QWidget main;
    main.setObjectName(QStringLiteral("FrmMain"));
    QWidget options;
    options.setObjectName(QStringLiteral("FrmOptions"));
    // A child of options, which deletes it; its objectName is the key looked up in that window's
    // section.
    auto* ok = new QPushButton(QStringLiteral("OK"), &options);
    ok->setObjectName(QStringLiteral("ButOk"));

    QStringList steps;
    TLanguageTargets targets;
    targets.Windows = {&main, &options};
    // Reads the title when called: "Haupt" shows that the windows were translated before the run
    // menu was rebuilt.
    targets.RebuildRunMenu = [&] { steps << QStringLiteral("run menu ") + main.windowTitle(); };
    // The tool tip is the part of "&OK!Speichern" after the bang.
    targets.OptionsTexts = [&] { steps << QStringLiteral("options ") + ok->toolTip(); };
    targets.InfoPanelTexts = [&] { steps << QStringLiteral("info panel"); };
    TWeekDayNames names;
    targets.DayNames = &names;
    ApplyLanguage(List, 0, targets);

    EXPECT_EQ(steps,
              (QStringList{QStringLiteral("run menu Haupt"), QStringLiteral("options Speichern"),
                           QStringLiteral("info panel")}));
    EXPECT_EQ(names.Name(1), QStringLiteral("Day1"));
    EXPECT_EQ(names.Name(7), QStringLiteral("Day7"));

    // Emptied so that a step run by the next call would show.
    steps.clear();
    ApplyLanguage(List, 5, targets);  // outside the list: nothing happens
    EXPECT_TRUE(steps.isEmpty());
}

}  // namespace
