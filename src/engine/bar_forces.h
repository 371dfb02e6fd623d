// The bar forces and the nodes' equilibrium in double precision from the
// displacements of the nodes: the one routine of each for every double solve
// (a structure file, the cases of a model, the accuracy figure of the screens'
// solve) and for the reactions of a single-precision one.
#pragma once

#include <vector>

#include "engine/double_bar.h"
#include "engine/solver.h"
#include "engine/sparse_stiffness.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// The bars in double (MakeDoubleBar's, bar 0..n) and each node's bars, made once
// for the many passes over them that a model's cases take.
struct DoubleBarTable {
  std::vector<DoubleBar> bars;
  BarsAtNodes atNodes;
  bool zeroLength = false;  // some bar has none: the passes fail "Division by zero"
};
DoubleBarTable MakeDoubleBars(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering, const WrittenValues* written);

// Per bar 0..n: its length, the axial displacements of its ends (u1 at the bar's
// left end, as the program has it) and its force, tension positive:
// E A / L * ((u2 - u1) - strain * L).
struct BarResults {
  std::vector<double> length, u1, u2, force;
};

// `ux`, `uy`: per node 0..nodeCount (a fixed direction's settlement, or 0);
// `strain`: per bar 0..n the free strain (alpha * dT), or none.  The numbers of
// the bars are `written` (the tables' floats when none).  Fault "Division by
// zero" for a bar of zero length.  On several threads for many bars, with the
// bits of one.
BarResults DoubleBarForces(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const WrittenValues* written,
                           const std::vector<double>& ux, const std::vector<double>& uy,
                           const std::vector<double>* strain = nullptr,
                           const DoubleBarTable* made = nullptr);

// Per node 0..nodeCount the sums in x and in y of the forces its bars need at
// their ends for the displacements `ux`, `uy` (the element stiffness times the
// element displacements, less what a free strain takes away), each node's bars
// added in the order of their numbers.
struct NodeForces {
  std::vector<double> x, y;
};
NodeForces InternalNodeForces(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering, const std::vector<double>& ux,
                              const std::vector<double>& uy, const WrittenValues* written = nullptr,
                              const std::vector<double>* strain = nullptr,
                              const DoubleBarTable* made = nullptr);

// The supports' reactions and how well the displacements solve the equations.
struct NodeEquilibrium {
  std::vector<double> rx, ry;  // node 0..nodeCount: 0 in a free direction
  double residual = 0;         // ||K u - f|| / ||f|| over the free directions
};

// The length ||f|| of the right-hand side `f` (per equation 0..dofCount) over
// the free directions, node by node, x before y: the residual's measure.
// Finite for every finite f: where the sum of the squares would overflow (f
// beyond about 1E+154) or lose its digits below the smallest double, the
// squares are summed scaled by the largest entry, as LAPACK's nrm2 does.
double FreeNorm(const NodeTable& nodes, const SolverTables& numbering,
                const std::vector<double>& f);

// From the nodes' internal forces, the loads applied (node 0..nodeCount) and
// FreeNorm of the right-hand side the solve took: a reaction is the internal
// force less the load in a fixed direction; the residual's length is summed
// over the free directions node by node, x before y, as FreeNorm sums.
NodeEquilibrium Equilibrium(const NodeTable& nodes, const SolverTables& numbering,
                            const NodeForces& inner, const std::vector<double>& loadX,
                            const std::vector<double>& loadY, double freeNorm);

// The displacements of the nodes (0 in a fixed direction) from those of the
// equations (0..dofCount, entry 0 = 0).
void NodeDisplacements(const NodeTable& nodes, const SolverTables& numbering,
                       const std::vector<double>& u, std::vector<double>& ux,
                       std::vector<double>& uy);

}  // namespace truss
