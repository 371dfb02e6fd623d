// The stiffness of the free directions in double precision, straight from the bar
// table (no 7-decimal rounding), as a sparse symmetric matrix whose equations
// stand in a fill-reducing order (fill_reducing_order.h), so that the cost of its
// factorization (stiffness_factor.h) follows the structure and not the order of
// its bars.  Shared by the rigidity check and the double-precision solve; it
// reads the bar and node tables and the equation numbers and never touches the
// float tables.
#pragma once

#include <Eigen/SparseCore>
#include <utility>
#include <vector>

#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// Which stiffness a bar brings: its own E * A / length, or its magnitude, which
// makes the matrix positive semi-definite whatever the signs of the moduli and
// so tells the structure's rigidity from its geometry alone.
enum class BarStiffness { Signed, Magnitude };

// The upper triangle of the stiffness of equations 1..size, each equation at its
// place in the fill-reducing order.
struct SparseStiffness {
  // Eigen's own index, as wide as the machine's addresses (64 bits here, 32 in
  // the browser): Eigen's storage takes no index wider than its own, and an
  // index of that width counts every entry that fits in memory.
  using Index = Eigen::Index;
  using Matrix = Eigen::SparseMatrix<double, Eigen::ColMajor, Index>;
  Matrix upper;
  std::vector<int> position;  // equation 1..size -> row and column (from 0)
  std::vector<int> equation;  // row and column -> equation
  // In an order that keeps the matrix a narrow band: the largest distance of an
  // entry from the diagonal (the factorization then works on the band); -1
  // in a minimum degree order.
  int band = -1;

  SparseStiffness() = default;
  SparseStiffness(const SparseStiffness&) = default;
  SparseStiffness& operator=(const SparseStiffness&) = default;
  // Eigen's sparse matrix has no moves of its own (its assignment copies): a
  // moved matrix is swapped instead.
  SparseStiffness(SparseStiffness&& other) noexcept { *this = std::move(other); }
  SparseStiffness& operator=(SparseStiffness&& other) noexcept {
    upper.swap(other.upper);
    position = std::move(other.position);
    equation = std::move(other.equation);
    band = other.band;
    return *this;
  }

  int Size() const { return static_cast<int>(equation.size()); }
};

// The bars at each node in the order of their numbers: those at node q are
// incident[first[q]..first[q + 1]).
struct BarsAtNodes {
  std::vector<int> first;     // per node 0..nodeCount + 1
  std::vector<int> incident;  // two entries per bar
};
BarsAtNodes BarsAtEachNode(const BarTable& bars, const NodeTable& nodes);

// Every bar's element stiffness added at its equation numbers, supported
// directions and equations beyond `size` left out (all equations when `size` is
// negative).  Fault "Division by zero" for a bar of zero length.
SparseStiffness AssembleSparseStiffness(const BarTable& bars, const NodeTable& nodes,
                                        const SolverTables& numbering, BarStiffness stiffness,
                                        int size = -1, const WrittenValues* written = nullptr);

}  // namespace truss
