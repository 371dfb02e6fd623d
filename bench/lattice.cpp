/*
 * Turns a grid of points into a loaded, supported truss, and can reorder such a truss without
 * changing its geometry. The public builders differ only in the arguments they give Build, which
 * lists the bars, runs the program's node numbering on them and only then fills supports and
 * loads. Place is the link throughout: node numbers depend on bar order, so they are looked up by
 * exact coordinates after the bars are final.
 */
#include "lattice.h"

#include <array>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "model/item_file.h"
#include "model/node_numbering.h"
#include "model/structure_file.h"
#include "model/whole_file.h"

namespace truss::bench {

namespace {

using Place = std::pair<float, float>;

// Each node's place, as the program's own numbering gives the nodes.
std::map<Place, int> NodesByPlace(const BarTable& bars, NodeTable& nodes) {
  NumberNodes(bars, CountNodes(bars), nodes);
  std::map<Place, int> nodeAt;
  // Nodes count from 1. The key is the exact float pair, so a lookup must use the very values
  // stored in the bars; a place that differs in its last bit makes at() throw.
  for (int k = 1; k <= nodes.nodeCount; ++k) nodeAt[{nodes.nodeX[k], nodes.nodeY[k]}] = k;
  return nodeAt;
}

// Builds the bar table, then finds the node numbers of the support and load
// points with the program's own numbering so that the lists match it.
Structure Build(int columns, int rows, bool bridge, const LatticeBars& kind,
                const GridPlace& place) {
  Structure s;
  std::vector<std::array<float, 4>> bars;
  // The place function is called anew for each bar end and again for supports and loads, so it
  // must return the same floats for the same (i, j).
  auto add = [&](int i1, int j1, int i2, int j2) {
    const auto [x1, y1] = place(i1, j1);
    const auto [x2, y2] = place(i2, j2);
    bars.push_back({x1, y1, x2, y2});
  };
  auto verticals = [&](int i) {
    for (int j = 0; j < rows; ++j) add(i, j, i, j + 1);
  };
  if (kind.verticalsFirst) {
    for (int i = 0; i <= columns; ++i) verticals(i);
  }
  for (int i = 0; i <= columns; ++i) {
    if (!kind.verticalsFirst) verticals(i);
    // The last column has no panel to its right, so it gets verticals only. Lattice(2, 1) has 3
    // verticals, 4 horizontals and 2 diagonals: 9 bars.
    if (i == columns) break;
    for (int j = 0; j <= rows; ++j) add(i, j, i + 1, j);  // horizontals to the next column
    for (int j = 0; j < rows; ++j) {
      add(i, j, i + 1, j + 1);                        // one diagonal per panel
      if (kind.crossBraced) add(i, j + 1, i + 1, j);  // and the other one
    }
  }
  s.bars.n = static_cast<int>(bars.size());
  s.bars.Create(s.bars.n + 10);
  // The table's bars start at slot 1, while the local list starts at 0.
  for (int b = 1; b <= s.bars.n; ++b) {
    const auto& bar = bars[static_cast<std::size_t>(b - 1)];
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
  const std::map<Place, int> nodeAt = NodesByPlace(s.bars, nodes);

  s.structureState = 1;
  // The node at grid point (i, j), as the lists hold it.
  auto node = [&](int i, int j) { return static_cast<float>(nodeAt.at(place(i, j))); };
  auto fixX = [&](int i, int j) { s.supports.fixedXNodes.push_back(node(i, j)); };
  auto fixY = [&](int i, int j) { s.supports.fixedYNodes.push_back(node(i, j)); };
  s.supports.fixedXNodes.push_back(0);  // slot 0
  s.supports.fixedYNodes.push_back(0);
  s.loads.entries.push_back({});
  auto loadY = [&](int i, int j) { s.loads.entries.push_back({"y", node(i, j), -1000}); };
  if (bridge) {
    fixX(0, 0);
    fixY(0, 0);
    fixY(columns, 0);
    // Loads go on the bottom nodes between the two supports: 4 panels give loads at i = 1, 2 and
    // 3.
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
  // Every load made here is in y, so the entry count less slot 0 is the y count; an x load would
  // need counting apart.
  s.loads.yLoadCount = static_cast<float>(s.loads.entries.size() - 1);
  return s;
}

// Whole metres, far below where a float loses a unit.
std::pair<float, float> GridPoint(int i, int j) {
  return {static_cast<float>(i), static_cast<float>(j)};
}

}  // namespace

Structure Lattice(int columns, int rows) {
  return Build(columns, rows, false, {}, GridPoint);
}

Structure Bridge(int panels) {
  return Build(panels, 2, true, {}, GridPoint);
}

Structure PlacedLattice(int columns, int rows, const LatticeBars& kind, const GridPlace& place) {
  return Build(columns, rows, false, kind, place);
}

Structure Shuffled(const Structure& structure, std::uint64_t seed) {
  NodeTable before;
  NumberNodes(structure.bars, CountNodes(structure.bars), before);
  // Reads the numbering of the original bar order, which is what the copied lists still refer to
  // until they are rewritten below.
  auto placeOf = [&](float node) -> Place {
    const auto k = static_cast<std::size_t>(WholeNumber(node));
    return {before.nodeX.at(k), before.nodeY.at(k)};
  };

  Structure s = structure;
  BarTable& bars = s.bars;
  auto swapBars = [&bars](int a, int b) {
    // All six columns move together, so a bar keeps its own modulus and area.
    for (std::vector<float>* column : {&bars.x1, &bars.y1, &bars.x2, &bars.y2, &bars.E, &bars.A}) {
      std::swap((*column)[static_cast<std::size_t>(a)], (*column)[static_cast<std::size_t>(b)]);
    }
  };
  // Fisher-Yates on the generator's own output, which the language fixes for a
  // seed, so that every library makes the same file.
  std::mt19937_64 random(seed);
  // The partner lies in 1..b, so slot 0 stays put and a bar may stay where it is. With b = 5 and a
  // draw of 12, 12 % 5 = 2 picks slot 3.
  for (int b = bars.n; b > 1; --b) {
    swapBars(b, 1 + static_cast<int>(random() % static_cast<std::uint64_t>(b)));
  }
  for (int b = 1; b <= bars.n; ++b) {
    if (random() % 2 == 0) continue;
    std::swap(bars.x1[static_cast<std::size_t>(b)], bars.x2[static_cast<std::size_t>(b)]);
    std::swap(bars.y1[static_cast<std::size_t>(b)], bars.y2[static_cast<std::size_t>(b)]);
  }

  NodeTable after;
  // Must follow both the reordering and the end swaps, since either can change which node is met
  // first.
  const std::map<Place, int> nodeAt = NodesByPlace(bars, after);
  auto moved = [&](float node) { return static_cast<float>(nodeAt.at(placeOf(node))); };
  for (std::vector<float>* list : {&s.supports.fixedXNodes, &s.supports.fixedYNodes}) {
    // Slot 0 is a filler, not a node number, so it is left alone.
    for (std::size_t k = 1; k < list->size(); ++k) (*list)[k] = moved((*list)[k]);
  }
  for (std::size_t k = 1; k < s.loads.entries.size(); ++k) {
    s.loads.entries[k].loadNode = moved(s.loads.entries[k].loadNode);
  }
  return s;
}

float AsWritten(float value) {
  ItemWriter writer;
  writer.Number(value, Sep::EndLine);
  return ItemReader(writer.Content()).ReadNumber();
}

void WriteStructureFile(const Structure& structure, const std::filesystem::path& path) {
  // The text is complete before the writer is called, so an exception while building it leaves the
  // path untouched.
  WriteFileSafely(path, StructureFileText(structure, NodeTable{}));
}

}  // namespace truss::bench
