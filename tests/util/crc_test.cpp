/*
 * Checks that four ways to compute one 16-bit CRC agree: by single byte, by buffer, by text and by
 * text file. Literal values pin the text and buffer forms first, and the other two are then
 * compared with the buffer result. The file cases run through a fixture that writes raw bytes to a
 * new temporary directory and compares with the CRC of the bytes that should be left after line
 * handling.
 */
#include "util/crc.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "test_support.h"

using namespace orvane;

namespace {

TEST(Crc, CatalogueCheckValueAndRuleBodies) {
    struct {
        const char* Text;
        uint16_t Crc;
    } cases[] = {
        {"123456789", 0xFEE8},
        // a price rule body
        {"__!Day rate!0!1!x!$!0.5!__!8:00:00!19:59:59!124!x!o!o!0!0!0!0!o!0!o!0!", 0x202F},
        // a restriction rule body
        {"Guest!___!Guest1!x!120!0!1!1!", 0xB7F2},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrcOfText(QString::fromLatin1(c.Text), CrcGenerator), c.Crc) << c.Text;
        EXPECT_EQ(CrcOfBuffer(c.Text, qsizetype(strlen(c.Text)), CrcGenerator), c.Crc) << c.Text;
    }
}

TEST(Crc, TextRunsOverUtf8Bytes) {
    const QString text = QStringLiteral("Гость!");
    const QByteArray utf8 = text.toUtf8();
    EXPECT_EQ(CrcOfText(text, CrcGenerator),
              CrcOfBuffer(utf8.constData(), utf8.size(), CrcGenerator));
}

TEST(Crc, StepIsTheBufferOfOneByte) {
    uint16_t crc = 0;
    for (char c : QByteArray("123456789")) crc = CrcStep(uint8_t(c), crc, CrcGenerator);
    EXPECT_EQ(crc, 0xFEE8);
}

// The fixed seed makes a failing round n repeatable. The upper bound is exclusive, so lengths run
// from 1 to 79 bytes.
TEST(Crc, BufferAgreesWithTheStepBitByBit) {
    QRandomGenerator random(7);
    for (int n = 0; n < 2000; ++n) {
        QByteArray bytes(int(random.bounded(1, 80)), Qt::Uninitialized);
        for (char& c : bytes) c = char(random.bounded(256));
        uint16_t crc = 0;
        for (char c : bytes) crc = CrcStep(uint8_t(c), crc, CrcGenerator);
        ASSERT_EQ(CrcOfBuffer(bytes.constData(), bytes.size(), CrcGenerator), crc) << n;
    }
}

class CrcFile : public ::testing::Test {
  protected:
    QString Write(const QByteArray& bytes) {
        return test::WriteFile(test::NewTempDir() + QStringLiteral("/x.lng"), bytes);
    }
    static uint16_t Of(const QByteArray& bytes) {
        return CrcOfBuffer(bytes.constData(), bytes.size(), CrcGenerator);
    }
};

// The last line has no line end and still counts, while the blank line adds nothing.
TEST_F(CrcFile, TrimmedLinesWithoutLineEndsOrCrcLines) {
    const QString file = Write("  [Main]  \r\nCRC=$1234\n\tKey=Value\n\nCRC=99\nlast");
    EXPECT_EQ(CrcOfTextFile(file, CrcGenerator), Of("[Main]Key=Valuelast"));
}

// The indented CRC line is dropped too, so the prefix is looked for after trimming. With no bytes
// left the result is 0, the same as for a missing file, so 0 alone does not tell the two apart.
TEST_F(CrcFile, OnlyCrcLinesGiveZero) {
    EXPECT_EQ(CrcOfTextFile(Write("CRC=$FEE8\r\n  CRC=12\r\n"), CrcGenerator), 0);
}

TEST_F(CrcFile, CrcPrefixIsCaseSensitiveAndAtLineStart) {
    EXPECT_EQ(CrcOfTextFile(Write("crc=1\nXCRC=2\n"), CrcGenerator), Of("crc=1XCRC=2"));
}

TEST_F(CrcFile, Utf8LinesAndAnyLineBreak) {
    // Bare CR, LF and CR LF all end a line.
    const QString file = Write("Имя=Гость\rA\r\nB\n");
    EXPECT_EQ(CrcOfTextFile(file, CrcGenerator), Of(QStringLiteral("Имя=ГостьAB").toUtf8()));
}

// The mark stays part of the first line: it is text of the file like any other.
TEST_F(CrcFile, ByteOrderMarkCountsAsText) {
    EXPECT_EQ(CrcOfTextFile(Write("\xEF\xBB\xBF"
                                  "a\nb"),
                            CrcGenerator),
              Of("\xEF\xBB\xBF"
                 "ab"));
}

TEST_F(CrcFile, MissingFileGivesZero) {
    EXPECT_EQ(CrcOfTextFile(test::NewTempDir() + QStringLiteral("/none.lng"), CrcGenerator), 0);
}

}  // namespace
