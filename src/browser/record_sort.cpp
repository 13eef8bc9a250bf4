/*
 * Puts the record list's rows in column order and supplies the captions and cell texts of the
 * columns. SortRecordRows sends text kinds to a ranking of the distinct names and the other kinds
 * to 64-bit keys; both ways keep equal rows in the order they came in. SortedPosition finds the
 * place of a single row through CompareRecords, which uses the same keys and the same text
 * comparison, so a row inserted later agrees with a full sort. A change to either order has to
 * reach both paths.
 */
#include "browser/record_sort.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

#include "log/zu_log.h"
#include "settings/options.h"
#include "util/format.h"

namespace orvane {

namespace {

const char* const CaptionKeys[ColumnKindCount] = {
    "LvUserName", "LvConnName", "LvConnStart", "LvPhoneDuration", "LvRasDuration",
    "LvTxBytes",  "LvRxBytes",  "LvDevType",   "LvDevName",
};

const TOptionId ColumnSwitches[ColumnKindCount] = {
    TOptionId::LogUserName,      TOptionId::LogConnName,    TOptionId::LogConnStart,
    TOptionId::LogPhoneDuration, TOptionId::LogRasDuration, TOptionId::LogTxBytes,
    TOptionId::LogRxBytes,       TOptionId::LogDevType,     TOptionId::LogDevName,
};

// Kinds other than the first three cases fall to DevName, so callers check IsTextKind first. It
// answers a reference because SortByText keeps the address of the text beyond the call.
const QString& TextField(const TLogRecord& record, int kind) {
    switch (kind) {
        case ckUserName:
            return record.UserName;
        case ckConnName:
            return record.ConnName;
        case ckDevType:
            return record.DevType;
        default:
            return record.DevName;
    }
}

// Numbers as unsigned keys in the same order.
uint64_t NumericKey(const TLogRecord& record, int kind) {
    constexpr uint64_t Top = uint64_t(1) << 63;
    switch (kind) {
        case ckConnStart: {
            // The bits of a nonnegative double rise with its value, so setting the top bit puts
            // them above the negatives; a negative's bits rise with its magnitude, so all are
            // inverted. 1.0 becomes 0xBFF0000000000000, -1.0 becomes 0x400FFFFFFFFFFFFF.
            uint64_t bits = 0;
            std::memcpy(&bits, &record.Start, sizeof bits);
            return (bits & Top) ? ~bits : bits | Top;
        }
        case ckPhoneDuration:
            // Flipping the sign bit turns signed order into unsigned: -1 becomes 0x7FFFFFFF, 0
            // becomes 0x80000000. The upper 32 bits stay zero, so RadixSort can skip its three
            // highest digits.
            return uint64_t(uint32_t(record.PhoneSeconds) ^ 0x80000000u);
        case ckRasDuration:
            return uint64_t(uint32_t(record.RasSeconds) ^ 0x80000000u);
        case ckTxBytes:
            return uint64_t(record.TxBytes) ^ Top;
        case ckRxBytes:
            return uint64_t(record.RxBytes) ^ Top;
        default:
            return 0;
    }
}

// Below this, a plain stable sort is quicker than the tables.
constexpr size_t SmallSort = 2048;

// Sorts by 11 bits at a time from the lowest digit up, six digits for 64 bits. Each pass keeps the
// order of equal digits, so it preserves what the earlier passes did. The keys must not be empty,
// since keys[0] is read.
void RadixSort(std::vector<uint64_t>& keys, std::vector<uint32_t>& rows) {
    const size_t n = rows.size();
    constexpr int Bits = 11;
    constexpr int Digits = (64 + Bits - 1) / Bits;
    constexpr size_t Buckets = size_t(1) << Bits;
    constexpr uint64_t Mask = Buckets - 1;
    std::vector<uint32_t> counts(Digits * Buckets, 0);
    // One read fills the counts of all six digits: the passes move keys about but change none, so
    // the counts stay right.
    for (const uint64_t key : keys)
        for (int d = 0; d < Digits; ++d)
            ++counts[size_t(d) * Buckets + ((key >> (Bits * d)) & Mask)];
    std::vector<uint64_t> keysOut(n);
    std::vector<uint32_t> rowsOut(n);
    for (int d = 0; d < Digits; ++d) {
        uint32_t* count = counts.data() + size_t(d) * Buckets;
        const int shift = Bits * d;
        // Every key has the same digit here: nothing moves.
        if (count[(keys[0] >> shift) & Mask] == n) continue;
        // Counts become the first position of each bucket: 3, 0, 2 turns into 0, 3, 3.
        uint32_t sum = 0;
        for (size_t b = 0; b < Buckets; ++b) {
            const uint32_t c = count[b];
            count[b] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t at = count[(keys[i] >> shift) & Mask]++;
            keysOut[at] = keys[i];
            rowsOut[at] = rows[i];
        }
        keys.swap(keysOut);
        rows.swap(rowsOut);
    }
}

// Rows already in order, or in the reverse order, as a log's starts are:
// handled in one pass. False when the keys need a sort.
bool InOrderAlready(const std::vector<uint64_t>& keys, std::vector<uint32_t>& rows) {
    const size_t n = keys.size();
    // Equal neighbours clear neither flag, so a column of one repeated value counts as ascending
    // and its rows stay put.
    bool up = true, down = true;
    for (size_t i = 1; i < n && (up || down); ++i) {
        if (keys[i] < keys[i - 1]) up = false;
        if (keys[i] > keys[i - 1]) down = false;
    }
    if (up) return true;
    if (!down) return false;
    // Reversed whole, then each run of equal keys back, so equals keep their order.
    std::reverse(rows.begin(), rows.end());
    // The keys were not reversed with the rows, hence the indexes from the end. Keys 5 3 3 1 with
    // rows a b c d: the reversal gives d c b a, and turning the run of 3s back gives d b c a.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && keys[n - 1 - j] == keys[n - 1 - i]) ++j;
        std::reverse(rows.begin() + qsizetype(i), rows.begin() + qsizetype(j));
        i = j;
    }
    return true;
}

void SortByNumber(const TRecordView& records, std::vector<uint32_t>& rows, int kind,
                  bool descending) {
    const size_t n = rows.size();
    std::vector<uint64_t> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = NumericKey(*records[rows[i]], kind);
        // Inverting the key reverses the order but leaves equal keys equal, so descending stays
        // stable without a path of its own.
        keys[i] = descending ? ~key : key;
    }
    if (InOrderAlready(keys, rows)) return;
    if (n < SmallSort) {
        // keys is indexed by position, not by log index, so positions are sorted and the rows
        // fetched through them.
        std::vector<uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        std::vector<uint32_t> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = rows[order[i]];
        rows.swap(sorted);
        return;
    }
    RadixSort(keys, rows);
}

