// F2 on the bar editor: one new bar drafted on row 4 by its two end points, its
// E (F7) and A (F8) set on the status row, stored with F4 unless it has no length
// or repeats a bar, dropped with ESC.
#pragma once

#include "screens/program_state.h"

namespace truss {

// Runs one insertion and returns to the editor's loop with the status row at
// rest.  Returns false, touching nothing, when the bar table has no free slot.
bool InsertBar(ProgramState& state);

}  // namespace truss
