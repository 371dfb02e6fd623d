#include "engine/rigidity.h"

#include <memory>
#include <utility>

#include "engine/stiffness_factor.h"

namespace truss {

std::optional<int> FindMechanism(const BarTable& bars, const NodeTable& nodes,
                                 const SolverTables& solver, const Heartbeat& heartbeat) {
  const Factorization result =
      CheckRigidity(bars, nodes, solver, kPivotFraction, heartbeat).factorization;
  // A pivot that is not a finite number says nothing about rigidity; the
  // single-precision solve then goes its own way, unchanged.
  if (result.status == Factorization::Status::Mechanism) return result.equation;
  return std::nullopt;
}

CheckedSolve CheckAndSolve(const BarTable& bars, const NodeTable& nodes, SolverTables& solver,
                           const Heartbeat& heartbeat) {
  CheckedSolve outcome;
  auto rigidity = std::make_shared<RigidityResult>(
      CheckRigidity(bars, nodes, solver, kPivotFraction, heartbeat));
  if (rigidity->factorization.status == Factorization::Status::Mechanism) {
    outcome.mechanism = rigidity->factorization.equation;
  }
  outcome.rigidity = std::move(rigidity);
  try {
    SolveEquations(solver, heartbeat);
  } catch (const SingularSystem& singular) {
    outcome.singular = singular;
    return outcome;
  } catch (const Fault&) {
    // A mechanism's tiny pivots may well overflow: it is told as what it is.
    if (!outcome.mechanism) throw;
  }
  if (const std::optional<int> equation = outcome.mechanism) {
    outcome.singular = SingularSystem{*equation != 1, *equation, solver.dofCount + 1};
  }
  return outcome;
}

}  // namespace truss
