#include "support/truss_models.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/number_text.h"

namespace truss::testing {

namespace {

std::size_t At(int i) {
  return static_cast<std::size_t>(i);
}

// The sine of the angle at p between the directions to a and to b.
double SineAt(const TrussPoint& p, const TrussPoint& a, const TrussPoint& b) {
  const double ax = a.x - p.x, ay = a.y - p.y, bx = b.x - p.x, by = b.y - p.y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  return std::abs(ax * by - ay * bx) / (la * lb);
}

float Eighths(std::mt19937& random, int low, int high) {
  return static_cast<float>(std::uniform_int_distribution<int>(low * 8, high * 8)(random)) / 8;
}

// Element direction terms x1, y1, x2, y2 of a bar, end 2 with the other sign.
void Directions(const BarTable& bars, int i, double& length, double d[4]) {
  const double dx = static_cast<double>(bars.x2[At(i)]) - bars.x1[At(i)];
  const double dy = static_cast<double>(bars.y2[At(i)]) - bars.y1[At(i)];
  length = std::sqrt(dx * dx + dy * dy);
  const double c = dx / length, s = dy / length;
  d[0] = -c;
  d[1] = -s;
  d[2] = c;
  d[3] = s;
}

void Codes(const TrussTables& t, int i, int code[4]) {
  const int a = t.nodes.startNode[At(i)], b = t.nodes.endNode[At(i)];
  code[0] = t.numbering.dofX[At(a)];
  code[1] = t.numbering.dofY[At(a)];
  code[2] = t.numbering.dofX[At(b)];
  code[3] = t.numbering.dofY[At(b)];
}

}  // namespace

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
    const TrussMember base =
        t.members[std::uniform_int_distribution<std::size_t>(0, t.members.size() - 1)(random)];
    const TrussPoint p = point();
    const TrussPoint& a = t.points[At(base.a)];
    const TrussPoint& b = t.points[At(base.b)];
    const bool taken = std::any_of(t.points.begin(), t.points.end(), [&](const TrussPoint& q) {
      return std::hypot(q.x - p.x, q.y - p.y) < 1;
    });
    if (taken || SineAt(p, a, b) < 0.3) continue;
    const int k = static_cast<int>(t.points.size());
    t.points.push_back(p);
    t.members.push_back({k, base.a});
    t.members.push_back({base.b, k});
  }
  std::uniform_real_distribution<double> area(0.5, 2);
  for (TrussMember& m : t.members) {
    m.A = static_cast<float>(std::round(area(random) * 1000) / 1000);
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
    if (random() % 2) p.loadX = static_cast<float>(load(random) * 500);
    if (random() % 2) p.loadY = static_cast<float>(load(random) * 500);
  }
  return t;
}

Truss Lattice(int columns, int rows, float panel) {
  Truss t;
  std::map<std::pair<int, int>, int> index;
  auto at = [&](int i, int j) {
    auto [it, added] = index.emplace(std::make_pair(i, j), static_cast<int>(t.points.size()));
    if (added) {
      TrussPoint p{static_cast<float>(i) * panel, static_cast<float>(j) * panel};
      p.fixedX = p.fixedY = i == 0;
      if (i == columns) p.loadY = -1000;
      t.points.push_back(p);
    }
    return it->second;
  };
  auto add = [&](int i1, int j1, int i2, int j2) { t.members.push_back({at(i1, j1), at(i2, j2)}); };
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j < rows; ++j) add(i, j, i, j + 1);
    if (i == columns) break;
    for (int j = 0; j <= rows; ++j) add(i, j, i + 1, j);
    for (int j = 0; j < rows; ++j) add(i, j, i + 1, j + 1);
  }
  return t;
}

TrussTables MakeTables(const Truss& truss) {
  TrussTables t;
  const int n = static_cast<int>(truss.members.size());
  t.bars.n = n;
  t.bars.Create(n + 10);
  t.nodeOfPoint.assign(truss.points.size(), 0);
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
    if (!p.fixedX) s.dofX[At(k)] = ++s.dofCount;
    if (!p.fixedY) s.dofY[At(k)] = ++s.dofCount;
  }
  return t;
}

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

