/*
 * Reads a text file block by block through an unbuffered QFile and cuts it into lines of bounded
 * length. Next takes bytes from Buffer and calls Fill when Start reaches its end, so one line may
 * be pieced together from several blocks. An error is kept in Failure, which stays set and makes
 * later calls of Next return false; ReadUtf8Lines drives the reader and hands that error back to
 * its caller.
 */
#include "util/text_lines.h"

#include <QFileInfo>
#include <cstring>

namespace orvane {

namespace {

constexpr qint64 BlockSize = 64 * 1024;

}  // namespace

const char* FindLineEnd(const char* begin, const char* end) {
    const size_t size = size_t(end - begin);
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', size));
    // A CR can only come first if it lies before the LF.
    const auto* cr =
        static_cast<const char*>(std::memchr(begin, '\r', lf ? size_t(lf - begin) : size));
    return cr ? cr : lf ? lf : end;
}

bool Utf8LongerThan(const QString& text, qsizetype limit) {
    // Each UTF-16 unit is one to three bytes in UTF-8 (a surrogate pair is four).
    if (text.size() > limit) return true;
    // With the default limit of 65536, up to 21845 units are surely within it and more than 65536
    // surely over; bytes are counted just for the lengths between.
    if (text.size() * 3 <= limit) return false;
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each half of a surrogate pair counts two, which adds up to the pair's four bytes.
        bytes += u < 0x80 ? 1 : (u < 0x800 || c.isSurrogate()) ? 2 : 3;
        if (bytes > limit) return true;
    }
    return false;
}

QString TTextFileError::Text() const {
    switch (Kind) {
        case None:
            return QString();
        case Missing:
            return QStringLiteral("%1 does not exist.").arg(FileName);
        case NotReadable:
            return QStringLiteral("%1 cannot be read.").arg(FileName);
        case ReadFailed:
            return QStringLiteral("%1 could not be read to its end.").arg(FileName);
        case LineTooLong:
            return QStringLiteral("Line %1 of %2 is longer than %3 bytes.")
                .arg(Line)
                .arg(FileName)
                .arg(Limit);
    }
    return QString();
}

TTextLineReader::TTextLineReader(const QString& fileName, qsizetype maxLineBytes)
    : File(fileName), MaxLineBytes(maxLineBytes) {
    Failure.FileName = fileName;
    Failure.Limit = maxLineBytes;
}

bool TTextLineReader::Open() {
    if (File.isOpen()) return !Failure;
    const QFileInfo info(File.fileName());
    if (!info.exists()) return Fail(TTextFileError::Missing);
    // Checked before opening: opening a FIFO would wait for a writer.
    if (!info.isFile() || !File.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Fail(TTextFileError::NotReadable);
    return true;
}

bool TTextLineReader::Fail(TTextFileError::TKind kind, int line) {
    Failure.Kind = kind;
    Failure.Line = line;
    Buffer.clear();
    Start = 0;
    return false;
}

bool TTextLineReader::Fill() {
    if (AtEnd) return false;
    Buffer.resize(BlockSize);
    const qint64 got = File.read(Buffer.data(), BlockSize);
    Start = 0;
    if (got <= 0) {
        Buffer.clear();
        AtEnd = true;
        if (got < 0) Fail(TTextFileError::ReadFailed);
        return false;
    }
    Buffer.resize(got);
    return true;
}

bool TTextLineReader::Next(TTextLine* line) {
    if (Failure || !File.isOpen()) return false;
    QByteArray text;
    for (;;) {
        // Both are 0 before the first block, so the first call of Next reads it here.
        if (Start == Buffer.size() && !Fill()) {
            // No text at this point means the file was empty or ended right after a line end, so
            // an "a" followed by LF gives one line, not two.
            if (Failure || text.isEmpty()) return false;
            break;  // the last line has no line end
        }
        const char* const data = Buffer.constData();
        if (SkipLf) {
            // The flag outlives Fill, so a CR that ends one block and an LF that opens the next
            // still make a single line end.
            SkipLf = false;
            if (data[Start] == '\n') {
                ++Start;
                continue;
            }
        }
        const qsizetype size = Buffer.size();
        const qsizetype end = FindLineEnd(data + Start, data + size) - data;
        // Compared before the append, so text never grows past the limit: with 10 bytes allowed, 8
        // kept and 3 more found, line LineNumber + 1 is refused.
        if (text.size() + (end - Start) > MaxLineBytes)
            return Fail(TTextFileError::LineTooLong, LineNumber + 1);
        text.append(data + Start, end - Start);
        Start = end;
        if (end < size) {
            SkipLf = data[end] == '\r';
            ++Start;
            break;
        }
    }
    line->Text = std::move(text);
    line->Number = ++LineNumber;
    return true;
}

TTextFileError ReadUtf8Lines(const QString& fileName,
                             const std::function<void(const QString& line)>& take) {
    TTextLineReader reader(fileName);
    TTextLine line;
    if (reader.Open()) {
        while (reader.Next(&line)) {
            QString text = QString::fromUtf8(line.Text);
            if (line.Number == 1 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
            take(text);
        }
    }
    return reader.Error();
}

}  // namespace orvane
