// The numbers of the bar table and of the loads as a double-precision solve takes
// them: each float as the decimal it was written as, so that a file's E of
// 2.1E+11 and A of .001 are those numbers and not the floats beside them
// (210000003072 and 0.0010000000475).  Plain data; nothing here solves.
#pragma once

#include <vector>

#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// The written values keep the floats' order and equalities, so a bar keeps its
// orientation, and a length of nothing stays nothing.  Every solve that takes
// them uses the tables' floats as they are held when given none.
struct WrittenValues {
  std::vector<double> x1, y1, x2, y2, E, A;  // bar 0..n
  std::vector<double> loadX, loadY;          // node 0..nodeCount
};

// Each float of the bar table and of the nodes' loads as its shortest decimal.
WrittenValues ValuesAsWritten(const BarTable& bars, const NodeTable& nodes);

}  // namespace truss
