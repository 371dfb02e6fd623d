#include "engine/envelope.h"

#include <cmath>

namespace truss {

Envelope EnvelopeOf(const std::vector<NamedResult>& results, std::size_t caseCount) {
  Envelope e;
  e.overCombinations = results.size() > caseCount;
  const std::size_t first = e.overCombinations ? caseCount : 0;
  if (results.empty()) return e;
  const SolveReport& shape = results.front().report;
  for (const BarReport& b : shape.bars) e.bars.push_back({b.bar, 0, 0, "", ""});
  for (const NodeReport& n : shape.nodes) e.nodes.push_back({n.node, 0, 0, 0, "", "", ""});
  for (std::size_t k = first; k < results.size(); ++k) {
    const NamedResult& r = results[k];
    for (std::size_t i = 0; i < r.report.bars.size(); ++i) {
      BarEnvelope& b = e.bars[i];
      const double force = r.report.bars[i].force;
      if (force > b.tension) {
        b.tension = force;
        b.tensionBy = r.name;
      }
      if (force < b.compression) {
        b.compression = force;
        b.compressionBy = r.name;
      }
    }
    for (std::size_t i = 0; i < r.report.nodes.size(); ++i) {
      NodeEnvelope& n = e.nodes[i];
      const NodeReport& node = r.report.nodes[i];
      const double u = std::hypot(node.ux, node.uy);
      if (u > n.displacement) {
        n.displacement = u;
        n.displacementBy = r.name;
      }
      if (std::abs(node.rx) > std::abs(n.rx)) {
        n.rx = node.rx;
        n.rxBy = r.name;
      }
      if (std::abs(node.ry) > std::abs(n.ry)) {
        n.ry = node.ry;
        n.ryBy = r.name;
      }
    }
  }
  return e;
}

}  // namespace truss
