// The autostart entry: written with its path quoted, read back, rewritten for
// another executable, removed, and the failures told.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(Autostart, TheEntryLivesInTheUsersConfigFolder) {
    EXPECT_EQ(AutostartFile(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                                   QStringLiteral("/autostart/orvane.desktop"));
}

TEST(Autostart, AnyPathIsWrittenSoThatItReadsBack) {
    const QString folder = NewTempDir(QStringLiteral("autostart")) + QStringLiteral("/autostart");
    const QString file = folder + QStringLiteral("/orvane.desktop");
    const char* const paths[] = {
        "/usr/bin/orvane",
        "/home/me/My Programs/orvane",  // a blank
        "/opt/o\"r`v$a\\ne/orvane",     // what the shell and the quoting take
        "/opt/100%/orvane",             // a field code's sign
        "/opt/\xc3\xbc"
        "ber/orvane",  // not ASCII
    };
    for (const char* path : paths) {
        const QString executable = QString::fromUtf8(path);
        QString why;
        ASSERT_TRUE(WriteAutostartEntry(file, executable, &why)) << why.toStdString();
        EXPECT_EQ(AutostartExecutable(file), executable) << path;
        const QByteArray text = ReadFile(file);
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(text.contains("\nExec=\"")) << text.constData();
        EXPECT_TRUE(text.contains("\nType=Application\n"));
    }
    // The folder was made for it; the file is the user's alone.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
}

TEST(Autostart, TheFirstArgumentOfAnyExecIsRead) {
    const QString file = NewTempDir() + QStringLiteral("/orvane.desktop");
    struct TCase {
        const char* Text;
        const char* Program;
    } const cases[] = {
        {"[Desktop Entry]\nExec=orvane --demo\n", "orvane"},
        {"[Desktop Entry]\nName=x\nExec = \"/a b/orvane\" %U\n", "/a b/orvane"},
        {"[Desktop Entry]\nExec=\"/a\\sb\"\n", "/a b"},  // the value's own escape
        {"[Other]\nExec=/wrong\n[Desktop Entry]\nExec=/right\n", "/right"},
        {"[Desktop Entry]\nExecutable=/not\n", ""},
        {"", ""},
    };
    for (const TCase& c : cases) {
        WriteFile(file, c.Text);
        EXPECT_EQ(AutostartExecutable(file), QString::fromUtf8(c.Program)) << c.Text;
    }
    EXPECT_EQ(AutostartExecutable(file + QStringLiteral(".missing")), QString());
}

TEST(Autostart, TheAlignmentWritesRewritesAndRemoves) {
    const QString file = NewTempDir() + QStringLiteral("/autostart/orvane.desktop");
    QString why;
    // Wanted and missing: written.
    ASSERT_TRUE(AlignAutostartEntry(file, true, QStringLiteral("/usr/bin/orvane"), &why));
    EXPECT_EQ(AutostartExecutable(file), QStringLiteral("/usr/bin/orvane"));

    // The same program: the entry stays as the desktop may have changed it.
    QByteArray changed = ReadFile(file) + "X-GNOME-Autostart-Delay=5\n";
    WriteFile(file, changed);
    ASSERT_TRUE(AlignAutostartEntry(file, true, QStringLiteral("/usr/bin/orvane"), &why));
    EXPECT_EQ(ReadFile(file), changed);

    // The program was moved: the entry follows it.
    ASSERT_TRUE(AlignAutostartEntry(file, true, QStringLiteral("/opt/orvane/orvane"), &why));
    EXPECT_EQ(AutostartExecutable(file), QStringLiteral("/opt/orvane/orvane"));
    EXPECT_FALSE(ReadFile(file).contains("Delay"));

    // Not wanted: removed; nothing there is no failure.
    ASSERT_TRUE(AlignAutostartEntry(file, false, QStringLiteral("/opt/orvane/orvane"), &why));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(AlignAutostartEntry(file, false, QString(), &why));
    EXPECT_TRUE(RemoveAutostartEntry(file, &why));
}

TEST(Autostart, AFailureSaysWhereAndWhy) {
    const QString root = NewTempDir();
    QString why;
    // A file stands where the folder goes.
    WriteFile(root + QStringLiteral("/autostart"), "not a folder");
    EXPECT_FALSE(WriteAutostartEntry(root + QStringLiteral("/autostart/orvane.desktop"),
                                     QStringLiteral("/usr/bin/orvane"), &why));
    EXPECT_TRUE(why.startsWith(root + QStringLiteral("/autostart"))) << why.toStdString();

    // A folder stands at the entry's name: neither written over nor removed.
    const QString entry = root + QStringLiteral("/other/orvane.desktop");
    ASSERT_TRUE(QDir().mkpath(entry));
    why.clear();
    EXPECT_FALSE(AlignAutostartEntry(entry, true, QStringLiteral("/usr/bin/orvane"), &why));
    EXPECT_TRUE(why.startsWith(entry + QStringLiteral(": "))) << why.toStdString();
    why.clear();
    EXPECT_FALSE(AlignAutostartEntry(entry, false, QString(), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QFileInfo(entry).isDir());

    // Without a program to start, nothing is written.
    EXPECT_FALSE(WriteAutostartEntry(root + QStringLiteral("/e.desktop"), QString(), &why));
    EXPECT_FALSE(AlignAutostartEntry(root + QStringLiteral("/e.desktop"), true, QString(), &why));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/e.desktop")));
}

}  // namespace
