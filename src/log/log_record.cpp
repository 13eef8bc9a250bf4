#include "log/log_record.h"

#include <QFileDevice>
#include <QIODevice>
#include <QStringBuilder>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/memory_blocks.h"

namespace orvane {

namespace {

constexpr qsizetype ChunkSize = 1 << 18;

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
    const char* start = p;
    int count = 0;
#if defined(__SSE2__)
    // The fields that end at the commas of a mask (bit i: a comma at base + i);
    // true once max are found.
    const auto take = [&](unsigned mask, const char* base) {
        while (mask != 0) {
            const char* stop = base + __builtin_ctz(mask);
            mask &= mask - 1;
            if (stop > start) {
                fields[count++] = QByteArrayView(start, stop - start);
                if (count == max) return true;
            }
            start = stop + 1;
        }
        return false;
    };
    // Sixteen bytes at a time: a line has few commas, spread over its length.
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
        const unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), comma)));
        if (take(mask, p)) return count;
    }
    // The last bytes of a long line: the sixteen before its end, less those seen.
    if (p < end && line.size() >= 16) {
        const int seen = 16 - int(end - p);
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), comma))) >>
            seen;
        if (take(mask, p)) return count;
        p = end;
    }
#endif
    for (; p < end; ++p) {
        if (*p != ',') continue;
        if (p > start) {
            fields[count++] = QByteArrayView(start, p - start);
            if (count == max) return count;
        }
        start = p + 1;
    }
    if (end > start) fields[count++] = QByteArrayView(start, end - start);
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

// A field of up to 16 plain digits, eight at a time. The eight bytes loaded end
// with the digits; those before them (in the line, from lineStart) are masked
// off. False where that does not fit: the plain readers take it then.
inline bool SwarDigits(const char* lineStart, QByteArrayView text, uint64_t* value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const qsizetype n = text.size();
    if (n == 0 || n > 16) return false;
    const char* p = text.data();
    const qsizetype high = n > 8 ? n - 8 : n;  // digits in the first window
    if (p - lineStart < 8 - high) return false;
    const auto eight = [](const char* window, qsizetype keep, uint64_t* out) {
        constexpr uint64_t Zeros = 0x3030303030303030ULL;
        uint64_t v;
        std::memcpy(&v, window, 8);
        if (keep < 8) {
            const uint64_t mask = ~uint64_t(0) << (8 * (8 - keep));
            v = (v & mask) | (Zeros & ~mask);
        }
        if (((v & 0xF0F0F0F0F0F0F0F0ULL) |
             (((v + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4)) != 0x3333333333333333ULL)
            return false;
        v -= Zeros;
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
        *out = v;
        return true;
    };
    uint64_t first = 0, second = 0;
    if (!eight(p + high - 8, high, &first)) return false;
    if (n <= 8) {
        *value = first;
        return true;
    }
    if (!eight(p + high, 8, &second)) return false;
    *value = first * 100000000ULL + second;
    return true;
#else
    (void)lineStart;
    (void)text;
    (void)value;
    return false;
#endif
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

}  // namespace

TLogText TLogTextPool::Lookup(QByteArrayView utf8, int slot) {
    if (utf8.isEmpty()) return TLogText();
    slot = qBound(0, slot, SlotCount - 1);
    // Two places a text may take; a pair that meets in one keeps both.
    const size_t at = QuickHash(utf8);
    uint32_t* recentSlot = Recent[slot];
    uint32_t& recent =
        recentSlot[at] == 0 || recentSlot[at ^ 1] != 0 ? recentSlot[at] : recentSlot[at ^ 1];
    if (Table.empty()) Table.resize(64);
    const size_t hash = HashBytes(utf8);
    const size_t mask = Table.size() - 1;
    const auto remember = [&](size_t index) { recent = uint32_t(index + 1); };
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TEntry& e = Table[i];
        if (e.Key.isNull()) break;
        if (e.Hash == hash && SameBytes(e.Key, utf8)) {
            remember(i);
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
    Table[i].Value =
        TLogText(utf8.isValidUtf8() ? QString::fromUtf8(utf8) : QString::fromLatin1(utf8));
    ++Used;
    remember(i);
    return Table[i].Value;
}

void TLogTextPool::Grow() {
    for (auto& recent : Recent) std::fill(std::begin(recent), std::end(recent), 0);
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
    for (auto& recent : Recent) std::fill(std::begin(recent), std::end(recent), 0);
}

// ---- TLogFileReader

namespace {

// The first CR or LF at or after p, or end.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0) return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
}

// The date-time text of a header line ("[=Created 21.12.2026 10:05:03=]").
QByteArrayView HeaderDate(QByteArrayView line) {
    if (!line.startsWith('[')) return {};
    line = line.sliced(1);
    if (line.startsWith('=')) line = line.sliced(1);
    if (line.endsWith(']')) line.chop(1);
    if (line.endsWith('=')) line.chop(1);
    const qsizetype blank = line.indexOf(' ');
    return blank < 0 ? QByteArrayView() : TrimView(line.sliced(blank + 1));
}

// Digits, with a sign in front at most: a minus further in may be an ISO
// date's, which is tried as one.
bool IsNumberText(QByteArrayView text) {
    text = TrimView(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i] >= '0' && text[i] <= '9') && !(text[i] == '-' && i == 0)) return false;
    return true;
}

}  // namespace

