// One bar in double precision: its geometry and stiffness from its stored float
// numbers (or from the numbers as the file wrote them), and its element stiffness.
// Reads the bar and node tables and the equation numbers; nothing of any matrix.
#pragma once

#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// One bar's geometry and stiffness in double from its stored float coordinates.
// Cosine and sine follow the bar's left-to-right orientation (end 1 to end 2 for
// a vertical bar), as the bar forces need; the stiffness does not depend on it.
struct DoubleBar {
  double length = 0;
  double cosine = 0, sine = 0;
  double k = 0;  // E * A / length
  // The equation numbers of x and y at end 1 and end 2 (0 = supported).
  int code[4] = {0, 0, 0, 0};
  // End 1 is the right end (x2 < x1 in the numbers the bar was made from): the
  // cosine and sine run from end 2 to end 1.
  bool reversed = false;
};

// Fault "Division by zero" for a bar of zero length, as the element matrices give.
DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar, const WrittenValues* written = nullptr);
// The same without the fault, for the loops on several threads (which no
// exception may leave): false for a bar of zero length.
bool MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                   int bar, const WrittenValues* written, DoubleBar& element);

// The element stiffness k * [c^2, cs; cs, s^2] pattern, rows and columns in the
// element order x1, y1, x2, y2.
// Inline: the bar forces of every case of a model take it 16 times a bar.
inline double ElementStiffness(const DoubleBar& bar, int row, int column) {
  // Direction terms of the element order x1, y1, x2, y2; end 2 with the other sign.
  const double d[4] = {bar.cosine, bar.sine, -bar.cosine, -bar.sine};
  return bar.k * d[row] * d[column];
}

}  // namespace truss
