// The program: start-up and the fixed sequence of stages, each run once, from the
// start menu to the results viewer.  Program end and fatal stops unwind to here.
#pragma once

#include "base/fault.h"
#include "console/console.h"

namespace truss {

// Runs the whole program on `console` and tells how it ended.  Never throws.
ProgramEnd RunProgram(Console& console);

}  // namespace truss
