/*
 * Checks how ini text becomes the tree of run menu entries, and what is then looked up in that
 * tree. Read parses a text and builds the entries with a fixed context for language texts, macros
 * and the folder icon, so the results do not depend on the user's settings. The tests cover the
 * fields of single values, the order of keys, icons taken from program sections, and the two
 * brakes on nested submenus: no section inside itself, and a limit on entries. The last test reads
 * the shipped menu and holds its captions against the shipped language files.
 */
#include "tray/run_menu.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "lang/lng_list.h"
#include "test_support.h"
#include "tray/run_menu_ini.h"

using namespace orvane;
using namespace orvane::test;

namespace {

const QString Folder = QStringLiteral(":/folder.svg");

TRunMenuContext Context() {
    TRunMenuContext context;
    context.LanguageText = [](const QString& key) {
        return key == QStringLiteral("RunExit") ? QStringLiteral("E&xit") : QStringLiteral("???");
    };
    context.Macros.HomeDir = QStringLiteral("/home/u/.local/share/orvane/");
    context.Macros.Temp = QStringLiteral("/tmp/");
    context.Macros.Home = QStringLiteral("/home/u");
    context.FolderIcon = Folder;
    return context;
}

std::vector<TRunMenuEntry> Read(const QString& text) {
    return ReadRunMenu(TRunMenuIni::Parse(text), Context());
}

// Counts the entries on all levels, separators and submenu entries included. This is the number
// that the limit test compares with MaxRunMenuEntries.
int CountEntries(const std::vector<TRunMenuEntry>& entries) {
    int count = 0;
    for (const TRunMenuEntry& entry : entries) count += 1 + CountEntries(entry.Entries);
    return count;
}

TEST(RunMenu, EachValueMakesOneEntry) {
    // Marks in front of the caption are taken off one after the other: "_~$RunExit" is the default
    // entry, then a submenu, then the language's text for RunExit. A caption that comes down to
    // "-" is a separator, and its default mark, command and icon are dropped. An icon index that
    // is not a number reads as 0, and fields after the fourth are ignored.
    const struct {
        const char* Value;
        TRunMenuEntry::TKind Kind;
        const char* Caption;
        const char* Command;
        bool Default;
        const char* IconFile;
        int IconIndex;
    } cases[] = {
        {"_Show log,@ShowLog", TRunMenuEntry::Item, "Show log", "@ShowLog", true, "", 0},
        // Empty fields are not counted: icon.ico is the command.
        {"Notepad,,icon.ico", TRunMenuEntry::Item, "Notepad", "icon.ico", false, "", 0},
        // Without a command the caption is the command.
        {"Calc", TRunMenuEntry::Item, "Calc", "Calc", false, "", 0},
        // A submenu without a command: empty, with the folder icon.
        {"~", TRunMenuEntry::Submenu, "", "", false, ":/folder.svg", 0},
        {"_~$RunExit,Tools", TRunMenuEntry::Submenu, "E&xit", "Tools", true, ":/folder.svg", 0},
        // A key the language lacks reads "???", which is then the command too.
        {"$NoSuchKey", TRunMenuEntry::Item, "???", "???", false, "", 0},
        {"-", TRunMenuEntry::Separator, "", "", false, "", 0},
        {"_~-,Tools,x.png", TRunMenuEntry::Separator, "", "", false, "", 0},
        // Fields are taken as they stand, blanks and all.
        {"Padded , @ShowLog", TRunMenuEntry::Item, "Padded ", " @ShowLog", false, "", 0},
        {"Hang up,@Disconnect,%SysDir%/net.png,27", TRunMenuEntry::Item, "Hang up", "@Disconnect",
         false, "/usr/bin/net.png", 27},
        {"Up,@Disconnect,%Temp%up.ico,two", TRunMenuEntry::Item, "Up", "@Disconnect", false,
         "/tmp/up.ico", 0},
        // Built-in commands without an icon field have none.
        {"Reload,@BuildRunMenu", TRunMenuEntry::Item, "Reload", "@BuildRunMenu", false, "", 0},
        {"A,B,C,4,E,F", TRunMenuEntry::Item, "A", "B", false, "C", 4},
    };
    for (const auto& c : cases) {
        const std::vector<TRunMenuEntry> entries =
            Read(QStringLiteral("[Root]\n0=") + QString::fromUtf8(c.Value));
        // Ends the test here if there is no entry, because entries[0] is used next.
        ASSERT_EQ(entries.size(), 1u) << c.Value;
        const TRunMenuEntry& e = entries[0];
        EXPECT_EQ(e.Kind, c.Kind) << c.Value;
        EXPECT_EQ(e.Caption, QString::fromUtf8(c.Caption)) << c.Value;
        EXPECT_EQ(e.Command, QString::fromUtf8(c.Command)) << c.Value;
        EXPECT_EQ(e.Default, c.Default) << c.Value;
        EXPECT_EQ(e.IconFile, QString::fromUtf8(c.IconFile)) << c.Value;
        EXPECT_EQ(e.IconIndex, c.IconIndex) << c.Value;
        // Holds for the submenu cases as well, since the text has no section but Root to fill them
        // from.
        EXPECT_TRUE(e.Entries.empty()) << c.Value;
    }
}

TEST(RunMenu, KeysRunInNumericOrderAndMissingOnesAreSkipped) {
    // Keys are looked up as plain numbers, so 2 comes before 10 whatever their order in the file,
    // and "05" is not found as 5. Key 99 is still read and 100 is not. A value of commas alone has
    // no fields and is skipped like an empty one.
    const std::vector<TRunMenuEntry> entries =
        Read(QStringLiteral("[Root]\n"
                            "10=Ten\n"
                            "2=Two\n"
                            "0=Zero\n"
                            "3=,,,\n"
                            "4=\n"
                            "99=Last\n"
                            "100=Too far\n"
                            "05=Not a key\n"));
    QStringList captions;
    for (const TRunMenuEntry& e : entries) captions << e.Caption;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Zero"), QStringLiteral("Two"),
                                     QStringLiteral("Ten"), QStringLiteral("Last")}));
}

