// The plain Gauss-Jordan sweep, exactly as the algorithm reads: every update from
// the pivot column to the load column of every row, and a row exchange whenever a
// pivot is exactly zero.  It is the reference whose bits the fast sweep
// (gauss_jordan.h) keeps.

#include <utility>

#include "base/fault.h"
#include "engine/elimination_entry.h"
#include "engine/solver.h"

namespace truss {

namespace {

// Exchanges row p with the rows below it, one after the other, until its pivot is
// nonzero.
void PlainExchange(GlobalMatrix& m, int n, int p, bool firstPivot) {
  int pivotRow = p;
  float* P = m.RowData(p);
  while (P[p] == 0) {
    ++pivotRow;
    if (pivotRow > n) throw SingularSystem{!firstPivot, p, pivotRow};
    float* R = m.RowData(pivotRow);
    for (int j = 1; j <= n + 1; ++j) std::swap(P[j], R[j]);
  }
}

void Beat(const Heartbeat& heartbeat) {
  if (heartbeat) heartbeat();
}

void PlainForward(GlobalMatrix& m, int n, int from, const Heartbeat& heartbeat) {
  for (int p = from; p <= n; ++p) {
    Beat(heartbeat);
    PlainExchange(m, n, p, false);
    float* P = m.RowData(p);
    const float v = P[p];
    for (int j = p; j <= n + 1; ++j) P[j] = Normalised(P[j], v);
    for (int i = p + 1; i <= n; ++i) {
      float* R = m.RowData(i);
      const float f = R[p];
      for (int j = p; j <= n + 1; ++j) R[j] = Eliminated(R[j], P[j], f);
    }
  }
}

void PlainBackward(GlobalMatrix& m, int n, int from, const Heartbeat& heartbeat) {
  for (int p = from; p >= 1; --p) {
    Beat(heartbeat);
    const float* P = m.RowData(p);
    for (int i = p - 1; i >= 1; --i) {
      float* R = m.RowData(i);
      const float f = R[p];
      for (int j = p; j <= n + 1; ++j) R[j] = Eliminated(R[j], P[j], f);
    }
  }
}

}  // namespace

void SolveEquationsPlain(SolverTables& solver) {
  GlobalMatrix& m = solver.matrix;
  const int n = m.DofCount();
  if (n == 0) return;
  PlainExchange(m, n, 1, true);
  PlainForward(m, n, 1, {});
  PlainBackward(m, n, n, {});
}

}  // namespace truss
