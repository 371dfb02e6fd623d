// Start-up, the start menu (F3 new structure, F4 structure file, F12 end) and the
// new-structure dialog.
#pragma once

#include "screens/program_state.h"

namespace truss {

enum class StartChoice { NewStructure, LoadFile };

// Opens the screen and writes the menu on row 1 in colour 9.
void StartUp(ProgramState& state);
// Polls until F3 or F4; F12 ends the program.
StartChoice StartMenu(ProgramState& state);
// Length, height, modulus and area; fixes the Viewport; clears the screen.
void NewStructureDialog(ProgramState& state);

}  // namespace truss
