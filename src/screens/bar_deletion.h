// F5 on the bar editor: step through the bars (the selected one drawn Selected)
// and delete the selected one with Enter, as often as wanted; the bars after it
// move down one place.  ESC, or deleting the last bar, returns.
#pragma once

#include "model/structure.h"
#include "screens/program_state.h"

namespace truss {

// With no bars it returns at once and changes nothing on the screen.
void DeleteBars(ProgramState& state);

// Removes bar k from the table: slots k .. n take the values of the slot above,
// so the first unused slot moves down with the bars and keeps its end points;
// with a full table the freed last slot becomes 0.  n drops by one.
void RemoveBar(BarTable& bars, int k);

}  // namespace truss
