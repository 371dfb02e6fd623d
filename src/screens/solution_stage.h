// The solution stage of the program: equation numbers, assembly, loads, the
// rigidity check, the solve and the bar forces; a singular system or a mechanism
// prints "Je to linearne zavisle" at the cursor and ends the program.
#pragma once

#include "screens/program_state.h"

namespace truss {

void SolutionStage(ProgramState& state);

}  // namespace truss