std::vector<std::vector<double>> DenseStiffness(const TrussTables& t) {
  const std::size_t size = At(t.numbering.dofCount);
  std::vector<std::vector<double>> k(size, std::vector<double>(size, 0.0));
  for (int i = 1; i <= t.bars.n; ++i) {
    double length, d[4];
    Directions(t.bars, i, length, d);
    const double stiffness =
        static_cast<double>(t.bars.E[At(i)]) * static_cast<double>(t.bars.A[At(i)]) / length;
    int code[4];
    Codes(t, i, code);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        if (code[a] == 0 || code[b] == 0) continue;
        k[At(code[a] - 1)][At(code[b] - 1)] += stiffness * d[a] * d[b];
      }
    }
  }
  return k;
}

std::vector<double> DenseSolve(std::vector<std::vector<double>> m, std::vector<double> rhs) {
  const std::size_t n = rhs.size();
  double largest = 0;
  for (const auto& row : m) {
    for (double v : row) largest = std::max(largest, std::abs(v));
  }
  for (std::size_t p = 0; p < n; ++p) {
    std::size_t best = p;
    for (std::size_t r = p + 1; r < n; ++r) {
      if (std::abs(m[r][p]) > std::abs(m[best][p])) best = r;
    }
    if (!(std::abs(m[best][p]) > 1e-13 * largest)) return {};
    std::swap(m[p], m[best]);
    std::swap(rhs[p], rhs[best]);
    for (std::size_t r = p + 1; r < n; ++r) {
      const double f = m[r][p] / m[p][p];
      if (f == 0) continue;
      for (std::size_t c = p; c < n; ++c) m[r][c] -= f * m[p][c];
      rhs[r] -= f * rhs[p];
    }
  }
  std::vector<double> x(n);
  for (std::size_t p = n; p-- > 0;) {
    double sum = rhs[p];
    for (std::size_t c = p + 1; c < n; ++c) sum -= m[p][c] * x[c];
    x[p] = sum / m[p][p];
  }
  return x;
}

ReferenceSolution ReferenceSolve(const TrussTables& t) {
  const NodeTable& nodes = t.nodes;
  const SolverTables& s = t.numbering;
  std::vector<double> f(At(s.dofCount), 0.0);
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    if (s.dofX[At(k)] != 0) f[At(s.dofX[At(k)] - 1)] = nodes.loadX[At(k)];
    if (s.dofY[At(k)] != 0) f[At(s.dofY[At(k)] - 1)] = nodes.loadY[At(k)];
  }
  const std::vector<double> u = DenseSolve(DenseStiffness(t), f);
  ReferenceSolution r;
  if (u.size() != f.size()) return r;
  auto value = [&](int dof) { return dof == 0 ? 0.0 : u[At(dof - 1)]; };
  r.ux.assign(At(nodes.nodeCount + 1), 0.0);
  r.uy.assign(At(nodes.nodeCount + 1), 0.0);
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    r.ux[At(k)] = value(s.dofX[At(k)]);
    r.uy[At(k)] = value(s.dofY[At(k)]);
  }
  r.force.assign(At(t.bars.n + 1), 0.0);
  for (int i = 1; i <= t.bars.n; ++i) {
    double length, d[4];
    Directions(t.bars, i, length, d);
    int code[4];
    Codes(t, i, code);
    // Lengthening along the bar from end 1 to end 2, whichever way it points.
    double stretch = 0;
    for (int a = 0; a < 4; ++a) stretch += d[a] * value(code[a]);
    r.force[At(i)] = stretch * t.bars.E[At(i)] * t.bars.A[At(i)] / length;
  }
  return r;
}

double RelativeEnergy(const std::vector<std::vector<double>>& k, const std::vector<double>& u) {
  double energy = 0, scale = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    scale += k[i][i] * u[i] * u[i];
    for (std::size_t j = 0; j < u.size(); ++j) energy += u[i] * k[i][j] * u[j];
  }
  // Only directions without any stiffness move: nothing is strained.
  if (scale == 0) return std::abs(energy);
  return std::abs(energy) / scale;
}

std::vector<double> MotionOfEquation(const std::vector<std::vector<double>>& k, int equation) {
  const std::size_t j = At(equation - 1);
  std::vector<double> u(k.size(), 0.0);
  u[j] = 1;
  if (j == 0) return u;
  std::vector<std::vector<double>> lead(j, std::vector<double>(j));
  std::vector<double> rhs(j);
  for (std::size_t r = 0; r < j; ++r) {
    for (std::size_t c = 0; c < j; ++c) lead[r][c] = k[r][c];
    rhs[r] = -k[r][j];
  }
  const std::vector<double> earlier = DenseSolve(lead, rhs);
  if (earlier.size() != j) return {};
  std::copy(earlier.begin(), earlier.end(), u.begin());
  return u;
}

}  // namespace truss::testing
