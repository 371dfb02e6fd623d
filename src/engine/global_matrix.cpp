// The storage of the augmented global matrix: one anonymous private mapping whose
// pages the system gives as zeros and commits only when written.  (In the
// browser the mapping is memory taken and cleared at once.)

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <utility>

#include "base/fault.h"
#include "engine/solver.h"

namespace truss {

namespace {

// The bytes of a matrix for `dofCount` equations, or nothing when the count does
// not fit.
bool MatrixBytes(int dofCount, std::size_t& bytes) {
  if (dofCount < 0) return false;
  const auto rows = static_cast<std::size_t>(dofCount) + 1;
  const auto columns = static_cast<std::size_t>(dofCount) + 2;
  std::size_t entries = 0;
  if (__builtin_mul_overflow(rows, columns, &entries)) return false;
  return !__builtin_mul_overflow(entries, sizeof(float), &bytes);
}

// Whether the machine can give `bytes` of memory at all: no more than it has and
// no more than the process may map.
bool MachineCanGive(std::size_t bytes) {
#ifdef __EMSCRIPTEN__
  // In the browser the memory grows on demand up to the page's limit, which the
  // system's page count does not tell (it counts what has grown so far); a
  // mapping beyond the limit fails as such.
  (void)bytes;
  return true;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) {
    std::size_t physical = 0;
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

float* MapZeroed(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) throw Fault("Out of memory");
  return static_cast<float*>(memory);
}

}  // namespace

void GlobalMatrix::Release() noexcept {
  if (data_ != nullptr) munmap(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

GlobalMatrix::~GlobalMatrix() {
  Release();
}

void GlobalMatrix::Create(int dofCount) {
  std::size_t bytes = 0;
  if (!MatrixBytes(dofCount, bytes) || !MachineCanGive(bytes)) throw Fault("Out of memory");
  // The old storage goes first, so that a model as large as the machine's memory
  // can replace another one.
  Release();
  rowFirst_.clear();
  rowLast_.clear();
  columnLast_.clear();
  dofCount_ = 0;
  data_ = MapZeroed(bytes);
  bytes_ = bytes;
  dofCount_ = dofCount;
  const auto slots = static_cast<std::size_t>(dofCount) + 2;
  rowFirst_.assign(slots, dofCount + 1);
  rowLast_.assign(slots, 0);
  columnLast_.assign(slots, 0);
}

GlobalMatrix::GlobalMatrix(const GlobalMatrix& other)
    : dofCount_(other.dofCount_),
      rowFirst_(other.rowFirst_),
      rowLast_(other.rowLast_),
      columnLast_(other.columnLast_) {
  if (other.data_ != nullptr) {
    data_ = MapZeroed(other.bytes_);
    bytes_ = other.bytes_;
    std::memcpy(data_, other.data_, bytes_);
  }
}

GlobalMatrix::GlobalMatrix(GlobalMatrix&& other) noexcept
    : dofCount_(std::exchange(other.dofCount_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      rowFirst_(std::move(other.rowFirst_)),
      rowLast_(std::move(other.rowLast_)),
      columnLast_(std::move(other.columnLast_)) {}

GlobalMatrix& GlobalMatrix::operator=(const GlobalMatrix& other) {
  if (this != &other) {
    GlobalMatrix copy(other);
    *this = std::move(copy);
  }
  return *this;
}

GlobalMatrix& GlobalMatrix::operator=(GlobalMatrix&& other) noexcept {
  if (this != &other) {
    Release();
    dofCount_ = std::exchange(other.dofCount_, 0);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    rowFirst_ = std::move(other.rowFirst_);
    rowLast_ = std::move(other.rowLast_);
    columnLast_ = std::move(other.columnLast_);
  }
  return *this;
}

}  // namespace truss
