/*
 * Turns the end points of the bars into numbered nodes, then puts the supports and loads on them.
 * The count comes first, because the numbering sizes its arrays from it; the supports and loads
 * come last, as they need the finished nodeCount. Counting and numbering each exist twice, with a
 * hash table of places and as plain backward searches, and both ways give the same numbers. Bars
 * and nodes count from 1, so slot 0 of the arrays belongs to none.
 */
#include "engine/node_numbering.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace truss {
namespace {

std::size_t Slot(int i) {
  return static_cast<std::size_t>(i);
}

// A place as a hash key.  Places coincide when both coordinates compare equal, so
// -0 and +0 are one key; a NaN coordinate equals nothing, not even itself, and a
// place holding one is never looked up or kept.
struct Place {
  std::uint64_t key = 0;
  bool comparable = true;
};

Place PlaceOf(float x, float y) {
  if (std::isnan(x) || std::isnan(y)) return {0, false};
  if (x == 0) x = 0;  // -0 becomes +0
  if (y == 0) y = 0;
  // The bits of x fill the high half and those of y the low half, so (1, 0) gives
  // 0x3F80000000000000 and (0, 1) gives 0x000000003F800000.
  return {(std::uint64_t{std::bit_cast<std::uint32_t>(x)} << 32) | std::bit_cast<std::uint32_t>(y),
          true};
}

// Mixes the high half of the key into the low bits, since places on a vertical or horizontal line
// differ in one half only. A clash of hashes costs only time, as the containers compare whole
// keys.
struct PlaceHash {
  std::size_t operator()(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
  }
};

bool Coincide(float xa, float ya, float xb, float yb) {
  return xa == xb && ya == yb;
}

void CreateNodeArrays(const BarTable& bars, int nodeCount, NodeTable& nodes) {
  nodes.nodeCount = nodeCount;
  nodes.nodeX.assign(Slot(nodeCount) + 1, 0.0f);
  nodes.nodeY.assign(Slot(nodeCount) + 1, 0.0f);
  nodes.startNode.assign(Slot(bars.n) + 1, 0);
  nodes.endNode.assign(Slot(bars.n) + 1, 0);
}

}  // namespace

// Starts from two nodes a bar and takes one off for each end that meets an end of an earlier bar:
// (0,0)-(1,0) then (1,0)-(1,1) gives 4 - 1 = 3.
int CountNodes(const BarTable& bars) {
  if (bars.n < 1) return 0;
  int nodeCount = 2 * bars.n;
  // The end points of every earlier bar (none yet for bar 1).
  std::unordered_set<std::uint64_t, PlaceHash> seen;
  seen.reserve(Slot(bars.n) * 2);
  for (int i = 1; i <= bars.n; ++i) {
    const std::size_t s = Slot(i);
    const Place start = PlaceOf(bars.x1[s], bars.y1[s]);
    const Place end = PlaceOf(bars.x2[s], bars.y2[s]);
    if (start.comparable && seen.count(start.key)) --nodeCount;
    if (end.comparable && seen.count(end.key)) --nodeCount;
    // Inserted only after both lookups, so a bar whose two ends coincide still counts two nodes,
    // as NumberNodes makes them.
    if (start.comparable) seen.insert(start.key);
    if (end.comparable) seen.insert(end.key);
  }
  return nodeCount;
}

// Needs the nodeCount that CountNodes gives for these bars: makeNode does not check m, so a
// smaller count would write past the arrays.
void NumberNodes(const BarTable& bars, int nodeCount, NodeTable& nodes) {
  CreateNodeArrays(bars, nodeCount, nodes);
  if (bars.n < 1) return;
  // Each place with the highest-numbered node made there so far.
  std::unordered_map<std::uint64_t, int, PlaceHash> highest;
  highest.reserve(Slot(nodeCount));
  int m = 0;
  auto makeNode = [&](float x, float y, const Place& place) {
    ++m;
    nodes.nodeX[Slot(m)] = x;
    nodes.nodeY[Slot(m)] = y;
    // A later node at the same place replaces the earlier one: after a first bar from (0,0) to
    // (0,0), a bar starting there takes node 2.
    if (place.comparable) highest[place.key] = m;
    return m;
  };
  for (int i = 1; i <= bars.n; ++i) {
    const std::size_t s = Slot(i);
    const Place start = PlaceOf(bars.x1[s], bars.y1[s]);
    const Place end = PlaceOf(bars.x2[s], bars.y2[s]);
    // Both ends look only among the nodes that existed before this bar, so bar 1
    // always makes two nodes.
    auto existing = [&](const Place& place) {
      if (!place.comparable) return 0;
      const auto found = highest.find(place.key);
      return found == highest.end() ? 0 : found->second;
    };
    int startNode = existing(start), endNode = existing(end);
    if (startNode == 0) startNode = makeNode(bars.x1[s], bars.y1[s], start);
    if (endNode == 0) endNode = makeNode(bars.x2[s], bars.y2[s], end);
    nodes.startNode[s] = startNode;
    nodes.endNode[s] = endNode;
  }
}

