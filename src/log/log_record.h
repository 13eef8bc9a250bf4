// One connection (or one cut part of it) of the connection log, and its text line.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "log/log_text.h"
#include "util/date_time.h"

class QIODevice;

namespace orvane {

// Stands for a missing user or entry name.
inline constexpr char UnknownName[] = "Unknow";

// Turns the bytes of a name into its handle, so the names that repeat over
// thousands of records are looked up in the run's table once per load.
class TLogTextPool {
  public:
    // slot: which kind of text (user, entry, ...); the texts of each kind seen
    // last are tried first, since they repeat over the lines.
    TLogText Text(QByteArrayView utf8, int slot = 0) {
        if (!utf8.isEmpty() && slot >= 0 && slot < SlotCount) {
            const size_t at = QuickHash(utf8);
            for (const uint32_t recent : {Recent[slot][at], Recent[slot][at ^ 1]})
                if (recent != 0 && SameBytes(Table[recent - 1].Key, utf8))
                    return Table[recent - 1].Value;
        }
        return Lookup(utf8, slot);
    }
    void Clear();
    qsizetype Size() const { return Used; }

    static constexpr int SlotCount = 4;

  private:
    struct TEntry {
        size_t Hash = 0;
        QByteArray Key;
        TLogText Value;
    };
    void Grow();
    TLogText Lookup(QByteArrayView utf8, int slot);
    // Where a text may sit in a slot's small table: its length and its first and
    // last bytes, mixed.
    static size_t QuickHash(QByteArrayView bytes) {
        const qsizetype n = bytes.size();
        const char* p = bytes.data();
        uint64_t w = uint64_t(n);
        if (n >= 8) {
            uint64_t a, b;
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
            w ^= a ^ (b << 1);
        } else if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            w ^= uint64_t(a) << 32 ^ uint64_t(b) << 8;
        } else {
            w ^= uint64_t(uchar(p[0])) << 8 | uint64_t(uchar(p[n / 2])) << 16 |
                 uint64_t(uchar(p[n - 1])) << 24;
        }
        w *= 0x9E3779B97F4A7C15ULL;
        w ^= w >> 29;
        return size_t((w * 0xBF58476D1CE4E5B9ULL) >> (64 - RecentBits));
    }
    // Names are short: whole words compared, not a call per name.
    static bool SameBytes(const QByteArray& key, QByteArrayView bytes) {
        const qsizetype n = bytes.size();
        if (key.size() != n) return false;
        const char* a = key.constData();
        const char* b = bytes.data();
        if (n >= 8 && n <= 16) return SameEnds<uint64_t>(a, b, n);
        if (n >= 4 && n < 8) return SameEnds<uint32_t>(a, b, n);
        return std::memcmp(a, b, size_t(n)) == 0;
    }
    // The first and the last word of two texts of n bytes (at least a word),
    // which overlap when n is less than two words.
    template <class TWord>
    static bool SameEnds(const char* a, const char* b, qsizetype n) {
        TWord x1, y1, x2, y2;
        std::memcpy(&x1, a, sizeof(TWord));
        std::memcpy(&y1, b, sizeof(TWord));
        std::memcpy(&x2, a + n - sizeof(TWord), sizeof(TWord));
        std::memcpy(&y2, b + n - sizeof(TWord), sizeof(TWord));
        return ((x1 ^ y1) | (x2 ^ y2)) == 0;
    }
    static constexpr int RecentBits = 8;

    std::vector<TEntry> Table;  // open addressing; size a power of two, at most half full
    qsizetype Used = 0;
    // Per slot, a small table of the texts last seen (index + 1; 0 for none),
    // placed by a quick hash: a repeated name costs one compare.
    uint32_t Recent[SlotCount][1 << RecentBits] = {};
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
    // The fields of a line (maximal runs of non-commas), at most max, and how
    // many in *count. The line NextLine gave last has its commas found already:
    // its fields are the reader's own, valid until the next call; another line
    // is split into room (max views).
    const QByteArrayView* Fields(QByteArrayView line, QByteArrayView* room, int max,
                                 int* count) const {
        if (line.data() != LineStart || max > MaxFields) return SplitInto(line, room, max, count);
        *count = FieldCount < max ? FieldCount : max;
        return LineFields;
    }
    // That line as the file holds it, untrimmed.
    QByteArrayView RawLine() const { return Raw; }
    bool Failed() const { return ReadFailed; }
    // Bytes taken from the file since the reader started (a whole file read
    // to its end: its size from the starting position).
    qint64 BytesRead() const { return Taken; }

