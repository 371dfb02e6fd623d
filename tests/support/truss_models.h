// The one vocabulary of the analysis tests: a truss is its points (place,
// supports, loads) and its members (two point indices, E, A, in bar order).
// Trusses come hand-made, stated bar by bar by their end coordinates, random and
// rigid by construction, or as lattices; they are turned into the program's
// tables or into a structure file here, independently of the program's own
// numbering and reading.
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

// A bar stated by its end coordinates, for the tests that read better so.
struct BarEnds {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float E = 2.1E+11f, A = 1;
};

// The truss of these bars: every distinct end place one point, in order of first
// appearance, free and unloaded; then each of `conditions` gives the point at its
// place its supports and loads.  A condition at a place where no bar ends is a
// mistake of the test: std::invalid_argument.
Truss TrussOfBars(const std::vector<BarEnds>& bars, const std::vector<TrussPoint>& conditions = {});

// A pin (fixed in x and y), a roller (fixed in y only) and a free point at (x, y).
TrussPoint Pin(float x, float y);
TrussPoint RollerY(float x, float y);
TrussPoint Free(float x, float y);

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

// The machine's memory in bytes (0 when it cannot be told).
double MachineMemory();

// Separate free bars from (2i, 0) to (2i + 1, 0), four equations each, so many
// that the (dofCount + 1)^2 floats of their global matrix exceed `bytes`.
Truss SeparateBarsBeyond(double bytes);

// The program's tables for a truss: the bar table, the nodes numbered in order of
// first appearance with supports and loads, and the equation numbers (node by
// node, x before y), built here independently of the program's numbering.
struct TrussTables {
  BarTable bars;
  NodeTable nodes;
  SolverTables numbering;        // dofCount, dofX, dofY only
  std::vector<int> nodeOfPoint;  // per point; 0 for a point no member uses
};
TrussTables MakeTables(const Truss& truss);

// The bar table alone, for the tests of the element matrices.
BarTable BarTableOf(const std::vector<BarEnds>& bars);

// A structure file text (flag 1 with support lists) for the truss.
std::string StructureFileFor(const Truss& truss);

}  // namespace truss::testing
