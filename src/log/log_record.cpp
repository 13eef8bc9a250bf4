#include "log/log_record.h"

#include <QFileDevice>
#include <QIODevice>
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
    const char* end = p + line.size();
    int count = 0;
    while (p < end && count < max) {
        while (p < end && *p == ',') ++p;
        if (p == end) break;
        const char* start = p;
        while (p < end && *p != ',') ++p;
        fields[count++] = QByteArrayView(start, p - start);
    }
    return count;
}

// The decimal reading of the number utilities, widened: the text, trimmed, must be
// digits and minus signs only; a minus counts as the digit 0 where it stands and a
// leading one negates. Gives the sum wrapped to 64 bits and whether the true sum
// reaches 2^32.
bool ScanDecimal(QByteArrayView text, uint64_t* sum, bool* reaches32, bool* negative) {
    text = TrimView(text);
    if (text.isEmpty()) return false;
    // The usual case, plain digits that fit 64 bits, in one pass.
    if (text.size() <= 19) {
        uint64_t value = 0;
        qsizetype i = 0;
        for (; i < text.size(); ++i) {
            const unsigned digit = unsigned(uchar(text[i])) - unsigned('0');
            if (digit > 9) break;
            value = value * 10 + digit;
        }
        if (i == text.size()) {
            *sum = value;
            *reaches32 = value >= (uint64_t(1) << 32);
            *negative = false;
            return true;
        }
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
// FNV-1a: the texts are short names, where it is as good as any.
size_t HashBytes(QByteArrayView bytes) {
    uint64_t h = 1469598103934665603ULL;
    for (char c : bytes) h = (h ^ uchar(c)) * 1099511628211ULL;
    return size_t(h);
}
}  // namespace

QString TLogTextPool::Text(QByteArrayView utf8) {
    if (utf8.isEmpty()) return QString();
    if (Table.empty()) Table.resize(64);
    const size_t hash = HashBytes(utf8);
    const size_t mask = Table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        TEntry& e = Table[i];
        if (e.Key.isNull()) break;
        if (e.Hash == hash && e.Key.size() == utf8.size() &&
            std::memcmp(e.Key.constData(), utf8.data(), size_t(utf8.size())) == 0)
            return e.Value;
    }
    if (2 * (Used + 1) > qsizetype(Table.size())) Grow();
    const size_t newMask = Table.size() - 1;
    size_t i = hash & newMask;
    while (!Table[i].Key.isNull()) i = (i + 1) & newMask;
    Table[i].Hash = hash;
    Table[i].Key = QByteArray(utf8.data(), utf8.size());
    Table[i].Value = QString::fromUtf8(utf8);
    ++Used;
    return Table[i].Value;
}

void TLogTextPool::Grow() {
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
}

// ---- TLogFileReader

TLogFileReader::TLogFileReader(QIODevice& file, TLogTextPool* pool)
    : File(file), Pool(pool ? pool : &OwnPool) {}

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
        const char* lf = rest > 0 ? static_cast<const char*>(std::memchr(begin, '\n', size_t(rest)))
                                  : nullptr;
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

bool TLogFileReader::ReadDateTime(QByteArrayView text, TDateTime* value) const {
    text = TrimView(text);
    if (text.isEmpty()) return false;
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

// ---- numbers

int32_t ReadLogSeconds(QByteArrayView text) {
    uint64_t sum;
    bool big, negative;
    if (!ScanDecimal(text, &sum, &big, &negative)) return 0;
    const uint32_t low = uint32_t(sum);
    return int32_t(negative ? 0u - low : low);
}

qint64 ReadLogBytes(QByteArrayView text) {
    uint64_t sum;
    bool big, negative;
    if (!ScanDecimal(text, &sum, &big, &negative)) return 0;
    qint64 value;
    if (!big) {
        // Below 2^32 the text wraps into 32 bits as it always did (4294967295 is -1).
        const uint32_t low = uint32_t(sum);
        value = qint64(int32_t(negative ? 0u - low : low));
    } else {
        value = qint64(negative ? 0 - sum : sum);
    }
    if (value == std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::max();
    return value < 0 ? -value : value;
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
        return text.isEmpty() ? QStringLiteral("Unknow") : file.Text(text);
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
        DevType = file.Text(field(6));
        DevName = file.Text(field(7));
    } else {
        PhoneSeconds = ReadLogSeconds(field(4));
        RasSeconds = ReadLogSeconds(field(5));
        TxBytes = ReadLogBytes(field(6));
        RxBytes = ReadLogBytes(field(7));
        DevType = file.Text(field(8));
        DevName = file.Text(field(9));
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
