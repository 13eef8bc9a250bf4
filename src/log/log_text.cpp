/*
 * Gives each distinct text a small number under one lock: the hash finds texts already seen, and
 * new ones go into blocks that TextOf reads without the lock.
 */
#include "log/log_text.h"

#include <QHash>
#include <mutex>
#include <new>

namespace orvane {

namespace {
struct TTextTable {
    std::mutex Lock;
    QHash<QString, uint32_t> Ids;
    // Starts at 1, as 0 is the empty text.
    uint32_t Next = 1;
};

// Never destroyed: records in objects that outlive main still read their names.
TTextTable& Table() {
    static TTextTable* table = new TTextTable;
    return *table;
}
}  // namespace

const QString& TLogText::Empty() {
    static const QString empty;
    return empty;
}

qsizetype TLogText::TableSize() {
    TTextTable& t = Table();
    const std::lock_guard<std::mutex> hold(t.Lock);
    return t.Ids.size();
}

uint32_t TLogText::Intern(const QString& text) {
    if (text.isEmpty()) return 0;
    TTextTable& t = Table();
    const std::lock_guard<std::mutex> hold(t.Lock);
    const auto found = t.Ids.constFind(text);
    if (found != t.Ids.constEnd()) return *found;
    const uint32_t id = t.Next;
    // Id 4097 is slot 1 of block 1.
    const uint32_t block = id >> BlockBits;
    // Some 67 million distinct names would fill memory long before this.
    if (block >= uint32_t(MaxBlocks)) throw std::bad_alloc();
    // Relaxed is enough: blocks are stored only under this lock.
    QString* texts = const_cast<QString*>(Blocks[block].load(std::memory_order_relaxed));
    if (!texts) {
        texts = new QString[size_t(1) << BlockBits];
        Blocks[block].store(texts, std::memory_order_release);
    }
    texts[id & ((1u << BlockBits) - 1)] = text;
    t.Ids.insert(text, id);
    // Moved on last, so a throw above leaves the number to be used again.
    ++t.Next;
    return id;
}

}  // namespace orvane
