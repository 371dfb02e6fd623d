// Large blocks of zeroed memory straight from the system: an anonymous private
// mapping whose pages the system gives as zeros and commits only when they are
// first written, so that a block as large as the machine's memory costs only
// what is used of it.  (In the browser the mapping is memory taken and cleared
// at once.)  The only code that asks the system about its memory.
#pragma once

#include <cstddef>

namespace truss {

// Whether the machine can give `bytes` of memory at all: no more than it has and
// no more than the process may map.  In the browser always true: the memory grows
// on demand up to the page's limit, and a mapping beyond it fails as such.
bool MachineCanGive(std::size_t bytes);

// A block of `bytes` zeroed bytes, or nullptr when the system refuses it.
void* MapZeroed(std::size_t bytes);

// Gives back a block that MapZeroed returned, with the size it was asked for.
void UnmapZeroed(void* block, std::size_t bytes) noexcept;

}  // namespace truss
