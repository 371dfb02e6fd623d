// Gauss-Jordan elimination of the augmented global matrix with a row exchange
// whenever a pivot is exactly zero.  Two sweeps give the same bits: the plain one
// updates every entry from the pivot column to the load column; the fast one
// updates only the spans of the rows and columns that may hold a nonzero, so that
// a banded model costs about dofCount x band^2 instead of dofCount^3.
//
// Why the fast sweep gives the plain sweep's bits.  An update a <- a - b*f whose
// b or f is a zero (of either sign), and a division a <- a / v of a zero a, leave
// every nonzero a as it is and give a zero from a zero; only the sign of that
// zero depends on the signs of the zeros involved.  The updates that are done
// give the same nonzero results whatever the signs of the zeros (a zero a gives
// exactly -b*f; a result too small for a float takes the sign of the exact one).
// So skipping such updates keeps every nonzero value and every zero/nonzero
// pattern, hence every pivot test, row exchange, overflow and division of the
// plain sweep; what is left is the sign of the zeros, which the load column (the
// displacements) shows.
//
// A -0 arises only as a stored result: dividing a zero of the pivot row by a
// negative pivot, or a result too small for a float (round-off residue of the
// fill-in of a wide band times a small multiplier), or it stands in the given
// matrix.  The assembled matrix holds none (the 7-decimal rounding gives +0,
// untouched entries are +0, a zero load is not assigned).
// 1. Forward.  Every skipped update of a row below the pivot leaves a +0 as +0
//    (+0 - (+-0) = +0), whatever the signs of the pivot row's zeros.  A negative
//    pivot turns the zeros of its row to -0: inside the row's span they are
//    stored, beyond it the row keeps a mark (its zeros there are -0).  Pivot rows
//    are not changed again by the forward sweep.  The -0 below the pivot are few
//    and followed one by one: a skipped update a - b*f of a -0 gives +0 exactly
//    when b*f is -0 (b and f of different signs), which is applied to each at each
//    step, with the multipliers as they were before the step; a performed update
//    gives its own result, and a new -0 it stores is followed from then on.
// 2. Backward.  The step for pivot p reads f = (row i, column p) of the rows above
//    as the forward sweep left it (the step for p' changes only columns p'.. of
//    the rows above p') and changes, of what is read later, only the load entry
//    L of row i: L <- L - x_p * f with x_p the final displacement of p.  For a zero
//    f this changes L only when L = -0: it becomes +0 when x_p * f is -0, that is
//    when the signs of x_p and f differ.  Inside a row's span the fast sweep does
//    exactly that; the columns beyond the span come first in the plain order and
//    all hold the row's one zero sign, so their effect is settled in one test:
//    L stays -0 only when every x_p there has the sign of those zeros.
// 3. The plain sweep leaves columns 1..dofCount as the unit matrix with +0 zeros
//    (each eliminated entry becomes f - 1 * f = +0); the fast sweep writes them so.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "base/fault.h"
#include "base/real.h"
#include "engine/row_update.h"
#include "engine/solver.h"

namespace truss {

namespace {

inline float Eliminated(float a, float b, float f) {
  return Store(static_cast<Extended>(a) - static_cast<Extended>(b) * f);
}

inline float Normalised(float a, float v) {
  return Store(Quotient(a, v));
}

inline std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

inline bool IsNegativeZero(float x) {
  return x == 0 && std::signbit(x);
}

// ---- the plain sweep, exactly as the algorithm reads ----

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

// The fast sweep.  Per row the last column (of 1..dofCount) that may hold a
// nonzero, per column the last row that may; both follow the row exchanges and
// the fill-in.  The load column is always updated.
//
// Panels.  Where the band is wide, a panel of pivots p..p+k-1 is eliminated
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

class GaussJordan {
 public:
  GaussJordan(GlobalMatrix& m, const Heartbeat& heartbeat, const SweepTuning& tuning)
      : m_(m),
        n_(m.DofCount()),
        rowEnd_(m.rowLast_),
        columnEnd_(m.columnLast_),
        heartbeat_(heartbeat),
        tuning_(tuning) {}

  void Solve() {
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
      Beat(heartbeat_);
      Exchange(p, false);
      ForwardStep(p);
      ++p;
    }
    Backward();
  }

 private:
  float* Row(int r) { return m_.RowData(r); }
  int& RowEnd(int r) { return rowEnd_[static_cast<std::size_t>(r)]; }
  int& ColumnEnd(int c) { return columnEnd_[static_cast<std::size_t>(c)]; }

