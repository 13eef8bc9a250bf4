// One connection (or one cut part of it) of the connection log, and its text line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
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
    // slot: which kind of text (user, entry, ...); the last text of each kind is
    // tried first, since it often repeats on the next line.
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
    size_t Last[SlotCount] = {};  // index + 1 of each slot's last text, 0 for none
};

// Reads a log file's lines: the file in large chunks, lines split at CR or LF,
// each line trimmed of blanks and control characters. Holds the date reader and
// the text pool the records of one load share.
class TLogFileReader {
  public:
    // pool: shared texts for the records (not owned); a private pool when none.
    explicit TLogFileReader(QIODevice& file, TLogTextPool* pool = nullptr);
    TLogFileReader(const TLogFileReader&) = delete;
    TLogFileReader& operator=(const TLogFileReader&) = delete;

    // The next non-empty trimmed line; the view lives until the next call.
    // False at the end of the file or when reading failed.
    bool NextLine(QByteArrayView* line);
    bool Failed() const { return ReadFailed; }

    QString Text(QByteArrayView utf8, int slot = 0) { return Pool->Text(utf8, slot); }
    // Reads as TextToDateTime does. The records of a day share its date text, so
    // for the common time forms the date is read once per day and the time here.
    bool ReadDateTime(QByteArrayView text, TDateTime* value);

  private:
    enum class TTimeForm { None, H24, H24Padded, H12, H12Padded };
    bool Fill();
    bool ReadFull(QByteArrayView text, TDateTime* value) const;
    bool ReadTime(QByteArrayView text, int* ms) const;

    QIODevice& File;
    TLogTextPool OwnPool;
    TLogTextPool* Pool;
    TDateTimeReader Dates;
    TTimeForm TimeForm = TTimeForm::None;
    QByteArray Am, Pm;
    QByteArray LastDate;  // the last date text read and the midnight of its day
    bool LastDateRead = false;
    TDateTime LastDayStart = 0;
    std::vector<char> Buffer;
    qsizetype Pos = 0;   // first byte not yet taken
    qsizetype Size = 0;  // bytes held
    bool AtEnd = false;
    bool ReadFailed = false;
    bool Started = false;
};

class TLogRecord {
  public:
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

    // The nine fields joined by commas; UserName alone for an invalid record.
    QString FormatLine() const;
    // Appends a line end and the line, in UTF-8.
    void AppendLineTo(QByteArray& bytes) const;
    // Writes a line end and the line, then flushes. False when writing failed.
    bool WriteTo(QIODevice& file) const;

    // Reads the next non-empty line into the record. False only when the file
    // ended (or failed) before such a line; true also for a line that is not a
    // record, which leaves Valid false and the first field in UserName.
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
