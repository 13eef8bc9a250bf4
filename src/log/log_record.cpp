#include "log/log_record.h"

#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace orvane {

namespace {

constexpr qsizetype ChunkSize = 1 << 20;

bool IsBlank(char c) { return uchar(c) <= 32; }

QByteArrayView TrimView(QByteArrayView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.sliced(first, last - first);
}

// Fields are maximal runs of non-commas, so empty fields do not count.
// Returns how many were found (at most max).
int SplitFields(QByteArrayView line, QByteArrayView* fields, int max) {
    const char* p = line.data();
    const char* const end = p + line.size();
    int count = 0;
    while (count < max && p < end) {
        // memchr scans the bytes between the few commas a vector at a time.
        const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* stop = comma ? comma : end;
        if (stop > p) fields[count++] = QByteArrayView(p, stop - p);
        if (!comma) break;
        p = comma + 1;
    }
    return count;
}

// The usual field, up to 19 plain digits with no blanks around, read in one
// pass. False for anything else, which ScanDecimal then reads.
inline bool PlainDigits(QByteArrayView text, uint64_t* value) {
    const qsizetype size = text.size();
    if (size == 0 || size > 19) return false;
    const char* p = text.data();
    uint64_t sum = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned digit = unsigned(uchar(p[i])) - unsigned('0');
        if (digit > 9) return false;
        sum = sum * 10 + digit;
    }
    *value = sum;
    return true;
}

// The decimal reading of the number utilities, widened: the text, trimmed, must be
// digits and minus signs only; a minus counts as the digit 0 where it stands and a
// leading one negates. Gives the sum wrapped to 64 bits and whether the true sum
// reaches 2^32.
bool ScanDecimal(QByteArrayView text, uint64_t* sum, bool* reaches32, bool* negative) {
    text = TrimView(text);
    if (text.isEmpty()) return false;
    if (PlainDigits(text, sum)) {
        *reaches32 = *sum >= (uint64_t(1) << 32);
        *negative = false;
        return true;
    }
    uint64_t wrapped = 0;
    uint64_t exact = 0;  // the places below 10^10, which cannot overflow
    uint64_t place = 1;
    bool big = false;
    qsizetype index = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i, ++index) {
        const char c = text[i];
        if (c != '-' && (c < '0' || c > '9')) return false;
        const uint64_t digit = c == '-' ? 0 : uint64_t(c - '0');
        wrapped += place * digit;
        if (index < 10)
            exact += place * digit;
        else if (digit != 0)
            big = true;
        place *= 10;
    }
    *sum = wrapped;
    *reaches32 = big || exact >= (uint64_t(1) << 32);
    *negative = text[0] == '-';
    return true;
}

// A line break inside a field would split the record in the file.
QString OneLine(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString clean = text;
    clean.replace(u'\r', u' ');
    clean.replace(u'\n', u' ');
    return clean;
}

// Whole seconds from start to end: whole days plus the time of the remaining
// fraction, milliseconds dropped.
int32_t SecondsBetween(TDateTime start, TDateTime end) {
    const double span = end - start;
    const double days = std::trunc(span);
    const qint64 ms = std::llround(std::fabs(span - days) * SecondsPerDay * 1000.0);
    const qint64 seconds = qint64(days) * 86400 + ms / 1000;
    return int32_t(uint32_t(uint64_t(seconds)));
}

}  // namespace

// ---- TLogTextPool

namespace {
// The texts are short names: eight bytes at a time, mixed by multiplication.
size_t HashBytes(QByteArrayView bytes) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ULL;
    uint64_t h = uint64_t(bytes.size()) * K;
    const char* p = bytes.data();
    qsizetype rest = bytes.size();
    for (; rest >= 8; p += 8, rest -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    if (rest > 0) {
        // The tail by whole loads (overlapping where need be), not byte copies.
        uint64_t w;
        if (bytes.size() >= 8) {
            std::memcpy(&w, bytes.data() + bytes.size() - 8, 8);
        } else if (rest >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + rest - 4, 4);
            w = (uint64_t(a) << 32) | b;
        } else {
            w = uint64_t(uchar(p[0])) | uint64_t(uchar(p[rest / 2])) << 8 |
                uint64_t(uchar(p[rest - 1])) << 16;
        }
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    return size_t(h ^ (h >> 32));
}

bool SameBytes(const QByteArray& key, QByteArrayView bytes) {
    return key.size() == bytes.size() &&
           std::memcmp(key.constData(), bytes.data(), size_t(bytes.size())) == 0;
}
}  // namespace