  // The -0 entries of row r in columns from..to and in the load column, to be
  // followed while the row is below the pivot (see SettleNegativeZeros).
  void TrackNegativeZeros(int r, int from, int to) {
    const float* R = Row(r);
    for (int j = std::max(from, 1); j <= to; ++j) {
      if (IsNegativeZero(R[j])) negativeZeros_.push_back({r, j});
    }
    if (IsNegativeZero(R[n_ + 1])) negativeZeros_.push_back({r, n_ + 1});
  }

  // Before the rows below pivot p are updated: what the plain sweep's update of
  // step p does to each -0 below the pivot.  A -0 of the pivot row itself is
  // divided like every entry of that row.  An update the fast sweep performs
  // gives its own result (a new -0 among them is found afterwards).  An update it
  // skips is a - b * f with b or f a zero: it leaves a -0 as it is, unless b * f
  // is -0 (b and f of different signs), which makes it +0.  The zeros of the
  // pivot row beyond its span are +0, or -0 over a negative pivot.
  void SettleNegativeZeros(int p) {
    const float* P = Row(p);
    const int load = n_ + 1;
    const int end = RowEnd(p);
    const float tail = negativeTail_[static_cast<std::size_t>(p)] ? -0.0f : 0.0f;
    // Every multiplier f is read before any -0 becomes +0: a -0 in column p is
    // its row's multiplier for the row's other entries.
    std::size_t kept = 0;
    becomePositive_.clear();
    for (const auto& [row, column] : negativeZeros_) {
      if (row == p) continue;
      const float f = Row(row)[p];
      const bool inPivotSpan = column <= end || column == load;
      if (f != 0 && inPivotSpan) continue;  // updated below
      const float b = inPivotSpan ? P[column] : tail;
      if (std::signbit(b) != std::signbit(f)) {
        becomePositive_.push_back({row, column});
        continue;
      }
      negativeZeros_[kept++] = {row, column};
    }
    negativeZeros_.resize(kept);
    for (const auto& [row, column] : becomePositive_) Row(row)[column] = 0.0f;
  }

  // The candidates for pivot p in the order of the rows below it.  The rows that
  // an exchange passes over have a zero in column p; the exchanges that bring row
  // r to position p move the rows p..r-1 down one place each.  Below the column's
  // last possible nonzero no candidate can succeed.
  void Exchange(int p, bool firstPivot) {
    if (Row(p)[p] != 0) return;
    int r = p + 1;
    const int last = ColumnEnd(p);
    while (r <= last && Row(r)[p] == 0) ++r;
    if (r > last) throw SingularSystem{!firstPivot, p, n_ + 1};

    // Columns left of p are zero in every row at or below p.
    int end = p;
    for (int k = p; k <= r; ++k) end = std::max(end, RowEnd(k));
    const int width = end - p + 1;
    swapRow_.resize(static_cast<std::size_t>(width) + 1);
    const float* source = Row(r);
    std::copy(source + p, source + end + 1, swapRow_.begin());
    swapRow_[static_cast<std::size_t>(width)] = source[n_ + 1];
    const int endOfR = RowEnd(r);
    for (int k = r - 1; k >= p; --k) {
      const float* from = Row(k);
      float* to = Row(k + 1);
      std::copy(from + p, from + end + 1, to + p);
      to[n_ + 1] = from[n_ + 1];
      RowEnd(k + 1) = RowEnd(k);
    }
    float* target = Row(p);
    std::copy(swapRow_.begin(), swapRow_.begin() + width, target + p);
    target[n_ + 1] = swapRow_[static_cast<std::size_t>(width)];
    RowEnd(p) = endOfR;
    if (panelRows_ > 0) {
      // The rows' multipliers of the panel's earlier steps move with them.
      const auto k = static_cast<std::ptrdiff_t>(tuning_.panel);
      const auto first = multipliers_.begin() + (p - panelFirst_) * k;
      std::rotate(first, first + (r - p) * k, first + (r - p + 1) * k);
      const auto held = restHeldNegativeZero_.begin() + (p - panelFirst_);
      std::rotate(held, held + (r - p), held + (r - p + 1));
    }
    for (auto& zero : negativeZeros_) {
      if (zero.first == r) {
        zero.first = p;
      } else if (zero.first >= p && zero.first < r) {
        ++zero.first;
      }
    }
    for (int c = p; c <= end; ++c) {
      if (ColumnEnd(c) >= p) ColumnEnd(c) = std::max(ColumnEnd(c), r);
    }
  }

