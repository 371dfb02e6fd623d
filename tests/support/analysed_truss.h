// A test truss analysed by the program's one driver, Analyse: to the end (the
// displacements and bar forces, or the singular outcome), or only up to the
// assembled global matrix with its loads, for the tests of one later phase on
// its own.  The tests never string the phases together themselves.
#pragma once

#include "engine/analyse.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "support/truss_models.h"

namespace truss::testing {

// What Analyse gave (the element matrices it built, the equation numbers, the
// matrix, the bar forces, the double solution, the singular outcome) with the
// bar and node tables it was given.
struct AnalysedTruss : Analysis {
  BarTable bars;
  NodeTable nodes;

  // The node at (x, y), 0 when there is none.
  int NodeAt(float x, float y) const;
  // The single-precision displacement of the node at (x, y) in x (axis 0) or y
  // (axis 1): 0 in a supported direction.
  float DisplacementAt(float x, float y, int axis) const;
};

// The truss's tables (MakeTables) through Analyse with these options.
AnalysedTruss Analysed(const Truss& truss, const AnalysisOptions& options = {});

// Through Analyse up to the assembled matrix with its loads (single precision):
// the element matrices, the equation numbers and the matrix a solve starts from.
AnalysedTruss Assembled(const Truss& truss);

}  // namespace truss::testing
