#include "bars/bar_editor.h"

namespace truss {

// Placeholder until the bar editor lands: the program stops here plainly.
void BarEditor(ProgramState& state) { state.console.EndProgram(); }

}  // namespace truss
