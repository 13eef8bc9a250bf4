// Memory taken from the system in large blocks, its pages faulted in at once:
// for the log's records, where a page at a time costs more than the parsing.
#pragma once

#include <cstddef>

namespace orvane {

// A zeroed block of the size, every page present; throws std::bad_alloc when
// the system has none. Blocks are never given back.
void* TakePopulatedBlock(size_t size);

}  // namespace orvane
