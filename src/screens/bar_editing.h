// F3 on the bar editor: step through the bars (the selected one drawn Selected)
// and change the E (F7) and A (F8) of the selected bar in place; ESC returns.
#pragma once

#include "screens/program_state.h"

namespace truss {

// With no bars it returns at once and changes nothing on the screen.
void EditBars(ProgramState& state);

}  // namespace truss
