// The double-precision solve: displacements and bar forces from the sparse
// stiffness of the free directions (see sparse_stiffness.h), beside the program's
// single-precision tables, which it never touches.
#pragma once

#include <vector>

#include "base/fault.h"
#include "engine/factorization.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

struct SparseStiffness;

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
// structure is first factorized from the magnitudes of its bars' stiffness (the
// rigidity check), which solves it unless a bar has a negative stiffness; then
// the signed matrix is solved with pivoting.  When either fails, only
// `factorization` is set.  The heartbeat is called between the long steps.
// `known`: the rigidity check's factorization of the same structure when one
// was made already (a rigid structure at the single-precision check's stricter
// limit is rigid at the double solve's); it is used instead of a new one.
// `written`: the numbers to solve with instead of the tables' floats (the
// factorization `known` must have been made from the same).
DoubleSolution SolveDouble(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const Heartbeat& heartbeat = {},
                           const RigidityResult* known = nullptr,
                           const WrittenValues* written = nullptr);

// Solves a signed stiffness (bars of negative modulus among them) by Gaussian
// elimination with partial pivoting on the full matrix: such a matrix need not
// be definite.  `rhs` (per equation 0..size) becomes the solution; false when
// the matrix is singular (the bars' stiffnesses cancel).
bool SolveSignedStiffness(const SparseStiffness& k, std::vector<double>& rhs,
                          const Heartbeat& heartbeat = {});

}  // namespace truss
