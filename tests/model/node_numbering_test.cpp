// Node numbering: nodes in order of first appearance with exact coincidence, each
// bar's two end nodes, and the supports and loads put on the nodes from the
// structure's lists, in the order the screen draws them.

#include "model/node_numbering.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/fault.h"

namespace truss {
namespace {

// Runs tables of small bar sets through a sorted and a plain way of numbering nodes and expects
// the same nodes, bit for bit, from both. A second test feeds support and load lists through
// ApplySupportsAndLoads and checks the per-node arrays and the list of symbols it returns. The
// cases are written as plain 0-based vectors, while the tables under test count from 1, so the
// checks skip slot 0. Numbering has to come first in the second test, because the supports and
// loads go into the node table it fills.
struct Point {
  float x, y;
};

struct Bar {
  Point start, end;
};

// Asks for three rows more than there are bars, so the capacity differs from n and a numbering
// that ran to the capacity would meet rows that belong to no bar.
BarTable Bars(const std::vector<Bar>& bars) {
  BarTable table;
  table.Create(static_cast<int>(bars.size()) + 3);
  table.n = static_cast<int>(bars.size());
  for (int i = 1; i <= table.n; ++i) {
    const Bar& b = bars[static_cast<std::size_t>(i - 1)];
    table.x1[i] = b.start.x;
    table.y1[i] = b.start.y;
    table.x2[i] = b.end.x;
    table.y2[i] = b.end.y;
    // The same E and A will do for every bar, since the expected nodes depend on the end points
    // alone.
    table.E[i] = 2.1E+11f;
    table.A[i] = 1;
  }
  return table;
}

// Compares floats by bit pattern, because == holds -0 and +0 to be equal: their patterns
// 0x80000000 and 0 differ, and the tests need to see which zero a node kept.
std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// The next float above 1, so a comparison with any tolerance would merge it with 1.
const float kOnePlus = std::nextafter(1.0f, 2.0f);
// The smallest positive float. If it were flushed to zero, (1, kTiny) would fall on the node at
// (1, 0) and no fourth node would appear.
const float kTiny = std::numeric_limits<float>::denorm_min();

TEST(NodeNumbering, NodesInOrderOfFirstAppearance) {
  struct Case {
    std::string name;
    std::vector<Bar> bars;
    std::vector<Point> nodes;  // node 1.. with the exact bits expected
    // Entry i belongs to bar i + 1 and holds a 1-based node number. In the five-bar example bar 4
    // runs from (3,4) to (3,0), which gives start 4 and end 2.
    std::vector<int> startNode, endNode;
  };
  // The two ends of one bar are not matched with each other, only with nodes of earlier bars: a
  // first bar from (0,0) to (0,0) makes nodes 1 and 2. Where two nodes share a place, a later end
  // takes the higher number, so the next bar from (0,0) starts at node 2.
  const std::vector<Case> cases = {
      {"one bar", {{{1, 2}, {3, 4}}}, {{1, 2}, {3, 4}}, {1}, {2}},
      {"the five-bar example",
       {{{0, 0}, {3, 0}}, {{3, 0}, {6, 0}}, {{0, 0}, {3, 4}}, {{3, 4}, {3, 0}}, {{6, 0}, {3, 4}}},
       {{0, 0}, {3, 0}, {6, 0}, {3, 4}},
       {1, 2, 1, 4, 3},
       {2, 3, 4, 2, 4}},
      {"zero-length first bar makes two nodes at one place",
       {{{0, 0}, {0, 0}}, {{0, 0}, {2, 0}}},
       {{0, 0}, {0, 0}, {2, 0}},
       {1, 2},
       {2, 3}},
      {"zero-length bar at a new place; a later end joins the higher node",
       {{{0, 0}, {1, 0}}, {{5, 5}, {5, 5}}, {{5, 5}, {1, 0}}},
       {{0, 0}, {1, 0}, {5, 5}, {5, 5}},
       {1, 3, 4},
       {2, 4, 2}},
      {"points differing in the last bit are different nodes",
       {{{0, 0}, {1, 0}}, {{kOnePlus, 0}, {1, kTiny}}, {{1, 0}, {0, 0}}},
       {{0, 0}, {1, 0}, {kOnePlus, 0}, {1, kTiny}},
       {1, 3, 2},
       {2, 4, 1}},
      {"a bar given twice and given swapped adds no node",
       {{{0, 0}, {4, 1}}, {{0, 0}, {4, 1}}, {{4, 1}, {0, 0}}},
       {{0, 0}, {4, 1}},
       {1, 1, 2},
       {2, 2, 1}},
      {"-0 meets +0; the node keeps the bits of the point that made it",
       {{{-0.0f, 0}, {1, 0}}, {{0, -0.0f}, {1, 0}}, {{0, 0}, {-0.0f, 1}}},
       {{-0.0f, 0}, {1, 0}, {-0.0f, 1}},
       {1, 1, 1},
       {2, 2, 3}},
  };
  // The exact pointer types also pick the three-argument NumberNodes, which is overloaded with the
  // two-argument form used further down.
  struct Numbering {
    const char* name;
    int (*count)(const BarTable&);
    void (*number)(const BarTable&, int, NodeTable&);
  };
  const Numbering numberings[] = {{"sorted", CountNodes, NumberNodes},
                                  {"plain", CountNodesPlain, NumberNodesPlain}};
  for (const Case& c : cases) {
    for (const Numbering& numbering : numberings) {
      SCOPED_TRACE(c.name + " (" + numbering.name + ")");
      const BarTable bars = Bars(c.bars);
      const int nodeCount = numbering.count(bars);
      // Stops the test on a wrong count, because the loop below indexes c.nodes and the node
      // arrays by the expected count.
      ASSERT_EQ(nodeCount, static_cast<int>(c.nodes.size()));
      NodeTable nodes;
      numbering.number(bars, nodeCount, nodes);
      ASSERT_EQ(nodes.nodeCount, nodeCount);
      ASSERT_EQ(nodes.nodeX.size(), c.nodes.size() + 1);
      ASSERT_EQ(nodes.startNode.size(), c.bars.size() + 1);
      for (std::size_t q = 1; q <= c.nodes.size(); ++q) {
        EXPECT_EQ(Bits(nodes.nodeX[q]), Bits(c.nodes[q - 1].x)) << "x of node " << q;
        EXPECT_EQ(Bits(nodes.nodeY[q]), Bits(c.nodes[q - 1].y)) << "y of node " << q;
      }
      EXPECT_EQ(std::vector<int>(nodes.startNode.begin() + 1, nodes.startNode.end()), c.startNode);
      EXPECT_EQ(std::vector<int>(nodes.endNode.begin() + 1, nodes.endNode.end()), c.endNode);
    }
    // Counted and numbered in one.
    SCOPED_TRACE(c.name + " (in one)");
    NodeTable nodes;
    // The bar table is a temporary that ends with this statement, so the checks read the node
    // table after its bars are gone.
    NumberNodes(Bars(c.bars), nodes);
    ASSERT_EQ(nodes.nodeCount, static_cast<int>(c.nodes.size()));
    for (std::size_t q = 1; q <= c.nodes.size(); ++q) {
      EXPECT_EQ(Bits(nodes.nodeX[q]), Bits(c.nodes[q - 1].x)) << "x of node " << q;
      EXPECT_EQ(Bits(nodes.nodeY[q]), Bits(c.nodes[q - 1].y)) << "y of node " << q;
    }
    EXPECT_EQ(std::vector<int>(nodes.startNode.begin() + 1, nodes.startNode.end()), c.startNode);
    EXPECT_EQ(std::vector<int>(nodes.endNode.begin() + 1, nodes.endNode.end()), c.endNode);
  }
}

// Nodes of the five-bar example: 1 (0,0), 2 (3,0), 3 (6,0), 4 (3,4).
TEST(NodeNumbering, SupportsAndLoadsFromTheLists) {
  struct Load {
    std::string letter;
    float node;
    float value;
  };
  // What the node arrays and the picture should hold: the symbols in drawing order.
  enum Symbol { SupportX, SupportY, LoadX, LoadY };
  struct Drawn {
    Symbol symbol;
    int node;
  };
  struct Case {
    std::string name;
    float flag;
    std::vector<float> fixedX, fixedY;
    std::vector<Load> loads;
    // 1 means free and 0 means held: x supports on nodes 1 and 3 give freeX 0, 1, 0, 1.
    std::vector<int> freeX, freeY;  // nodes 1..4
    std::vector<float> loadX, loadY;
    std::vector<Drawn> drawn;
  };
  // Repeated entries differ in effect and in drawing. Loads y 10 and then y 30 on node 3 leave 30,
  // not 40, yet both are drawn; a node supported twice gets two symbols. Rounding comes before the
  // range check: 0.5 becomes 0 and is dropped, 2.5 becomes 2 and 3.5 becomes 4.
  const std::vector<Case> cases = {
      {"new structure: every node free, nothing loaded, nothing drawn",
       0,
       {},
       {},
       {},
       {1, 1, 1, 1},
       {1, 1, 1, 1},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       {}},
      {"flag 0 puts the loads on but not the supports",
       0,
       {1, 2},
       {1},
       {{"y", 4, -1000}},
       {1, 1, 1, 1},
       {1, 1, 1, 1},
       {0, 0, 0, 0},
       {0, 0, 0, -1000},
       {{LoadY, 4}}},
      {"flag 1 puts both on, supports x then y, then the loads in list order",
       1,
       {1, 3},
       {1, 3, 2},
       {{"x", 2, 500}, {"y", 4, -1000}},
       {0, 1, 0, 1},
       {0, 0, 0, 1},
       {0, 500, 0, 0},
       {0, 0, 0, -1000},
       {{SupportX, 1},
        {SupportX, 3},
        {SupportY, 1},
        {SupportY, 3},
        {SupportY, 2},
        {LoadX, 2},
        {LoadY, 4}}},
      {"upper-case letters ignored, a later entry replaces, a zero load still drawn",
       1,
       {2, 2},
       {},
       {{"X", 1, 7}, {"y", 3, 10}, {"Y", 3, 20}, {"y", 3, 30}, {"x", 4, 0}, {"", 2, 5}},
       {1, 0, 1, 1},
       {1, 1, 1, 1},
       {0, 0, 0, 0},
       {0, 0, 30, 0},
       {{SupportX, 2}, {SupportX, 2}, {LoadY, 3}, {LoadY, 3}, {LoadX, 4}}},
      {"node numbers outside 1..nodeCount are dropped",
       1,
       {0, 5, -1, 4},
       {1000000, 1},
       {{"x", 0, 9}, {"y", 5, 9}, {"x", -3, 9}, {"y", 2, 8}},
       {1, 1, 1, 0},
       {0, 1, 1, 1},
       {0, 0, 0, 0},
       {0, 8, 0, 0},
       {{SupportX, 4}, {SupportY, 1}, {LoadY, 2}}},
      {"node numbers are reals, each rounded to the nearest node (a half to the even one)",
       1,
       {1.4f, 2.5f, 2E+09f, -1E+30f},
       {3.5f, 1E+30f},
       {{"y", 2.6f, 9}, {"x", 0.5f, 7}, {"x", 3.49f, 6}},
       {0, 0, 1, 1},
       {1, 1, 1, 0},
       {0, 0, 6, 0},
       {0, 0, 9, 0},
       {{SupportX, 1}, {SupportX, 2}, {SupportY, 4}, {LoadY, 3}, {LoadX, 3}}},
  };
  const BarTable bars = Bars(
      {{{0, 0}, {3, 0}}, {{3, 0}, {6, 0}}, {{0, 0}, {3, 4}}, {{3, 4}, {3, 0}}, {{6, 0}, {3, 4}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Structure s;
    s.bars = bars;
    s.structureState = c.flag;
    s.supports.fixedXCount = static_cast<float>(c.fixedX.size());
    // Slot 0 is filler, so the vector is one longer than the count set above.
    s.supports.fixedXNodes = {0};
    s.supports.fixedXNodes.insert(s.supports.fixedXNodes.end(), c.fixedX.begin(), c.fixedX.end());
    s.supports.fixedYCount = static_cast<float>(c.fixedY.size());
    s.supports.fixedYNodes = {0};
    s.supports.fixedYNodes.insert(s.supports.fixedYNodes.end(), c.fixedY.begin(), c.fixedY.end());
    s.loads.entries = {LoadEntry{}};
    for (const Load& l : c.loads) s.loads.entries.push_back({l.letter, l.node, l.value});
    s.loads.xLoadCount = static_cast<float>(c.loads.size());  // the sum is what counts

    NodeTable nodes;
    // Must run before the supports and loads are applied, since their node numbers are checked
    // against this table's nodeCount.
    NumberNodes(s.bars, CountNodes(s.bars), nodes);
    ASSERT_EQ(nodes.nodeCount, 4);
    const std::vector<AppliedSymbol> applied = ApplySupportsAndLoads(s, nodes);

    // The flag ends at 2 whether it began as 0 or 1: from here on the node table holds the
    // supports and loads.
    EXPECT_EQ(s.structureState, 2.0f);
    ASSERT_EQ(nodes.freeX.size(), 5u);
    ASSERT_EQ(nodes.freeY.size(), 5u);
    ASSERT_EQ(nodes.loadX.size(), 5u);
    ASSERT_EQ(nodes.loadY.size(), 5u);
    EXPECT_EQ(std::vector<int>(nodes.freeX.begin() + 1, nodes.freeX.end()), c.freeX);
    EXPECT_EQ(std::vector<int>(nodes.freeY.begin() + 1, nodes.freeY.end()), c.freeY);
    EXPECT_EQ(std::vector<float>(nodes.loadX.begin() + 1, nodes.loadX.end()), c.loadX);
    EXPECT_EQ(std::vector<float>(nodes.loadY.begin() + 1, nodes.loadY.end()), c.loadY);

    // What the screen draws, in drawing order.
    ASSERT_EQ(applied.size(), c.drawn.size());
    for (std::size_t k = 0; k < applied.size(); ++k) {
      // Both sides are compared as integers, so the order of Symbol must match that of the kinds
      // returned, from SupportX as 0 to LoadY as 3.
      EXPECT_EQ(static_cast<int>(applied[k].kind), static_cast<int>(c.drawn[k].symbol))
          << "symbol " << k;
      EXPECT_EQ(applied[k].node, c.drawn[k].node) << "symbol " << k;
    }
  }
}

}  // namespace
}  // namespace truss