TEST(RunMenu, AProgramEntryTakesItsSectionsIconOrItsProgram) {
    // The command names the section to look in; "Editor" has no command, so its caption serves. An
    // icon in the entry itself wins, then the section's icon line, then its program line. In
    // "term.ico,,1" the empty field is not counted, so 1 is the index.
    const std::vector<TRunMenuEntry> entries =
        Read(QStringLiteral("[Root]\n"
                            "0=Editor\n"
                            "1=Shell,Term\n"
                            "2=Own,Term,own.png,3\n"
                            "3=Lost,Nowhere\n"
                            "[Editor]\n"
                            "program=%WinDir%/bin/ed,2\n"
                            "[Term]\n"
                            "program=/usr/bin/xterm\n"
                            "icon=%HomeDir%term.ico,,1\n"));
    ASSERT_EQ(entries.size(), 4u);
    // "program" serves as icon source split at its commas.
    EXPECT_EQ(entries[0].IconFile, QStringLiteral("/usr/bin/ed"));
    EXPECT_EQ(entries[0].IconIndex, 2);
    EXPECT_EQ(entries[1].IconFile, QStringLiteral("/home/u/.local/share/orvane/term.ico"));
    EXPECT_EQ(entries[1].IconIndex, 1);
    EXPECT_EQ(entries[2].IconFile, QStringLiteral("own.png"));
    EXPECT_EQ(entries[2].IconIndex, 3);
    // A command whose section does not exist leaves the icon empty; the entry itself stays in the
    // menu.
    EXPECT_EQ(entries[3].IconFile, QString());
}

TEST(RunMenu, SectionsThatNameEachOtherStopRecursing) {
    // The commands spell the section names in other cases ("b", "a", "ROOT"), so the check for
    // sections already being read has to ignore case, as the ini lookup does.
    const std::vector<TRunMenuEntry> entries =
        Read(QStringLiteral("[Root]\n"
                            "0=~A,A\n"
                            "1=~B,b\n"
                            "[A]\n"
                            "0=~To B,B\n"
                            "[B]\n"
                            "0=~Back to A,a\n"
                            "1=~Top,ROOT\n"
                            "2=~Self,B\n"
                            "3=Leaf\n"));
    ASSERT_EQ(entries.size(), 2u);
    // Root > A > B: A and Root are being read higher up, and so is B itself.
    const TRunMenuEntry& b = entries[0].Entries.at(0);
    EXPECT_EQ(b.Caption, QStringLiteral("To B"));
    // A submenu that would lead back into its own chain keeps its entry and caption but stays
    // empty, and reading goes on with the next key. That is why all four entries, Leaf included,
    // are here.
    ASSERT_EQ(b.Entries.size(), 4u);
    EXPECT_TRUE(b.Entries[0].Entries.empty());
    EXPECT_TRUE(b.Entries[1].Entries.empty());
    EXPECT_TRUE(b.Entries[2].Entries.empty());
    EXPECT_EQ(b.Entries[3].Caption, QStringLiteral("Leaf"));
    // Root > B > A: the same sections in another chain are read again.
    const TRunMenuEntry& a = entries[1].Entries.at(0);
    EXPECT_EQ(a.Caption, QStringLiteral("Back to A"));
    ASSERT_EQ(a.Entries.size(), 1u);
    EXPECT_EQ(a.Entries[0].Caption, QStringLiteral("To B"));
    // Here B is the section being read higher up, so "To B" is now the empty one, although it was
    // filled in the other chain.
    EXPECT_TRUE(a.Entries[0].Entries.empty());
}

