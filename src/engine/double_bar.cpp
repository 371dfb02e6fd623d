/*
 * Turns one bar's end coordinates, modulus and area into its length, direction cosines, stiffness
 * and four equation numbers. The bool form does the work and reports a zero length by its return
 * value; the other form wraps it and raises the fault instead.
 */
#include "engine/double_bar.h"

#include <cmath>
#include <cstddef>

#include "base/fault.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The equation numbers of a bar's four element directions.
void CodeNumbers(const NodeTable& nodes, const SolverTables& numbering, int bar, int code[4]) {
  const int start = nodes.startNode[At(bar)];
  const int end = nodes.endNode[At(bar)];
  // Ends are taken in entered order even for a reversed bar, so code[] matches the element order
  // x1, y1, x2, y2.
  code[0] = numbering.dofX[At(start)];
  code[1] = numbering.dofY[At(start)];
  code[2] = numbering.dofX[At(end)];
  code[3] = numbering.dofY[At(end)];
}

}  // namespace

bool MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                   int bar, const WrittenValues* written, DoubleBar& result) {
  const std::size_t i = At(bar);
  double x1 = bars.x1[i], y1 = bars.y1[i], x2 = bars.x2[i], y2 = bars.y2[i];
  double e = bars.E[i], a = bars.A[i];
  if (written != nullptr) {
    x1 = written->x1[i];
    y1 = written->y1[i];
    x2 = written->x2[i];
    y2 = written->y2[i];
    e = written->E[i];
    a = written->A[i];
  }
  result.length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  // Must precede the divisions by length below; on false only the length in `result` has been set.
  if (result.length == 0) return false;
  // Oriented from the left end to the right end; a vertical bar from end 1.
  const bool reversed = x2 < x1;
  result.reversed = reversed;
  // From (4, 0) to (0, 3): reversed, dx = 4, dy = -3, length 5, so cosine 0.8 and sine -0.6.
  const double dx = reversed ? x1 - x2 : x2 - x1;
  const double dy = reversed ? y1 - y2 : y2 - y1;
  result.cosine = dx / result.length;
  result.sine = dy / result.length;
  result.k = e * a / result.length;
  CodeNumbers(nodes, numbering, bar, result.code);
  return true;
}

DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar, const WrittenValues* written) {
  DoubleBar result;
  if (!MakeDoubleBar(bars, nodes, numbering, bar, written, result)) throw Fault("Division by zero");
  return result;
}

}  // namespace truss
