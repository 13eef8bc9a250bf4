// Text files read line by line with a bound on the length of a line, so that a
// damaged or hostile file costs no more than the limit before it is refused.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace orvane {

// No line of a file we read by lines is longer than this, in bytes.
inline constexpr qsizetype MaxTextLineBytes = 64 * 1024;

// The first LF or CR in [begin, end), or end.
const char* FindLineEnd(const char* begin, const char* end);

// Whether the text's UTF-8 form has more than limit bytes, without building it.
bool Utf8LongerThan(const QString& text, qsizetype limit = MaxTextLineBytes);

struct TTextLine {
    QByteArray Text;  // the bytes of the line, without its line end
    int Number = 0;   // counted from 1
};

// Why a file could not be read to its end.
struct TTextFileError {
    enum TKind { None, Missing, NotReadable, ReadFailed, LineTooLong };
    TKind Kind = None;
    QString FileName;
    int Line = 0;         // the line over the limit
    qsizetype Limit = 0;  // the limit it went over

    explicit operator bool() const { return Kind != None; }
    // A sentence naming the file (and the line), such as
    // "Line 7 of /path/de.lng is longer than 65536 bytes."
    QString Text() const;
};

// Lines end at LF, CR LF or a lone CR; a last line without a line end counts,
// an empty file has no lines.
class TTextLineReader {
  public:
    explicit TTextLineReader(const QString& fileName, qsizetype maxLineBytes = MaxTextLineBytes);
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // False, with Error set, when the file is missing, is not a regular file (a
    // folder, a FIFO or a device would block or never end) or cannot be opened.
    // Missing is an error of its own, as some files are optional.
    bool Open();
    // The next line, after Open; false at the end of the file and at the first error. A
    // line over the limit stops the reading: no more than the limit of it is
    // read, and Error names it.
    bool Next(TTextLine* line);
    const TTextFileError& Error() const { return Failure; }

  private:
    bool Fill();
    bool Fail(TTextFileError::TKind kind, int line = 0);

    QFile File;
    qsizetype MaxLineBytes;
    QByteArray Buffer;    // read but not yet handed out
    qsizetype Start = 0;  // first unread byte of Buffer
    bool SkipLf = false;  // the last line ended in CR: an LF right after belongs to it
    bool AtEnd = false;   // the file has no more bytes
    int LineNumber = 0;
    TTextFileError Failure;
};

// Each line of a UTF-8 text file, without a byte-order mark at its start,
// handed to take as TTextLineReader reads it (up to a line over the limit).
// Answers why the file was not read to its end; None when it was.
TTextFileError ReadUtf8Lines(const QString& fileName,
                             const std::function<void(const QString& line)>& take);

}  // namespace orvane
