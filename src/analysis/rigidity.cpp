#include "analysis/rigidity.h"

#include "analysis/double_solver.h"

namespace truss {

std::optional<int> FindMechanism(const BarTable& bars, const NodeTable& nodes,
                                 const SolverTables& solver) {
  SkylineMatrix matrix = AssembleDoubleStiffness(bars, nodes, solver);
  const Factorization result = FactorizeLdlt(matrix);
  // A pivot that is not a finite number says nothing about rigidity; the
  // single-precision solve then goes its own way, unchanged.
  if (result.status == Factorization::Status::Mechanism) return result.equation;
  return std::nullopt;
}

}  // namespace truss
