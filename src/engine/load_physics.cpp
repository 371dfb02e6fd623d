/*
 * Fills one CaseActions in four passes, each writing arrays indexed by node or bar number; loads,
 * weights and strains add up where several meet.
 */
#include "engine/load_physics.h"

#include <cmath>
#include <cstddef>

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

CaseActions ActionsOf(const StructureModel& m, const ModelCase& c) {
  const BarTable& bars = m.structure.bars;
  const NodeTable& nodes = m.nodes;
  CaseActions a(nodes.nodeCount, bars.n);
  for (const ModelLoad& load : c.loads) {
    a.loadX[At(load.node)] += load.x;
    a.loadY[At(load.node)] += load.y;
  }
  if (c.selfWeight) {
    const WrittenValues& v = m.values;
    for (int i = 1; i <= bars.n; ++i) {
      const std::size_t k = At(i);
      const double length = std::hypot(v.x2[k] - v.x1[k], v.y2[k] - v.y1[k]);
      // With density 7850, gravity 10, area 0.01 and length 4 the bar weighs 3140, so each end
      // node gets 1570 downwards.
      const double half = m.density[k] * m.gravity * v.A[k] * length / 2;
      a.loadY[At(nodes.startNode[k])] -= half;
      a.loadY[At(nodes.endNode[k])] -= half;
    }
  }
  for (const ModelTemperature& t : c.temperature) {
    a.AddStrain(t.bar, m.alpha[At(t.bar)] * t.change);
  }
  for (const ModelSettlement& s : c.settlements) {
    // A later settlement of the same direction replaces an earlier one instead of adding to it.
    if (s.hasX) a.settleX[At(s.node)] = s.x;
    if (s.hasY) a.settleY[At(s.node)] = s.y;
  }
  return a;
}

}  // namespace truss
