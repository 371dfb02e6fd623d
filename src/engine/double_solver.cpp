#include "engine/double_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/fault.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The equation numbers of a bar's four element directions.
void CodeNumbers(const NodeTable& nodes, const SolverTables& numbering, int bar, int code[4]) {
  const int start = nodes.startNode[At(bar)];
  const int end = nodes.endNode[At(bar)];
  code[0] = numbering.dofX[At(start)];
  code[1] = numbering.dofY[At(start)];
  code[2] = numbering.dofX[At(end)];
  code[3] = numbering.dofY[At(end)];
}

// Element displacements x1, y1, x2, y2 of a bar, 0 for a supported direction.
void ElementDisplacements(const DoubleBar& bar, const std::vector<double>& displacement,
                          double u[4]) {
  for (int a = 0; a < 4; ++a) u[a] = displacement[At(bar.code[a])];
}

bool Finite(double value) {
  return std::isfinite(value);
}

}  // namespace

DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar) {
  const std::size_t i = At(bar);
  DoubleBar result;
  const double x1 = bars.x1[i], y1 = bars.y1[i], x2 = bars.x2[i], y2 = bars.y2[i];
  result.length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  if (result.length == 0) throw Fault("Division by zero");
  // Oriented from the left end to the right end; a vertical bar from end 1.
  const bool reversed = x2 < x1;
  const double dx = reversed ? x1 - x2 : x2 - x1;
  const double dy = reversed ? y1 - y2 : y2 - y1;
  result.cosine = dx / result.length;
  result.sine = dy / result.length;
  result.k = static_cast<double>(bars.E[i]) * static_cast<double>(bars.A[i]) / result.length;
  CodeNumbers(nodes, numbering, bar, result.code);
  return result;
}

double ElementStiffness(const DoubleBar& bar, int row, int column) {
  // Direction terms of the element order x1, y1, x2, y2; end 2 with the other sign.
  const double d[4] = {bar.cosine, bar.sine, -bar.cosine, -bar.sine};
  return bar.k * d[row] * d[column];
}

SkylineMatrix::SkylineMatrix(std::vector<int> top) : top_(std::move(top)) {
  if (top_.empty()) top_.push_back(0);
  start_.assign(top_.size() + 1, 0);
  std::size_t next = 0;
  for (std::size_t j = 1; j < top_.size(); ++j) {
    start_[j] = next;
    next += static_cast<std::size_t>(static_cast<int>(j) - top_[j] + 1);
  }
  start_[top_.size()] = next;
  values_.assign(next, 0.0);
}

double SkylineMatrix::Get(int i, int j) const {
  if (i > j) std::swap(i, j);
  if (i < Top(j)) return 0;
  return At(i, j);
}

SkylineMatrix AssembleDoubleStiffness(const BarTable& bars, const NodeTable& nodes,
                                      const SolverTables& numbering, BarStiffness stiffness) {
  // Each column reaches up to the smallest equation number it shares a bar with.
  std::vector<int> top(At(numbering.dofCount + 1));
  for (int j = 1; j <= numbering.dofCount; ++j) top[At(j)] = j;
  for (int bar = 1; bar <= bars.n; ++bar) {
    int code[4];
    CodeNumbers(nodes, numbering, bar, code);
    int lowest = 0;
    for (int c : code) {
      if (c != 0 && (lowest == 0 || c < lowest)) lowest = c;
    }
    for (int c : code) {
      if (c != 0) top[At(c)] = std::min(top[At(c)], lowest);
    }
  }
  SkylineMatrix matrix(std::move(top));
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar element = MakeDoubleBar(bars, nodes, numbering, bar);
    if (stiffness == BarStiffness::Magnitude) element.k = std::abs(element.k);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        const int row = element.code[a];
        const int column = element.code[b];
        if (row == 0 || column == 0 || row > column) continue;
        matrix.At(row, column) += ElementStiffness(element, a, b);
      }
    }
  }
  return matrix;
}

