#include "engine/bar_forces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "base/fault.h"
#include "base/threads.h"
#include "engine/double_bar.h"
#include "engine/sparse_stiffness.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// Element displacements x1, y1, x2, y2 of a bar (ends in the bar table's order).
void ElementDisplacements(const NodeTable& nodes, int bar, const std::vector<double>& ux,
                          const std::vector<double>& uy, double e[4]) {
  const std::size_t a = At(nodes.startNode[At(bar)]), b = At(nodes.endNode[At(bar)]);
  e[0] = ux[a];
  e[1] = uy[a];
  e[2] = ux[b];
  e[3] = uy[b];
}

double StrainOf(const std::vector<double>* strain, int bar) {
  return strain == nullptr ? 0.0 : (*strain)[At(bar)];
}

// `each(bar, element, e)` for every bar with its geometry in double and its
// element displacements, on several threads for many bars; Fault "Division by
// zero" after them for a bar of zero length.
template <typename Each>
void ForEachBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                const WrittenValues* written, const std::vector<double>& ux,
                const std::vector<double>& uy, const DoubleBarTable* made, Each each) {
  if (made != nullptr && made->zeroLength) throw Fault("Division by zero");
  bool zeroLength = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(ThreadsFor(bars.n, kLeastForceBars)) \
    reduction(||                                                                           \
              : zeroLength)
#endif
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar element;
    if (made != nullptr) {
      element = made->bars[At(bar)];
    } else if (!MakeDoubleBar(bars, nodes, numbering, bar, written, element)) {
      zeroLength = true;
      continue;
    }
    double e[4];
    ElementDisplacements(nodes, bar, ux, uy, e);
    each(bar, element, e);
  }
  if (zeroLength) throw Fault("Division by zero");  // outside the threads
}

// The Euclidean length of the numbers that `values(add)` hands to `add`, in
// their order.  Where the plain sum of their squares is a normal double well
// above the smallest, its square root, to the bit what it always was; else
// (beyond about 1E+154 the squares overflow, below about 1E-146 they lose
// their digits) the sum of the squares of the numbers over the largest of
// them, times the largest.
template <typename Values>
double Norm(Values values) {
  double squares = 0;
  values([&](double v) { squares += v * v; });
  if (std::isnan(squares)) return squares;  // a number that is not one has no length
  constexpr double kSmallestSafe =
      std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
  if (squares >= kSmallestSafe && squares <= std::numeric_limits<double>::max()) {
    return std::sqrt(squares);
  }
  double largest = 0;
  values([&](double v) { largest = std::max(largest, std::abs(v)); });
  if (largest == 0 || !std::isfinite(largest)) return largest;
  double scaled = 0;
  values([&](double v) { scaled += (v / largest) * (v / largest); });
  return largest * std::sqrt(scaled);
}

}  // namespace

DoubleBarTable MakeDoubleBars(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering, const WrittenValues* written) {
  DoubleBarTable table;
  table.bars.resize(At(bars.n + 1));
  bool zeroLength = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(ThreadsFor(bars.n, kLeastGeometryBars)) \
    reduction(||                                                                              \
              : zeroLength)
#endif
  for (int bar = 1; bar <= bars.n; ++bar) {
    if (!MakeDoubleBar(bars, nodes, numbering, bar, written, table.bars[At(bar)])) {
      zeroLength = true;
    }
  }
  table.zeroLength = zeroLength;
  table.atNodes = BarsAtEachNode(bars, nodes);
  return table;
}

BarResults DoubleBarForces(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const WrittenValues* written,
                           const std::vector<double>& ux, const std::vector<double>& uy,
                           const std::vector<double>* strain, const DoubleBarTable* made) {
  BarResults r;
  const std::size_t slots = At(bars.n + 1);
  r.length.assign(slots, 0.0);
  r.u1.assign(slots, 0.0);
  r.u2.assign(slots, 0.0);
  r.force.assign(slots, 0.0);
  ForEachBar(bars, nodes, numbering, written, ux, uy, made,
             [&](int bar, const DoubleBar& element, const double e[4]) {
               double u1 = element.cosine * e[0] + element.sine * e[1];
               double u2 = element.cosine * e[2] + element.sine * e[3];
               // Cosine and sine follow the bar's left-to-right orientation: u1
               // belongs to the bar's left end, and the lengthening is u2 - u1.
               if (element.reversed) std::swap(u1, u2);
               const double free = StrainOf(strain, bar);
               r.length[At(bar)] = element.length;
               r.u1[At(bar)] = u1;
               r.u2[At(bar)] = u2;
               r.force[At(bar)] = free == 0 ? (u2 - u1) * element.k
                                            : element.k * ((u2 - u1) - free * element.length);
             });
  return r;
}

