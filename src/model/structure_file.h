// Structure files NAME.kce as text: the file name for a typed name, a file's
// text read into a Structure and a Structure written as a file's text.  Pure:
// the screens load and save through it, truss-solve reads through it.
#pragma once

#include <string>
#include <string_view>

#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// The file name for a typed name: the empty text gives "input", then ".kce" is
// appended whatever the text already holds.
std::string StructureFileName(std::string_view typed);

// A structure from a file's text, with capacity n + 10.  Fault "Input past end of
// file" for a file that ends too soon, "Overflow" for a number beyond float, ...
Structure ReadStructure(std::string content);

// The largest x and y of the bar end points, 0 at least (negative ones never count).
void StructureExtent(const BarTable& bars, float& largestX, float& largestY);

// A file's text for the structure in its current state; `nodes` is read when the
// structure-state flag is 2 (supports and loads then come from the NodeTable).
std::string StructureFileText(const Structure& structure, const NodeTable& nodes);

}  // namespace truss