int CountNodesPlain(const BarTable& bars) {
  if (bars.n < 1) return 0;
  int nodeCount = 2 * bars.n;
  for (int i = 2; i <= bars.n; ++i) {
    const std::size_t si = Slot(i);
    bool startFound = false, endFound = false;
    for (int j = i - 1; j >= 1; --j) {
      const std::size_t sj = Slot(j);
      if (!startFound && (Coincide(bars.x1[si], bars.y1[si], bars.x2[sj], bars.y2[sj]) ||
                          Coincide(bars.x1[si], bars.y1[si], bars.x1[sj], bars.y1[sj]))) {
        // The flag takes off at most one node for each end, however many earlier bars meet there:
        // three bars fanning out from one point give 6 - 1 - 1 = 4.
        --nodeCount;
        startFound = true;
      }
      if (!endFound && (Coincide(bars.x2[si], bars.y2[si], bars.x2[sj], bars.y2[sj]) ||
                        Coincide(bars.x2[si], bars.y2[si], bars.x1[sj], bars.y1[sj]))) {
        --nodeCount;
        endFound = true;
      }
    }
  }
  return nodeCount;
}

void NumberNodesPlain(const BarTable& bars, int nodeCount, NodeTable& nodes) {
  CreateNodeArrays(bars, nodeCount, nodes);
  if (bars.n < 1) return;
  nodes.nodeX[1] = bars.x1[1];
  nodes.nodeY[1] = bars.y1[1];
  nodes.nodeX[2] = bars.x2[1];
  nodes.nodeY[2] = bars.y2[1];
  nodes.startNode[1] = 1;
  nodes.endNode[1] = 2;
  int m = 2;
  for (int i = 2; i <= bars.n; ++i) {
    const std::size_t si = Slot(i);
    bool startFound = false, endFound = false;
    // New nodes are added only after this search, so a bar's two ends never match each other;
    // going down from m finds the highest-numbered node first, as the map in NumberNodes does.
    for (int j = m; j >= 1; --j) {
      const std::size_t sj = Slot(j);
      if (!startFound && Coincide(nodes.nodeX[sj], nodes.nodeY[sj], bars.x1[si], bars.y1[si])) {
        nodes.startNode[si] = j;
        startFound = true;
      }
      if (!endFound && Coincide(nodes.nodeX[sj], nodes.nodeY[sj], bars.x2[si], bars.y2[si])) {
        nodes.endNode[si] = j;
        endFound = true;
      }
    }
    if (!startFound) {
      ++m;
      nodes.nodeX[Slot(m)] = bars.x1[si];
      nodes.nodeY[Slot(m)] = bars.y1[si];
      nodes.startNode[si] = m;
    }
    if (!endFound) {
      ++m;
      nodes.nodeX[Slot(m)] = bars.x2[si];
      nodes.nodeY[Slot(m)] = bars.y2[si];
      nodes.endNode[si] = m;
    }
  }
}

std::vector<AppliedSymbol> ApplySupportsAndLoads(Structure& structure, NodeTable& nodes) {
  const std::size_t slots = Slot(nodes.nodeCount) + 1;
  nodes.freeX.assign(slots, 1);
  nodes.freeY.assign(slots, 1);
  nodes.freeX[0] = nodes.freeY[0] = 0;
  nodes.loadX.assign(slots, 0.0f);
  nodes.loadY.assign(slots, 0.0f);
  std::vector<AppliedSymbol> applied;
  // The node a number read from a file stands for, 0 when it names none: such an
  // entry is applied to nothing.
  auto nodeOf = [&](float number) -> std::size_t {
    const double node = WholeNumber(number);
    return node >= 1 && node <= nodes.nodeCount ? static_cast<std::size_t>(node) : 0;
  };
  // How many of the entries 1..count a list holds.
  auto entries = [](double count, std::size_t listSlots) -> std::size_t {
    const std::size_t held = listSlots > 0 ? listSlots - 1 : 0;
    if (!(count > 0)) return 0;
    // Compared before the cast, so a huge count is cut to the list without an out-of-range
    // conversion: a count of 5 with 4 slots gives 3.
    return count >= static_cast<double>(held) ? held : static_cast<std::size_t>(count);
  };

  // Supports are read only in state 1, and this function leaves state 2: a second call on the same
  // structure would set every direction free and apply the loads alone.
  if (structure.structureState == 1) {
    const SupportList& supports = structure.supports;
    const std::size_t xEntries =
        entries(WholeNumber(supports.fixedXCount), supports.fixedXNodes.size());
    for (std::size_t k = 1; k <= xEntries; ++k) {
      const std::size_t s = nodeOf(supports.fixedXNodes[k]);
      if (s == 0) continue;
      nodes.freeX[s] = 0;
      applied.push_back({AppliedSymbol::SupportX, static_cast<int>(s)});
    }
    const std::size_t yEntries =
        entries(WholeNumber(supports.fixedYCount), supports.fixedYNodes.size());
    for (std::size_t k = 1; k <= yEntries; ++k) {
      const std::size_t s = nodeOf(supports.fixedYNodes[k]);
      if (s == 0) continue;
      nodes.freeY[s] = 0;
      applied.push_back({AppliedSymbol::SupportY, static_cast<int>(s)});
    }
  }

  const LoadList& loads = structure.loads;
  const std::size_t loadEntries = entries(LoadEntryCount(loads), loads.entries.size());
  for (std::size_t k = 1; k <= loadEntries; ++k) {
    const LoadEntry& entry = loads.entries[k];
    const std::size_t node = nodeOf(entry.loadNode);
    if (node == 0) continue;
    if (entry.loadDirection == "x") {
      // Assigned, not added: of two x loads on one node the later entry stands, though both are
      // recorded in `applied`.
      nodes.loadX[node] = entry.loadValue;
      applied.push_back({AppliedSymbol::LoadX, static_cast<int>(node)});
    } else if (entry.loadDirection == "y") {
      nodes.loadY[node] = entry.loadValue;
      applied.push_back({AppliedSymbol::LoadY, static_cast<int>(node)});
    }
  }
  structure.structureState = 2;
  return applied;
}

}  // namespace truss
