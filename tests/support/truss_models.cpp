/*
 * Makes trusses for the tests, by hand, at random or as regular patterns, and turns them into the
 * program's forms. A Truss holds points and members that name their points by index from 0.
 * MakeTables converts it to 1-based bar and node tables with equation numbers, and the structure
 * file text is written from those tables, so both use the same node numbers. The random generator
 * takes its engine from the caller, so the same engine state gives the same truss.
 */
#include "support/truss_models.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "base/number_text.h"

namespace truss::testing {

namespace {

std::size_t At(int i) {
  return static_cast<std::size_t>(i);
}

// The sine of the angle at p between the directions to a and to b.
double SineAt(const TrussPoint& p, const TrussPoint& a, const TrussPoint& b) {
  // The cross product over both lengths: 1 for a right angle, 0 when the three points lie in line,
  // whether a and b are on the same side of p or on opposite sides. Neither a nor b may coincide
  // with p.
  const double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  return std::abs(ax * by - ay * bx) / (la * lb);
}

// Both ends of the range are included. Eighths are exact in binary, so small coordinates carry no
// rounding.
float Eighths(std::mt19937& random, int low, int high) {
  return static_cast<float>(std::uniform_int_distribution<int>(low * 8, high * 8)(random)) / 8;
}

}  // namespace

// Points come from the bar ends in order of first appearance, and the conditions are then laid
// over them. A condition replaces the whole point, so a later one at the same place overrides the
// supports and loads of an earlier one.
Truss TrussOfBars(const std::vector<BarEnds>& bars, const std::vector<TrussPoint>& conditions) {
  Truss t;
  // Coordinates must be exactly equal for two bars to share a point.
  auto pointAt = [&t](float x, float y) {
    for (std::size_t k = 0; k < t.points.size(); ++k) {
      if (t.points[k].x == x && t.points[k].y == y) return static_cast<int>(k);
    }
    t.points.push_back(Free(x, y));
    return static_cast<int>(t.points.size()) - 1;
  };
  for (const BarEnds& bar : bars) {
    const int a = pointAt(bar.x1, bar.y1);
    const int b = pointAt(bar.x2, bar.y2);
    t.members.push_back({a, b, bar.E, bar.A});
  }
  for (const TrussPoint& c : conditions) {
    auto same = [&c](const TrussPoint& p) { return p.x == c.x && p.y == c.y; };
    const auto point = std::find_if(t.points.begin(), t.points.end(), same);
    if (point == t.points.end()) {
      throw std::invalid_argument("no bar ends at (" + std::to_string(c.x) + ", " +
                                  std::to_string(c.y) + ")");
    }
    *point = c;
  }
  return t;
}

TrussPoint Pin(float x, float y) {
  return {x, y, true, true};
}

TrussPoint RollerY(float x, float y) {
  return {x, y, false, true};
}

TrussPoint Free(float x, float y) {
  return {x, y};
}

// Starts from a triangle and ties each further point to both ends of an existing member, which
// keeps the truss rigid without spare bars. With n points there are 2n - 3 members: 5 points give
// 7, and with the three support directions that makes 10, one for each of the 10 displacements. A
// count below 3 still gives the triangle.
Truss RandomRigidTruss(std::mt19937& random, int pointCount) {
  Truss t;
  const int size = 4 + pointCount;
  auto point = [&] { return TrussPoint{Eighths(random, 0, size), Eighths(random, 0, size)}; };
  while (t.points.size() < 3) {
    t.points = {point(), point(), point()};
    if (SineAt(t.points[0], t.points[1], t.points[2]) < 0.3) t.points.clear();
  }
  t.members = {{0, 1}, {1, 2}, {2, 0}};
  while (static_cast<int>(t.points.size()) < pointCount) {
    // A copy, not a reference: members grows below while base is still in use.
    const TrussMember base =
        t.members[std::uniform_int_distribution<std::size_t>(0, t.members.size() - 1)(random)];
    const TrussPoint p = point();
    const TrussPoint& a = t.points[At(base.a)];
    const TrussPoint& b = t.points[At(base.b)];
    // New points keep a distance of at least 1 from the others. This is tested before the sine,
    // which needs p apart from a and b.
    const bool taken = std::any_of(t.points.begin(), t.points.end(), [&](const TrussPoint& q) {
      return std::hypot(q.x - p.x, q.y - p.y) < 1;
    });
    // Two new bars almost in line would hardly hold the point sideways, so such a place is thrown
    // away and another one drawn.
    if (taken || SineAt(p, a, b) < 0.3) continue;
    const int k = static_cast<int>(t.points.size());
    t.points.push_back(p);
    t.members.push_back({k, base.a});
    t.members.push_back({base.b, k});
  }
  std::uniform_real_distribution<double> area(0.5, 2);
  for (TrussMember& m : t.members) {
    // Rounded to thousandths so that the area has a short decimal form.
    m.A = static_cast<float>(std::round(area(random) * 1000) / 1000);
    // Turning members round and shuffling them changes the numbering MakeTables will give, but not
    // the shape.
    if (random() % 2) std::swap(m.a, m.b);
  }
  std::shuffle(t.members.begin(), t.members.end(), random);

  // Pin at the leftmost point, roller at the rightmost: the roller then holds the
  // turn about the pin.
  auto byX = [](const TrussPoint& p, const TrussPoint& q) { return p.x < q.x; };
  TrussPoint& pin = *std::min_element(t.points.begin(), t.points.end(), byX);
  pin.fixedX = pin.fixedY = true;
  std::max_element(t.points.begin(), t.points.end(), byX)->fixedY = true;
  std::uniform_int_distribution<int> load(-20, 20);
  for (TrussPoint& p : t.points) {
    // Loads are multiples of 500 from -10000 to 10000. About half the directions are left out, and
    // a drawn load can also be 0.
    if (random() % 2) p.loadX = static_cast<float>(load(random) * 500);
    if (random() % 2) p.loadY = static_cast<float>(load(random) * 500);
  }
  return t;
}

// Verticals, horizontals and one diagonal per panel. Lattice(2, 1, panel) has 3 + 4 + 2 = 9
// members on 6 points. The whole left column is fixed, and each point of the right column carries
// -1000 in y.
Truss Lattice(int columns, int rows, float panel) {
  Truss t;
  std::map<std::pair<int, int>, int> index;
  auto at = [&](int i, int j) {
    // The current point count is offered as the index; if the place is already known, emplace
    // keeps the old index and added is false.
    auto [it, added] = index.emplace(std::make_pair(i, j), static_cast<int>(t.points.size()));
    if (added) {
      TrussPoint p{static_cast<float>(i) * panel, static_cast<float>(j) * panel};
      p.fixedX = p.fixedY = i == 0;
      if (i == columns) p.loadY = -1000;
      t.points.push_back(p);
    }
    return it->second;
  };
  // Braces evaluate from left to right, so the first end gets its point index before the second.
  auto add = [&](int i1, int j1, int i2, int j2) { t.members.push_back({at(i1, j1), at(i2, j2)}); };
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j < rows; ++j) add(i, j, i, j + 1);
    // The last column has verticals only, since no panel follows it.
    if (i == columns) break;
    for (int j = 0; j <= rows; ++j) add(i, j, i + 1, j);
    for (int j = 0; j < rows; ++j) add(i, j, i + 1, j + 1);
  }
  return t;
}

double MachineMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  // 0 stands for an amount the system does not tell.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

Truss SeparateBarsBeyond(double bytes) {
  // Each bar has two free points and so four equations. For 6.4E+9 bytes the root is 40000, which
  // gives 10000 + 100 bars and 40400 equations; their square times 4 bytes is about 6.53E+9, above
  // the amount asked for.
  const int barCount = static_cast<int>(std::sqrt(bytes / 4) / 4) + 100;
  Truss t;
  for (int i = 1; i <= barCount; ++i) {
    const int a = static_cast<int>(t.points.size());
    // Bar i runs from 2i to 2i + 1 on the x axis, which leaves a gap of 1 before the next, so no
    // two bars share a point.
    t.points.push_back(Free(static_cast<float>(2 * i), 0));
    t.points.push_back(Free(static_cast<float>(2 * i + 1), 0));
    t.members.push_back({a, a + 1});
  }
  return t;
}

// Nodes are numbered as the members first use them, start before end, and not in the order of the
// points. A point that no member uses gets no node and keeps 0 in nodeOfPoint.
TrussTables MakeTables(const Truss& truss) {
  TrussTables t;
  const int n = static_cast<int>(truss.members.size());
  t.bars.n = n;
  t.bars.Create(n + 10);
  t.nodeOfPoint.assign(truss.points.size(), 0);
  // The entry for slot 0 makes size() the next free node number.
  std::vector<int> pointOfNode{-1};
  t.nodes.startNode.assign(At(n + 1), 0);
  t.nodes.endNode.assign(At(n + 1), 0);
  auto node = [&](int point) {
    int& k = t.nodeOfPoint[At(point)];
    if (k == 0) {
      k = static_cast<int>(pointOfNode.size());
      pointOfNode.push_back(point);
    }
    return k;
  };
  for (int i = 1; i <= n; ++i) {
    const TrussMember& m = truss.members[At(i - 1)];
    const TrussPoint& a = truss.points[At(m.a)];
    const TrussPoint& b = truss.points[At(m.b)];
    t.bars.x1[At(i)] = a.x;
    t.bars.y1[At(i)] = a.y;
    t.bars.x2[At(i)] = b.x;
    t.bars.y2[At(i)] = b.y;
    t.bars.E[At(i)] = m.E;
    t.bars.A[At(i)] = m.A;
    t.nodes.startNode[At(i)] = node(m.a);
    t.nodes.endNode[At(i)] = node(m.b);
  }
  NodeTable& nodes = t.nodes;
  nodes.nodeCount = static_cast<int>(pointOfNode.size()) - 1;
  const std::size_t slots = pointOfNode.size();
  nodes.nodeX.assign(slots, 0);
  nodes.nodeY.assign(slots, 0);
  nodes.freeX.assign(slots, 0);
  nodes.freeY.assign(slots, 0);
  nodes.loadX.assign(slots, 0);
  nodes.loadY.assign(slots, 0);
  SolverTables& s = t.numbering;
  s.dofX.assign(slots, 0);
  s.dofY.assign(slots, 0);
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    const TrussPoint& p = truss.points[At(pointOfNode[At(k)])];
    nodes.nodeX[At(k)] = p.x;
    nodes.nodeY[At(k)] = p.y;
    nodes.freeX[At(k)] = p.fixedX ? 0 : 1;
    nodes.freeY[At(k)] = p.fixedY ? 0 : 1;
    nodes.loadX[At(k)] = p.loadX;
    nodes.loadY[At(k)] = p.loadY;
    // Equations are numbered node by node, x before y, and a fixed direction keeps 0. With node 1
    // pinned, node 2 free and node 3 fixed in y, dofX is 0, 1, 3 and dofY is 0, 2, 0 for nodes 1
    // to 3.
    if (!p.fixedX) s.dofX[At(k)] = ++s.dofCount;
    if (!p.fixedY) s.dofY[At(k)] = ++s.dofCount;
  }
  return t;
}

