// Equation numbering, assembly with the 7-decimal rounding, loads and bar forces.
// The elimination itself is in gauss_jordan.cpp.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/real.h"
#include "engine/solver.h"

namespace truss {

float RoundTo7Decimals(float value) {
  // floorl on the extended value: |value| * 1E7 can be far beyond any integer type.
  const Extended scaled = static_cast<Extended>(value) * 1E7 + 0.5;
  return Store(Floor(scaled) / static_cast<Extended>(1E7));
}

void NumberDofs(const BarTable& bars, const NodeTable& nodes, SolverTables& solver) {
  const auto nodeSlots = static_cast<std::size_t>(nodes.nodeCount) + 1;
  solver.dofX.assign(nodeSlots, 0);
  solver.dofY.assign(nodeSlots, 0);
  // The flags hold only 0 and 1, so the number of directions numbered is the sum
  // of the flags; the counter is what sizes the matrix, so that no equation
  // number can lie outside it.
  int counter = 0;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const auto slot = static_cast<std::size_t>(q);
    solver.dofX[slot] = nodes.freeX[slot] != 0 ? ++counter : 0;
    solver.dofY[slot] = nodes.freeY[slot] != 0 ? ++counter : 0;
  }
  solver.dofCount = counter;

  solver.codeNumbers.assign(static_cast<std::size_t>(bars.n) + 1, std::array<int, 5>{});
  for (int i = 1; i <= bars.n; ++i) {
    const auto bar = static_cast<std::size_t>(i);
    const auto start = static_cast<std::size_t>(nodes.startNode[bar]);
    const auto end = static_cast<std::size_t>(nodes.endNode[bar]);
    solver.codeNumbers[bar] = {0, solver.dofX[start], solver.dofY[start], solver.dofX[end],
                               solver.dofY[end]};
  }
}

void AssembleGlobalMatrix(const BarTable& bars, const ElementTable& elements,
                          SolverTables& solver) {
  GlobalMatrix& matrix = solver.matrix;
  const int n = solver.dofCount;
  matrix.Create(n);
  // The pages of each row's band and of its load entry are first written here,
  // row after row, with the +0 every entry of the new matrix holds: a page first
  // read (as an addition reads its entry) is mapped to the system's page of
  // zeros and faulted in a second time when written.
  {
    std::vector<int> low(static_cast<std::size_t>(n) + 1, n + 1), high(low.size(), 0);
    for (int i = 1; i <= bars.n; ++i) {
      const auto& code = solver.codeNumbers[static_cast<std::size_t>(i)];
      int lo = n + 1, hi = 0;
      for (int a = 1; a <= 4; ++a) {
        const int c = code[static_cast<std::size_t>(a)];
        if (c == 0) continue;
        lo = std::min(lo, c);
        hi = std::max(hi, c);
      }
      for (int a = 1; a <= 4; ++a) {
        const auto c = static_cast<std::size_t>(code[static_cast<std::size_t>(a)]);
        if (c == 0) continue;
        low[c] = std::min(low[c], lo);
        high[c] = std::max(high[c], hi);
      }
    }
    constexpr int kPage = 4096 / static_cast<int>(sizeof(float));
    for (int r = 1; r <= n; ++r) {
      float* R = matrix.RowData(r);
      const auto slot = static_cast<std::size_t>(r);
      for (int j = low[slot]; j <= high[slot]; j += kPage) R[j] = 0.0f;
      if (low[slot] <= high[slot]) R[high[slot]] = 0.0f;
      R[n + 1] = 0.0f;
    }
  }
  for (int i = 1; i <= bars.n; ++i) {
    const auto& code = solver.codeNumbers[static_cast<std::size_t>(i)];
    const auto& K = elements.elementStiffness[static_cast<std::size_t>(i)];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        // Supported directions (equation 0) go to row or column 0, which nothing reads.
        float& entry = matrix(code[static_cast<std::size_t>(a)], code[static_cast<std::size_t>(b)]);
        entry = Store(static_cast<Extended>(entry) + K[a][b]);
        entry = RoundTo7Decimals(entry);
      }
    }
  }
}

void ApplyLoads(const NodeTable& nodes, SolverTables& solver) {
  const int loadColumn = solver.dofCount + 1;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const auto slot = static_cast<std::size_t>(q);
    // A zero load and a load on a supported direction (equation 0) are skipped;
    // the entry is assigned, not added to.
    const int dofX = solver.dofX[slot], dofY = solver.dofY[slot];
    if (static_cast<Extended>(nodes.loadX[slot]) * dofX != 0) {
      solver.matrix(dofX, loadColumn) = nodes.loadX[slot];
    }
    if (static_cast<Extended>(nodes.loadY[slot]) * dofY != 0) {
      solver.matrix(dofY, loadColumn) = nodes.loadY[slot];
    }
  }
}

void ComputeBarForces(const BarTable& bars, const NodeTable& nodes, const ElementTable& elements,
                      SolverTables& solver) {
  const auto slots = static_cast<std::size_t>(bars.n) + 1;
  solver.axialU1.assign(slots, 0.0f);
  solver.axialU2.assign(slots, 0.0f);
  solver.barForce.assign(slots, 0.0f);
  for (int i = 1; i <= bars.n; ++i) {
    const auto bar = static_cast<std::size_t>(i);
    const auto start = static_cast<std::size_t>(nodes.startNode[bar]);
    const auto end = static_cast<std::size_t>(nodes.endNode[bar]);
    const float elementDisplacement[5] = {
        0, solver.Displacement(solver.dofX[start]), solver.Displacement(solver.dofY[start]),
        solver.Displacement(solver.dofX[end]), solver.Displacement(solver.dofY[end])};
    const auto& T = elements.transform[bar];
    float u1 = 0, u2 = 0;
    for (int a = 1; a <= 4; ++a) {
      u1 = Store(static_cast<Extended>(elementDisplacement[a]) * T[1][a] + u1);
      u2 = Store(static_cast<Extended>(elementDisplacement[a]) * T[2][a] + u2);
    }
    // After the exchange u1 belongs to the bar's left end, as its orientation does.
    if (bars.x2[bar] < bars.x1[bar]) std::swap(u1, u2);
    solver.axialU1[bar] = u1;
    solver.axialU2[bar] = u2;
    // One expression, evaluated left to right in extended precision and stored once.
    const Extended stretchTimesEA =
        (static_cast<Extended>(u2) - u1) * static_cast<Extended>(bars.E[bar]) * bars.A[bar];
    solver.barForce[bar] = Store(Quotient(stretchTimesEA, elements.barLength[bar]));
  }
}

}  // namespace truss