TEST(RunMenu, AFileOfWideTreesStopsAtTheLimit) {
    // Ten levels of 100 submenus each would be 10^20 entries.
    QString text;
    // Each level names only the next one, so no section occurs twice in a chain and the check for
    // loops does not help. Just the limit on entries can stop the reading here.
    for (int level = 0; level < 10; ++level) {
        text += level == 0 ? QStringLiteral("[Root]\n") : QStringLiteral("[S%1]\n").arg(level);
        for (int key = 0; key < 100; ++key)
            text += QStringLiteral("%1=~Next,S%2\n").arg(key).arg(level + 1);
    }
    const std::vector<TRunMenuEntry> entries = Read(text);
    EXPECT_EQ(CountEntries(entries), MaxRunMenuEntries);
}

TEST(RunMenu, TheDisconnectEntryIsTheFirstDepthFirst) {
    const std::vector<TRunMenuEntry> entries =
        Read(QStringLiteral("[Root]\n"
                            "0=Show,@ShowLog\n"
                            "1=~More,More\n"
                            "2=Hang up,@Disconnect\n"
                            "[More]\n"
                            "0=-\n"
                            "1=Inner,@Disconnect\n"));
    // The result is a path of positions, one per level: entry 1 of Root is the submenu More, and
    // entry 1 in it is Inner. The separator at 0 counts as a position. "Hang up" stands higher in
    // the tree but comes later, because a submenu is searched before the entries after it.
    EXPECT_EQ(FindDisconnectEntry(entries), (std::vector<int>{1, 1}));
    // An empty path means that no entry has the command.
    EXPECT_TRUE(FindDisconnectEntry(Read(QStringLiteral("[Root]\n0=Only,@ShowLog\n"))).empty());
}

// The leading "@" alone decides that a command is meant as built-in. A misspelt one is therefore
// reported as unknown and is not taken for the name of a program section.
TEST(RunMenu, BuiltInCommandsCompareWithCase) {
    EXPECT_EQ(CommandKind(QStringLiteral("@ShowLog")), TRunCommand::ShowLog);
    EXPECT_EQ(CommandKind(QStringLiteral("@showlog")), TRunCommand::UnknownBuiltIn);
    EXPECT_EQ(CommandKind(QStringLiteral("@DoExit")), TRunCommand::DoExit);
    EXPECT_EQ(CommandKind(QStringLiteral("Notepad")), TRunCommand::ProgramSection);
    EXPECT_EQ(CommandKind(QString()), TRunCommand::None);
}

// Each "$" caption of the shipped menu has its text in every shipped language.
TEST(RunMenu, TheShippedMenuIsTranslatedInEveryLanguage) {
    const TRunMenuIni ini = TRunMenuIni::ReadFile(SourceDataDir() + QStringLiteral("/runmenu.ini"));
    QStringList keys;
    for (const QString& section : {QStringLiteral("Root"), QStringLiteral("More")}) {
        for (int key = 0; key < RunMenuKeys; ++key) {
            // Uses the same field splitting as the menu, so a key without fields is passed over.
            // The first field still has its marks: "_~$RunExit" has to lose "_" and "~" before the
            // "$" shows, and "RunExit" is then kept as the key.
            const QStringList fields = SplitFields(ini.Value(section, QString::number(key)));
            if (fields.isEmpty()) continue;
            QString caption = fields[0];
            while (caption.startsWith(u'_') || caption.startsWith(u'~')) caption.remove(0, 1);
            if (caption.startsWith(u'$')) keys << caption.mid(1);
        }
    }
    // Without a lower bound a menu that could not be read would give no keys, and the loops below
    // would pass without checking anything.
    ASSERT_GE(keys.size(), 8);
    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    for (int i = 0; i < list.LanguageCount(); ++i) {
        // Select comes first, because the calls after it all work on the current language.
        list.Select(i);
        ASSERT_TRUE(list.HasValidCurrent()) << list.CurrentLanguage()->FileName.toStdString();
        // A lacking text does not end the test, so one run names all gaps in all languages. A
        // language file that is not valid does end it, at the check above.
        for (const QString& key : keys)
            EXPECT_TRUE(list.RawValue(QStringLiteral("OrvaneMainForm"), key))
                << list.CurrentLanguage()->FileName.toStdString() << " lacks " << key.toStdString();
    }
}

}  // namespace
