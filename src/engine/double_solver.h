// The stiffness of the free directions in double precision, straight from the bar
// table (no 7-decimal rounding), held as a symmetric skyline (each column from its
// first nonzero row down to the diagonal) and factorized by LDL^T in equation
// order.  Shared by the rigidity check and the double-precision solve; it reads the
// bar and node tables and the equation numbers and never touches the float tables.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/fault.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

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
};

// Fault "Division by zero" for a bar of zero length, as the element matrices give.
DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar);

// The element stiffness k * [c^2, cs; cs, s^2] pattern, rows and columns in the
// element order x1, y1, x2, y2.
double ElementStiffness(const DoubleBar& bar, int row, int column);

// A symmetric matrix of equations 1..size in skyline storage: column j holds the
// rows top(j)..j.  Entries above a column's top are zero and cannot be written.
class SkylineMatrix {
 public:
  // `top[j]` for j = 1..size (top[0] unused); top[j] <= j.
  explicit SkylineMatrix(std::vector<int> top);
  int Size() const { return static_cast<int>(top_.size()) - 1; }
  int Top(int column) const { return top_[static_cast<std::size_t>(column)]; }
  std::size_t StoredEntries() const { return values_.size(); }
  // Entry (row, column) with top(column) <= row <= column.
  double& At(int row, int column) { return values_[Index(row, column)]; }
  double At(int row, int column) const { return values_[Index(row, column)]; }
  // Entry (i, j) of the full symmetric matrix, 0 outside the skyline.
  double Get(int i, int j) const;

 private:
  std::size_t Index(int row, int column) const {
    return start_[static_cast<std::size_t>(column)] +
           static_cast<std::size_t>(row - top_[static_cast<std::size_t>(column)]);
  }
  std::vector<int> top_;
  std::vector<std::size_t> start_;
  std::vector<double> values_;
};

// Which stiffness a bar brings: its own E * A / length, or its magnitude, which
// makes the matrix positive semi-definite whatever the signs of the moduli and
// so tells the structure's rigidity from its geometry alone.
enum class BarStiffness { Signed, Magnitude };

// The stiffness of the free directions: every bar's element stiffness added at its
// equation numbers (dofX, dofY of its end nodes), supported directions left out.
SkylineMatrix AssembleDoubleStiffness(const BarTable& bars, const NodeTable& nodes,
                                      const SolverTables& numbering,
                                      BarStiffness stiffness = BarStiffness::Signed);

// How a factorization ended.
struct Factorization {
  enum class Status {
    Rigid,      // every pivot passed
    Mechanism,  // `equation` is the first whose pivot failed
    NotFinite,  // a pivot came out infinite or not a number
    Singular,   // rigid, but the stiffnesses of bars of negative modulus cancel
  };
  Status status = Status::Rigid;
  int equation = 0;
};

// A pivot fails when it is negative, when its equation's diagonal was 0, or when
// it is at most this fraction of that diagonal: the equation then has (next to)
// no stiffness of its own once the earlier equations have moved with it.
inline constexpr double kPivotFraction = 1E-9;

// LDL^T in place, equation by equation: afterwards entry (i, j) above the
// diagonal holds L(j, i), row j of the unit lower triangle, and the diagonal
// holds D(j).  Stops at the first failing pivot.  The heartbeat is called
// between equations.
Factorization FactorizeLdlt(SkylineMatrix& matrix, const Heartbeat& heartbeat = {});

// Solves L D L^T x = rhs in place; rhs has entries 0..size (0 unused).
void SolveFactorized(const SkylineMatrix& factor, std::vector<double>& rhs);

// The results of the double-precision solve, laid out like the program's: a
// displacement per equation (entry 0 = supported = 0) and per bar 1..n its
// length, axial end displacements and force.
struct DoubleSolution {
  Factorization factorization;
  std::vector<double> displacement;                // equation 0..dofCount
  std::vector<double> barLength;                   // bar 0..n
  std::vector<double> axialU1, axialU2, barForce;  // bar 0..n

  bool Solved() const { return factorization.status == Factorization::Status::Rigid; }
  double Displacement(int dof) const { return displacement[static_cast<std::size_t>(dof)]; }
};

// Assembly, loads of the free directions, solve and bar forces in double.  The
// structure is first factorized from the magnitudes of its bars' stiffness (its
// rigidity), which solves it unless a bar has a negative stiffness; then the
// signed matrix is solved with pivoting.  When either fails, only
// `factorization` is set.  The heartbeat is called between pivots.
DoubleSolution SolveDouble(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const Heartbeat& heartbeat = {});

// K * u over the nodes in double: per node the sum of the bar end forces (element
// stiffness times the element displacements) in x and in y, nodes 0..nodeCount.
// `displacement` is per equation as in DoubleSolution (entry 0 = 0).
struct NodeForces {
  std::vector<double> x, y;
};
NodeForces InternalNodeForces(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering,
                              const std::vector<double>& displacement);

}  // namespace truss
