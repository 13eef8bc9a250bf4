/*
 * Checks how a section of the run menu's ini text turns into a started program or an opened
 * document. The tests follow the order of the work: macros are expanded, parameter text is split
 * into words, PlanLaunch makes a plan of kind Start, Open or Refused, and Launch carries the plan
 * out through a TLauncher. The planning tests use a fixture with a real executable and a real text
 * file, since the plan depends on what is on disk. The last tests start a real helper program,
 * which writes its working folder and arguments to a file that the test waits for and compares.
 */
#include "tray/run_launch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include "test_support.h"
#include "tray/run_macros.h"
#include "tray/run_menu_ini.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// WinDir and SysDir are left as TRunMacros sets them, so the cases below that expect /usr and
// /usr/bin rely on its defaults. The blank in HomeDir is there to show whether an expanded value
// gets split into two words.
TRunMacros Macros() {
    TRunMacros macros;
    macros.HomeDir = QStringLiteral("/data/My Orvane/");
    macros.Temp = QStringLiteral("/tmp/");
    macros.Home = QStringLiteral("/home/u");
    return macros;
}

TEST(RunMacros, EachMacroEveryTimeWithCaseAndInOnePass) {
    const TRunMacros macros = Macros();
    // Names match with case, and unknown names and a lone percent sign stay as written. In the
    // last case "%Home%" uses up its closing percent sign, so the remaining "HomeDir%" has no
    // opening one and stays text.
    const struct {
        const char* Text;
        const char* Expanded;
    } cases[] = {
        {"%HomeDir%orvane.txt", "/data/My Orvane/orvane.txt"},
        {"%Temp%x %Temp%y", "/tmp/x /tmp/y"},
        {"%WinDir%/share", "/usr/share"},
        {"%SysDir%/xterm", "/usr/bin/xterm"},
        {"%Home%/Documents", "/home/u/Documents"},
        {"%homedir% %TEMP% %Other% 100%", "%homedir% %TEMP% %Other% 100%"},
        {"%Home%HomeDir%", "/home/uHomeDir%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandMacros(QString::fromUtf8(c.Text), macros), QString::fromUtf8(c.Expanded))
            << c.Text;

    // A value that holds a macro's name is not expanded again.
    TRunMacros odd = macros;
    // Replacing one macro after the other over the whole text could turn this into "/srv//tmp//a";
    // a single pass leaves the inserted "%Temp%" alone.
    odd.HomeDir = QStringLiteral("/srv/%Temp%/");
    EXPECT_EQ(ExpandMacros(QStringLiteral("%HomeDir%a"), odd), QStringLiteral("/srv/%Temp%/a"));
}

TEST(RunMacros, ThisRunsValues) {
    // The folder is given without a closing slash and gets one. HomeDir and Temp end in a slash,
    // so menus write "%Temp%x"; WinDir, SysDir and Home do not, so menus write "%WinDir%/share".
    const TRunMacros macros = TRunMacros::ForHomeFolder(QStringLiteral("/x/orvane"));
    EXPECT_EQ(macros.HomeDir, QStringLiteral("/x/orvane/"));
    EXPECT_TRUE(macros.Temp.endsWith(u'/'));
    EXPECT_EQ(macros.Temp, QDir::tempPath() + u'/');
    EXPECT_EQ(macros.WinDir, QStringLiteral("/usr"));
    EXPECT_EQ(macros.SysDir, QStringLiteral("/usr/bin"));
    EXPECT_EQ(macros.Home, QDir::homePath());
}

TEST(ShellWords, SplitLikeAShellWithoutItsExpansions) {
    // Inside double quotes a backslash escapes a quote or another backslash, but before an "n" it
    // stays, as it also does at the very end of the text. Empty quotes still make a word, and
    // touching quoted and bare parts join into one. Characters that a shell would act on come
    // through as plain text.
    const struct {
        const char* Text;
        QStringList Words;
    } cases[] = {
        {"", {}},
        {"  a   b\tc  ", {"a", "b", "c"}},
        {"'two words' \"and three words\"", {"two words", "and three words"}},
        {"it\\'s a\\ b", {"it's", "a b"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"'no \\ escapes \"here\"'", {"no \\ escapes \"here\""}},
        {"pre'mid'\"post\"", {"premidpost"}},
        {"'' \"\"", {"", ""}},
        {"$HOME ~ *.txt `x` ; | &", {"$HOME", "~", "*.txt", "`x`", ";", "|", "&"}},
        {"end\\", {"end\\"}},
    };
    for (const auto& c : cases) {
        QStringList words;
        ASSERT_TRUE(SplitShellWords(QString::fromUtf8(c.Text), &words)) << c.Text;
        EXPECT_EQ(words, c.Words) << c.Text;
    }
    // An unclosed quote fails the whole split and leaves the caller's list as it was. In the third
    // text two words are already complete when the open quote is met, and even those are not
    // handed over.
    for (const char* open : {"'open", "\"open", "a \"b\" 'c"}) {
        QStringList words{QStringLiteral("kept")};
        EXPECT_FALSE(SplitShellWords(QString::fromUtf8(open), &words)) << open;
        EXPECT_EQ(words, QStringList{QStringLiteral("kept")});
    }
}

// Gives the tests an executable and a plain document in a folder of their own. A test fills Ini
// first and then calls Plan, which parses the text afresh on each call.
class Launching : public testing::Test {
  protected:
    void SetUp() override {
        Dir = NewTempDir(QStringLiteral("launch"));
        Tool = Dir + QStringLiteral("/tool");
        WriteFile(Tool, "#!/bin/sh\n");
        // The execute permission is what sets this file apart from notes.txt: a section naming the
        // tool is planned as Start, one naming the notes as Open.
        QFile::setPermissions(Tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Document = WriteFile(Dir + QStringLiteral("/notes.txt"), "notes");
    }
    TLaunchPlan Plan(const QString& section) const {
        return PlanLaunch(TRunMenuIni::Parse(Ini), section, Macros());
    }
    QString Dir, Tool, Document, Ini;
};

TEST_F(Launching, AProgramSectionBecomesOneLaunch) {
    // The three-argument arg() fills %1, %2 and %3 in one go, so a path that happened to hold such
    // a marker would not be filled again. Macros such as %Temp% pass through it untouched, because
    // no digit follows their percent signs.
    Ini = QStringLiteral(
              "[Tool]\nprogram=%1\nparams=-v 'two words' %HomeDir%orvane.txt\n"
              "homedir=%Temp%\n"
              "[Here]\nprogram=%1\n"
              "[Commas]\nprogram=%1,2\n"
              "[Shell]\nprogram=sh\nparams=-c 'exit 0'\n"
              "[Relative]\nprogram=./tool\nhomedir=%2\n"
              "[Folder]\nprogram=%2\nparams=ignored\nhomedir=/tmp\n"
              "[Document]\nprogram=%3\n"
              "[Page]\nprogram=https://orvane.invalid/help?q=1\n"
              "[Empty]\nprogram=\n"
              "[Missing]\nprogram=%2/none\n"
              "[Unknown]\nprogram=no-such-program-anywhere\n"
              "[Open]\nprogram=%1\nparams=\"not closed\n")
              .arg(Tool, Dir, Document);

    TLaunchPlan plan = Plan(QStringLiteral("Tool"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Start);
    EXPECT_EQ(plan.Program, Tool);
    // Split first, then expanded: the folder with a blank stays one word.
    EXPECT_EQ(plan.Arguments, (QStringList{QStringLiteral("-v"), QStringLiteral("two words"),
                                           QStringLiteral("/data/My Orvane/orvane.txt")}));
    // The homedir value is macro-expanded too and keeps its closing slash, unlike the folder
    // derived from the program's path below.
    EXPECT_EQ(plan.WorkingFolder, QStringLiteral("/tmp/"));

    // Without homedir: the program's folder.
    plan = Plan(QStringLiteral("Here"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Start);
    EXPECT_EQ(plan.WorkingFolder, Dir);
    EXPECT_TRUE(plan.Arguments.isEmpty());

    // "program" is taken whole: a comma is part of the name.
    EXPECT_EQ(Plan(QStringLiteral("Commas")).Kind, TLaunchPlan::Refused);

    // A name is found on PATH, and has no folder of its own.
    plan = Plan(QStringLiteral("Shell"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Start);
    EXPECT_EQ(plan.Program, QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_EQ(plan.Arguments, (QStringList{QStringLiteral("-c"), QStringLiteral("exit 0")}));
    EXPECT_TRUE(plan.WorkingFolder.isEmpty());

    // "./tool" is looked up from homedir, not from the folder the test runs in. The canonical
    // paths are compared because the plan may still carry the "./" in its program path.
    plan = Plan(QStringLiteral("Relative"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Start);
    EXPECT_EQ(QFileInfo(plan.Program).canonicalFilePath(), QFileInfo(Tool).canonicalFilePath());

    // What is not a program is handed on as a URL: local paths become file URLs, and a web address
    // is kept as it is. Having params and homedir does not turn the folder into a Start plan.
    plan = Plan(QStringLiteral("Folder"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Open);
    EXPECT_EQ(plan.Url, QUrl::fromLocalFile(Dir));
    plan = Plan(QStringLiteral("Document"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Open);
    EXPECT_EQ(plan.Url, QUrl::fromLocalFile(Document));
    plan = Plan(QStringLiteral("Page"));
    EXPECT_EQ(plan.Kind, TLaunchPlan::Open);
    EXPECT_EQ(plan.Url, QUrl(QStringLiteral("https://orvane.invalid/help?q=1")));

    // In turn: an empty program, a path that does not exist, a name not found on PATH, params with
    // an unclosed quote, and a section that is not in the text.
    for (const char* refused : {"Empty", "Missing", "Unknown", "Open", "NoSuchSection"})
        EXPECT_EQ(Plan(QString::fromUtf8(refused)).Kind, TLaunchPlan::Refused) << refused;
}

// What a launch asks of the system, recorded.
class TRecordingLauncher : public TLauncher {
  public:
    // Both methods report success, so a false result from Launch in the test below comes from the
    // plan and not from the launcher.
    bool StartDetached(const QString& program, const QStringList& arguments,
                       const QString& folder) override {
        // The working folder is the last part, so a start of the tool with "a b" reads "start",
        // the tool's path, "a", "b" and the folder, parted by bars. An empty folder would leave a
        // closing bar.
        Calls << QStringLiteral("start ") + program + u'|' + arguments.join(u'|') + u'|' + folder;
        return true;
    }
    bool OpenUrl(const QUrl& url) override {
        Calls << QStringLiteral("open ") + url.toString();
        return true;
    }
    QStringList Calls;
};

TEST_F(Launching, EachKindGoesItsWay) {
    Ini = QStringLiteral(
              "[Tool]\nprogram=%1\nparams=a b\n[Document]\nprogram=%2\n[Lost]\nprogram=/none\n")
              .arg(Tool, Document);
    TRecordingLauncher launcher;
    EXPECT_TRUE(Launch(Plan(QStringLiteral("Tool")), launcher));
    EXPECT_TRUE(Launch(Plan(QStringLiteral("Document")), launcher));
    // A refused plan must not reach the launcher at all; the list compared next has entries for
    // the first two launches only.
    EXPECT_FALSE(Launch(Plan(QStringLiteral("Lost")), launcher));
    EXPECT_EQ(launcher.Calls,
              (QStringList{QStringLiteral("start ") + Tool + "|a|b|" + Dir,
                           QStringLiteral("open ") + QUrl::fromLocalFile(Document).toString()}));
}

// The real launch: a small program records where and with what it was started.
class RealLaunch : public testing::Test {
  protected:
    // The helper finds its target file through the environment it inherits, so the variable has to
    // be set before Launch. Each test gets a new folder, so a record from an earlier test cannot
    // be taken for its own.
    void SetUp() override {
        Dir = NewTempDir(QStringLiteral("real"));
        Record = Dir + QStringLiteral("/record.txt");
        qputenv("ORVANE_RECORD_FILE", Record.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("ORVANE_RECORD_FILE"); }
    // The working folder and the arguments, once the program has written them.
    QStringList Recorded() const {
        // A detached program gives the test no exit to wait for, so the file's appearance is the
        // signal. The helper renames a finished file into place, which means that a record that
        // exists is complete. After ten seconds the wait ends and the comparison in the test
        // fails.
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(Record) && timer.elapsed() < 10000) QThread::msleep(20);
        QStringList lines = QString::fromUtf8(ReadFile(Record)).split(u'\n');
        // The record ends in a line break, so splitting "a\nb\n" gives "a", "b" and an empty
        // piece. Just that one piece goes, so an empty last argument would still show up.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QString Dir, Record;
};

// The folder's blank and the shell characters in params would give different results if a shell
// handled the command: "$HOME" would be replaced, ";" would end the command and `id` would run.
TEST_F(RealLaunch, TheProgramRunsWithItsWordsInItsFolderAndNoShell) {
    const QString work = Dir + QStringLiteral("/work folder");
    // The folder must exist before the launch, since the helper is to start in it and records it
    // as its first line.
    QDir().mkpath(work);
    const QString ini = QStringLiteral(
                            "[Recorder]\nprogram=%1\n"
                            "params=plain 'two words' \"$HOME\" ';' `id` %HomeDir%log.txt\n"
                            "homedir=%2\n")
                            .arg(QStringLiteral(ORVANE_RECORD_LAUNCH), work);
    TRunMacros macros = Macros();
    TSystemLauncher launcher;
    ASSERT_TRUE(
        Launch(PlanLaunch(TRunMenuIni::Parse(ini), QStringLiteral("Recorder"), macros), launcher));
    EXPECT_EQ(Recorded(),
              (QStringList{work, QStringLiteral("plain"), QStringLiteral("two words"),
                           QStringLiteral("$HOME"), QStringLiteral(";"), QStringLiteral("`id`"),
                           QStringLiteral("/data/My Orvane/log.txt")}));
}

TEST_F(RealLaunch, ADesktopFileStartsThroughGio) {
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio (Debian libglib2.0-bin) is not installed";
    // The Exec line brings one argument of its own and takes the files to open at %F. The record
    // can therefore show both sources: "from-desktop" from this file and the path from the
    // section's params.
    const QString desktop =
        WriteFile(Dir + QStringLiteral("/recorder.desktop"),
                  QStringLiteral(
                      "[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 from-desktop %F\n")
                      .arg(QStringLiteral(ORVANE_RECORD_LAUNCH))
                      .toUtf8());
    const QString ini =
        QStringLiteral("[Desk]\nprogram=%1\nparams=%Temp%a.txt\nhomedir=%2\n").arg(desktop, Dir);
    const TLaunchPlan plan = PlanLaunch(TRunMenuIni::Parse(ini), QStringLiteral("Desk"), Macros());
    // The plan keeps the kind Start but has gio as its program instead of the desktop file, so the
    // rest of the launch takes the same way as for an ordinary program.
    ASSERT_EQ(plan.Kind, TLaunchPlan::Start);
    EXPECT_EQ(QFileInfo(plan.Program).fileName(), QStringLiteral("gio"));
    TSystemLauncher launcher;
    ASSERT_TRUE(Launch(plan, launcher));
    EXPECT_EQ(Recorded(),
              (QStringList{Dir, QStringLiteral("from-desktop"), QStringLiteral("/tmp/a.txt")}));
}

}  // namespace
