// The results viewer: bar by bar its force, axial and global end displacements,
// the bar highlighted; arrows step, F6 redraws, F12 ends.
#pragma once

#include "screens/program_state.h"

namespace truss {

void ResultsViewer(ProgramState& state);

}  // namespace truss
