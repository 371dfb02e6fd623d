// The fast sweep's panels.  Where the band is wide, a panel of pivots p..p+k-1 is eliminated
// together over the rectangle of the rows p..L and the columns p..E that any of
// its steps can reach (L: the last row that may hold a nonzero in the panel's
// columns, E: the last column that may hold one in those rows; neither grows
// during the panel, since fill-in and exchanges stay inside them).  Inside the
// rectangle every update of the plain sweep is done (an update that can change
// nothing, a zero multiplier over a part of the row without -0, is skipped), so
// the entries there come out exactly as the plain sweep leaves them, with no -0
// to follow; outside it nothing changes but the -0 below the pivot, settled step
// by step as in a single step.  The panel's columns are eliminated first, pivot
// by pivot, keeping each row's multipliers; the rest of each row then takes the
// panel's updates tile by tile, each entry its k updates one after the other in
// pivot order, while the tile and the pivot rows stay in cache.  A step that
// would meet a singular pivot or an overflow in the panel's columns meets it
// there, at the same step as the plain sweep; the updates of the steps before it
// are then completed first, so that an overflow among them is told, as the plain
// sweep would tell it.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "engine/elimination_entry.h"
#include "engine/gauss_jordan.h"
#include "engine/row_update.h"
#include "engine/solver.h"

namespace truss {

namespace {

inline std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// Whether row R holds a -0 in columns from..to.
inline bool HoldsNegativeZero(const float* R, int from, int to) {
  for (int j = from; j <= to; ++j) {
    if (IsNegativeZero(R[j])) return true;
  }
  return false;
}

}  // namespace

// The pivots eliminated together from p: a whole panel where the rows and the
// columns that its first step reaches are wide and reach about as far as the
// panel's rectangle; else 1.
int GaussJordan::PanelSize(int p) {
  const int k = tuning_.panel;
  if (k < 2 || p + k - 1 > n_) return 1;
  const int reach = tuning_.panelReach;
  if (ColumnEnd(p) - p < reach || RowEnd(p) - p < reach) return 1;
  int last = 0;
  for (int c = p; c < p + k; ++c) last = std::max(last, ColumnEnd(c));
  int end = 0;
  for (int r = p; r <= last; ++r) end = std::max(end, RowEnd(r));
  if (2 * (ColumnEnd(p) - p) < last - p || 2 * (RowEnd(p) - p) < end - p) return 1;
  return k;
}

// Row i's updates of the panel's steps 0..steps-1 in columns from..end and in
// the load column, tile by tile.  A step with a zero multiplier is skipped in a
// tile that holds no -0: there it changes nothing.  Only a row that held a -0
// there as the panel began is searched for one.
RowUpdate GaussJordan::UpdateRest(int i, int steps, int from, int end) {
  constexpr int kTile = 512;
  float* R = Row(i);
  const int load = n_ + 1;
  bool zeroMultiplier = false;
  for (int t = 0; t < steps; ++t) zeroMultiplier |= Multiplier(i, t) == 0;
  const bool search = zeroMultiplier && restHeldNegativeZero_[At(i - panelFirst_)];
  RowUpdate result;
  for (int j0 = from; j0 <= end; j0 += kTile) {
    const int j1 = std::min(end, j0 + kTile - 1);
    bool negativeZero = search && HoldsNegativeZero(R, j0, j1);
    for (int t = 0; t < steps; ++t) {
      const float f = Multiplier(i, t);
      if (f == 0 && !negativeZero) continue;
      const RowUpdate u = EliminateSpan(R, Row(panelFirst_ + t), f, j0, j1);
      negativeZero |= u.negativeZero;
      result |= u;
    }
  }
  for (int t = 0; t < steps; ++t) {
    const float f = Multiplier(i, t);
    if (f == 0 && !IsNegativeZero(R[load])) continue;
    result |= EliminateSpanExtended(R, Row(panelFirst_ + t), f, load, load);
  }
  return result;
}

// The rows first..last take the updates of the panel's steps 0..steps-1 beyond
// its columns, shared among the threads; a -0 stored is followed from then on.
void GaussJordan::UpdateRows(int first, int last, int steps, int end) {
  const int from = panelFirst_ + tuning_.panel;
  constexpr int kRowsBetweenBeats = 256;
  for (int r0 = first; r0 <= last; r0 += kRowsBetweenBeats) {
    Beat();
    const int r1 = std::min(last, r0 + kRowsBetweenBeats - 1);
    bool overflow = false;
    const long long updates =
        static_cast<long long>(r1 - r0 + 1) * (end - from + 2) * static_cast<long long>(steps);
    const int threads = updates >= tuning_.parallelUpdates ? Threads() : 1;
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads) reduction(|| : overflow)
#endif
    for (int i = r0; i <= r1; ++i) {
      const RowUpdate u = UpdateRest(i, steps, from, end);
      overflow = overflow || u.overflow;
      negativeZeroRow_[static_cast<std::size_t>(i)] = u.negativeZero ? 1 : 0;
    }
    (void)threads;
    if (overflow) throw Fault("Overflow");
  }
}

