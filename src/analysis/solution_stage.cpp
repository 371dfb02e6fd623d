#include "analysis/solution_stage.h"

#include "analysis/rigidity.h"
#include "analysis/solver.h"

namespace truss {

void SolutionStage(ProgramState& state) {
  const BarTable& bars = state.structure.bars;
  SolverTables& solver = state.solver;
  solver = SolverTables{};
  NumberDofs(bars, state.nodes, solver);
  AssembleGlobalMatrix(bars, state.elements, solver);
  ApplyLoads(state.nodes, solver);
  try {
    // The exact zero test of the elimination lets a mechanism through: in single
    // precision its pivots come out tiny rather than zero, and its displacements
    // would mean nothing.  Such a structure is reported as a singular system.
    if (const auto mechanism = FindMechanism(bars, state.nodes, solver)) {
      throw SingularSystem{*mechanism != 1, *mechanism, solver.dofCount + 1};
    }
    SolveEquations(solver);
  } catch (const SingularSystem& singular) {
    Console& console = state.console;
    console.WriteText("Je to linearne zavisle", Sep::EndLine);
    if (singular.withNumbers) {
      console.WriteNumber(static_cast<float>(singular.pivot), Sep::Zone);
      console.WriteNumber(static_cast<float>(singular.pivotRow), Sep::EndLine);
    }
    console.EndProgram();
  }
  ComputeBarForces(bars, state.nodes, state.elements, solver);
}

}  // namespace truss
