// The node editor: walk the nodes, fix or free them in x and y, enter point loads,
// F6 redraws, Ctrl+S saves, F10 goes on to the solution, F12 ends.
#pragma once

#include "screens/program_state.h"

namespace truss {

void NodeEditor(ProgramState& state);

}  // namespace truss