TLogFileReader::TLogFileReader(QIODevice& file, TLogTextPool* pool, TDateTime today)
    : File(file),
      Pool(pool ? pool : &OwnPool),
      Today(today != 0 ? today : EncodeDateTime(2000, 1, 1)),
      DateForm(TDateForm::Current()) {
    StartOffset = file.isOpen() && !file.isSequential() ? file.pos() : 0;
    // A byte order mark can only stand at the very start.
    Started = StartOffset != 0;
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
    Taken += got;
    if (got == 0) AtEnd = true;
    if (!Started) {
        Started = true;
        if (Size >= 3 && std::memcmp(Buffer.data(), "\xEF\xBB\xBF", 3) == 0) Pos = 3;
    }
    return got > 0;
}

bool TLogFileReader::Rewind() {
    if (!File.seek(StartOffset)) return false;
    Pos = Size = 0;
    Taken = 0;
    AtEnd = ReadFailed = false;
    Started = StartOffset != 0;
    Changed = false;
    OthersOpen = false;
    OldLines = 0;
    LastDateSize = 0;
    LastFailed.clear();
    return true;
}

namespace {
// The line end from p, and the fields before it as the commas split them (at
// most max, the count of those ended by a comma in *count; where the last one
// starts in *rest).
const char* ScanLine(const char* p, const char* end, QByteArrayView* fields, int max, int* count,
                     const char** rest) {
    const char* start = p;
    int n = 0;
    const auto cut = [&](const char* comma) {
        if (comma > start && n < max) fields[n++] = QByteArrayView(start, comma - start);
        start = comma + 1;
    };
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i comma = _mm_set1_epi8(',');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned ends =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        unsigned commaBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)));
        if (ends != 0) commaBits &= (1u << __builtin_ctz(ends)) - 1;
        for (; commaBits != 0; commaBits &= commaBits - 1) cut(p + __builtin_ctz(commaBits));
        if (ends != 0) {
            *count = n;
            *rest = start;
            return p + __builtin_ctz(ends);
        }
    }
#endif
    for (; p < end && *p != '\r' && *p != '\n'; ++p)
        if (*p == ',') cut(p);
    *count = n;
    *rest = start;
    return p;
}
}  // namespace

bool TLogFileReader::NextLine(QByteArrayView* line) {
    for (;;) {
        const char* begin = Buffer.data() + Pos;
        const char* end = Buffer.data() + Size;
        const char* rest = nullptr;
        const char* eol = ScanLine(begin, end, LineFields, MaxFields, &FieldCount, &rest);
        // An unfinished line, or a CR whose LF may be in the next chunk.
        if (!AtEnd && (eol == end || eol + 1 == end)) {
            Fill();
            continue;
        }
        if (begin == end) return false;
        qsizetype skip = eol - begin;
        if (eol < end) skip += *eol == '\r' && eol + 1 < end && eol[1] == '\n' ? 2 : 1;
        Pos += skip;
        Raw = QByteArrayView(begin, eol - begin);
        const QByteArrayView trimmed = TrimView(Raw);
        if (!trimmed.isEmpty()) {
            // Blanks hold no commas; leading ones would make a field of their
            // own, which the trimmed line does not have: such a line is split anew.
            LineStart = trimmed.data() == begin ? begin : nullptr;
            const char* last = trimmed.data() + trimmed.size();
            if (FieldCount < MaxFields && rest < last)
                LineFields[FieldCount++] = QByteArrayView(rest, last - rest);
            *line = trimmed;
            return true;
        }
    }
}

const QByteArrayView* TLogFileReader::SplitInto(QByteArrayView line, QByteArrayView* room, int max,
                                                int* count) {
    *count = SplitFields(line, room, max);
    return room;
}

