// Node numbering: the distinct bar end points become nodes in order of first
// appearance, and the file's supports and loads are put on them.  Pure: the
// screens draw what it applied.
#pragma once

#include <vector>

#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// The distinct end points, found by sorting the places.
int CountNodes(const BarTable& bars);
void NumberNodes(const BarTable& bars, int nodeCount, NodeTable& nodes);
// Both in one: the places sorted once.
void NumberNodes(const BarTable& bars, NodeTable& nodes);
// The same two passes as plain scans over the earlier bars and nodes: the
// reference the sorted versions are checked against.
int CountNodesPlain(const BarTable& bars);
void NumberNodesPlain(const BarTable& bars, int nodeCount, NodeTable& nodes);

// What ApplySupportsAndLoads put on a node, in the order it did so: a screen
// draws the symbols in this order.
struct AppliedSymbol {
  enum Kind { SupportX, SupportY, LoadX, LoadY };
  Kind kind;
  int node;
};

// Per-node supports and loads from the structure's lists; the structure-state
// flag becomes 2.  A node number that names no node is applied to nothing.
// Returns every support and load applied, in list order (a node named twice is
// in it twice; a load of 0 is in it too).
std::vector<AppliedSymbol> ApplySupportsAndLoads(Structure& structure, NodeTable& nodes);

}  // namespace truss
