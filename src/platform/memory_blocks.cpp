#include "platform/memory_blocks.h"

#include <sys/mman.h>

#include <new>

namespace orvane {

void* TakePopulatedBlock(size_t size) {
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

}  // namespace orvane
