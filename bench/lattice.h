// Generated test structures for the benchmarks: triangulated lattice trusses
// (a wall-supported cantilever block) and long bridges (a two-panel-deep girder on
// a pin and a roller), as Structures and as structure files.
#pragma once

#include <filesystem>
#include <string>

#include "model/structure.h"

namespace truss::bench {

// A lattice of `columns` x `rows` square panels of 1 m, each with one diagonal.
// Bars are listed column by column so that node numbers run along the long side
// and the equations stay banded.  The nodes of the left edge are fixed in x and y;
// each node of the right edge carries -1000 N in y.
Structure Lattice(int columns, int rows);

// A bridge `panels` long and 2 panels deep: a lattice with a pin at the bottom
// left and a roller at the bottom right, -1000 N in y at every bottom node.
Structure Bridge(int panels);

// Writes `structure` as a structure file (flag 1 with its lists).
void WriteStructureFile(const Structure& structure, const std::filesystem::path& path);

}  // namespace truss::bench
