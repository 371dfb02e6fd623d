// The fast sweep's driver: the pivots in order, each eliminated alone (the
// single forward step) or with the next ones in a panel (panel_sweep.cpp), then
// the backward sweep, which settles the load column.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"
#include "engine/elimination_entry.h"
#include "engine/gauss_jordan.h"
#include "engine/row_update.h"
#include "engine/solver.h"

namespace truss {

void GaussJordan::Solve() {
  if (n_ == 0) return;
  negativeTail_.assign(static_cast<std::size_t>(n_) + 1, false);
  negativeZeroRow_.assign(static_cast<std::size_t>(n_) + 1, 0);
  for (int r = 1; r <= n_; ++r) TrackNegativeZeros(r, m_.RowFirst(r), RowEnd(r));
  Exchange(1, true);
  for (int p = 1; p <= n_;) {
    if (const int k = PanelSize(p); k > 1) {
      Panel(p, k);
      p += k;
      continue;
    }
    Beat();
    Exchange(p, false);
    ForwardStep(p);
    ++p;
  }
  Backward();
}

int GaussJordan::Threads() const {
  return tuning_.threads > 0 ? tuning_.threads : ThreadCount();
}

// R[j] <- R[j] - P[j] * f for j = from..to and for the load column, each as
// Eliminated gives it; the overflow is noted rather than thrown, so that rows
// may be updated on several threads.
RowUpdate GaussJordan::EliminateRow(float* R, const float* P, float f, int from, int to) const {
  RowUpdate update = EliminateSpan(R, P, f, from, to);
  update |= EliminateSpanExtended(R, P, f, n_ + 1, n_ + 1);
  return update;
}

void GaussJordan::ForwardStep(int p) {
  float* P = Row(p);
  const int load = n_ + 1;
  const int end = RowEnd(p);
  const float v = P[p];
  // The pivot row's own -0 (its zeros over a negative pivot) are allowed.
  for (int j = p; j <= end; ++j) P[j] = Normalised(P[j], v);
  P[load] = Normalised(P[load], v);
  if (v < 0) negativeTail_[static_cast<std::size_t>(p)] = true;
  if (!negativeZeros_.empty()) SettleNegativeZeros(p);
  const int last = ColumnEnd(p);
  int lastChanged = 0;
  bool overflow = false;
  // The rows' updates are independent of each other, so the rows may be shared
  // among threads: every entry gets the same operations in the same order, and
  // the bits do not depend on how many threads there are.
  // Row i's update: whether it had one, and whether a result overflowed.
  auto update = [&](int i) -> RowResult {
    float* R = Row(i);
    const float f = R[p];
    negativeZeroRow_[static_cast<std::size_t>(i)] = 0;
    if (f == 0) return {};
    const RowUpdate met = EliminateRow(R, P, f, p, end);
    // A result too small for a float that takes the sign of a negative one.
    if (met.negativeZero) negativeZeroRow_[static_cast<std::size_t>(i)] = 1;
    if (RowEnd(i) < end) RowEnd(i) = end;
    return {true, met};
  };
  const long long updates = static_cast<long long>(last - p) * (end - p + 2);
  if (updates >= tuning_.parallelUpdates) {
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(Threads()) reduction(max            \
                                                                           : lastChanged) \
    reduction(||                                                                          \
              : overflow)
#endif
    for (int i = p + 1; i <= last; ++i) {
      const RowResult result = update(i);
      if (result.updated) lastChanged = std::max(lastChanged, i);
      overflow = overflow || result.update.overflow;
    }
  } else {
    for (int i = p + 1; i <= last; ++i) {
      const RowResult result = update(i);
      if (result.updated) lastChanged = i;
      overflow = overflow || result.update.overflow;
    }
  }
  if (overflow) throw Fault("Overflow");
  for (int i = p + 1; i <= lastChanged; ++i) {
    if (negativeZeroRow_[static_cast<std::size_t>(i)]) TrackNegativeZeros(i, p, end);
  }
  for (int j = p; j <= end; ++j) ColumnEnd(j) = std::max(ColumnEnd(j), lastChanged);
}

// After the forward sweep row i is zero left of column i and holds its
// multipliers in columns i+1..RowEnd(i); the zeros beyond have one sign.
void GaussJordan::Backward() {
  const auto slots = static_cast<std::size_t>(n_) + 2;
  // The rows whose span ends at each column, and the first row whose span
  // reaches each column.
  std::vector<int> firstRow(slots, n_ + 1), endingHead(slots, 0), endingNext(slots, 0);
  for (int i = n_; i >= 1; --i) {
    const auto e = static_cast<std::size_t>(RowEnd(i));
    firstRow[e] = std::min(firstRow[e], i);
    endingNext[static_cast<std::size_t>(i)] = endingHead[e];
    endingHead[e] = i;
  }
  for (int c = n_ - 1; c >= 1; --c) {
    firstRow[static_cast<std::size_t>(c)] =
        std::min(firstRow[static_cast<std::size_t>(c)], firstRow[static_cast<std::size_t>(c) + 1]);
  }
  const int load = n_ + 1;
  // Among the final displacements of the equations after p: how many have the
  // sign bit set and how many do not.
  int negative = 0, positive = 0;
  for (int p = n_; p >= 1; --p) {
    Beat();
    // The rows whose span ends at p have now met every column beyond it.
    for (int i = endingHead[static_cast<std::size_t>(p)]; i != 0;
         i = endingNext[static_cast<std::size_t>(i)]) {
      float& L = Row(i)[load];
      const int differing = negativeTail_[static_cast<std::size_t>(i)] ? positive : negative;
      if (IsNegativeZero(L) && differing > 0) L = 0.0f;
    }
    const float* P = Row(p);
    const float x = P[load];
    if (std::signbit(x))
      ++negative;
    else
      ++positive;
    for (int i = p - 1; i >= firstRow[static_cast<std::size_t>(p)]; --i) {
      float* R = Row(i);
      const float f = R[p];
      if (f == 0) {
        if (p <= RowEnd(i) && IsNegativeZero(R[load]) && std::signbit(x) != std::signbit(f))
          R[load] = 0.0f;
        continue;
      }
      R[load] = Eliminated(R[load], x, f);
    }
  }
  // Columns 1..dofCount become the unit matrix, its zeros all +0.
  for (int r = 1; r <= n_; ++r) {
    float* R = Row(r);
    std::fill(R + r + 1, R + RowEnd(r) + 1, 0.0f);
    m_.rowFirst_[static_cast<std::size_t>(r)] = r;
    RowEnd(r) = r;
    ColumnEnd(r) = r;
  }
}

void SolveEquations(SolverTables& solver, const Heartbeat& heartbeat, const SweepTuning& tuning) {
  GaussJordan(solver.matrix, heartbeat, tuning).Solve();
}

}  // namespace truss