// The rows' pages in columns from..to, first written here on one thread: a
// page of the matrix is given its memory when it is first written, and pages
// first written on many threads at once keep them waiting on each other.
// Each entry written is rewritten with its own value.
void GaussJordan::FaultInPages(int firstRow, int lastRow, int from, int to) {
  constexpr int kPage = 4096 / static_cast<int>(sizeof(float));
  for (int i = firstRow; i <= lastRow; ++i) {
    volatile float* R = Row(i);
    for (int j = from; j <= to; j += kPage) R[j] = R[j];
    R[to] = R[to];
  }
}

// Pivots p..p+k-1 together (see the head of this file).
void GaussJordan::Panel(int p, int k) {
  int last = 0;
  for (int c = p; c < p + k; ++c) last = std::max(last, ColumnEnd(c));
  int end = 0;
  for (int r = p; r <= last; ++r) end = std::max(end, RowEnd(r));
  const int load = n_ + 1;
  const int rest = p + k;  // the first column beyond the panel's

  // The -0 of the rectangle's rows come out exact; they are found again after.
  panelFirst_ = p;
  panelRows_ = last - p + 1;
  restHeldNegativeZero_.assign(At(panelRows_), 0);
  std::erase_if(negativeZeros_, [&](const std::pair<int, int>& z) {
    if (z.first < p || z.first > last) return false;
    if (z.second >= rest && z.second <= end) restHeldNegativeZero_[At(z.first - p)] = 1;
    return true;
  });
  multipliers_.assign(static_cast<std::size_t>(panelRows_) * static_cast<std::size_t>(k), 0.0f);
  struct PanelDone {
    int& rows;
    ~PanelDone() { rows = 0; }
  } done{panelRows_};

  for (int t = 0; t < k; ++t) {
    const int q = p + t;
    Beat();
    try {
      Exchange(q, false);
    } catch (const SingularSystem&) {
      // The plain sweep has done every update of the steps before q.
      UpdateRows(q, last, t, end);
      throw;
    }
    float* P = Row(q);
    // The pivot row takes the panel's earlier updates beyond its columns.
    const RowUpdate pending = UpdateRest(q, t, rest, end);
    if (pending.overflow) throw Fault("Overflow");
    const float v = P[q];
    // Over a negative pivot the row's zeros become -0 up to E: the rest of the
    // panel reads them, so they are stored, inside the row's span.
    if (v < 0) {
      RowEnd(q) = end;
      negativeTail_[static_cast<std::size_t>(q)] = true;
    }
    const int pivotEnd = RowEnd(q);
    for (int j = q; j <= pivotEnd; ++j) P[j] = Normalised(P[j], v);
    P[load] = Normalised(P[load], v);
    if (!negativeZeros_.empty()) SettleNegativeZeros(q);

    // The rows below: their multiplier, and the panel's columns updated.
    const int panelEnd = std::min(p + k - 1, end);
    int lastChanged = 0;
    bool overflow = false;
    const long long updates = static_cast<long long>(last - q) * (panelEnd - q + 1);
    const int threads = updates >= tuning_.parallelUpdates ? Threads() : 1;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(threads) reduction(max            \
                                                                         : lastChanged) \
    reduction(||                                                                        \
              : overflow)
#endif
    for (int i = q + 1; i <= last; ++i) {
      float* R = Row(i);
      const float f = R[q];
      Multiplier(i, t) = f;
      if (f != 0) {
        lastChanged = std::max(lastChanged, i);
        if (RowEnd(i) < pivotEnd) RowEnd(i) = pivotEnd;
      }
      overflow = EliminateSpan(R, P, f, q, panelEnd).overflow || overflow;
    }
    (void)threads;
    if (overflow) throw Fault("Overflow");
    for (int j = q; j <= pivotEnd; ++j) ColumnEnd(j) = std::max(ColumnEnd(j), lastChanged);
  }

  FaultInPages(rest, last, rest, end);
  UpdateRows(rest, last, k, end);
  for (int i = rest; i <= last; ++i) {
    if (negativeZeroRow_[static_cast<std::size_t>(i)]) TrackNegativeZeros(i, rest, RowEnd(i));
  }
}

}  // namespace truss