// Bar k of the list goes to slot k + 1, as the table counts from 1.
BarTable BarTableOf(const std::vector<BarEnds>& bars) {
  BarTable table;
  const int n = static_cast<int>(bars.size());
  table.Create(n);
  table.n = n;
  for (int i = 1; i <= n; ++i) {
    const BarEnds& b = bars[At(i - 1)];
    table.x1[At(i)] = b.x1;
    table.y1[At(i)] = b.y1;
    table.x2[At(i)] = b.x2;
    table.y2[At(i)] = b.y2;
    table.E[At(i)] = b.E;
    table.A[At(i)] = b.A;
  }
  return table;
}

// Writes E, A and the bar count, the bars, a flag, the supports and the loads, one record per
// line. Node numbers are those of MakeTables, so a test can compare the two directly.
std::string StructureFileFor(const Truss& truss) {
  const TrussTables t = MakeTables(truss);
  std::string text;
  auto line = [&](const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += ",";
      text += NumberText(values[i]);
    }
    text += "\r\n";
  };
  line({2.1E+11f});
  line({1});
  line({static_cast<float>(t.bars.n)});
  for (int i = 1; i <= t.bars.n; ++i) {
    line({t.bars.x1[At(i)], t.bars.y1[At(i)], t.bars.x2[At(i)], t.bars.y2[At(i)], t.bars.E[At(i)],
          t.bars.A[At(i)]});
  }
  line({1});
  // The count goes first, then one node number per line; with nothing fixed the list is just a 0.
  auto list = [&](const std::vector<int>& free) {
    std::vector<int> fixed;
    for (int k = 1; k <= t.nodes.nodeCount; ++k) {
      if (free[At(k)] == 0) fixed.push_back(k);
    }
    line({static_cast<float>(fixed.size())});
    for (int k : fixed) line({static_cast<float>(k)});
  };
  list(t.nodes.freeX);
  list(t.nodes.freeY);
  // Collected apart because both counts must stand in the file before the first load line. Zero
  // loads are neither counted nor written.
  std::string loads;
  int xCount = 0, yCount = 0;
  for (int k = 1; k <= t.nodes.nodeCount; ++k) {
    if (t.nodes.loadX[At(k)] != 0) {
      ++xCount;
      loads += "x," + NumberText(static_cast<float>(k)) + "," + NumberText(t.nodes.loadX[At(k)]) +
               "\r\n";
    }
    if (t.nodes.loadY[At(k)] != 0) {
      ++yCount;
      loads += "y," + NumberText(static_cast<float>(k)) + "," + NumberText(t.nodes.loadY[At(k)]) +
               "\r\n";
    }
  }
  line({static_cast<float>(xCount)});
  line({static_cast<float>(yCount)});
  return text + loads;
}

}  // namespace truss::testing
