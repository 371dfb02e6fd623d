/*
 * Asks the system for zeroed pages, gives them back, and judges beforehand whether a size is
 * possible at all. That check compares with total memory and the address space limit, not with
 * what is free, so MapZeroed can still return nullptr after it.
 */
#include "base/memory_map.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace truss {

bool MachineCanGive(std::size_t bytes) {
#ifdef __EMSCRIPTEN__
  // The system's page count counts only what the memory has grown to so far.
  (void)bytes;
  return true;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) {
    std::size_t physical = 0;
    // A product too large for size_t exceeds any request, so it refuses nothing.
    if (!__builtin_mul_overflow(static_cast<std::size_t>(pages), static_cast<std::size_t>(pageSize),
                                &physical) &&
        bytes > physical) {
      return false;
    }
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > static_cast<std::size_t>(limit.rlim_cur)) {
    return false;
  }
  return true;
#endif
}

void* MapZeroed(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null.
  return block == MAP_FAILED ? nullptr : block;
}

void UnmapZeroed(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) munmap(block, bytes);
}

}  // namespace truss
