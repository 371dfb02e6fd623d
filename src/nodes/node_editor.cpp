#include "nodes/node_editor.h"

namespace truss {

// Placeholder until the node editor lands: the program stops here plainly.
void NodeEditor(ProgramState& state) {
  state.console.EndProgram();
}

}  // namespace truss
