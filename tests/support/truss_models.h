// Trusses for the solver tests, described by points and members: random
// triangulated ones that are rigid by construction, lattices, and hand-made ones;
// turned into the program's tables or into a structure file, and solved by a
// dense reference (Gaussian elimination with partial pivoting) written here,
// independent of the program's solvers.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss::testing {

struct TrussPoint {
  float x = 0, y = 0;
  bool fixedX = false, fixedY = false;
  float loadX = 0, loadY = 0;
};

struct TrussMember {
  int a = 0, b = 0;  // point indices; a is the bar's end 1
  float E = 2.1E+11f, A = 1;
};

struct Truss {
  std::vector<TrussPoint> points;
  std::vector<TrussMember> members;  // in bar order
};

// A random minimally rigid truss: a triangle, then each new point joined by two
// bars to both ends of an existing bar, never nearly in line with them; a pin at
// one point and a roller (fixed in y) at the point farthest from it in x; random
// loads.  Bars are listed in random order with random end order.  Coordinates are
// multiples of 1/8, exact in a structure file.  Every bar and every support is
// needed: without any one of them the truss is a mechanism.
Truss RandomRigidTruss(std::mt19937& random, int pointCount);

// `columns` x `rows` square panels of `panel` metres with one diagonal each,
// listed column by column; the left edge fixed in x and y, -1000 in y at each node
// of the right edge.
Truss Lattice(int columns, int rows, float panel = 1);

// The program's tables for a truss: the bar table, the nodes numbered in order of
// first appearance with supports and loads, and the equation numbers (node by
// node, x before y), built here independently of the program's numbering.
struct TrussTables {
  BarTable bars;
  NodeTable nodes;
  SolverTables numbering;  // dofCount, dofX, dofY only
  std::vector<int> nodeOfPoint;
};
TrussTables MakeTables(const Truss& truss);

// A structure file text (flag 1 with support lists) for the truss.
std::string StructureFileFor(const Truss& truss);

// The dense stiffness of the free directions, equations numbered as in
// MakeTables (index 0..dofCount-1 for equation 1..dofCount).
std::vector<std::vector<double>> DenseStiffness(const TrussTables& tables);

// Solves a dense system by Gaussian elimination with partial pivoting.
std::vector<double> DenseSolve(std::vector<std::vector<double>> matrix, std::vector<double> rhs);

struct ReferenceSolution {
  std::vector<double> ux, uy;  // per node 1..nodeCount (slot 0 unused)
  std::vector<double> force;   // per bar 1..n, tension positive
};
ReferenceSolution ReferenceSolve(const TrussTables& tables);

// u^T K u of a displacement of the free equations (index 0 = equation 1), over
// u^T D u with D the diagonal of K: 0 for a motion that strains no bar (also when
// only directions without stiffness move).
double RelativeEnergy(const std::vector<std::vector<double>>& k, const std::vector<double>& u);

// A motion of the truss that moves equation `equation` (1..) by 1 and strains as
// little as possible: equations before it follow from the leading block, later
// ones stay.  When that block is singular the result is empty.
std::vector<double> MotionOfEquation(const std::vector<std::vector<double>>& k, int equation);

}  // namespace truss::testing
