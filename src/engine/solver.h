// The solution: equation numbers of the free directions, the assembled augmented
// global matrix (7-decimal rounding after every addition), the loads, Gauss-Jordan
// elimination with a row exchange whenever a pivot is exactly zero, and the bar
// forces.  Reads the BarTable, NodeTable and ElementTable; shows nothing itself.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"
#include "engine/element_table.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// The dense augmented matrix: rows 0..dofCount, columns 0..dofCount + 1.  Row 0
// and column 0 take the terms of supported directions and are never read.
//
// The storage is mapped lazily: pages the system hands out as zeros and that are
// never touched until written, so a large banded model costs only the memory of
// its band.  Every writable access notes, per row and per column, the span of
// columns 1..dofCount that may hold a nonzero; the solver uses these spans to skip
// updates that change nothing.
class GlobalMatrix {
 public:
  GlobalMatrix() = default;
  GlobalMatrix(const GlobalMatrix& other);
  GlobalMatrix(GlobalMatrix&& other) noexcept;
  GlobalMatrix& operator=(const GlobalMatrix& other);
  GlobalMatrix& operator=(GlobalMatrix&& other) noexcept;
  ~GlobalMatrix();

  // Every entry 0.  The fault "Out of memory" when the machine cannot give the
  // (dofCount + 1) x (dofCount + 2) entries.
  void Create(int dofCount);
  int DofCount() const { return dofCount_; }
  float& operator()(int row, int column) {
    Note(row, column);
    return data_[Index(row, column)];
  }
  float operator()(int row, int column) const { return data_[Index(row, column)]; }

  // Row `row` as dofCount + 2 consecutive entries (column 0 first); writes through
  // it are not noted.
  float* RowData(int row) { return data_ + Index(row, 0); }
  const float* RowData(int row) const { return data_ + Index(row, 0); }

  // The noted spans: in row r (1..dofCount) columns RowFirst(r)..RowLast(r) of
  // 1..dofCount may hold a nonzero (RowLast 0: none); in column c rows up to
  // ColumnLast(c).  The last column (the loads) is not part of the spans.
  int RowFirst(int row) const { return rowFirst_[static_cast<std::size_t>(row)]; }
  int RowLast(int row) const { return rowLast_[static_cast<std::size_t>(row)]; }
  int ColumnLast(int column) const { return columnLast_[static_cast<std::size_t>(column)]; }

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(dofCount_ + 2) +
           static_cast<std::size_t>(column);
  }
  void Note(int row, int column) {
    if (row < 1 || column < 1 || column > dofCount_) return;
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    if (column < rowFirst_[r]) rowFirst_[r] = column;
    if (column > rowLast_[r]) rowLast_[r] = column;
    if (row > columnLast_[c]) columnLast_[c] = row;
  }
  void Release() noexcept;
  // The elimination keeps the spans up to date as rows are exchanged and filled.
  friend class GaussJordan;

  int dofCount_ = 0;
  float* data_ = nullptr;
  std::size_t bytes_ = 0;  // of the mapping
  std::vector<int> rowFirst_, rowLast_, columnLast_;
};

struct SolverTables {
  int dofCount = 0;
  std::vector<int> dofX, dofY;                  // node 0..nodeCount; 0 = supported
  std::vector<std::array<int, 5>> codeNumbers;  // bar 0..n, positions 1..4
  GlobalMatrix matrix;
  std::vector<float> axialU1, axialU2, barForce;  // bar 0..n

  // The displacement of equation `dof` (0 for a supported direction).
  float Displacement(int dof) const { return matrix(dof, dofCount + 1); }
};

// The five phases of the solution, run in this order.
void NumberDofs(const BarTable& bars, const NodeTable& nodes, SolverTables& solver);
void AssembleGlobalMatrix(const BarTable& bars, const ElementTable& elements, SolverTables& solver);
void ApplyLoads(const NodeTable& nodes, SolverTables& solver);
// How the fast sweep spends the machine.  None of it changes a bit of the result;
// the tests set it so that small matrices take every path.
struct SweepTuning {
  int threads = 0;  // 0: the solve's (see base/threads.h)
  // A step with at least this many updates shares its rows among the threads.
  long long parallelUpdates = kLeastSweepUpdates;
  // Pivots eliminated together where the band is wide, and the least number of
  // rows and of columns below and right of the pivot for it.
  int panel = 32;
  int panelReach = 256;
};

// Gauss-Jordan elimination of the augmented matrix; throws SingularSystem.  Skips
// the updates outside the band and accounts for the signs of the zeros they would
// have made, so that it leaves the plain sweep's matrix bit for bit.  The
// heartbeat is called between pivots.
void SolveEquations(SolverTables& solver, const Heartbeat& heartbeat = {},
                    const SweepTuning& tuning = {});
// The same elimination, every update performed over the whole rows: the
// reference for SolveEquations.
void SolveEquationsPlain(SolverTables& solver);

// An assembled entry rounded to 7 decimal places: floor(v * 1E7 + 0.5) / 1E7.
float RoundTo7Decimals(float value);
void ComputeBarForces(const BarTable& bars, const NodeTable& nodes, const ElementTable& elements,
                      SolverTables& solver);

inline constexpr const char* kSingularMessage = "Je to linearne zavisle";

// The equations are singular: "Je to linearne zavisle".  At the first pivot no
// numbers follow; at pivot p of the forward sweep p and pivotRow follow.
struct SingularSystem {
  bool withNumbers = false;
  int pivot = 0;
  int pivotRow = 0;
};

}  // namespace truss
