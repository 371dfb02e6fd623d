/*
 * Takes the structure in the program state through numbering, assembly, loads, checked elimination
 * and bar forces, each phase working on the solver tables the earlier ones filled.
 */
#include "analysis/solution_stage.h"

#include "analysis/rigidity.h"
#include "analysis/solver.h"

namespace truss {

void SolutionStage(ProgramState& state) {
  const BarTable& bars = state.structure.bars;
  SolverTables& solver = state.solver;
  // Starts from empty tables, so nothing of an earlier solve remains.
  solver = SolverTables{};
  NumberDofs(bars, state.nodes, solver);
  AssembleGlobalMatrix(bars, state.elements, solver);
  ApplyLoads(state.nodes, solver);
  Console& console = state.console;
  const CheckedSolve checked =
      CheckAndSolve(bars, state.nodes, solver, console.KeepAliveHeartbeat());
  if (const std::optional<SingularSystem>& singular = checked.singular) {
    console.WriteText(kSingularMessage, Sep::EndLine);
    if (singular->withNumbers) {
      console.WriteNumber(static_cast<float>(singular->pivot), Sep::Zone);
      console.WriteNumber(static_cast<float>(singular->pivotRow), Sep::EndLine);
    }
    // Unwinds past the last phase: without a solution there are no displacements to compute bar
    // forces from.
    throw ProgramEnd{ProgramEnd::Reason::Singular, kSingularMessage};
  }
  ComputeBarForces(bars, state.nodes, state.elements, solver);
}

}  // namespace truss
