/*
 * Three overloads walk a case's actions, a solve's report or the envelopes, and the first number
 * found infinite or not a number ends the walk with an OverflowFault. AtNode and AtBar complete
 * their own copy of the caller's place and throw it, so the caller's stays unchanged. The report
 * is scanned twice: a parallel pass answers only yes or no, and after a no a serial pass finds the
 * number to name. Both passes must test the same fields in the same way, or a failure met by the
 * first would slip through the second.
 */
#include "engine/finite_check.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "base/threads.h"

namespace truss {

namespace {

[[noreturn]] void AtNode(OverflowPlace place, int node, const char* direction,
                         const char* quantity) {
  place.node = node;
  place.direction = direction;
  place.quantity = quantity;
  throw OverflowFault(std::move(place));
}

[[noreturn]] void AtBar(OverflowPlace place, int bar, const char* quantity) {
  place.bar = bar;
  place.quantity = quantity;
  throw OverflowFault(std::move(place));
}

// The x and y columns of a node's number, entry 0 unused.
void CheckNodes(const std::vector<double>& x, const std::vector<double>& y, const OverflowPlace& of,
                const char* quantity) {
  // The size of `x` bounds both columns, so `y` must be at least as long.
  for (std::size_t q = 1; q < x.size(); ++q) {
    const int node = static_cast<int>(q);
    if (!std::isfinite(x[q])) AtNode(of, node, "x", quantity);
    if (!std::isfinite(y[q])) AtNode(of, node, "y", quantity);
  }
}

}  // namespace

void CheckFinite(const CaseActions& actions, const OverflowPlace& of) {
  CheckNodes(actions.loadX, actions.loadY, of, "load");
  CheckNodes(actions.settleX, actions.settleY, of, "settlement");
  for (std::size_t i = 1; i < actions.strain.size(); ++i) {
    if (!std::isfinite(actions.strain[i])) AtBar(of, static_cast<int>(i), "free strain");
  }
}

void CheckFinite(const SolveReport& report, const OverflowPlace& of) {
  OverflowPlace place = of;
  place.single = report.precision == Precision::Single;
  // In a single solve 1E39 fails, being finite as a double but infinite as a float (whose largest
  // is about 3.4E38); in a double solve it passes.
  auto finite = [single = place.single](double v) {
    return std::isfinite(v) && (!single || std::isfinite(static_cast<float>(v)));
  };
  // First whether every number is finite, on the threads; only if not, which
  // comes first.
  bool all = std::isfinite(report.residual);
  const auto nodeCount = static_cast<std::ptrdiff_t>(report.nodes.size());
  const auto barCount = static_cast<std::ptrdiff_t>(report.bars.size());
  const int threads = ThreadsFor(nodeCount + barCount, kLeastReportItems);
#pragma omp parallel num_threads(threads) reduction(&& : all)
  {
#pragma omp for schedule(static) nowait
    // Nothing throws in here, as an exception may not leave a parallel region. Each thread clears
    // its own `all`, and the reduction joins them with the residual's result; the bars need
    // nothing from the nodes, hence no wait between the loops.
    for (std::ptrdiff_t k = 0; k < nodeCount; ++k) {
      const NodeReport& r = report.nodes[static_cast<std::size_t>(k)];
      all = all && std::isfinite(r.loadX) && std::isfinite(r.loadY) && finite(r.ux) &&
            finite(r.uy) && finite(r.rx) && finite(r.ry);
    }
#pragma omp for schedule(static)
    for (std::ptrdiff_t k = 0; k < barCount; ++k) {
      const BarReport& r = report.bars[static_cast<std::size_t>(k)];
      all = all && finite(r.length) && finite(r.u1) && finite(r.u2) && finite(r.force) &&
            finite(r.stress);
    }
  }
  if (all) return;
  // In the order they are made: the displacements, the bars' numbers from them,
  // the reactions from the bars' forces, the residual from them all.
  for (const NodeReport& r : report.nodes) {
    // The actions' check has seen a double solve's loads; a single solve's are floats.
    if (!std::isfinite(r.loadX)) AtNode(place, r.node, "x", "load");
    if (!std::isfinite(r.loadY)) AtNode(place, r.node, "y", "load");
    if (!finite(r.ux)) AtNode(place, r.node, "x", "displacement");
    if (!finite(r.uy)) AtNode(place, r.node, "y", "displacement");
  }
  for (const BarReport& r : report.bars) {
    if (!finite(r.length)) AtBar(place, r.bar, "length");
    if (!finite(r.u1) || !finite(r.u2)) AtBar(place, r.bar, "axial end displacement");
    if (!finite(r.force)) AtBar(place, r.bar, "force");
    if (!finite(r.stress)) AtBar(place, r.bar, "stress");
  }
  // A second walk over the nodes, so that a bar's bad force is named before the reactions made
  // from it.
  for (const NodeReport& r : report.nodes) {
    if (!finite(r.rx)) AtNode(place, r.node, "x", "reaction");
    if (!finite(r.ry)) AtNode(place, r.node, "y", "reaction");
  }
  if (!std::isfinite(report.residual)) {
    place.quantity = "residual";
    throw OverflowFault(std::move(place));
  }
}

void CheckFinite(const Envelope& envelope) {
  OverflowPlace of;
  of.envelope = true;
  for (const NodeEnvelope& n : envelope.nodes) {
    // Components of 1.5E308 are each finite, but their length, about 2.1E308, is not. A length has
    // no axis, so the direction is empty.
    if (!std::isfinite(n.displacement)) AtNode(of, n.node, "", "largest displacement");
  }
}

}  // namespace truss
