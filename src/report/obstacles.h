// The boxes already on the picture's page, found by the cells of a grid that they
// cover, so that a place for a label is tested only against the boxes near it.
// Page geometry alone: nothing of the truss, the report or the texts.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "report/page_geometry.h"

namespace truss {

class Obstacles {
 public:
  // `cell`: the side of the grid's square cells, in page points.
  explicit Obstacles(double cell) : cell_(cell) {}

  void Add(const Box& box);
  // Whether `box` touches none of the boxes added.
  bool Free(const Box& box);

 private:
  template <typename Visit>
  void ForCells(const Box& box, Visit visit) const;

  double cell_;
  std::vector<Box> boxes_;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

}  // namespace truss