  void ForwardStep(int p) {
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

  int Threads() const {
#ifdef _OPENMP
    return tuning_.threads > 0 ? tuning_.threads : omp_get_max_threads();
#else
    return 1;
#endif
  }

  // The pivots eliminated together from p: a whole panel where the rows and the
  // columns that its first step reaches are wide and reach about as far as the
  // panel's rectangle; else 1.
  int PanelSize(int p) {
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

  float& Multiplier(int row, int step) {
    return multipliers_[static_cast<std::size_t>(row - panelFirst_) *
                            static_cast<std::size_t>(tuning_.panel) +
                        static_cast<std::size_t>(step)];
  }

  // Whether row R holds a -0 in columns from..to.
  static bool HoldsNegativeZero(const float* R, int from, int to) {
    for (int j = from; j <= to; ++j) {
      if (IsNegativeZero(R[j])) return true;
    }
    return false;
  }

  // Row i's updates of the panel's steps 0..steps-1 in columns from..end and in
  // the load column, tile by tile.  A step with a zero multiplier is skipped in a
  // tile that holds no -0: there it changes nothing.  Only a row that held a -0
  // there as the panel began is searched for one.
  RowUpdate UpdateRest(int i, int steps, int from, int end) {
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
  void UpdateRows(int first, int last, int steps, int end) {
    const int from = panelFirst_ + tuning_.panel;
    constexpr int kRowsBetweenBeats = 256;
    for (int r0 = first; r0 <= last; r0 += kRowsBetweenBeats) {
      Beat(heartbeat_);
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
  void FaultInPages(int firstRow, int lastRow, int from, int to) {
    constexpr int kPage = 4096 / static_cast<int>(sizeof(float));
    for (int i = firstRow; i <= lastRow; ++i) {
      volatile float* R = Row(i);
      for (int j = from; j <= to; j += kPage) R[j] = R[j];
      R[to] = R[to];
    }
  }

  // Pivots p..p+k-1 together (see the comment at the class).
  void Panel(int p, int k) {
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
      Beat(heartbeat_);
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

  struct RowResult {
    bool updated = false;  // the row had an update (a nonzero multiplier)
    RowUpdate update;      // what its results met
  };

  // R[j] <- R[j] - P[j] * f for j = from..to and for the load column, each as
  // Eliminated gives it; the overflow is noted rather than thrown, so that rows
  // may be updated on several threads.
  RowUpdate EliminateRow(float* R, const float* P, float f, int from, int to) const {
    RowUpdate update = EliminateSpan(R, P, f, from, to);
    update |= EliminateSpanExtended(R, P, f, n_ + 1, n_ + 1);
    return update;
  }

  // After the forward sweep row i is zero left of column i and holds its
  // multipliers in columns i+1..RowEnd(i); the zeros beyond have one sign.
  void Backward() {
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
      firstRow[static_cast<std::size_t>(c)] = std::min(firstRow[static_cast<std::size_t>(c)],
                                                       firstRow[static_cast<std::size_t>(c) + 1]);
    }
    const int load = n_ + 1;
    // Among the final displacements of the equations after p: how many have the
    // sign bit set and how many do not.
    int negative = 0, positive = 0;
    for (int p = n_; p >= 1; --p) {
      Beat(heartbeat_);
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

  GlobalMatrix& m_;
  const int n_;
  std::vector<int>& rowEnd_;
  std::vector<int>& columnEnd_;
  const Heartbeat& heartbeat_;
  const SweepTuning& tuning_;
  std::vector<float> swapRow_;
  // The panel under way: its first pivot, its rows p..L (0: none), and each
  // row's multipliers of its steps.
  int panelFirst_ = 0;
  int panelRows_ = 0;
  std::vector<float> multipliers_;
  std::vector<char> restHeldNegativeZero_;  // per panel row: a -0 right of the panel
  // Per pivot row: its pivot was negative, so its zeros beyond its span are -0.
  std::vector<bool> negativeTail_;
  // The -0 entries below the pivot as (row, column), the load column n + 1.
  std::vector<std::pair<int, int>> negativeZeros_;
  std::vector<std::pair<int, int>> becomePositive_;  // scratch of SettleNegativeZeros
  std::vector<char> negativeZeroRow_;  // per row: the forward step just stored a -0 in it
};

void SolveEquations(SolverTables& solver, const Heartbeat& heartbeat, const SweepTuning& tuning) {
  GaussJordan(solver.matrix, heartbeat, tuning).Solve();
}

void SolveEquationsPlain(SolverTables& solver) {
  GlobalMatrix& m = solver.matrix;
  const int n = m.DofCount();
  if (n == 0) return;
  PlainExchange(m, n, 1, true);
  PlainForward(m, n, 1, {});
  PlainBackward(m, n, n, {});
}

}  // namespace truss
