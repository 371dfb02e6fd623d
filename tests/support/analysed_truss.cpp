/*
 * Builds the tables of a test truss, analyses them and keeps tables and results together, so that
 * a test can ask for a displacement by coordinates and need not know the node numbers.
 */
#include "support/analysed_truss.h"

#include <utility>

namespace truss::testing {

int AnalysedTruss::NodeAt(float x, float y) const {
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    const auto k = static_cast<std::size_t>(q);
    if (nodes.nodeX[k] == x && nodes.nodeY[k] == y) return q;
  }
  return 0;
}

float AnalysedTruss::DisplacementAt(float x, float y, int axis) const {
  const auto q = static_cast<std::size_t>(NodeAt(x, y));
  return solver.Displacement(axis == 0 ? solver.dofX[q] : solver.dofY[q]);
}

AnalysedTruss Analysed(const Truss& truss, const AnalysisOptions& options) {
  TrussTables tables = MakeTables(truss);
  AnalysedTruss analysed;
  // Only the base part is assigned. The tables are moved in afterwards, since Analyse must still
  // find them filled.
  static_cast<Analysis&>(analysed) = Analyse(tables.bars, tables.nodes, options);
  analysed.bars = std::move(tables.bars);
  analysed.nodes = std::move(tables.nodes);
  return analysed;
}

AnalysedTruss Assembled(const Truss& truss) {
  AnalysisOptions options;
  options.end = AnalysisEnd::Assembled;
  return Analysed(truss, options);
}

}  // namespace truss::testing
