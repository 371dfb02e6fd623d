// The bar editor: key help, status row and the drawing; F2 inserts a bar, F3 edits
// E and A, F5 deletes, Ctrl+S saves, F10 goes on to the analysis, F12 ends.
#pragma once

#include "screens/program_state.h"

namespace truss {

void BarEditor(ProgramState& state);

}  // namespace truss
