/*
 * Keeps, for each bar and node, the extreme values over a series of results and which result gave
 * them. Add folds in one report at a time and records the governing result as an index into the
 * list of names; Made turns those indexes back into names. Either load cases or combinations are
 * taken, never both.
 */
#include "engine/envelope.h"

#include <cmath>
#include <cstddef>

#include "base/threads.h"

namespace truss {

void EnvelopeMaker::Add(const NamedResult& r) {
  if (r.combination != overCombinations_) return;
  // The index this result's name gets, so it must be read before the push_back.
  const int by = static_cast<int>(names_.size());
  names_.push_back(r.name);
  const std::vector<BarReport>& bars = r.report.bars;
  const std::vector<NodeReport>& nodes = r.report.nodes;
  // The first accepted result sets the sizes; later reports are indexed alike and must list the
  // same bars and nodes in the same order.
  if (tension_.empty()) {
    tension_.resize(bars.size());
    compression_.resize(bars.size());
    displacement_.resize(nodes.size());
    rx_.resize(nodes.size());
    ry_.resize(nodes.size());
  }
  const auto barCount = static_cast<std::ptrdiff_t>(bars.size());
  const auto nodeCount = static_cast<std::ptrdiff_t>(nodes.size());
  const int threads = ThreadsFor(barCount + nodeCount, kLeastReportItems);
#pragma omp parallel num_threads(threads)
  {
#pragma omp for schedule(static) nowait
    // Each index belongs to one thread and the two loops write different vectors, so bars need not
    // finish before nodes start.
    for (std::ptrdiff_t k = 0; k < barCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const double force = bars[i].force;
      // The comparison is strict, so on a tie the earlier result keeps its place.
      if (force > tension_[i].value) tension_[i] = {force, by};
      if (force < compression_[i].value) compression_[i] = {force, by};
    }
#pragma omp for schedule(static)
    for (std::ptrdiff_t k = 0; k < nodeCount; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const NodeReport& node = nodes[i];
      const double u = std::hypot(node.ux, node.uy);
      if (u > displacement_[i].value) displacement_[i] = {u, by};
      // Compared by magnitude but stored with its sign: after 5, a reaction of -7 takes over, and
      // a later 7 does not.
      if (std::abs(node.rx) > std::abs(rx_[i].value)) rx_[i] = {node.rx, by};
      if (std::abs(node.ry) > std::abs(ry_[i].value)) ry_[i] = {node.ry, by};
    }
  }
}

Envelope EnvelopeMaker::Made() const {
  Envelope e;
  e.overCombinations = overCombinations_;
  auto name = [this](const Governing& g) {
    return g.by < 0 ? std::string() : names_[static_cast<std::size_t>(g.by)];
  };
  for (std::size_t i = 0; i < tension_.size(); ++i) {
    e.bars.push_back({static_cast<int>(i) + 1, tension_[i].value, compression_[i].value,
                      name(tension_[i]), name(compression_[i])});
  }
  for (std::size_t i = 0; i < displacement_.size(); ++i) {
    e.nodes.push_back({static_cast<int>(i) + 1, displacement_[i].value, rx_[i].value, ry_[i].value,
                       name(displacement_[i]), name(rx_[i]), name(ry_[i])});
  }
  return e;
}

Envelope EnvelopeOf(const std::vector<NamedResult>& results, std::size_t caseCount) {
  // More results than cases means combinations are present, and then they alone count: 5 results
  // with 3 cases envelope the combinations.
  EnvelopeMaker maker(results.size() > caseCount);
  for (const NamedResult& r : results) maker.Add(r);
  return maker.Made();
}

}  // namespace truss
