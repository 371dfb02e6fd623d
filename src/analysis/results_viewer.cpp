#include "analysis/results_viewer.h"

namespace truss {

// Placeholder until the results viewer lands: the program stops here plainly.
void ResultsViewer(ProgramState& state) {
  state.console.EndProgram();
}

}  // namespace truss
