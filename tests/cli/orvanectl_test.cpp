/*
 * Runs the built orvanectl program as a separate process and checks its exit code, output and
 * error text, mainly for the lng-crc command. Tests that need a language file write one into a
 * temporary directory, run the program on it and then look at the bytes left on disk. The checksum
 * to expect is worked out here with CrcOfTextFile, and IsValidLanguageFile asks the language list
 * for a second verdict on the same file. Exit code 2 stands for a wrong command line, 1 for a file
 * that fails, 0 for success.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "lang/lng_list.h"
#include "test_support.h"
#include "util/crc.h"
#include "util/numbers.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TRun Orvanectl(const QStringList& args) {
    // ORVANE_BINARY_DIR is a string literal set by the build, so the path is joined at compile
    // time.
    return RunProgram(QStringLiteral(ORVANE_BINARY_DIR "/orvanectl"), args);
}

bool IsValidLanguageFile(const QString& path) {
    const QFileInfo info(path);
    TLngList list(info.absolutePath(), info.fileName());
    // The order matters: entry 0 is asked for only after Scan has succeeded.
    return list.Scan() && list.LanguageInfo(0)->Valid;
}

QString CrcLine(uint16_t crc) {
    // The newline belongs to the expected text, because callers compare the whole output and not
    // just its start.
    return QString::number(crc) + QStringLiteral(" $") + IntToRadix(crc, 4, 16) + u'\n';
}

TEST(Orvanectl, HelpAndUnknownCommands) {
    const TRun help = Orvanectl({QStringLiteral("help")});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(help.Out.contains(QStringLiteral("lng-crc FILE [--fix]")));

    const TRun one = Orvanectl({QStringLiteral("help"), QStringLiteral("lng-crc")});
    EXPECT_EQ(one.Code, 0);
    EXPECT_TRUE(one.Out.startsWith(QStringLiteral("Usage: orvanectl lng-crc")));

    // In turn: no command, an unknown command, no file, two files, and an unknown option beside a
    // file.
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("frobnicate")},
          QStringList{QStringLiteral("lng-crc")},
          QStringList{QStringLiteral("lng-crc"), QStringLiteral("a"), QStringLiteral("b")},
          QStringList{QStringLiteral("lng-crc"), QStringLiteral("--fax"), QStringLiteral("a")}}) {
        const TRun r = Orvanectl(args);
        EXPECT_EQ(r.Code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Usage"))) << args.join(u' ').toStdString();
    }
}

TEST(Orvanectl, LngCrcChecksAndStampsACopyOfTheEnglishFile) {
    const QString path = NewTempDir(QStringLiteral("cli")) + QStringLiteral("/English.lng");
    const QByteArray shipped = ReadFile(SourceDataDir() + QStringLiteral("/language/English.lng"));
    WriteFile(path, shipped);

    TRun r = Orvanectl({QStringLiteral("lng-crc"), path});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, CrcLine(CrcOfTextFile(path, CrcGenerator)));

    // An edited text: the check fails until the file is stamped.
    QByteArray edited = shipped;
    // QByteArray::replace does nothing when the text is not found; the file would then stay valid
    // and the exit code 1 expected below would not come.
    edited.replace("MsgAllRecords=All records", "MsgAllRecords=Every record");
    WriteFile(path, edited);
    r = Orvanectl({QStringLiteral("lng-crc"), path});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("--fix")));
    EXPECT_FALSE(IsValidLanguageFile(path));

    r = Orvanectl({QStringLiteral("lng-crc"), QStringLiteral("--fix"), path});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    // Computed from the file after stamping, and the same number must stand in its CRC line, so
    // the sum has to come out alike with that line in place.
    const uint16_t crc = CrcOfTextFile(path, CrcGenerator);
    EXPECT_EQ(r.Out, CrcLine(crc));
    EXPECT_TRUE(IsValidLanguageFile(path));
    // Only the CRC line changed.
    QByteArray want = edited;
    const qsizetype at = want.indexOf("CRC=");
    // The stretch replaced stops before the '\n', so the line end stays and any other changed byte
    // shows in the comparison.
    want.replace(at, want.indexOf('\n', at) - at, QByteArray("CRC=" + QByteArray::number(crc)));
    EXPECT_EQ(ReadFile(path), want);
    EXPECT_EQ(Orvanectl({QStringLiteral("lng-crc"), path}).Code, 0);
}

TEST(Orvanectl, FixAddsACrcLineAfterTheInfoHeaderKeepingLineEnds) {
    const QString dir = NewTempDir(QStringLiteral("cli"));
    const QString path = dir + QStringLiteral("/new.lng");
    // A CRC key in an earlier section must be left alone, the header has blanks and a small
    // letter, and the last line has no line end.
    WriteFile(path, "[Messages]\r\nCRC=not this one\r\n[ info ]\r\nSign=XX\r\n[Other]\r\nKey=v");
    const TRun r = Orvanectl({QStringLiteral("lng-crc"), path, QStringLiteral("--fix")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const uint16_t crc = CrcOfTextFile(path, CrcGenerator);
    EXPECT_EQ(ReadFile(path), "[Messages]\r\nCRC=not this one\r\n[ info ]\r\nCRC=" +
                                  QByteArray::number(crc) + "\r\nSign=XX\r\n[Other]\r\nKey=v");
    EXPECT_TRUE(IsValidLanguageFile(path));
}

TEST(Orvanectl, FixStampsFilesWithAByteOrderMarkOrLoneCarriageReturns) {
    const QString dir = NewTempDir(QStringLiteral("cli"));
    // In the first text the '[' is no hex digit, so it ends the escape \xBF.
    const std::pair<const char*, QByteArray> files[] = {
        {"bom.lng", "\xEF\xBB\xBF[Info]\nSign=XX\n[Messages]\nA=b\n"},
        {"cr.lng", "[Info]\rSign=XX\r[Messages]\rA=b"},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = WriteFile(dir + u'/' + QLatin1String(name), bytes);
        const TRun r = Orvanectl({QStringLiteral("lng-crc"), QStringLiteral("--fix"), path});
        EXPECT_EQ(r.Code, 0) << name << ": " << r.Err.toStdString();
        EXPECT_TRUE(IsValidLanguageFile(path)) << name;
    }
}

TEST(Orvanectl, LngCrcReportsFilesItCannotUse) {
    const QString dir = NewTempDir(QStringLiteral("cli"));
    TRun r = Orvanectl({QStringLiteral("lng-crc"), dir + QStringLiteral("/missing.lng")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("cannot read")));

    const QString noInfo = WriteFile(dir + QStringLiteral("/plain.lng"), "[Messages]\nA=b\n");
    r = Orvanectl({QStringLiteral("lng-crc"), QStringLiteral("--fix"), noInfo});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("no [Info] section")));
    // A refused --fix must leave the file byte for byte as it was.
    EXPECT_EQ(ReadFile(noInfo), "[Messages]\nA=b\n");

    // Without --fix the same file is reported for its missing CRC line, not for its missing
    // section.
    r = Orvanectl({QStringLiteral("lng-crc"), noInfo});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("no CRC line")));
}

}  // namespace