    // Finds the form the file's dates were written in from its first lines (the
    // header and the records). The forms that read the most of them are ranked
    // by the lines themselves first: the one that writes them as they stand,
    // keeps them in file order and puts none after now; then preferred; then
    // the one whose newest date lies nearest now; then preferred's order. Where
    // the lines leave day and month open, FormChanged tells when a later line
    // settles them the other way. now: 0 when not known.
    void DetectForm(const TDateForm& preferred, TDateTime now = 0);
    void SetForm(const TDateForm& form);
    const TDateForm& Form() const { return DateForm; }
    // The form changed part-way: what was read before must be read again.
    bool FormChanged() const { return Changed; }
    // The dates read could stand with day and month the other way round: no
    // line settled the order (a day past 12), or some line read in another
    // form than the file's could be either.
    bool OrderOpen() const { return FormOrderOpen || OthersOpen; }
    // Back to where the reader started, to read again with the new form.
    bool Rewind();
    // Whether a line that is not a record leaves its first two fields in the
    // record's names (the default) or leaves them empty.
    void SetNamesOfOtherLines(bool keep) { KeepOtherNames = keep; }
    bool NamesOfOtherLines() const { return KeepOtherNames; }
    // Lines read in the older layout.
    int OldLayoutLines() const { return OldLines; }
    void CountOldLayoutLine() { ++OldLines; }

    TLogText Text(QByteArrayView utf8, int slot = 0) { return Pool->Text(utf8, slot); }
    // Reads with the file's form; a text in another form (a file written by
    // more than one locale) reads as TextToDateTime and the known forms do.
    // The records of a day share their date text, which is read once per day.
    bool ReadDateTime(QByteArrayView text, TDateTime* value);

  private:
    static const QByteArrayView* SplitInto(QByteArrayView line, QByteArrayView* room, int max,
                                           int* count);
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
    bool FormOrderOpen = false;
    bool OthersOpen = false;
    int OldLines = 0;
    char LastDate[64];  // the last date text read and the midnight of its day
    qsizetype LastDateSize = 0;
    TDateTime LastDay = 0;
    QByteArray LastFailed;  // the last date text that no form read
    std::vector<char> Buffer;
    qsizetype Pos = 0;   // first byte not yet taken
    qsizetype Size = 0;  // bytes held
    qint64 StartOffset = 0;
    qint64 Taken = 0;
    QByteArrayView Raw;
    static constexpr int MaxFields = 9;
    const char* LineStart = nullptr;  // the last line given, when its fields are found
    int FieldCount = 0;
    QByteArrayView LineFields[MaxFields];
    bool AtEnd = false;
    bool ReadFailed = false;
    bool Started = false;
    bool KeepOtherNames = true;
};

class TLogRecord {
  public:
    // Records come from blocks of their own, many to a block, taken from the
    // system ready for use: a log holds hundreds of thousands of them.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
    // Records built in place (in containers of records) are not the blocks'.
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    TLogText UserName;
    TLogText ConnName;
    TDateTime Start = 0;
    int32_t PhoneSeconds = 0;
    int32_t RasSeconds = 0;
    qint64 TxBytes = 0;  // 64-bit: a mobile session passes 4 GiB
    qint64 RxBytes = 0;
    TLogText DevType;
    TLogText DevName;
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
    // record, which leaves Valid false and, unless the reader is told not to,
    // the first field in UserName. The layout is decided by the line: the older
    // one where its fourth field is a date-time, the current one where it is a
    // number; oldFormat decides the lines that are neither.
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