QString TLogTextPool::Text(QByteArrayView utf8, int slot) {
    if (utf8.isEmpty()) return QString();
    slot = qBound(0, slot, SlotCount - 1);
    if (Last[slot] != 0) {
        const TEntry& last = Table[Last[slot] - 1];
        if (SameBytes(last.Key, utf8)) return last.Value;
    }
    if (Table.empty()) Table.resize(64);
    const size_t hash = HashBytes(utf8);
    const size_t mask = Table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TEntry& e = Table[i];
        if (e.Key.isNull()) break;
        if (e.Hash == hash && SameBytes(e.Key, utf8)) {
            Last[slot] = i + 1;
            return e.Value;
        }
    }
    if (2 * (Used + 1) > qsizetype(Table.size())) Grow();
    const size_t newMask = Table.size() - 1;
    size_t i = hash & newMask;
    while (!Table[i].Key.isNull()) i = (i + 1) & newMask;
    Table[i].Hash = hash;
    Table[i].Key = QByteArray(utf8.data(), utf8.size());
    // Logs of the old program were written in a single-byte code page; a name
    // that is not UTF-8 keeps its bytes as Latin-1 instead of turning into "?".
    Table[i].Value = utf8.isValidUtf8() ? QString::fromUtf8(utf8) : QString::fromLatin1(utf8);
    ++Used;
    Last[slot] = i + 1;
    return Table[i].Value;
}

void TLogTextPool::Grow() {
    std::fill(std::begin(Last), std::end(Last), 0);
    std::vector<TEntry> old;
    old.swap(Table);
    Table.resize(old.size() * 2);
    const size_t mask = Table.size() - 1;
    for (TEntry& e : old) {
        if (e.Key.isNull()) continue;
        size_t i = e.Hash & mask;
        while (!Table[i].Key.isNull()) i = (i + 1) & mask;
        Table[i] = std::move(e);
    }
}

void TLogTextPool::Clear() {
    Table.clear();
    Used = 0;
    std::fill(std::begin(Last), std::end(Last), 0);
}

// ---- TLogFileReader

TLogFileReader::TLogFileReader(QIODevice& file, TLogTextPool* pool)
    : File(file), Pool(pool ? pool : &OwnPool) {
    // Taken with the same locale the date reader was just built for.
    const QString time = LongTimeFormat();
    if (time == QLatin1String("HH:mm:ss"))
        TimeForm = TTimeForm::H24Padded;
    else if (time == QLatin1String("H:mm:ss"))
        TimeForm = TTimeForm::H24;
    else if (time == QLatin1String("hh:mm:ss AP"))
        TimeForm = TTimeForm::H12Padded;
    else if (time == QLatin1String("h:mm:ss AP"))
        TimeForm = TTimeForm::H12;
    if (TimeForm == TTimeForm::H12 || TimeForm == TTimeForm::H12Padded) {
        const QLocale locale = FormatLocale();
        Am = locale.amText().toUpper().toUtf8();
        Pm = locale.pmText().toUpper().toUtf8();
        if (Am.isEmpty() || Pm.isEmpty() || Am.contains(' ') || Pm.contains(' ') || Am == Pm)
            TimeForm = TTimeForm::None;
    }
}

bool TLogFileReader::Fill() {
    if (AtEnd) return false;
    // Keep the unfinished line, move it to the front and read behind it; a line
    // longer than the buffer makes it grow.
    if (Pos > 0) {
        std::memmove(Buffer.data(), Buffer.data() + Pos, size_t(Size - Pos));
        Size -= Pos;
        Pos = 0;
    }
    if (qsizetype(Buffer.size()) - Size < ChunkSize / 2) Buffer.resize(size_t(Size + ChunkSize));
    const qint64 got = File.read(Buffer.data() + Size, qint64(Buffer.size()) - Size);
    if (got < 0) {
        ReadFailed = true;
        AtEnd = true;
        return false;
    }
    Size += qsizetype(got);
    if (got == 0) AtEnd = true;
    if (!Started) {
        Started = true;
        if (Size >= 3 && std::memcmp(Buffer.data(), "\xEF\xBB\xBF", 3) == 0) Pos = 3;
    }
    return got > 0;
}

