// The stiffness of the free directions in double precision, straight from the bar
// table (no 7-decimal rounding), as a sparse symmetric matrix factorized by LDL^T
// in a fill-reducing order (approximate minimum degree), so that the cost follows
// the structure and not the order of its bars.  Shared by the rigidity check and
// the double-precision solve; it reads the bar and node tables and the equation
// numbers and never touches the float tables.
//
// The order is found on the graph of the nodes (each node's equations stay
// together), taken from the nodes in the order of their places (by x, then y): a
// structure gives the same matrix and the same order whatever the order of its
// bars, and the ordering and the factorization work on a matrix whose neighbours
// are near each other in memory.
#pragma once

#include <Eigen/SparseCore>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// One bar's geometry and stiffness in double from its stored float coordinates.
// Cosine and sine follow the bar's left-to-right orientation (end 1 to end 2 for
// a vertical bar), as the bar forces need; the stiffness does not depend on it.
struct DoubleBar {
  double length = 0;
  double cosine = 0, sine = 0;
  double k = 0;  // E * A / length
  // The equation numbers of x and y at end 1 and end 2 (0 = supported).
  int code[4] = {0, 0, 0, 0};
  // End 1 is the right end (x2 < x1 in the numbers the bar was made from): the
  // cosine and sine run from end 2 to end 1.
  bool reversed = false;
};

// Fault "Division by zero" for a bar of zero length, as the element matrices give.
DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar, const WrittenValues* written = nullptr);
// The same without the fault, for the loops on several threads (which no
// exception may leave): false for a bar of zero length.
bool MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                   int bar, const WrittenValues* written, DoubleBar& element);

// The element stiffness k * [c^2, cs; cs, s^2] pattern, rows and columns in the
// element order x1, y1, x2, y2.
double ElementStiffness(const DoubleBar& bar, int row, int column);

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

// How a factorization ended.
struct Factorization {
  enum class Status {
    Rigid,      // every pivot passed
    Mechanism,  // `equation` can move (see FirstMovingEquation for which)
    NotFinite,  // a pivot came out infinite or not a number
    Singular,   // rigid, but the stiffnesses of bars of negative modulus cancel
  };
  Status status = Status::Rigid;
  int equation = 0;
};

// A pivot fails when it is negative, when its equation's diagonal was 0, or when
// it is at most a fraction of that diagonal: the equation then has (next to) no
// stiffness of its own once the equations eliminated before it move with it.
// Before the single-precision solve the fraction is 1E-9: below it the float
// results would mean nothing.  The double-precision solve resolves far less
// stiffness than that (a long slender truss, whose last pivots in a
// fill-reducing order are its bending stiffness as a whole, comes below 1E-9),
// and fails a pivot only where it is no more than the round-off of a mechanism.
inline constexpr double kPivotFraction = 1E-9;
inline constexpr double kDoublePivotFraction = 1E-12;

// LDL^T of a SparseStiffness in a fill-reducing order.
class StiffnessFactor {
 public:
  StiffnessFactor();
  ~StiffnessFactor();
  StiffnessFactor(StiffnessFactor&&) noexcept;
  StiffnessFactor& operator=(StiffnessFactor&&) noexcept;

  // Mechanism names the equation of the first pivot that fails in the factor's
  // order.
  Factorization Factorize(const SparseStiffness& matrix, double pivotFraction = kPivotFraction);

  // Solves K x = rhs in place after a Rigid factorization; rhs is per equation
  // 0..size (entry 0 unused).
  void Solve(std::vector<double>& rhs) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The rigidity check of the free directions from the magnitudes of the bars'
// stiffness.  Rigid: `factor` holds the factorization (of BarStiffness::Magnitude).
// Mechanism: `equation` is the first equation that can move in the order of the
// equation numbers: the smallest j whose equations 1..j can move while every
// later one is held, found by halving over the leading blocks.  The heartbeat is
// called between the factorizations.
struct RigidityResult {
  Factorization factorization;
  SparseStiffness matrix;
  StiffnessFactor factor;
  int factorizations = 0;  // how many the check made (more than 1 to name a mechanism)
};
RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat = {},
                             const WrittenValues* written = nullptr);

}  // namespace truss
