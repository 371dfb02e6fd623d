/*
 * Files each box under the grid cells that its upright bounds cover, then tests a new box exactly
 * against those filed under the same cells. Add and Free both walk the cells through ForCells, so
 * two boxes that touch share at least one key.
 */
#include "report/obstacles.h"

#include <algorithm>
#include <cmath>

namespace truss {

template <typename Visit>
void Obstacles::ForCells(const Box& box, Visit visit) const {
  double x0 = box.centre.x, x1 = x0, y0 = box.centre.y, y1 = y0;
  for (const Point& c : box.Corners()) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  const auto i0 = static_cast<long long>(std::floor(x0 / cell_));
  const auto i1 = static_cast<long long>(std::floor(x1 / cell_));
  const auto j0 = static_cast<long long>(std::floor(y0 / cell_));
  const auto j1 = static_cast<long long>(std::floor(y1 / cell_));
  for (long long i = i0; i <= i1; ++i) {
    // Distinct cells may share a key, as (0, 1000003) and (1, 0) do; that only adds candidates,
    // which Overlap then rules out.
    for (long long j = j0; j <= j1; ++j) visit(i * 1000003LL + j);
  }
}

void Obstacles::Add(const Box& box) {
  const std::size_t index = boxes_.size();
  boxes_.push_back(box);
  ForCells(box, [&](long long key) { cells_[key].push_back(index); });
}

bool Obstacles::Free(const Box& box) {
  ++stamp_;
  if (seen_.size() < boxes_.size()) seen_.resize(boxes_.size(), 0);
  bool free = true;
  ForCells(box, [&](long long key) {
    if (!free) return;
    const auto found = cells_.find(key);
    if (found == cells_.end()) return;
    for (const std::size_t i : found->second) {
      // A box can be filed under several of the cells visited; the call's stamp has it tested
      // once, without clearing seen_ between calls.
      if (seen_[i] == stamp_) continue;
      seen_[i] = stamp_;
      if (Overlap(box, boxes_[i])) {
        free = false;
        return;
      }
    }
  });
  return free;
}

}  // namespace truss
