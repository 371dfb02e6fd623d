#include "engine/double_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/fault.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// Above this many bars the loops over the bars run on several threads.
constexpr int kThreadedBars = 16384;

// Element displacements x1, y1, x2, y2 of a bar, 0 for a supported direction.
void ElementDisplacements(const DoubleBar& bar, const std::vector<double>& displacement,
                          double u[4]) {
  for (int a = 0; a < 4; ++a) u[a] = displacement[At(bar.code[a])];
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
      const auto i = static_cast<std::size_t>(it.row()), j = static_cast<std::size_t>(column);
      a[i * n + j] = it.value();
      a[j * n + i] = it.value();
    }
  }
  double largest = 0;
  for (const double v : a) largest = std::max(largest, std::abs(v));
  std::vector<double> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = rhs[At(k.equation[i])];
  for (std::size_t p = 0; p < n; ++p) {
    if (heartbeat) heartbeat();
    std::size_t pivot = p;
    for (std::size_t i = p + 1; i < n; ++i) {
      if (std::abs(a[i * n + p]) > std::abs(a[pivot * n + p])) pivot = i;
    }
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
  for (std::size_t p = n; p-- > 0;) {
    double sum = b[p];
    for (std::size_t j = p + 1; j < n; ++j) sum -= a[p * n + j] * b[j];
    b[p] = sum / a[p * n + p];
  }
  for (std::size_t i = 0; i < n; ++i) rhs[At(k.equation[i])] = b[i];
  return true;
}

DoubleSolution SolveDouble(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const Heartbeat& heartbeat,
                           const RigidityResult* known, const WrittenValues* written) {
  DoubleSolution solution;
  RigidityResult checked;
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
    signedBar = static_cast<double>(bars.E[At(i)]) * bars.A[At(i)] < 0;
  }
  if (!signedBar) {
    rigidity.factor.Solve(u);
  } else if (!SolveSignedStiffness(
                 AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Signed, -1, written),
                 u, heartbeat)) {
    solution.factorization = {Factorization::Status::Singular, 0};
    return solution;
  }
  u[0] = 0;

  const std::size_t slots = At(bars.n + 1);
  solution.barLength.assign(slots, 0.0);
  solution.axialU1.assign(slots, 0.0);
  solution.axialU2.assign(slots, 0.0);
  solution.barForce.assign(slots, 0.0);
  bool zeroLength = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (bars.n > kThreadedBars) reduction(|| : zeroLength)
#endif
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar element;
    if (!MakeDoubleBar(bars, nodes, numbering, bar, written, element)) {
      zeroLength = true;
      continue;
    }
    double e[4];
    ElementDisplacements(element, u, e);
    double u1 = element.cosine * e[0] + element.sine * e[1];
    double u2 = element.cosine * e[2] + element.sine * e[3];
    // As in the program: u1 belongs to the bar's left end.
    if (element.reversed) std::swap(u1, u2);
    solution.barLength[At(bar)] = element.length;
    solution.axialU1[At(bar)] = u1;
    solution.axialU2[At(bar)] = u2;
    solution.barForce[At(bar)] = (u2 - u1) * element.k;
  }
  if (zeroLength) throw Fault("Division by zero");  // outside the threads
  return solution;
}

NodeForces InternalNodeForces(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering,
                              const std::vector<double>& displacement,
                              const WrittenValues* written) {
  // Each bar's forces on its two ends, on several threads for many bars.
  const std::size_t slots = At(bars.n + 1);
  std::vector<std::array<double, 4>> ends(slots);
  bool zeroLength = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (bars.n > kThreadedBars) reduction(|| : zeroLength)
#endif
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar element;
    if (!MakeDoubleBar(bars, nodes, numbering, bar, written, element)) {
      zeroLength = true;
      continue;
    }
    double e[4];
    ElementDisplacements(element, displacement, e);
    std::array<double, 4>& end = ends[At(bar)];
    end = {0, 0, 0, 0};
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) end[At(a)] += ElementStiffness(element, a, b) * e[b];
    }
  }
  if (zeroLength) throw Fault("Division by zero");  // outside the threads
  // Each node's sums in the order of its bars' numbers: the bits of one pass
  // over the bars adding each to its two nodes.
  NodeForces forces;
  forces.x.assign(At(nodes.nodeCount + 1), 0.0);
  forces.y.assign(At(nodes.nodeCount + 1), 0.0);
  const BarsAtNodes at = BarsAtEachNode(bars, nodes);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (bars.n > kThreadedBars)
#endif
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    double x = 0, y = 0;
    for (int k = at.first[At(q)]; k < at.first[At(q + 1)]; ++k) {
      const int bar = at.incident[At(k)];
      const std::size_t side = nodes.startNode[At(bar)] == q ? 0 : 2;
      x += ends[At(bar)][side];
      y += ends[At(bar)][side + 1];
    }
    forces.x[At(q)] = x;
    forces.y[At(q)] = y;
  }
  return forces;
}

}  // namespace truss
