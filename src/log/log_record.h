// One connection (or one cut part of it) of the connection log, and its text line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/date_time.h"

class QIODevice;

namespace orvane {

// Stands for a missing user or entry name.
inline constexpr char UnknownName[] = "Unknow";

// Hands out one shared QString per distinct text, so the names that repeat over
// thousands of records are kept once (implicit sharing does the rest).
class TLogTextPool {
  public:
    // slot: which kind of text (user, entry, ...); the texts of each kind seen
    // last are tried first, since they repeat over the lines.
    QString Text(QByteArrayView utf8, int slot = 0);
    void Clear();
    qsizetype Size() const { return Used; }

    static constexpr int SlotCount = 4;

  private:
    struct TEntry {
        size_t Hash = 0;
        QByteArray Key;
        QString Value;
    };
    void Grow();

    std::vector<TEntry> Table;  // open addressing; size a power of two, at most half full
    qsizetype Used = 0;
    // Per slot, a small table of the texts last seen (index + 1; 0 for none),
    // placed by a quick hash: a repeated name costs one compare.
    uint32_t Recent[SlotCount][64] = {};
};

// Reads a log file's lines: the file in large chunks, lines split at CR, LF or
// CR LF, each line trimmed of blanks and control characters. Holds the date form
// the file is read with and the text pool the records of one load share.
class TLogFileReader {
  public:
    // pool: shared texts for the records (not owned); a private pool when none.
    // today: where the two-digit years of older files land (within 50 years of
    // it); 0 places them around 2000. Reads from the file's current position.
    explicit TLogFileReader(QIODevice& file, TLogTextPool* pool = nullptr, TDateTime today = 0);
    TLogFileReader(const TLogFileReader&) = delete;
    TLogFileReader& operator=(const TLogFileReader&) = delete;

    // The next non-empty trimmed line; the view lives until the next call.
    // False at the end of the file or when reading failed.
    bool NextLine(QByteArrayView* line);
    // That line as the file holds it, untrimmed.
    QByteArrayView RawLine() const { return Raw; }
    bool Failed() const { return ReadFailed; }
    // Bytes taken from the file since the reader started (a whole file read
    // to its end: its size from the starting position).
    qint64 BytesRead() const { return Taken; }

    // Finds the form the file's dates were written in from its first lines (the
    // header and the records), preferred winning where it reads as well as any
    // other. Where the lines read leave day and month open, the form goes on
    // with preferred's order and FormChanged tells when a later line settles it
    // the other way.
    void DetectForm(const TDateForm& preferred);
    void SetForm(const TDateForm& form);
    const TDateForm& Form() const { return DateForm; }
    // The form changed part-way: what was read before must be read again.
    bool FormChanged() const { return Changed; }
    // Back to where the reader started, to read again with the new form.
    bool Rewind();
    // Lines read in the older layout.
    int OldLayoutLines() const { return OldLines; }
    void CountOldLayoutLine() { ++OldLines; }

    QString Text(QByteArrayView utf8, int slot = 0) { return Pool->Text(utf8, slot); }
    // Reads with the file's form; a text in another form (a file written by
    // more than one locale) reads as TextToDateTime and the known forms do.
    // The records of a day share their date text, which is read once per day.
    bool ReadDateTime(QByteArrayView text, TDateTime* value);

  private:
    bool Fill();
    bool ReadOther(QByteArrayView text, TDateTime* value);

    QIODevice& File;
    TLogTextPool OwnPool;
    TLogTextPool* Pool;
    TDateTime Today;
    TDateForm DateForm;
    std::vector<TDateForm> Alternatives;  // forms the first lines could not rule out
    std::unique_ptr<TDateTimeReader> Fallback;
    bool Changed = false;
    int OldLines = 0;
    char LastDate[64];  // the last date text read and the midnight of its day
    qsizetype LastDateSize = 0;
    TDateTime LastDay = 0;
    std::vector<char> Buffer;
    qsizetype Pos = 0;   // first byte not yet taken
    qsizetype Size = 0;  // bytes held
    qint64 StartOffset = 0;
    qint64 Taken = 0;
    QByteArrayView Raw;
    bool AtEnd = false;
    bool ReadFailed = false;
    bool Started = false;
};

class TLogRecord {
  public:
    // Records come from blocks of their own, many to a block, taken from the
    // system ready for use: a log holds hundreds of thousands of them.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;

    QString UserName;
    QString ConnName;
    TDateTime Start = 0;
    int32_t PhoneSeconds = 0;
    int32_t RasSeconds = 0;
    qint64 TxBytes = 0;  // 64-bit: a mobile session passes 4 GiB
    qint64 RxBytes = 0;
    QString DevType;
    QString DevName;
    bool Valid = false;

    void Assign(const TLogRecord& other) { *this = other; }

    // The nine fields joined by commas, the start in the running locale's form
    // or the one given; UserName alone for an invalid record.
    QString FormatLine() const;
    QString FormatLine(const TDateForm& form) const;
    // Appends a line end and the line, in UTF-8.
    void AppendLineTo(QByteArray& bytes) const;
    void AppendLineTo(QByteArray& bytes, const TDateForm& form) const;
    bool operator==(const TLogRecord& other) const;
    bool operator!=(const TLogRecord& other) const { return !(*this == other); }
    // Writes a line end and the line, then flushes. False when writing failed.
    bool WriteTo(QIODevice& file) const;

    // Reads the next non-empty line into the record. False only when the file
    // ended (or failed) before such a line; true also for a line that is not a
    // record, which leaves Valid false and the first field in UserName. The
    // layout is decided by the line: the older one where its fourth field is a
    // date-time, the current one where it is a number; oldFormat decides the
    // lines that are neither.
    bool ReadFrom(TLogFileReader& file, bool oldFormat);
    // Reads one trimmed line.
    void ReadLine(QByteArrayView line, bool oldFormat, TLogFileReader& file);
    // Reads a single line of text (for callers that hold a line, not a file).
    void ReadLine(const QString& line, bool oldFormat);
};

// The number fields of the line. Seconds wrap into 32 bits like the number
// utilities' decimal reading; byte counts read the same below 2^32 and keep
// larger values whole. Both never fail: unreadable text reads as 0.
int32_t ReadLogSeconds(QByteArrayView text);
qint64 ReadLogBytes(QByteArrayView text);
QString LogSecondsText(int32_t value);
QString LogBytesText(qint64 value);

}  // namespace orvane
