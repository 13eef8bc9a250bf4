/*
 * Checks the reader behind the run menu: which lines of an ini text count as sections and keys,
 * how values are trimmed and unquoted, and what remains of a file that is missing or has an
 * overlong line. One text packs in the odd cases, and a table then asks for its keys one by one.
 * Value gives an empty string for whatever is not there, so HasSection is needed to tell whether a
 * section exists.
 */
#include "tray/run_menu_ini.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(RunMenuIni, ReadsByTheDesktopsIniRules) {
    // The text starts with a byte order mark and mixes three line endings. The lone "\r" after
    // xterm has to end its line, or the value of Program would run on into "[Last".
    const TRunMenuIni ini =
        TRunMenuIni::Parse(QStringLiteral("\xFEFF"
                                          "orphan=before any section\r\n"
                                          "; 0=a comment\r\n"
                                          "[ Root ]\r\n"
                                          "  0  =  Show log , @ShowLog  \r\n"
                                          "1=\"  quoted  \"\r\n"
                                          "2='single'\r\n"
                                          "3=\"only one\r\n"
                                          "4=\"a\"b\"\r\n"
                                          "5=first\r\n"
                                          "5=second\r\n"
                                          "bare line\r\n"
                                          "6=a=b\r\n"
                                          "[ROOT]\r\n"
                                          "7=in the second section of the name\r\n"
                                          "[programs]\n"
                                          "Program=/usr/bin/xterm\r"
                                          "[Last"));
    // Written differently from both "[ Root ]" and "[ROOT]" in the text, so each lookup in the
    // table also depends on section names matching without case.
    const QString root = QStringLiteral("root");
    // Names without case and without the blanks around them.
    EXPECT_TRUE(ini.HasSection(QStringLiteral("Root")));
    EXPECT_TRUE(ini.HasSection(QStringLiteral("PROGRAMS")));
    EXPECT_EQ(ini.Value(QStringLiteral("Programs"), QStringLiteral("PROGRAM")),
              QStringLiteral("/usr/bin/xterm"));

    // In case 4 the outer quotes go and the inner one stays. The last three keys are expected to
    // be empty for different reasons: a repeated section, a line without "=", and a key ahead of
    // the first section.
    const struct {
        const char* Key;
        const char* Value;
    } cases[] = {
        // Blanks around the value go; the fields inside it are not trimmed.
        {"0", "Show log , @ShowLog"},
        // One pair of matching quotes goes, and the blanks inside them stay.
        {"1", "  quoted  "},
        {"2", "single"},
        {"3", "\"only one"},
        {"4", "a\"b"},
        // The first of two keys counts.
        {"5", "first"},
        // The value is everything after the first "=".
        {"6", "a=b"},
        // A second section of the same name is not read.
        {"7", ""},
        {"bare line", ""},
        {"orphan", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.Value(root, QString::fromUtf8(c.Key)), QString::fromUtf8(c.Value)) << c.Key;
    EXPECT_EQ(ini.Value(QStringLiteral("Missing"), QStringLiteral("0")), QString());
}

TEST(RunMenuIni, AMissingFileIsEmptyAndALongLineEndsTheReading) {
    TTextFileError error;
    const TRunMenuIni none =
        TRunMenuIni::ReadFile(NewTempDir() + QStringLiteral("/none.ini"), &error);
    EXPECT_EQ(error.Kind, TTextFileError::Missing);
    EXPECT_FALSE(none.HasSection(QStringLiteral("Root")));

    const QString file = NewTempDir() + QStringLiteral("/runmenu.ini");
    // With "1=" in front the line is 12 bytes over MaxTextLineBytes, so it is too long however the
    // limit itself is counted.
    WriteFile(file, "[Root]\n0=Before\n1=" + QByteArray(MaxTextLineBytes + 10, 'x') +
                        "\n2=After\n[Other]\n0=x\n");
    // The same error object is passed again, so the earlier Missing has to be overwritten. What
    // was read before the long line stays usable; the long line is dropped whole, not cut short,
    // and the key and section after it are not read.
    const TRunMenuIni ini = TRunMenuIni::ReadFile(file, &error);
    EXPECT_EQ(error.Kind, TTextFileError::LineTooLong);
    EXPECT_EQ(ini.Value(QStringLiteral("Root"), QStringLiteral("0")), QStringLiteral("Before"));
    EXPECT_EQ(ini.Value(QStringLiteral("Root"), QStringLiteral("1")), QString());
    EXPECT_FALSE(ini.HasSection(QStringLiteral("Other")));
}

}  // namespace