Factorization FactorizeLdlt(SkylineMatrix& m, const Heartbeat& heartbeat) {
  const int size = m.Size();
  for (int j = 1; j <= size; ++j) {
    if (heartbeat) heartbeat();
    const int topJ = m.Top(j);
    // Column j of the upper triangle becomes G(i, j) = (L D)(j, i): reduce each
    // entry by the earlier rows it shares with column i.
    for (int i = topJ + 1; i < j; ++i) {
      const int from = std::max(m.Top(i), topJ);
      double sum = m.At(i, j);
      for (int r = from; r < i; ++r) sum -= m.At(r, i) * m.At(r, j);
      m.At(i, j) = sum;
    }
    const double diagonal = m.At(j, j);
    double pivot = diagonal;
    for (int i = topJ; i < j; ++i) {
      const double g = m.At(i, j);
      const double l = g / m.At(i, i);
      m.At(i, j) = l;
      pivot -= g * l;
    }
    if (!Finite(pivot)) return {Factorization::Status::NotFinite, j};
    if (diagonal == 0 || pivot < 0 || pivot <= kPivotFraction * diagonal) {
      return {Factorization::Status::Mechanism, j};
    }
    m.At(j, j) = pivot;
  }
  return {};
}

void SolveFactorized(const SkylineMatrix& m, std::vector<double>& x) {
  const int size = m.Size();
  // L z = rhs, then D y = z, then L^T x = y.
  for (int j = 1; j <= size; ++j) {
    double sum = x[At(j)];
    for (int r = m.Top(j); r < j; ++r) sum -= m.At(r, j) * x[At(r)];
    x[At(j)] = sum;
  }
  for (int j = 1; j <= size; ++j) x[At(j)] /= m.At(j, j);
  for (int j = size; j >= 1; --j) {
    const double xj = x[At(j)];
    for (int r = m.Top(j); r < j; ++r) x[At(r)] -= m.At(r, j) * xj;
  }
}

namespace {

// Solves the signed stiffness (bars of negative modulus among them) by Gaussian
// elimination with partial pivoting on the full matrix: such a matrix need not
// be definite, and LDL^T in equation order could meet a zero pivot of a regular
// matrix.  Only hand-made files hold such bars, so the dense cost is no concern
// of an ordinary structure.  `rhs` becomes the solution; false when the matrix
// is singular (the bars' stiffnesses cancel).
bool SolveSigned(const SkylineMatrix& k, std::vector<double>& rhs, const Heartbeat& heartbeat) {
  const std::size_t n = At(k.Size());
  std::vector<double> a(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      a[i * n + j] = k.Get(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
    }
  }
  double largest = 0;
  for (const double v : a) largest = std::max(largest, std::abs(v));
  std::vector<double> b(rhs.begin() + 1, rhs.end());
  for (std::size_t p = 0; p < n; ++p) {
    if (heartbeat) heartbeat();
    std::size_t pivot = p;
    for (std::size_t i = p + 1; i < n; ++i) {
      if (std::abs(a[i * n + p]) > std::abs(a[pivot * n + p])) pivot = i;
    }
    if (!(std::abs(a[pivot * n + p]) > kPivotFraction * largest)) return false;
    if (pivot != p) {
      std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(p * n),
                       a.begin() + static_cast<std::ptrdiff_t>((p + 1) * n),
                       a.begin() + static_cast<std::ptrdiff_t>(pivot * n));
      std::swap(b[p], b[pivot]);
    }
    for (std::size_t i = p + 1; i < n; ++i) {
      const double f = a[i * n + p] / a[p * n + p];
      if (f == 0) continue;
      for (std::size_t j = p; j < n; ++j) a[i * n + j] -= f * a[p * n + j];
      b[i] -= f * b[p];
    }
  }
  for (std::size_t p = n; p-- > 0;) {
    double sum = b[p];
    for (std::size_t j = p + 1; j < n; ++j) sum -= a[p * n + j] * b[j];
    b[p] = sum / a[p * n + p];
  }
  std::copy(b.begin(), b.end(), rhs.begin() + 1);
  return true;
}

}  // namespace