bool TLogFileReader::NextLine(QByteArrayView* line) {
    for (;;) {
        const char* begin = Buffer.data() + Pos;
        const qsizetype rest = Size - Pos;
        const char* lf =
            rest > 0 ? static_cast<const char*>(std::memchr(begin, '\n', size_t(rest))) : nullptr;
        if (!lf && !AtEnd) {
            Fill();
            continue;
        }
        const char* end = lf ? lf : begin + rest;
        if (!lf && rest == 0) return false;
        // A CR that does not stand right before the LF ends a line too.
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', size_t(end - begin)));
        if (cr && cr + 1 < end) end = cr;
        const qsizetype length = end - begin;
        Pos += length + ((lf || cr) ? 1 : 0);
        if (Pos > Size) Pos = Size;
        const QByteArrayView trimmed = TrimView(QByteArrayView(begin, length));
        if (!trimmed.isEmpty()) {
            *line = trimmed;
            return true;
        }
        if (!lf && !cr) return false;
    }
}

bool TLogFileReader::ReadFull(QByteArrayView text, TDateTime* value) const {
    char16_t wide[64];
    if (text.size() <= qsizetype(std::size(wide))) {
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (uchar(text[i]) >= 0x80) {
                ascii = false;
                break;
            }
            wide[i] = char16_t(uchar(text[i]));
        }
        if (ascii) return Dates.Read(QStringView(wide, text.size()), value);
    }
    return Dates.Read(QString::fromUtf8(text), value);
}

// The time exactly as the locale's long time form writes it; anything else
// is left to the full reader.
bool TLogFileReader::ReadTime(QByteArrayView text, int* ms) const {
    const bool twelve = TimeForm == TTimeForm::H12 || TimeForm == TTimeForm::H12Padded;
    const bool padded = TimeForm == TTimeForm::H24Padded || TimeForm == TTimeForm::H12Padded;
    bool pm = false;
    if (twelve) {
        const qsizetype blank = text.lastIndexOf(' ');
        if (blank <= 0) return false;
        const QByteArrayView marker = text.sliced(blank + 1);
        if (marker == QByteArrayView(Pm))
            pm = true;
        else if (marker != QByteArrayView(Am))
            return false;
        text = text.first(blank);
    }
    const auto digit = [&](qsizetype i) { return unsigned(uchar(text[i])) - unsigned('0'); };
    qsizetype hourDigits = text.size() - 6;  // the rest is ":mm:ss"
    if (hourDigits < 1 || hourDigits > 2 || (padded && hourDigits != 2)) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool colon = i == hourDigits || i == hourDigits + 3;
        if (colon ? text[i] != ':' : digit(i) > 9) return false;
    }
    if (!padded && hourDigits == 2 && text[0] == '0') return false;
    int hour = int(hourDigits == 2 ? digit(0) * 10 + digit(1) : digit(0));
    const int minute = int(digit(hourDigits + 1) * 10 + digit(hourDigits + 2));
    const int second = int(digit(hourDigits + 4) * 10 + digit(hourDigits + 5));
    if (twelve) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    *ms = ((hour * 60 + minute) * 60 + second) * 1000;
    return true;
}

namespace {
// The position of the last blank before end, or -1.
qsizetype LastBlank(QByteArrayView text, qsizetype end) {
    while (--end >= 0)
        if (text[end] == ' ') return end;
    return -1;
}

bool SameText(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}
}  // namespace

bool TLogFileReader::ReadDateTime(QByteArrayView text, TDateTime* value) {
    text = TrimView(text);
    if (text.isEmpty()) return false;
    if (TimeForm != TTimeForm::None) {
        qsizetype blank = LastBlank(text, text.size());
        if ((TimeForm == TTimeForm::H12 || TimeForm == TTimeForm::H12Padded) && blank > 0)
            blank = LastBlank(text, blank);
        int ms = 0;
        if (blank > 0 && !IsBlank(text[blank - 1]) && ReadTime(text.sliced(blank + 1), &ms)) {
            const QByteArrayView date = text.first(blank);
            // Most records share the last one's day, whose text was checked already.
            const bool sameDay = SameText(date, LastDate);
            // A date text holding a time of its own is not this form.
            if (sameDay || !date.contains(':')) {
                if (!sameDay) {
                    LastDate = date.toByteArray();
                    TDateTime day = 0;
                    LastDateRead = ReadFull(date, &day);
                    if (LastDateRead) {
                        const QDate d = DateToQt(day);
                        LastDayStart = EncodeDateTime(d.year(), d.month(), d.day());
                    }
                }
                if (!LastDateRead) return ReadFull(text, value);
                // What EncodeDateTime gives for that day and time: the whole days
                // plus the milliseconds as a fraction, without working out the
                // day number again for every record.
                if (value) *value = LastDayStart + double(ms) / (SecondsPerDay * 1000.0);
                return true;
            }
        }
    }
    return ReadFull(text, value);
}

