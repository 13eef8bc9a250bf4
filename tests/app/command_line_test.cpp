/*
 * Checks how the start arguments are read, what the key list says, how the stored settings are
 * cleared and when the windows go over X11. ParseCommandLine fills a TCommandLine and returns
 * whether the program should start; a request for help shows the key list in a message box, or
 * hands it to a callback if one is given. The clearing tests work on the default settings store
 * and on the autostart file in the configuration folder, so they need an environment set up for
 * tests.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/autostart.h"
#include "settings/settings_store.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Start is the expected return value and Boxes the number of key lists shown. Name becomes part of
// the test's name, so it has to be unique and free of blanks and punctuation.
struct TArgsCase {
    const char* Name;
    QStringList Arguments;
    bool Start;
    bool Diagnostic;
    bool Uninstall;
    int Boxes;
};

class CommandLine : public testing::TestWithParam<TArgsCase> {};

// A key is "/" or "-" followed by a letter in either case, and what comes after is ignored.
// "--Log" is no key, because its second character is "-" and not "L".
TEST_P(CommandLine, KeysByTheirSecondCharacter) {
    const TArgsCase& c = GetParam();
    // Has to exist before the parsing, so that it receives the boxes.
    TMessageBoxRecorder recorder;
    TCommandLine line;
    EXPECT_EQ(ParseCommandLine(c.Arguments, &line), c.Start);
    EXPECT_EQ(line.DiagnosticMode, c.Diagnostic);
    EXPECT_EQ(line.UninstallMode, c.Uninstall);
    ASSERT_EQ(recorder.Boxes.size(), c.Boxes);
    for (const TMessageBoxRequest& box : recorder.Boxes) {
        EXPECT_EQ(box.Owner, nullptr);
        EXPECT_EQ(box.Caption, QStringLiteral("Orvane"));
        EXPECT_EQ(box.Flags, unsigned(MbOk | MbIconInformation));
        EXPECT_EQ(box.Text, KeyListText());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        TArgsCase{"Nothing", {}, true, false, false, 0},
        TArgsCase{"SlashLowerL", {"/l"}, true, true, false, 0},
        TArgsCase{"DashUpperL", {"-L"}, true, true, false, 0},
        TArgsCase{"TrailingCharactersIgnored", {"/Lxyz"}, true, true, false, 0},
        TArgsCase{"NoPrefixIsNoKey", {"L"}, true, false, false, 0},
        TArgsCase{"PrefixAloneIsNoKey", {"/", "-"}, true, false, false, 0},
        TArgsCase{"OtherLettersIgnored", {"/x", "-Q", "file.txt"}, true, false, false, 0},
        TArgsCase{"LongOptionsPassOver", {"--demo", "--Log", "--u"}, true, false, false, 0},
        TArgsCase{"Uninstall", {"-u"}, true, false, true, 0},
        TArgsCase{"UninstallWithLog", {"/U", "/L"}, true, true, true, 0},
        // Every argument is read even after a /?, and each /? shows the box once more.
        TArgsCase{"HelpWithLog", {"/?", "/L"}, false, true, false, 1},
        TArgsCase{"HelpTwice", {"/?", "-?extra"}, false, false, false, 2}),
    [](const testing::TestParamInfo<TArgsCase>& p) { return std::string(p.param.Name); });

// The message box text separates its lines with carriage returns and has none at the end. HelpText
// carries the same lines with line feeds.
TEST(CommandLineText, KeyListLinesEndInCarriageReturns) {
    EXPECT_EQ(KeyListText(), QStringLiteral("Orvane command line keys:\r"
                                            "  /L - logging turn on (diagnostic mode)\r"
                                            "  /U - uninstall (clear Orvane registry data)"));
    EXPECT_FALSE(HelpText().contains(u'\r'));
    EXPECT_TRUE(
        HelpText().contains(QStringLiteral("  /U - uninstall (clear Orvane registry data)\n")));
}

// A callback takes the place of the box and is called once for each "/?"; the answer is still not
// to start.
TEST(CommandLineText, SinkReceivesEveryKeyList) {
    QStringList shown;
    TCommandLine line;
    EXPECT_FALSE(
        ParseCommandLine({"/?", "/?", "/?"}, &line, [&](const QString& t) { shown << t; }));
    EXPECT_EQ(shown.size(), 3);
}

TEST(ClearRegistryData, RemovesEverySettingAndTheAutostartEntry) {
    QString file;
    {
        // Opened without a file name, this is the store that ClearRegistryData empties. The values
        // cover the root, a section and a nested section, and the block closes the store before
        // the clearing.
        TSettingsStore store;
        store.WriteText(QString(), QStringLiteral("Root"), QStringLiteral("/opt/orvane/"));
        store.WriteBool(QStringLiteral("Options"), QStringLiteral("ShowSplash"), false);
        store.WriteText(QStringLiteral("Main\\Filter"), QStringLiteral("Preset"),
                        QStringLiteral("3"));
        // Writes the values out, so that the file exists for the check below.
        store.Sync();
        file = store.FileName();
    }
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString autostart = AutostartFile();
    EXPECT_TRUE(autostart.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + u'/'));
    WriteFile(autostart, "[Desktop Entry]\nExec=/usr/bin/orvane\n");

    EXPECT_EQ(ClearRegistryData(), 0);

    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(autostart));
    // The organisation's folder stays, as the parent key did.
    EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath()).isDir());
    // A new store reads what is left, and the fallback "none" shows that the value is gone.
    TSettingsStore fresh;
    EXPECT_EQ(fresh.ReadText(QString(), QStringLiteral("Root"), QStringLiteral("none")),
              QStringLiteral("none"));
}

// The first call may find leftovers, the second surely finds nothing; both must report 0.
TEST(ClearRegistryData, NothingThereIsNoError) {
    EXPECT_EQ(ClearRegistryData(), 0);
    EXPECT_EQ(ClearRegistryData(), 0);
}

// X11 is taken when the user chose no platform, an X display exists, and either the Wayland
// display or the session type points to Wayland. One of the two signs is enough, as the second and
// third rows show.
TEST(CommandLine, UnderWaylandWithXWaylandTheWindowsTakeX11) {
    const struct {
        const char *Chosen, *Display, *Wayland, *Session;
        bool Xcb;
    } cases[] = {
        {"", ":0", "wayland-0", "wayland", true},
        {"", ":0", "", "wayland", true},
        {"", ":0", "wayland-0", "", true},
        {"wayland", ":0", "wayland-0", "wayland", false},  // the user's own choice
        {"", "", "wayland-0", "wayland", false},           // no XWayland
        {"", ":0", "", "x11", false},                      // plain X11
        {"", ":0", "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldUseXcb(QString::fromLatin1(c.Chosen), QString::fromLatin1(c.Display),
                               QString::fromLatin1(c.Wayland), QString::fromLatin1(c.Session)),
                  c.Xcb)
            << c.Chosen << "|" << c.Display << "|" << c.Wayland << "|" << c.Session;
}

}  // namespace
