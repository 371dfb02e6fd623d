/*
 * Solves a truss densely in double precision from the same tables the program uses. Bar directions
 * and equation codes feed the stiffness matrix; the elimination turns it and the loads into
 * displacements, and these give the bar forces. The equation numbers come ready in the tables,
 * where 0 marks a fixed direction. A singular system shows as an empty result, which callers
 * detect by comparing sizes.
 */
#include "support/reference_solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace truss::testing {

namespace {

std::size_t At(int i) {
  return static_cast<std::size_t>(i);
}

// A float as the reference takes it: widened, or the fewest significant digits
// that read back to it, as a double.
double Number(float value, Numbers numbers) {
  // For 0.1f the widened value is about 0.10000000149, while the loop stops at one digit, "1e-01",
  // and gives the double 0.1. Nine significant digits identify a finite float, so the loop needs
  // no more than that.
  if (numbers == Numbers::AsHeld || value == 0) return value;
  char text[32];
  for (int digits = 1;; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) return std::strtod(text, nullptr);
  }
}

// Element direction terms x1, y1, x2, y2 of a bar, end 2 with the other sign.
void Directions(const BarTable& bars, int i, Numbers numbers, double& length, double d[4]) {
  // A bar from (0, 0) to (4, 3) has length 5 and d = -0.8, -0.6, 0.8, 0.6. The ends must differ,
  // since the length is a divisor.
  const double dx = Number(bars.x2[At(i)], numbers) - Number(bars.x1[At(i)], numbers);
  const double dy = Number(bars.y2[At(i)], numbers) - Number(bars.y1[At(i)], numbers);
  length = std::sqrt(dx * dx + dy * dy);
  const double c = dx / length, s = dy / length;
  d[0] = -c;
  d[1] = -s;
  d[2] = c;
  d[3] = s;
}

// Equation numbers in the same order as the direction terms: x and y of end 1, then x and y of end
// 2.
void Codes(const TrussTables& t, int i, int code[4]) {
  const int a = t.nodes.startNode[At(i)], b = t.nodes.endNode[At(i)];
  code[0] = t.numbering.dofX[At(a)];
  code[1] = t.numbering.dofY[At(a)];
  code[2] = t.numbering.dofX[At(b)];
  code[3] = t.numbering.dofY[At(b)];
}

}  // namespace

std::vector<std::vector<double>> DenseStiffness(const TrussTables& t, Numbers numbers) {
  const std::size_t size = At(t.numbering.dofCount);
  std::vector<std::vector<double>> k(size, std::vector<double>(size, 0.0));
  for (int i = 1; i <= t.bars.n; ++i) {
    double length, d[4];
    Directions(t.bars, i, numbers, length, d);
    const double stiffness =
        Number(t.bars.E[At(i)], numbers) * Number(t.bars.A[At(i)], numbers) / length;
    int code[4];
    Codes(t, i, code);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        // A fixed direction does not move, so its row and column are left out of the matrix.
        if (code[a] == 0 || code[b] == 0) continue;
        // Bars that meet at a node add to the same entries, hence the sum. The term is E * A /
        // length * d[a] * d[b].
        k[At(code[a] - 1)][At(code[b] - 1)] += stiffness * d[a] * d[b];
      }
    }
  }
  return k;
}

// Takes both arguments by value, because the elimination overwrites them.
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
    // The limit is relative to the largest entry of the matrix as given, so the units do not
    // matter. The negated comparison also rejects a pivot that is not a number.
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
  // The decrement in the condition lets an unsigned index run from n - 1 down to 0.
  for (std::size_t p = n; p-- > 0;) {
    double sum = rhs[p];
    for (std::size_t c = p + 1; c < n; ++c) sum -= m[p][c] * x[c];
    x[p] = sum / m[p][p];
  }
  return x;
}

ReferenceSolution ReferenceSolve(const TrussTables& t, Numbers numbers) {
  const NodeTable& nodes = t.nodes;
  const SolverTables& s = t.numbering;
  std::vector<double> f(At(s.dofCount), 0.0);
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    // Loads on fixed directions have no equation and are left out.
    if (s.dofX[At(k)] != 0) f[At(s.dofX[At(k)] - 1)] = Number(nodes.loadX[At(k)], numbers);
    if (s.dofY[At(k)] != 0) f[At(s.dofY[At(k)] - 1)] = Number(nodes.loadY[At(k)], numbers);
  }
  const std::vector<double> u = DenseSolve(DenseStiffness(t, numbers), f);
  ReferenceSolution r;
  // Singular system: all three lists stay empty. A truss with every direction fixed has size 0 on
  // both sides and goes on, with zero displacements and forces.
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
    Directions(t.bars, i, numbers, length, d);
    int code[4];
    Codes(t, i, code);
    // Lengthening along the bar from end 1 to end 2, whichever way it points.
    double stretch = 0;
    // The terms of end 1 carry the minus sign, so the sum is the movement of end 2 less that of
    // end 1 along the bar. A rigid shift gives 0, and lengthening is positive.
    for (int a = 0; a < 4; ++a) stretch += d[a] * value(code[a]);
    r.force[At(i)] =
        stretch * Number(t.bars.E[At(i)], numbers) * Number(t.bars.A[At(i)], numbers) / length;
  }
  return r;
}

double RelativeEnergy(const std::vector<std::vector<double>>& k, const std::vector<double>& u) {
  double energy = 0, scale = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    // The diagonal sum gives the scale, which makes the result independent of the size of both the
    // motion and the stiffness.
    scale += k[i][i] * u[i] * u[i];
    for (std::size_t j = 0; j < u.size(); ++j) energy += u[i] * k[i][j] * u[j];
  }
  // Only directions without any stiffness move: nothing is strained.
  if (scale == 0) return std::abs(energy);
  return std::abs(energy) / scale;
}

// Sets the chosen displacement to 1 and asks that the earlier equations carry no force. For k = 2,
// -1 / -1, 1 and equation 2 the leading block is 2 and the right side 1, so the motion is 0.5, 1.
std::vector<double> MotionOfEquation(const std::vector<std::vector<double>>& k, int equation) {
  const std::size_t j = At(equation - 1);
  std::vector<double> u(k.size(), 0.0);
  u[j] = 1;
  // The first equation has none before it to solve for.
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