void TLogFileReader::SetForm(const TDateForm& form) {
    DateForm = form;
    Alternatives.clear();
    LastDateSize = 0;
    LastFailed.clear();
}

namespace {

constexpr int MaxSamples = 400;
// Writing a date costs a locale's formatting: the writes are compared on this
// many samples, spread over them.
constexpr size_t WrittenSamples = 32;

// Which form reads the samples, and what each reads as (NaN where it does not).
int ReadSamples(const TDateForm& form, const std::vector<QByteArrayView>& samples,
                std::vector<double>* values) {
    values->assign(samples.size(), std::nan(""));
    int read = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        TDateTime v = 0;
        if (form.Read(samples[i], &v)) {
            (*values)[i] = v;
            ++read;
        }
    }
    return read;
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

int DayOfMonth(TDateTime value) {
    int day = 0;
    DecodeDate(value, nullptr, nullptr, &day);
    return day;
}

// Some date read has a day past 12, so a form with day and month the other way
// round cannot have read it.
bool OrderSettled(const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(),
                       [](double v) { return !std::isnan(v) && DayOfMonth(v) > 12; });
}

// How a form's reading of the samples fits the file: what the ranking of the
// forms that read the most samples looks at.
struct TCandidate {
    TDateForm Form;
    std::vector<double> Values;
    int Writes = 0;       // samples it writes back byte for byte
    int Compared = 0;     // of those looked at
    int Backward = 0;     // dates more than a day before the one in front
    int Future = 0;       // dates more than a day after now
    double Distance = 0;  // from the newest date to now
    bool Preferred = false;
    bool PreferredOrder = false;
};

void Measure(TCandidate* c, const std::vector<QByteArrayView>& samples, TDateTime now) {
    const std::vector<double>& v = c->Values;
    const size_t step = qMax<size_t>(1, samples.size() / WrittenSamples);
    for (size_t i = 0; i < samples.size(); i += step, ++c->Compared)
        if (!std::isnan(v[i]) && c->Form.Text(v[i]).toUtf8() == samples[i]) ++c->Writes;
    // The log is written as calls end, so its dates climb; read the other way
    // round they jump back by months.
    double last = std::nan("");
    double newest = std::nan("");
    for (const double d : v) {
        if (std::isnan(d)) continue;
        if (!std::isnan(last) && d < last - 1) ++c->Backward;
        if (now != 0 && d > now + 1) ++c->Future;
        last = d;
        if (std::isnan(newest) || d > newest) newest = d;
    }
    c->Distance = now != 0 && !std::isnan(newest) ? std::abs(now - newest) : 0;
}

bool Better(const TCandidate& a, const TCandidate& b) {
    if (a.Writes != b.Writes) return a.Writes > b.Writes;
    if (a.Backward != b.Backward) return a.Backward < b.Backward;
    if (a.Future != b.Future) return a.Future < b.Future;
    // The running form that reads and writes the file as well as any: most
    // likely the one it was written in, on this machine.
    if (a.Preferred != b.Preferred) return a.Preferred;
    // A live log's newest record is a recent call, while day and month swapped
    // move it by months. A clock before some date of both readings tells nothing.
    if (a.Future == 0 && a.Distance != b.Distance) return a.Distance < b.Distance;
    return a.PreferredOrder && !b.PreferredOrder;
}

}  // namespace

