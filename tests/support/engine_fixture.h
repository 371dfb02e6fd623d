// Small trusses for the analysis tests: bars by their end points, supports and
// loads by the place of the node, and the tables the analysis builds from them.
// Nodes are numbered here in order of first appearance, independently of the
// program's own numbering.
#pragma once

#include <vector>

#include "engine/element_table.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss::testing {

struct TrussBar {
  float x1, y1, x2, y2;
  float E = 2.1E+11f;
  float A = 1;
};

// The supports and loads of the node at (x, y).
struct NodeCondition {
  float x, y;
  bool fixX = false, fixY = false;
  float loadX = 0, loadY = 0;
};

struct TestTruss {
  std::vector<TrussBar> bars;
  std::vector<NodeCondition> conditions;
};

struct AnalysedTruss {
  BarTable bars;
  ElementTable elements;
  NodeTable nodes;
  SolverTables solver;

  // The node at (x, y), 0 when there is none.
  int NodeAt(float x, float y) const;
  // The solved displacement of the node at (x, y) in x (axis 0) or y (axis 1).
  float DisplacementAt(float x, float y, int axis) const;
};

BarTable MakeBarTable(const std::vector<TrussBar>& bars);

// Element matrices, nodes, equation numbers, the assembled and loaded matrix:
// everything up to the solve.
AnalysedTruss Assemble(const TestTruss& truss);

// Assemble, SolveEquations, ComputeBarForces.
AnalysedTruss Solve(const TestTruss& truss);

}  // namespace truss::testing
