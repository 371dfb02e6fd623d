/*
 * Solves a structure in double precision, from rigidity check to bar forces. SolveDouble takes a
 * factorization made from the magnitudes of the bar stiffnesses, puts the loads in the
 * displacement vector and solves in place. With a negative bar stiffness that factorization no
 * longer fits, so the signed matrix is assembled and goes through dense elimination instead. Bar
 * forces come last, from the displacements found.
 */
#include "engine/double_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/fault.h"
#include "engine/bar_forces.h"
#include "engine/sparse_stiffness.h"
#include "engine/stiffness_factor.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

// Only hand-made files hold bars of negative modulus, so the dense cost is no
// concern of an ordinary structure.
bool SolveSignedStiffness(const SparseStiffness& k, std::vector<double>& rhs,
                          const Heartbeat& heartbeat) {
  const std::size_t n = At(k.Size());
  std::vector<double> a(n * n);
  for (int column = 0; column < k.upper.outerSize(); ++column) {
    for (SparseStiffness::Matrix::InnerIterator it(k.upper, column); it; ++it) {
      // Only the upper triangle is stored, so each entry is mirrored to fill the full matrix that
      // row swaps need.
      const auto i = static_cast<std::size_t>(it.row()), j = static_cast<std::size_t>(column);
      a[i * n + j] = it.value();
      a[j * n + i] = it.value();
    }
  }
  // Taken before elimination changes the entries, so the singularity limit stays relative to the
  // original matrix's scale.
  double largest = 0;
  for (const double v : a) largest = std::max(largest, std::abs(v));
  std::vector<double> b(n);
  // Row i of the matrix belongs to equation k.equation[i]; the same mapping carries the solution
  // back at the end.
  for (std::size_t i = 0; i < n; ++i) b[i] = rhs[At(k.equation[i])];
  for (std::size_t p = 0; p < n; ++p) {
    if (heartbeat) heartbeat();
    std::size_t pivot = p;
    for (std::size_t i = p + 1; i < n; ++i) {
      if (std::abs(a[i * n + p]) > std::abs(a[pivot * n + p])) pivot = i;
    }
    // Written as a negated "greater" so that a NaN pivot also counts as singular, as does a matrix
    // of zeros (0 > 0 is false).
    if (!(std::abs(a[pivot * n + p]) > kPivotFraction * largest)) return false;
    if (pivot != p) {
      std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(p * n),
                       a.begin() + static_cast<std::ptrdiff_t>((p + 1) * n),
                       a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      std::swap(b[p], b[pivot]);
    }
    for (std::size_t i = p + 1; i < n; ++i) {
      const double f = a[i * n + p] / a[p * n + p];
      if (f == 0) continue;
      for (std::size_t j = p; j < n; ++j) a[i * n + j] -= f * a[p * n + j];
      b[i] -= f * b[p];
    }
  }
  // The index is unsigned, so the test comes before the decrement: n = 3 visits 2, 1, 0 and stops
  // without wrapping.
  for (std::size_t p = n; p-- > 0;) {
    double sum = b[p];
    for (std::size_t j = p + 1; j < n; ++j) sum -= a[p * n + j] * b[j];
    b[p] = sum / a[p * n + p];
  }
  // `rhs` is written only here, so a singular matrix leaves it as the caller gave it.
  for (std::size_t i = 0; i < n; ++i) rhs[At(k.equation[i])] = b[i];
  return true;
}

DoubleSolution SolveDouble(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const Heartbeat& heartbeat,
                           const RigidityResult* known, const WrittenValues* written) {
  DoubleSolution solution;
  RigidityResult checked;
  // A known result that is not rigid is not taken as final: the check runs again with
  // kDoublePivotFraction.
  const bool reuse =
      known != nullptr && known->factorization.status == Factorization::Status::Rigid;
  if (!reuse) {
    checked = CheckRigidity(bars, nodes, numbering, kDoublePivotFraction, heartbeat, written);
  }
  const RigidityResult& rigidity = reuse ? *known : checked;
  solution.factorization = rigidity.factorization;
  if (!solution.Solved()) return solution;

  // Loads of the free directions; a load on a supported direction plays no part.
  std::vector<double>& u = solution.displacement;
  // One slot more than the equations, because equation numbers start at 1 and 0 marks a supported
  // direction.
  u.assign(At(numbering.dofCount + 1), 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const int dx = numbering.dofX[At(q)];
    const int dy = numbering.dofY[At(q)];
    if (dx != 0) u[At(dx)] = written != nullptr ? written->loadX[At(q)] : nodes.loadX[At(q)];
    if (dy != 0) u[At(dy)] = written != nullptr ? written->loadY[At(q)] : nodes.loadY[At(q)];
  }
  // The factorization of the magnitudes is the structure's own unless a bar has
  // a negative stiffness.
  bool signedBar = false;
  for (int i = 1; i <= bars.n && !signedBar; ++i) {
    // The product is formed in double, so small float factors do not underflow to 0 and lose their
    // sign. Two negatives make a positive stiffness: E = -2 and A = -3 give 6, and the bar is not
    // signed.
    signedBar = static_cast<double>(bars.E[At(i)]) * bars.A[At(i)] < 0;
  }
  if (!signedBar) {
    rigidity.factor.Solve(u);
  } else if (!SolveSignedStiffness(
                 AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Signed, -1, written),
                 u, heartbeat)) {
    // Replaces the rigid status found from the magnitudes, so that Solved() turns false when the
    // signed stiffnesses cancel.
    solution.factorization = {Factorization::Status::Singular, 0};
    return solution;
  }
  u[0] = 0;

  std::vector<double> ux, uy;
  NodeDisplacements(nodes, numbering, u, ux, uy);
  BarResults forces = DoubleBarForces(bars, nodes, numbering, written, ux, uy);
  solution.barLength = std::move(forces.length);
  solution.axialU1 = std::move(forces.u1);
  solution.axialU2 = std::move(forces.u2);
  solution.barForce = std::move(forces.force);
  return solution;
}

}  // namespace truss