void TLogFileReader::DetectForm(const TDateForm& preferred, TDateTime now) {
    SetForm(preferred);
    Changed = false;
    FormOrderOpen = OthersOpen = false;
    if (Size == Pos && !AtEnd) Fill();
    // The lines at hand (the first chunk of the file), without taking them.
    std::vector<QByteArrayView> lines;
    for (const char *p = Buffer.data() + Pos, *const end = Buffer.data() + Size; p < end;) {
        const char* eol = FindLineEnd(p, end);
        const QByteArrayView line = TrimView(QByteArrayView(p, eol - p));
        p = eol < end ? eol + 1 : end;
        if (!line.isEmpty()) lines.push_back(line);
    }
    // Their dates, in file order: the header's, the first lines' and lines
    // spread over the rest, so that the days of more than a month are seen.
    std::vector<QByteArrayView> samples;
    const auto take = [&](QByteArrayView line) {
        QByteArrayView fields[4];
        const int found = SplitFields(line, fields, 4);
        if (found >= 3) samples.push_back(TrimView(fields[2]));
        if (found >= 4 && !IsNumberText(fields[3])) samples.push_back(TrimView(fields[3]));
    };
    size_t next = 0;
    if (!lines.empty() && lines[0].startsWith('[')) {
        const QByteArrayView date = HeaderDate(lines[0]);
        if (!date.isEmpty()) samples.push_back(date);
        next = 1;
    }
    constexpr size_t FirstLines = MaxSamples / 4;
    for (; next < lines.size() && next < FirstLines; ++next) take(lines[next]);
    const size_t rest = lines.size() - next;
    const size_t step = qMax<size_t>(1, rest / (MaxSamples - FirstLines));
    for (; next < lines.size(); next += step) take(lines[next]);
    if (samples.empty()) return;

    // The running form, where it reads them all as the only order can and
    // writes them as they stand: the usual case, a log read where it was written.
    TCandidate own{preferred, {}};
    const int ownScore = ReadSamples(preferred, samples, &own.Values);
    if (ownScore == int(samples.size()) &&
        (preferred.HasMonthNames() || OrderSettled(own.Values))) {
        Measure(&own, samples, 0);
        if (own.Writes == own.Compared) return;
    }

    // Every form that reads the most samples.
    std::vector<TCandidate> best;
    int bestScore = ownScore;
    if (ownScore > 0) best.push_back(own);
    std::vector<double> values;
    for (const TDateForm& form : TDateForm::Known()) {
        const int score = ReadSamples(form, samples, &values);
        if (score == 0 || score < bestScore) continue;
        if (score > bestScore) {
            best.clear();
            bestScore = score;
        }
        best.push_back({form, values});
    }
    if (best.empty()) return;
    for (TCandidate& c : best) {
        Measure(&c, samples, now);
        c.Preferred = c.Form == preferred;
        c.PreferredOrder = c.Form.DayBeforeMonth() == preferred.DayBeforeMonth();
    }
    std::stable_sort(best.begin(), best.end(), Better);
    // The first of the leading reading that writes what reads back.
    DateForm = best[0].Form.Checked();
    for (const TCandidate& c : best) {
        if (!SameValues(c.Values, best[0].Values)) continue;
        const TDateForm checked = c.Form.Checked();
        if (checked == c.Form) {
            DateForm = checked;
            break;
        }
    }
    // The other readings, best first, for a later line that only they read.
    std::vector<const std::vector<double>*> groups{&best[0].Values};
    for (const TCandidate& c : best) {
        const bool seen = std::any_of(groups.begin(), groups.end(),
                                      [&](const auto* g) { return SameValues(*g, c.Values); });
        if (seen) continue;
        groups.push_back(&c.Values);
        Alternatives.push_back(c.Form);
        FormOrderOpen |= c.Form.DayBeforeMonth() != best[0].Form.DayBeforeMonth();
    }
}

bool TLogFileReader::ReadOther(QByteArrayView text, TDateTime* value) {
    // The tolerant reading below tries many forms through Qt, some hundred
    // times the usual cost: a damaged file must not take it for every line.
    // No date is written without digits (native ones are not ASCII), and a
    // text that failed reads no better the next time.
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || uchar(c) >= 0x80; }))
        return false;
    if (LastFailed == text) return false;
    // A line in a form that the first lines could not rule out, which the
    // file's form does not read: the file was written that way round.
    for (size_t i = 0; i < Alternatives.size(); ++i) {
        if (Alternatives[i].Read(text, value)) {
            DateForm = Alternatives[i].Checked();
            Alternatives.erase(Alternatives.begin() + std::ptrdiff_t(i));
            LastDateSize = 0;
            LastFailed.clear();
            Changed = true;
            return true;
        }
    }
    // A file written under more than one locale: the forms with the file's
    // order first, then the reader's fallbacks, then the rest. Which order such
    // a line was written in is a guess where its day is 12 or less.
    TDateTime read = 0;
    const auto took = [&] {
        if (value) *value = read;
        int month = 0, day = 0;
        DecodeDate(read, nullptr, &month, &day);
        OthersOpen |= day <= 12 && day != month;
        return true;
    };
    const std::vector<TDateForm>& known = TDateForm::Known();
    for (const TDateForm& form : known)
        if (form.DayBeforeMonth() == DateForm.DayBeforeMonth() && form.Read(text, &read))
            return took();
    if (!Fallback) Fallback = std::make_unique<TDateTimeReader>(Today);
    if (Fallback->Read(QString::fromUtf8(text), &read)) return took();
    for (const TDateForm& form : known)
        if (form.DayBeforeMonth() != DateForm.DayBeforeMonth() && form.Read(text, &read))
            return took();
    LastFailed = text.toByteArray();
    return false;
}

