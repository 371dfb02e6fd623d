// The NodeTable: the distinct bar end points numbered in order of first
// appearance, each bar's two end nodes, and the per-node supports and loads that
// the node editor changes.  Built once after the bar editor; arrays from 1.
#pragma once

#include <vector>

namespace truss {

struct NodeTable {
  int nodeCount = 0;
  std::vector<float> nodeX, nodeY;      // node 1..nodeCount
  std::vector<int> startNode, endNode;  // bar 1..n
  std::vector<int> freeX, freeY;        // node 1..nodeCount: 1 free, 0 fixed
  std::vector<float> loadX, loadY;      // node 1..nodeCount: 0 = no load
};

}  // namespace truss
