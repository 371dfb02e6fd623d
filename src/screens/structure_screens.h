// Loading and saving as the user sees them: F4 at the start menu reads a
// structure file and draws it; Ctrl+S in the editors asks for a name and saves.
// The file's text itself is the model's (structure_file.h).
#pragma once

#include "screens/program_state.h"

namespace truss {

// F4 at the start menu: the name at (3, 1), reading, the Viewport, the cleared
// screen with every bar drawn.  A failure is a Fault (the fatal stop).
void LoadStructure(ProgramState& state);

// Ctrl+S: the name on row 5 in colour 3, the file written safely, "*" at (4, 72).
// A failed save shows its message on row 5, waits for a key, wipes row 5 and
// returns with the structure and any old file intact.
void SaveStructure(ProgramState& state);

}  // namespace truss