// ---- numbers

int32_t ReadLogSeconds(QByteArrayView text) {
    uint64_t sum;
    if (PlainDigits(text, &sum)) return int32_t(uint32_t(sum));
    bool big, negative;
    if (!ScanDecimal(text, &sum, &big, &negative)) return 0;
    const uint32_t low = uint32_t(sum);
    return int32_t(negative ? 0u - low : low);
}

qint64 ReadLogBytes(QByteArrayView text) {
    uint64_t sum;
    bool big, negative;
    if (!PlainDigits(text, &sum) && !ScanDecimal(text, &sum, &big, &negative)) return 0;
    // A count is read whole. Wrapping 2 to 4 GiB into 32 bits, as the old reader
    // did, would turn a real 3 GB session into 1.29 GB; a negative count, which
    // only a damaged line holds, reads as its size.
    (void)big;
    (void)negative;  // the digits' value is the size either way
    if (sum > uint64_t(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(sum);
}

QString LogSecondsText(int32_t value) { return QString::number(uint32_t(value)); }

QString LogBytesText(qint64 value) {
    if (value >= 0) return QString::number(value);
    // Negative counts keep the 32-bit two's-complement text they always had.
    if (value >= std::numeric_limits<int32_t>::min()) return QString::number(uint32_t(value));
    return QString::number(quint64(value));
}

// ---- TLogRecord

QString TLogRecord::FormatLine() const {
    if (!Valid) return OneLine(UserName);
    const QChar comma(u',');
    return OneLine(UserName) % comma % OneLine(ConnName) % comma % DateTimeToText(Start) % comma %
           LogSecondsText(PhoneSeconds) % comma % LogSecondsText(RasSeconds) % comma %
           LogBytesText(TxBytes) % comma % LogBytesText(RxBytes) % comma % OneLine(DevType) %
           comma % OneLine(DevName);
}

void TLogRecord::AppendLineTo(QByteArray& bytes) const {
    bytes += "\r\n";
    bytes += FormatLine().toUtf8();
}

bool TLogRecord::WriteTo(QIODevice& file) const {
    QByteArray bytes;
    AppendLineTo(bytes);
    if (file.write(bytes) != bytes.size()) return false;
    if (auto* device = qobject_cast<QFileDevice*>(&file)) return device->flush();
    return true;
}

bool TLogRecord::ReadFrom(TLogFileReader& file, bool oldFormat) {
    QByteArrayView line;
    if (!file.NextLine(&line)) return false;
    ReadLine(line, oldFormat, file);
    return true;
}

void TLogRecord::ReadLine(QByteArrayView line, bool oldFormat, TLogFileReader& file) {
    Valid = false;
    QByteArrayView fields[9];
    const int found = SplitFields(line, fields, 9);
    const auto field = [&](int n) { return n <= found ? fields[n - 1] : QByteArrayView(); };
    const auto name = [&](int n) {
        const QByteArrayView text = TrimView(field(n));
        return text.isEmpty() ? QStringLiteral("Unknow") : file.Text(text, n - 1);
    };
    UserName = name(1);
    ConnName = name(2);
    TDateTime start;
    if (!file.ReadDateTime(field(3), &start)) return;
    Start = start;
    if (oldFormat) {
        TDateTime end;
        if (!file.ReadDateTime(field(4), &end)) return;
        PhoneSeconds = RasSeconds = SecondsBetween(Start, end);
    }
    // Dates read with a two-digit year can land in early 1900.
    if (std::trunc(Start) < 20) Start += 2000;
    if (oldFormat) {
        TxBytes = RxBytes = 0;
        DevType = file.Text(field(6), 2);
        DevName = file.Text(field(7), 3);
    } else {
        PhoneSeconds = ReadLogSeconds(field(4));
        RasSeconds = ReadLogSeconds(field(5));
        TxBytes = ReadLogBytes(field(6));
        RxBytes = ReadLogBytes(field(7));
        DevType = file.Text(field(8), 2);
        DevName = file.Text(field(9), 3);
    }
    Valid = true;
}

namespace {
// A device that holds nothing: gives a reader its date reader and texts for one line.
class TNoFile : public QIODevice {
  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};
}  // namespace

void TLogRecord::ReadLine(const QString& line, bool oldFormat) {
    const QByteArray bytes = line.toUtf8();
    TNoFile none;
    TLogFileReader reader(none);
    ReadLine(TrimView(bytes), oldFormat, reader);
}

}  // namespace orvane
