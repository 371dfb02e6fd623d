/*
 * Builds the analysis tables for a small truss and runs the engine's steps on them in order. The
 * bar table comes first, since the element matrices and the nodes are both made from it; equation
 * numbers, the global matrix and the loads follow, and the solved variant goes on from there to
 * displacements and bar forces. Bars and nodes count from 1. Nodes are identified by exactly equal
 * coordinates, here and in the lookups made on the result.
 */
#include "support/engine_fixture.h"

#include "engine/element_matrices.h"

namespace truss::testing {

namespace {

// Two passes: the bars create the nodes, then the conditions are laid on them. A condition at a
// place where no bar ends matches no node and is dropped silently.
NodeTable NumberByPlace(const BarTable& bars, const std::vector<NodeCondition>& conditions) {
  NodeTable nodes;
  nodes.nodeX.push_back(0);
  nodes.nodeY.push_back(0);
  nodes.startNode.assign(static_cast<std::size_t>(bars.n) + 1, 0);
  nodes.endNode.assign(static_cast<std::size_t>(bars.n) + 1, 0);
  // Returns the number of the node at this place, adding one if it is new. For bars (0, 0)-(4, 3)
  // and (4, 3)-(8, 0) the numbers are 1, 2, 2, 3.
  auto nodeAt = [&nodes](float x, float y) {
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      if (nodes.nodeX[q] == x && nodes.nodeY[q] == y) return q;
    }
    nodes.nodeX.push_back(x);
    nodes.nodeY.push_back(y);
    return ++nodes.nodeCount;
  };
  for (int i = 1; i <= bars.n; ++i) {
    nodes.startNode[i] = nodeAt(bars.x1[i], bars.y1[i]);
    nodes.endNode[i] = nodeAt(bars.x2[i], bars.y2[i]);
  }
  const auto slots = static_cast<std::size_t>(nodes.nodeCount) + 1;
  nodes.freeX.assign(slots, 1);
  nodes.freeY.assign(slots, 1);
  nodes.loadX.assign(slots, 0);
  nodes.loadY.assign(slots, 0);
  nodes.freeX[0] = nodes.freeY[0] = 0;
  for (const NodeCondition& c : conditions) {
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      if (nodes.nodeX[q] != c.x || nodes.nodeY[q] != c.y) continue;
      if (c.fixX) nodes.freeX[q] = 0;
      if (c.fixY) nodes.freeY[q] = 0;
      // Loads are replaced while supports add up: of two conditions at one place the later sets
      // the load, but neither can free what the other fixed.
      nodes.loadX[q] = c.loadX;
      nodes.loadY[q] = c.loadY;
    }
  }
  return nodes;
}

}  // namespace

int AnalysedTruss::NodeAt(float x, float y) const {
  // The search starts at 1, which leaves 0 to mean that no node matched.
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (nodes.nodeX[q] == x && nodes.nodeY[q] == y) return q;
  }
  return 0;
}

float AnalysedTruss::DisplacementAt(float x, float y, int axis) const {
  const int q = NodeAt(x, y);
  return solver.Displacement(axis == 0 ? solver.dofX[q] : solver.dofY[q]);
}

BarTable MakeBarTable(const std::vector<TrussBar>& bars) {
  BarTable table;
  table.Create(static_cast<int>(bars.size()));
  table.n = static_cast<int>(bars.size());
  for (int i = 1; i <= table.n; ++i) {
    const TrussBar& b = bars[static_cast<std::size_t>(i) - 1];
    table.x1[i] = b.x1;
    table.y1[i] = b.y1;
    table.x2[i] = b.x2;
    table.y2[i] = b.y2;
    table.E[i] = b.E;
    table.A[i] = b.A;
  }
  return table;
}

AnalysedTruss Assemble(const TestTruss& truss) {
  AnalysedTruss a;
  a.bars = MakeBarTable(truss.bars);
  BuildElementMatrices(a.bars, a.elements);
  a.nodes = NumberByPlace(a.bars, truss.conditions);
  NumberDofs(a.bars, a.nodes, a.solver);
  AssembleGlobalMatrix(a.bars, a.elements, a.solver);
  ApplyLoads(a.nodes, a.solver);
  return a;
}

AnalysedTruss Solve(const TestTruss& truss) {
  AnalysedTruss a = Assemble(truss);
  SolveEquations(a.solver);
  ComputeBarForces(a.bars, a.nodes, a.elements, a.solver);
  return a;
}

}  // namespace truss::testing
