#include "platform/memory_blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace orvane {

namespace {
constexpr size_t HugePage = size_t(2) << 20;
}  // namespace

void* TakePopulatedBlock(size_t size) {
    // Huge pages where the system lends them: one fault per 2 MiB instead of
    // one per 4 KiB, which on some machines costs more than the parsing.
    if (size % HugePage == 0) {
        void* raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const uintptr_t start = uintptr_t(raw);
            const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t(HugePage) - 1);
            if (aligned > start) munmap(raw, aligned - start);
            const uintptr_t end = aligned + size;
            const uintptr_t rawEnd = start + size + HugePage;
            if (rawEnd > end) munmap(reinterpret_cast<void*>(end), rawEnd - end);
            void* block = reinterpret_cast<void*>(aligned);
            madvise(block, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
            if (madvise(block, size, MADV_POPULATE_WRITE) == 0) return block;
#endif
            // Touched page by page otherwise: the first touch of each huge page faults it in.
            for (size_t i = 0; i < size; i += 4096) static_cast<volatile char*>(block)[i] = 0;
            return block;
        }
    }
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

}  // namespace orvane