void SortByText(const TRecordView& records, std::vector<uint32_t>& rows, int kind,
                bool descending) {
    const size_t n = rows.size();
    // Each row's text gets the number of its distinct value. The records share
    // their texts, so a text is known again by its address before it is hashed.
    struct TSlot {
        const QChar* Data = nullptr;
        // A size of -1 matches no text, so an unused slot cannot be taken for a null or empty one.
        qsizetype Size = -1;
        uint32_t Id = 0;
    };
    constexpr size_t SlotCount = 4096;
    std::vector<TSlot> recent(SlotCount);
    QHash<QString, uint32_t> byText;
    std::vector<const QString*> texts;
    std::vector<uint32_t> ids(n);
    for (size_t i = 0; i < n; ++i) {
        const QString& text = TextField(*records[rows[i]], kind);
        const auto address = reinterpret_cast<uintptr_t>(text.constData());
        // The shift by 52 leaves the top 12 bits of the product, 0 to 4095. Two texts that share a
        // slot just overwrite each other; byText still gives each its right number.
        TSlot& slot = recent[((address >> 4) * 0x9E3779B97F4A7C15ULL >> 52) % SlotCount];
        if (slot.Data == text.constData() && slot.Size == text.size()) {
            ids[i] = slot.Id;
            continue;
        }
        auto found = byText.constFind(text);
        if (found == byText.constEnd()) {
            found = byText.insert(text, uint32_t(texts.size()));
            texts.push_back(&text);
        }
        ids[i] = found.value();
        slot = {text.constData(), text.size(), found.value()};
    }
    const size_t distinct = texts.size();
    std::vector<uint32_t> order(distinct);
    std::iota(order.begin(), order.end(), 0u);
    // No two of these texts are equal, so an unstable sort is enough.
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return CompareLengthFirst(*texts[a], *texts[b]) < 0; });
    std::vector<uint32_t> rank(distinct);
    for (size_t r = 0; r < distinct; ++r)
        rank[order[r]] = uint32_t(descending ? distinct - 1 - r : r);
    // Counted into place: stable, one pass.
    std::vector<uint32_t> start(distinct + 1, 0);
    // Counted one place up, so that the running sum leaves the first position of each rank: ranks
    // with 2, 3 and 1 rows give 0 2 3 1, then 0 2 5 6.
    for (size_t i = 0; i < n; ++i) ++start[rank[ids[i]] + 1];
    for (size_t r = 0; r < distinct; ++r) start[r + 1] += start[r];
    std::vector<uint32_t> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[start[rank[ids[i]]]++] = rows[i];
    rows.swap(sorted);
}

}  // namespace

