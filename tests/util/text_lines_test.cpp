#include "util/text_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QRandomGenerator>

#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

QString Write(const QByteArray& bytes) {
    return WriteFile(NewTempDir(QStringLiteral("lines")) + QStringLiteral("/runmenu.ini"), bytes);
}

// Every line the reader gives, and the error it ended with.
struct TReadAll {
    QList<QByteArray> Lines;
    QList<int> Numbers;
    TTextFileError Error;
};

TReadAll ReadAll(const QString& fileName, qsizetype limit = MaxTextLineBytes) {
    TReadAll all;
    TTextLineReader reader(fileName, limit);
    TTextLine line;
    if (reader.Open())
        while (reader.Next(&line)) {
            all.Lines << line.Text;
            all.Numbers << line.Number;
        }
    all.Error = reader.Error();
    return all;
}

// The plain way: LF, CR LF and a lone CR end a line; an empty last piece is no line.
QList<QByteArray> PlainSplit(const QByteArray& bytes) {
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines << line;
        line.clear();
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

TEST(TextLineReader, EndsLinesAtLfCrLfAndCrAndNumbersThem) {
    struct TCase {
        const char* Note;
        QByteArray Bytes;
        QList<QByteArray> Lines;
    };
    const TCase cases[] = {
        {"every kind of line end", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"an empty file", "", {}},
        {"one line end", "\n", {""}},
        {"empty lines count", "a\n\n\r\nb\n", {"a", "", "", "b"}},
        {"CR CR LF is two lines", "\r\r\n", {"", ""}},
        {"LF CR is two lines", "x\n\ry", {"x", "", "y"}},
        {"blanks are kept", "  k = v \t\n", {"  k = v \t"}},
        {"other control bytes stay in the line", "a\x0b\x0c\x85z", {"a\x0b\x0c\x85z"}},
    };
    for (const TCase& c : cases) {
        const TReadAll all = ReadAll(Write(c.Bytes));
        EXPECT_FALSE(all.Error) << c.Note;
        EXPECT_EQ(all.Lines, c.Lines) << c.Note;
        QList<int> numbers;
        for (int i = 1; i <= c.Lines.size(); ++i) numbers << i;
        EXPECT_EQ(all.Numbers, numbers) << c.Note;
    }
}

TEST(TextLineReader, AgreesWithAPlainSplitAcrossItsBlocks) {
    // A CR LF cut by the end of the first block, then random text with long lines.
    QByteArray edge(65535, 'a');
    edge += "\r\nb\rc";
    ASSERT_EQ(ReadAll(Write(edge)).Lines, PlainSplit(edge));

    QRandomGenerator random(17);
    const char alphabet[] = "ab=;[]\"\\ \r\n\r\n";
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes;
        const int size = random.bounded(300000);
        while (bytes.size() < size) {
            // Runs of one byte make lines of every length, some over a block.
            const char c = alphabet[random.bounded(int(sizeof alphabet) - 1)];
            bytes.append(random.bounded(8) == 0 ? random.bounded(100000) : 1, c);
        }
        const TReadAll all = ReadAll(Write(bytes), 1 << 20);
        EXPECT_FALSE(all.Error) << round;
        EXPECT_EQ(all.Lines, PlainSplit(bytes)) << round;
    }
}

TEST(TextLineReader, StopsAtTheFirstLineOverTheLimitAndNamesIt) {
    const QString file = Write("short\n0123456789\n0123456789A\nafter\n");
    const TReadAll all = ReadAll(file, 10);
    EXPECT_EQ(all.Lines, (QList<QByteArray>{"short", "0123456789"}));  // the limit itself is fine
    EXPECT_EQ(all.Error.Kind, TTextFileError::LineTooLong);
    EXPECT_EQ(all.Error.Line, 3);
    EXPECT_EQ(all.Error.Text(), QStringLiteral("Line 3 of %1 is longer than 10 bytes.").arg(file));

    // With the real limit a line of 10 MB is refused after no more than the limit of it.
    QByteArray huge = "[Root]\n0=Show log,@ShowLog\n";
    huge += QByteArray(10 << 20, 'x');
    huge += "\n1=Exit,@DoExit\n";
    const QString big = Write(huge);
    TTextLineReader reader(big);
    ASSERT_TRUE(reader.Open());
    TTextLine line;
    EXPECT_TRUE(reader.Next(&line));
    EXPECT_TRUE(reader.Next(&line));
    EXPECT_EQ(line.Number, 2);
    EXPECT_FALSE(reader.Next(&line));
    EXPECT_FALSE(reader.Next(&line));  // and stays stopped
    EXPECT_EQ(reader.Error().Line, 3);
    EXPECT_EQ(reader.Error().Limit, MaxTextLineBytes);
}

TEST(TextLineReader, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const QString dir = NewTempDir(QStringLiteral("odd"));
    EXPECT_EQ(ReadAll(dir + QStringLiteral("/none.ini")).Error.Kind, TTextFileError::Missing);
    EXPECT_EQ(ReadAll(dir).Error.Kind, TTextFileError::NotReadable);

    // Opening a FIFO for reading would wait for a writer that never comes.
    const QString fifo = dir + QStringLiteral("/fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const TReadAll all = ReadAll(fifo);
    EXPECT_EQ(all.Error.Kind, TTextFileError::NotReadable);
    EXPECT_EQ(all.Error.Text(), fifo + QStringLiteral(" cannot be read."));
}

TEST(Utf8LongerThan, CountsTheBytesOfTheUtf8Form) {
    const QString samples[] = {
        QString(10, u'a'),
        QString(5, QChar(0x00E9)),                    // two bytes each
        QString(4, QChar(0x20AC)),                    // three bytes each
        QString::fromUcs4(U"\U0001F600\U0001F600a"),  // a pair is four bytes
        QStringLiteral("ab") + QChar(0x0416) + QChar(0x4E2D) + QString::fromUcs4(U"\U00010348"),
    };
    for (const QString& text : samples) {
        const qsizetype bytes = text.toUtf8().size();
        for (qsizetype limit = 0; limit <= bytes + 2; ++limit)
            EXPECT_EQ(Utf8LongerThan(text, limit), bytes > limit) << limit;
    }
    EXPECT_FALSE(Utf8LongerThan(QString(MaxTextLineBytes, u'a')));
    EXPECT_TRUE(Utf8LongerThan(QString(MaxTextLineBytes + 1, u'a')));
}

}  // namespace