namespace {
// The first n bytes of a and b are the same. A date is 8 to 16 bytes long: two
// words, which overlap below 16, instead of a call.
inline bool SamePrefix(const char* a, const char* b, qsizetype n) {
    if (n < 8 || n > 16) return std::memcmp(a, b, size_t(n)) == 0;
    uint64_t a1, b1, a2, b2;
    std::memcpy(&a1, a, 8);
    std::memcpy(&b1, b, 8);
    std::memcpy(&a2, a + n - 8, 8);
    std::memcpy(&b2, b + n - 8, 8);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}
}  // namespace

bool TLogFileReader::ReadDateTime(QByteArrayView text, TDateTime* value) {
    text = TrimView(text);
    if (text.isEmpty()) return false;
    // Most records share the last one's day, whose text was read already.
    const qsizetype known = LastDateSize;
    int ms = 0;
    if (known > 0 && text.size() > known && SamePrefix(text.data(), LastDate, known) &&
        DateForm.ReadTimePart(text.sliced(known), &ms)) {
        if (value) *value = LastDay + double(ms) / (SecondsPerDay * 1000.0);
        return true;
    }
    qsizetype end = 0;
    TDateTime day = 0;
    if (DateForm.ReadDatePart(text, &end, &day)) {
        if (end == text.size() || DateForm.ReadTimePart(text.sliced(end), &ms)) {
            if (end == text.size()) ms = 0;
            if (end <= qsizetype(sizeof(LastDate))) {
                std::memcpy(LastDate, text.data(), size_t(end));
                LastDateSize = end;
                LastDay = day;
            }
            // A day past 12 read this way round cannot be read the other way.
            if (FormOrderOpen && DayOfMonth(day) > 12) FormOrderOpen = false;
            // What EncodeDateTime gives for that day and time: the whole days plus
            // the milliseconds as a fraction.
            if (value) *value = day + double(ms) / (SecondsPerDay * 1000.0);
            return true;
        }
    }
    return ReadOther(text, value);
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

// ---- Record blocks

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_RECORDS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_RECORDS_FROM_HEAP 1
#endif
#endif

#ifndef ORVANE_RECORDS_FROM_HEAP
constexpr size_t RecordBlockSize = size_t(2) << 20;  // one huge page

struct TRecordBlocks {
    std::atomic_flag Busy = ATOMIC_FLAG_INIT;
    void* Free = nullptr;  // records given back, linked through their first bytes
    char* Next = nullptr;  // the rest of the newest block
    char* End = nullptr;
};

TRecordBlocks& RecordBlocks() {
    static TRecordBlocks blocks;
    return blocks;
}

class TBlocksLock {
  public:
    explicit TBlocksLock(TRecordBlocks& b) : Blocks(b) {
        while (Blocks.Busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~TBlocksLock() { Blocks.Busy.clear(std::memory_order_release); }
    TBlocksLock(const TBlocksLock&) = delete;
    TBlocksLock& operator=(const TBlocksLock&) = delete;

  private:
    TRecordBlocks& Blocks;
};
#endif

}  // namespace

void* TLogRecord::operator new(size_t size) {
#ifndef ORVANE_RECORDS_FROM_HEAP
    if (size == sizeof(TLogRecord)) {
        TRecordBlocks& b = RecordBlocks();
        TBlocksLock lock(b);
        if (b.Free) {
            void* record = b.Free;
            b.Free = *static_cast<void**>(record);
            return record;
        }
        if (size_t(b.End - b.Next) < size) {
            // Faulted in at once: a page at a time costs more than the parsing.
            void* block = TakePopulatedBlock(RecordBlockSize);
            b.Next = static_cast<char*>(block);
            b.End = b.Next + RecordBlockSize;
        }
        void* record = b.Next;
        b.Next += size;
        return record;
    }
#endif
    return ::operator new(size);
}

void TLogRecord::operator delete(void* memory, size_t size) noexcept {
    if (!memory) return;
#ifndef ORVANE_RECORDS_FROM_HEAP
    if (size == sizeof(TLogRecord)) {
        // Kept for the next records: the blocks are never given back.
        TRecordBlocks& b = RecordBlocks();
        TBlocksLock lock(b);
        *static_cast<void**>(memory) = b.Free;
        b.Free = memory;
        return;
    }
#endif
    ::operator delete(memory);
}

// ---- TLogRecord

QString TLogRecord::FormatLine() const { return FormatLine(TDateForm::Current()); }

QString TLogRecord::FormatLine(const TDateForm& form) const {
    if (!Valid) return OneLine(UserName);
    const QChar comma(u',');
    return OneLine(UserName) % comma % OneLine(ConnName) % comma % form.Text(Start) % comma %
           LogSecondsText(PhoneSeconds) % comma % LogSecondsText(RasSeconds) % comma %
           LogBytesText(TxBytes) % comma % LogBytesText(RxBytes) % comma % OneLine(DevType) %
           comma % OneLine(DevName);
}

void TLogRecord::AppendLineTo(QByteArray& bytes) const {
    AppendLineTo(bytes, TDateForm::Current());
}

void TLogRecord::AppendLineTo(QByteArray& bytes, const TDateForm& form) const {
    bytes += "\r\n";
    bytes += FormatLine(form).toUtf8();
}

bool TLogRecord::operator==(const TLogRecord& other) const {
    return Valid == other.Valid && Start == other.Start && PhoneSeconds == other.PhoneSeconds &&
           RasSeconds == other.RasSeconds && TxBytes == other.TxBytes && RxBytes == other.RxBytes &&
           UserName == other.UserName && ConnName == other.ConnName && DevType == other.DevType &&
           DevName == other.DevName;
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

namespace {
// Room for the fields of a line, left unset: only the ones found are read, and
// clearing nine views for every line of a log costs more than using them.
union TFieldSlots {
    TFieldSlots() {}
    QByteArrayView Items[9];
};
}  // namespace

void TLogRecord::ReadLine(QByteArrayView line, bool oldFormat, TLogFileReader& file) {
    Valid = false;
    TFieldSlots storage;
    int found = 0;
    const QByteArrayView* fields = file.Fields(line, storage.Items, 9, &found);
    // The fields a short line lacks read as empty, so the usual line is read
    // without a count check on each field.
    if (found < 9) {
        if (fields != storage.Items) std::copy(fields, fields + found, storage.Items);
        std::fill(storage.Items + found, storage.Items + 9, QByteArrayView());
        fields = storage.Items;
    }
    const auto field = [&](int n) { return fields[n - 1]; };
    const auto name = [&](int n) {
        const QByteArrayView text = TrimView(field(n));
        static const TLogText unknown(QString::fromLatin1(UnknownName));
        return text.isEmpty() ? unknown : file.Text(text, n - 1);
    };
    // A line that is not a record keeps its first two fields where the reader
    // is asked to: the names of the run stay in memory for good, and a damaged
    // file would add two for every line.
    const auto notARecord = [&] {
        const bool keep = file.NamesOfOtherLines();
        UserName = keep ? name(1) : TLogText();
        ConnName = keep ? name(2) : TLogText();
    };
    TDateTime start;
    if (!file.ReadDateTime(field(3), &start)) return notARecord();
    Start = start;
    // The layout by the line itself: a number in the fourth field is the current
    // one, a date-time the older one, so one damaged header cannot turn every
    // line into the other layout.
    bool old = false;
    TDateTime end = 0;
    uint64_t v = 0;
    const char* from = line.data();
    // Plain digits, the usual fourth field, are a number without a second look.
    const bool plainPhone = SwarDigits(from, field(4), &v);
    const uint64_t phone = v;
    if (!plainPhone && !IsNumberText(field(4))) {
        old = file.ReadDateTime(field(4), &end);
        if (!old && oldFormat) return notARecord();
    }
    if (old) {
        PhoneSeconds = RasSeconds = SecondsBetween(Start, end);
        file.CountOldLayoutLine();
    }
    UserName = name(1);
    ConnName = name(2);
    // Dates read with a two-digit year can land in early 1900.
    if (Start < 20) Start += 2000;
    if (old) {
        TxBytes = RxBytes = 0;
        DevType = file.Text(field(6), 2);
        DevName = file.Text(field(7), 3);
    } else {
        PhoneSeconds = plainPhone ? int32_t(uint32_t(phone)) : ReadLogSeconds(field(4));
        RasSeconds =
            SwarDigits(from, field(5), &v) ? int32_t(uint32_t(v)) : ReadLogSeconds(field(5));
        TxBytes = SwarDigits(from, field(6), &v) ? qint64(v) : ReadLogBytes(field(6));
        RxBytes = SwarDigits(from, field(7), &v) ? qint64(v) : ReadLogBytes(field(7));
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
