// How a scripted run reports its end on its last line of output, shared by
// truss-play and the whole-program tests.  Depends on nothing of the program.
#pragma once

#include <string>

#include "base/fault.h"

namespace truss {

// "end: program ended", "end: fatal: MESSAGE" or "end: keys used up".
std::string EndLine(const ProgramEnd& end);

}  // namespace truss
