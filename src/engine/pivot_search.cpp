// The fast sweep's row exchange: the search of a column for a nonzero pivot, and
// the rows' move that brings it up, with everything that follows the rows (their
// spans, a panel's multipliers, the -0 being followed).

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/gauss_jordan.h"
#include "engine/solver.h"

namespace truss {

// The candidates for pivot p in the order of the rows below it.  The rows that
// an exchange passes over have a zero in column p; the exchanges that bring row
// r to position p move the rows p..r-1 down one place each.  Below the column's
// last possible nonzero no candidate can succeed.
void GaussJordan::Exchange(int p, bool firstPivot) {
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

}  // namespace truss
