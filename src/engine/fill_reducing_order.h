// The fill-reducing order of the stiffness's equations, which the assembly
// (sparse_stiffness.cpp) places them in: a band, or approximate minimum degree.
// Reads the tables and the equation numbers; nothing of the matrix's entries.
//
// The order is found on the graph of the nodes (each node's equations stay
// together), taken from the nodes in the order of their places (by x, then y): a
// structure gives the same matrix and the same order whatever the order of its
// bars, and the ordering and the factorization work on a matrix whose neighbours
// are near each other in memory.
#pragma once

#include <vector>

#include "engine/solver.h"
#include "engine/sparse_stiffness.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// Places the equations 1..size node by node, x before y, the nodes in a
// fill-reducing order: approximate minimum degree on the graph of the nodes and
// their bars (half the size of the equations' graph, and a quarter of its
// edges), taken from the nodes in the order of their places.  A structure of
// many equations whose nodes by their places along x (or y) stay close along
// every bar (a girder, a lattice strip) keeps that order instead, and its
// matrix is factorized as a band (SparseStiffness::band): at once when the band
// is narrow, and when it is wider only if its work, reckoned from its width,
// is less than that of the minimum degree order's factor, counted on the
// order's elimination tree.  Returns the nodes with equations in that order.
std::vector<int> PlaceEquations(const BarTable& bars, const NodeTable& nodes,
                                const SolverTables& numbering, int size, SparseStiffness& matrix);

}  // namespace truss
