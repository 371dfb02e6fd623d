#include "lattice.h"

#include <array>
#include <map>
#include <utility>

#include "engine/node_numbering.h"
#include "model/item_file.h"
#include "model/structure_file.h"

namespace truss::bench {

namespace {

// Builds the bar table, then finds the node numbers of the support and load
// points with the program's own numbering so that the lists match it.
Structure Build(int columns, int rows, bool bridge) {
  Structure s;
  std::vector<std::array<float, 4>> bars;
  // Coordinates are whole metres, far below where a float loses a unit.
  auto add = [&](int x1, int y1, int x2, int y2) {
    bars.push_back({static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                    static_cast<float>(y2)});
  };
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j < rows; ++j) add(i, j, i, j + 1);  // verticals of column i
    if (i == columns) break;
    for (int j = 0; j <= rows; ++j) add(i, j, i + 1, j);     // horizontals to the next column
    for (int j = 0; j < rows; ++j) add(i, j, i + 1, j + 1);  // one diagonal per panel
  }
  s.bars.n = static_cast<int>(bars.size());
  s.bars.Create(s.bars.n + 10);
  for (int b = 1; b <= s.bars.n; ++b) {
    const auto& bar = bars[b - 1];
    s.bars.x1[b] = bar[0];
    s.bars.y1[b] = bar[1];
    s.bars.x2[b] = bar[2];
    s.bars.y2[b] = bar[3];
    s.bars.E[b] = 2.1E+11f;
    s.bars.A[b] = 0.001f;
  }
  s.defaultE = 2.1E+11f;
  s.defaultA = 0.001f;

  NodeTable nodes;
  NumberNodes(s.bars, CountNodes(s.bars), nodes);
  std::map<std::pair<float, float>, int> nodeAt;
  for (int k = 1; k <= nodes.nodeCount; ++k) nodeAt[{nodes.nodeX[k], nodes.nodeY[k]}] = k;

  s.structureState = 1;
  // The node at a whole-metre place, as the lists hold it.
  auto node = [&](int x, int y) {
    return static_cast<float>(nodeAt.at({static_cast<float>(x), static_cast<float>(y)}));
  };
  auto fixX = [&](int x, int y) { s.supports.fixedXNodes.push_back(node(x, y)); };
  auto fixY = [&](int x, int y) { s.supports.fixedYNodes.push_back(node(x, y)); };
  s.supports.fixedXNodes.push_back(0);  // slot 0
  s.supports.fixedYNodes.push_back(0);
  s.loads.entries.push_back({});
  auto loadY = [&](int x, int y) { s.loads.entries.push_back({"y", node(x, y), -1000}); };
  if (bridge) {
    fixX(0, 0);
    fixY(0, 0);
    fixY(columns, 0);
    for (int i = 1; i < columns; ++i) loadY(i, 0);
  } else {
    for (int j = 0; j <= rows; ++j) {
      fixX(0, j);
      fixY(0, j);
    }
    for (int j = 0; j <= rows; ++j) loadY(columns, j);
  }
  s.supports.fixedXCount = static_cast<float>(s.supports.fixedXNodes.size() - 1);
  s.supports.fixedYCount = static_cast<float>(s.supports.fixedYNodes.size() - 1);
  s.loads.yLoadCount = static_cast<float>(s.loads.entries.size() - 1);
  return s;
}

}  // namespace

Structure Lattice(int columns, int rows) {
  return Build(columns, rows, false);
}

Structure Bridge(int panels) {
  return Build(panels, 2, true);
}

void WriteStructureFile(const Structure& structure, const std::filesystem::path& path) {
  WriteFileSafely(path, StructureFileText(structure, NodeTable{}));
}

}  // namespace truss::bench
