/*
 * Analyses the bars and numbered nodes held in the program state, then either stores the solver
 * tables there for later stages or prints the singular message and leaves by exception.
 */
#include "screens/solution_stage.h"

#include "base/threads.h"
#include "engine/analyse.h"

namespace truss {

void SolutionStage(ProgramState& state) {
  Console& console = state.console;
  AnalysisOptions options;
  options.elements = &state.elements;
  options.heartbeat = console.KeepAliveHeartbeat();
  UseThreads(DecideThreadCount(0));  // the cores the machine leaves idle now
  Analysis analysis = Analyse(state.structure.bars, state.nodes, options);
  if (const std::optional<SingularSystem>& singular = analysis.singular) {
    console.WriteText(kSingularMessage, Sep::EndLine);
    if (singular->withNumbers) {
      console.WriteNumber(static_cast<float>(singular->pivot), Sep::Zone);
      console.WriteNumber(static_cast<float>(singular->pivotRow), Sep::EndLine);
    }
    // Leaves before the assignment below, so a singular system never replaces the tables in
    // state.solver.
    throw ProgramEnd{ProgramEnd::Reason::Singular, kSingularMessage};
  }
  state.solver = std::move(analysis.solver);
}

}  // namespace truss
