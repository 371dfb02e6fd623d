/*
 * Converts the bar and load columns to double one element at a time through WrittenValue, keeping
 * the tables' numbering from 1, so an index means the same bar or node in both.
 */
#include "model/written_values.h"

#include <cstddef>

#include "base/number_text.h"
#include "base/threads.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

WrittenValues ValuesAsWritten(const BarTable& bars, const NodeTable& nodes) {
  WrittenValues v;
  // With n = 3 this gives four slots: bars in 1..3, and slot 0 stays 0.0.
  const std::size_t slots = At(bars.n + 1);
  for (std::vector<double>* column : {&v.x1, &v.y1, &v.x2, &v.y2, &v.E, &v.A}) {
    column->assign(slots, 0.0);
  }
  // The columns already have their full size, and each pass writes only its own slot i, so threads
  // share no element.
  const auto barCount = static_cast<std::ptrdiff_t>(bars.n);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(ThreadsFor(barCount, kLeastWrittenBars))
#endif
  for (std::ptrdiff_t k = 1; k <= barCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    v.x1[i] = WrittenValue(bars.x1[i]);
    v.y1[i] = WrittenValue(bars.y1[i]);
    v.x2[i] = WrittenValue(bars.x2[i]);
    v.y2[i] = WrittenValue(bars.y2[i]);
    v.E[i] = WrittenValue(bars.E[i]);
    v.A[i] = WrittenValue(bars.A[i]);
  }
  // With no nodes, each load column still holds its zero slot 0.
  v.loadX.assign(At(nodes.nodeCount + 1), 0.0);
  v.loadY.assign(At(nodes.nodeCount + 1), 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    v.loadX[At(q)] = WrittenValue(nodes.loadX[At(q)]);
    v.loadY[At(q)] = WrittenValue(nodes.loadY[At(q)]);
  }
  return v;
}

}  // namespace truss