DoubleSolution SolveDouble(const BarTable& bars, const NodeTable& nodes,
                           const SolverTables& numbering, const Heartbeat& heartbeat) {
  DoubleSolution solution;
  SkylineMatrix matrix = AssembleDoubleStiffness(bars, nodes, numbering, BarStiffness::Magnitude);
  solution.factorization = FactorizeLdlt(matrix, heartbeat);
  if (!solution.Solved()) return solution;

  // Loads of the free directions; a load on a supported direction plays no part.
  std::vector<double>& u = solution.displacement;
  u.assign(At(numbering.dofCount + 1), 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const int dx = numbering.dofX[At(q)];
    const int dy = numbering.dofY[At(q)];
    if (dx != 0) u[At(dx)] = nodes.loadX[At(q)];
    if (dy != 0) u[At(dy)] = nodes.loadY[At(q)];
  }
  // The factorization of the magnitudes is the structure's own unless a bar has
  // a negative stiffness.
  bool signedBar = false;
  for (int i = 1; i <= bars.n && !signedBar; ++i) {
    signedBar = static_cast<double>(bars.E[At(i)]) * bars.A[At(i)] < 0;
  }
  if (!signedBar) {
    SolveFactorized(matrix, u);
  } else if (!SolveSigned(AssembleDoubleStiffness(bars, nodes, numbering, BarStiffness::Signed), u,
                          heartbeat)) {
    solution.factorization = {Factorization::Status::Singular, 0};
    return solution;
  }
  u[0] = 0;

  const std::size_t slots = At(bars.n + 1);
  solution.barLength.assign(slots, 0.0);
  solution.axialU1.assign(slots, 0.0);
  solution.axialU2.assign(slots, 0.0);
  solution.barForce.assign(slots, 0.0);
  for (int bar = 1; bar <= bars.n; ++bar) {
    const DoubleBar element = MakeDoubleBar(bars, nodes, numbering, bar);
    double e[4];
    ElementDisplacements(element, u, e);
    double u1 = element.cosine * e[0] + element.sine * e[1];
    double u2 = element.cosine * e[2] + element.sine * e[3];
    // As in the program: u1 belongs to the bar's left end.
    if (bars.x2[At(bar)] < bars.x1[At(bar)]) std::swap(u1, u2);
    solution.barLength[At(bar)] = element.length;
    solution.axialU1[At(bar)] = u1;
    solution.axialU2[At(bar)] = u2;
    solution.barForce[At(bar)] = (u2 - u1) * element.k;
  }
  return solution;
}

NodeForces InternalNodeForces(const BarTable& bars, const NodeTable& nodes,
                              const SolverTables& numbering,
                              const std::vector<double>& displacement) {
  NodeForces forces;
  forces.x.assign(At(nodes.nodeCount + 1), 0.0);
  forces.y.assign(At(nodes.nodeCount + 1), 0.0);
  for (int bar = 1; bar <= bars.n; ++bar) {
    const DoubleBar element = MakeDoubleBar(bars, nodes, numbering, bar);
    double e[4];
    ElementDisplacements(element, displacement, e);
    double end[4] = {0, 0, 0, 0};
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) end[a] += ElementStiffness(element, a, b) * e[b];
    }
    const std::size_t start = At(nodes.startNode[At(bar)]);
    const std::size_t finish = At(nodes.endNode[At(bar)]);
    forces.x[start] += end[0];
    forces.y[start] += end[1];
    forces.x[finish] += end[2];
    forces.y[finish] += end[3];
  }
  return forces;
}

}  // namespace truss
