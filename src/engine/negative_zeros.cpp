// The -0 below the pivot, which the fast sweep follows one by one: where the
// plain sweep's skipped updates would leave them -0 and where they would turn them
// to +0 (see gauss_jordan.h for why that is all the skipped updates can change).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/elimination_entry.h"
#include "engine/gauss_jordan.h"

namespace truss {

// The -0 entries of row r in columns from..to and in the load column, to be
// followed while the row is below the pivot (see SettleNegativeZeros).
void GaussJordan::TrackNegativeZeros(int r, int from, int to) {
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
void GaussJordan::SettleNegativeZeros(int p) {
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

}  // namespace truss
