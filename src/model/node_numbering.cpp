#include "model/node_numbering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "base/bit_cast.h"
#include "model/key_sort.h"

namespace truss {
namespace {

std::size_t Slot(int i) {
  return static_cast<std::size_t>(i);
}

// A place as a sort key.  Places coincide when both coordinates compare equal, so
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
  return {(std::uint64_t{BitCast<std::uint32_t>(x)} << 32) | BitCast<std::uint32_t>(y), true};
}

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

// The node of every bar end point: end point k is the start of bar k / 2 + 1 for
// an even k, its end for an odd k.  An end point makes a new node when no earlier
// bar has an end point at its place (so both ends of a bar of zero length at a
// new place make one each); nodes are numbered in the order of the end points
// that make them, and every later end point at the place takes the highest
// node made there.  The places are sorted, not hashed, so that no file can make
// the numbering slow.
struct EndPointNodes {
  std::vector<int> node;  // per end point 0..2n-1
  int count = 0;
};

EndPointNodes NodesOfEndPoints(const BarTable& bars) {
  const std::size_t ends = 2 * Slot(std::max(bars.n, 0));
  EndPointNodes result;
  result.node.assign(ends, 0);
  std::vector<char> makes(ends, 0);
  std::vector<KeyedNumber> byPlace;  // each end point's place and number k
  byPlace.reserve(ends);
  for (std::size_t k = 0; k < ends; ++k) {
    const std::size_t s = k / 2 + 1;
    const Place place =
        k % 2 == 0 ? PlaceOf(bars.x1[s], bars.y1[s]) : PlaceOf(bars.x2[s], bars.y2[s]);
    if (place.comparable) {
      byPlace.emplace_back(place.key, k);
    } else {
      makes[k] = 1;  // a place that equals nothing is always new
    }
  }
  SortByKey(byPlace);  // the end points of one place in the order of k
  // In each run of one place, in end-point order: the end points of its first bar
  // make nodes.
  for (std::size_t g = 0; g < byPlace.size();) {
    std::size_t next = g;
    while (next < byPlace.size() && byPlace[next].first == byPlace[g].first) ++next;
    for (std::size_t h = g; h < next && byPlace[h].second / 2 == byPlace[g].second / 2; ++h) {
      makes[byPlace[h].second] = 1;
    }
    g = next;
  }
  for (std::size_t k = 0; k < ends; ++k) {
    if (makes[k]) result.node[k] = ++result.count;
  }
  for (std::size_t g = 0; g < byPlace.size();) {
    std::size_t next = g, lastMade = g;
    while (next < byPlace.size() && byPlace[next].first == byPlace[g].first) {
      if (makes[byPlace[next].second]) lastMade = next;
      ++next;
    }
    const int placeNode = result.node[byPlace[lastMade].second];
    for (std::size_t h = g; h < next; ++h) {
      if (!makes[byPlace[h].second]) result.node[byPlace[h].second] = placeNode;
    }
    g = next;
  }
  return result;
}

}  // namespace

int CountNodes(const BarTable& bars) {
  if (bars.n < 1) return 0;
  return NodesOfEndPoints(bars).count;
}

namespace {

// The node tables of the bars from their end points' nodes.
void FillNodeTable(const BarTable& bars, const EndPointNodes& numbered, NodeTable& nodes) {
  int made = 0;
  for (std::size_t k = 0; k < numbered.node.size(); ++k) {
    const std::size_t s = k / 2 + 1;
    const int node = numbered.node[k];
    const bool start = k % 2 == 0;
    (start ? nodes.startNode : nodes.endNode)[s] = node;
    // A node's place is an exact copy of the end point that made it, the first
    // to carry its number.
    if (node > made) {
      made = node;
      nodes.nodeX[Slot(node)] = start ? bars.x1[s] : bars.x2[s];
      nodes.nodeY[Slot(node)] = start ? bars.y1[s] : bars.y2[s];
    }
  }
}

}  // namespace

void NumberNodes(const BarTable& bars, int nodeCount, NodeTable& nodes) {
  CreateNodeArrays(bars, nodeCount, nodes);
  if (bars.n < 1) return;
  const EndPointNodes numbered = NodesOfEndPoints(bars);
  // The arrays were made for `nodeCount` nodes: CountNodes's count of these bars.
  if (numbered.count != nodeCount)
    throw std::invalid_argument("NumberNodes: not CountNodes's count");
  FillNodeTable(bars, numbered, nodes);
}

void NumberNodes(const BarTable& bars, NodeTable& nodes) {
  if (bars.n < 1) {
    CreateNodeArrays(bars, 0, nodes);
    return;
  }
  const EndPointNodes numbered = NodesOfEndPoints(bars);
  CreateNodeArrays(bars, numbered.count, nodes);
  FillNodeTable(bars, numbered, nodes);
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
    return count >= static_cast<double>(held) ? held : static_cast<std::size_t>(count);
  };

  // One support list, in list order: the nodes it names fixed in its direction.
  auto fix = [&](float count, const std::vector<float>& list, std::vector<int>& free,
                 AppliedSymbol::Kind kind) {
    const std::size_t listed = entries(WholeNumber(count), list.size());
    for (std::size_t k = 1; k <= listed; ++k) {
      const std::size_t s = nodeOf(list[k]);
      if (s == 0) continue;
      free[s] = 0;
      applied.push_back({kind, static_cast<int>(s)});
    }
  };
  if (structure.structureState == 1) {
    const SupportList& supports = structure.supports;
    fix(supports.fixedXCount, supports.fixedXNodes, nodes.freeX, AppliedSymbol::SupportX);
    fix(supports.fixedYCount, supports.fixedYNodes, nodes.freeY, AppliedSymbol::SupportY);
  }

  const LoadList& loads = structure.loads;
  const std::size_t loadEntries = entries(LoadEntryCount(loads), loads.entries.size());
  for (std::size_t k = 1; k <= loadEntries; ++k) {
    const LoadEntry& entry = loads.entries[k];
    const std::size_t node = nodeOf(entry.loadNode);
    if (node == 0) continue;
    if (entry.loadDirection == "x") {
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
