// Structure files NAME.kce: LoadStructure on F4 at the start menu and
// SaveStructure on Ctrl+S in the editors, with the pure reading and writing of a
// file's text that truss-solve and the tests share.
#pragma once

#include <string>
#include <string_view>

#include "model/structure.h"
#include "nodes/node_table.h"
#include "shell/program_state.h"

namespace truss {

// The file name for a typed name: the empty text gives "input", then ".kce" is
// appended whatever the text already holds.
std::string StructureFileName(std::string_view typed);

// A structure from a file's text, with capacity n + 10.  Fault "Input past end of
// file" for a file that ends too soon, "Overflow" for a number beyond float, ...
Structure ReadStructure(const std::string& content);

// The largest x and y of the bar end points, 0 at least (negative ones never count).
void StructureExtent(const BarTable& bars, float& largestX, float& largestY);

// A file's text for the structure in its current state; `nodes` is read when the
// structure-state flag is 2 (supports and loads then come from the NodeTable).
std::string StructureFileText(const Structure& structure, const NodeTable& nodes);

// F4 at the start menu: the name at (3, 1), reading, the Viewport, the cleared
// screen with every bar drawn.  A failure is a Fault (the fatal stop).
void LoadStructure(ProgramState& state);

// Ctrl+S: the name on row 5 in colour 3, the file written safely, "*" at (4, 72).
// A failed save shows its message on row 5, waits for a key, wipes row 5 and
// returns with the structure and any old file intact.
void SaveStructure(ProgramState& state);

}  // namespace truss
