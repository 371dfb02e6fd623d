// The storage of the augmented global matrix: one block of base/memory_map.h,
// whose pages the system gives as zeros and commits only when written.

#include <cstring>
#include <limits>
#include <utility>

#include "base/fault.h"
#include "base/memory_map.h"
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

float* MapMatrix(std::size_t bytes) {
  void* block = MapZeroed(bytes);
  if (block == nullptr) throw Fault("Out of memory");
  return static_cast<float*>(block);
}

}  // namespace

void GlobalMatrix::Release() noexcept {
  UnmapZeroed(data_, bytes_);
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
  data_ = MapMatrix(bytes);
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
    data_ = MapMatrix(other.bytes_);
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