std::vector<int> ColumnKindsOf(const TOptions& options) {
    std::vector<int> kinds;
    for (int kind = 0; kind < ColumnKindCount; ++kind)
        if (options.Value(ColumnSwitches[kind]).toBool()) kinds.push_back(kind);
    return kinds;
}

QString ColumnCaptionKey(int kind) {
    if (kind < 0 || kind >= ColumnKindCount) return QString();
    return QLatin1String(CaptionKeys[kind]);
}

bool RightAligned(int kind) { return kind == ckTxBytes || kind == ckRxBytes; }

bool IsTextKind(int kind) {
    return kind == ckUserName || kind == ckConnName || kind == ckDevType || kind == ckDevName;
}

QString CellText(const TLogRecord& record, int kind) {
    switch (kind) {
        case ckUserName:
            return record.UserName;
        case ckConnName:
            return record.ConnName;
        case ckConnStart:
            return DateTimeToText(record.Start);
        case ckPhoneDuration:
            return FormatSeconds(record.PhoneSeconds);
        case ckRasDuration:
            return FormatSeconds(record.RasSeconds);
        case ckTxBytes:
            return QString::number(record.TxBytes);
        case ckRxBytes:
            return QString::number(record.RxBytes);
        case ckDevType:
            return record.DevType;
        case ckDevName:
            return record.DevName;
        default:
            return QString();
    }
}

int CompareLengthFirst(const QString& a, const QString& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i]) return x[i].unicode() < y[i].unicode() ? -1 : 1;
    return 0;
}

int CompareRecords(const TLogRecord& a, const TLogRecord& b, int kind) {
    if (IsTextKind(kind)) return CompareLengthFirst(TextField(a, kind), TextField(b, kind));
    const uint64_t x = NumericKey(a, kind), y = NumericKey(b, kind);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// SortColumn stays after the click that ends in log order, so the next click on that column starts
// at ascending again. Column 0, unsorted at first, takes the same branch.
void TListSort::Click(int column) {
    if (column == SortColumn) {
        SortState = SortState == SsAscending    ? SsDescending
                    : SortState == SsDescending ? SsUnsorted
                                                : SsAscending;
        return;
    }
    SortColumn = column;
    SortState = SsAscending;
}

QString MarkedCaption(const QString& caption, int kind, int state) {
    if (state != SsAscending && state != SsDescending) return caption;
    const QString mark = state == SsAscending ? QStringLiteral("+") : QStringLiteral("-");
    return RightAligned(kind) ? caption + u' ' + mark : mark + u' ' + caption;
}

void SortRecordRows(const TRecordView& records, std::vector<uint32_t>& rows, int kind,
                    bool descending) {
    // Also keeps an empty vector from the helpers; a kind of -1 leaves the rows as they are.
    if (rows.size() < 2 || kind < 0 || kind >= ColumnKindCount) return;
    if (IsTextKind(kind))
        SortByText(records, rows, kind, descending);
    else
        SortByNumber(records, rows, kind, descending);
}

size_t SortedPosition(const TRecordView& records, const std::vector<uint32_t>& rows, uint32_t index,
                      int kind, bool descending) {
    const TLogRecord& record = *records[index];
    // upper_bound stops at the first row the record goes before: 20 among 10 20 20 30 gets
    // position 3. The rows must already be in this kind and direction. With kind -1 all records
    // compare equal and the answer is the end, which is log order for an appended record.
    const auto goesBefore = [&](uint32_t, uint32_t row) {
        const int c = CompareRecords(record, *records[row], kind);
        return descending ? c > 0 : c < 0;
    };
    return size_t(std::upper_bound(rows.begin(), rows.end(), index, goesBefore) - rows.begin());
}

}  // namespace orvane