NodeForces InternalNodeForces(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering, const std::vector<double>& ux,
                              const std::vector<double>& uy, const WrittenValues* written,
                              const std::vector<double>* strain, const DoubleBarTable* made) {
  // Each bar's forces on its two ends, on several threads for many bars.
  const std::size_t slots = At(bars.n + 1);
  std::vector<std::array<double, 4>> ends(slots);
  ForEachBar(bars, nodes, numbering, written, ux, uy, made,
             [&](int bar, const DoubleBar& element, const double e[4]) {
               // The element stiffness times the element displacements, each
               // row's terms added in order from 0, as sum_b ElementStiffness(a, b)
               // * e[b] adds them: the terms (k d_a) d_b of end 2's rows are those
               // of end 1's with the other sign, and so, rounded alike, are their
               // sums.
               const double kc = element.k * element.cosine, ks = element.k * element.sine;
               const double kcc = kc * element.cosine, kcs = kc * element.sine;
               const double ksc = ks * element.cosine, kss = ks * element.sine;
               const double x = 0.0 + kcc * e[0] + kcs * e[1] - kcc * e[2] - kcs * e[3];
               const double y = 0.0 + ksc * e[0] + kss * e[1] - ksc * e[2] - kss * e[3];
               std::array<double, 4>& end = ends[At(bar)];
               end = {x, y, -x, -y};
               if (const double free = StrainOf(strain, bar); free != 0) {
                 // The free strain's force k * strain * L pulls the ends apart less: the
                 // left end's need grows by it along the bar, the right end's shrinks.
                 const double held = element.k * free * element.length;
                 const double s1 = element.reversed ? -1 : 1;  // end 1 the left end
                 end[0] += s1 * held * element.cosine;
                 end[1] += s1 * held * element.sine;
                 end[2] -= s1 * held * element.cosine;
                 end[3] -= s1 * held * element.sine;
               }
             });
  // Each node's sums in the order of its bars' numbers: the bits of one pass
  // over the bars adding each to its two nodes.
  NodeForces forces;
  forces.x.assign(At(nodes.nodeCount + 1), 0.0);
  forces.y.assign(At(nodes.nodeCount + 1), 0.0);
  BarsAtNodes own;
  if (made == nullptr) own = BarsAtEachNode(bars, nodes);
  const BarsAtNodes& at = made != nullptr ? made->atNodes : own;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(ThreadsFor(bars.n, kLeastForceBars))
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

double FreeNorm(const NodeTable& nodes, const SolverTables& numbering,
                const std::vector<double>& f) {
  return Norm([&](auto add) {
    for (int node = 1; node <= nodes.nodeCount; ++node) {
      const std::size_t q = At(node);
      if (const int dx = numbering.dofX[q]; dx != 0) add(f[At(dx)]);
      if (const int dy = numbering.dofY[q]; dy != 0) add(f[At(dy)]);
    }
  });
}

NodeEquilibrium Equilibrium(const NodeTable& nodes, const SolverTables& numbering,
                            const NodeForces& inner, const std::vector<double>& loadX,
                            const std::vector<double>& loadY, double freeNorm) {
  NodeEquilibrium e;
  e.rx.assign(At(nodes.nodeCount + 1), 0.0);
  e.ry.assign(At(nodes.nodeCount + 1), 0.0);
  for (int node = 1; node <= nodes.nodeCount; ++node) {
    const std::size_t q = At(node);
    if (numbering.dofX[q] == 0) e.rx[q] = inner.x[q] - loadX[q];
    if (numbering.dofY[q] == 0) e.ry[q] = inner.y[q] - loadY[q];
  }
  const double out = Norm([&](auto add) {
    for (int node = 1; node <= nodes.nodeCount; ++node) {
      const std::size_t q = At(node);
      if (numbering.dofX[q] != 0) add(inner.x[q] - loadX[q]);
      if (numbering.dofY[q] != 0) add(inner.y[q] - loadY[q]);
    }
  });
  e.residual = freeNorm == 0 ? 0 : out / freeNorm;
  return e;
}

void NodeDisplacements(const NodeTable& nodes, const SolverTables& numbering,
                       const std::vector<double>& u, std::vector<double>& ux,
                       std::vector<double>& uy) {
  ux.assign(At(nodes.nodeCount + 1), 0.0);
  uy.assign(At(nodes.nodeCount + 1), 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    ux[At(q)] = u[At(numbering.dofX[At(q)])];
    uy[At(q)] = u[At(numbering.dofY[At(q)])];
  }
}

}  // namespace truss
