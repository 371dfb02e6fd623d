// Generated test structures for the benchmarks: triangulated lattice trusses
// (a wall-supported cantilever block) and long bridges (a two-panel-deep girder on
// a pin and a roller), as Structures and as structure files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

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

// The place of grid point (i, j), 0 <= i <= columns, 0 <= j <= rows.
using GridPlace = std::function<std::pair<float, float>(int i, int j)>;

struct LatticeBars {
  bool crossBraced = false;  // both diagonals in every panel
  // The verticals of every column first, column by column, then the rest: the
  // nodes get the numbers of the lattice order, and the later bars' ends are nodes
  // made long before.
  bool verticalsFirst = false;
};

// The lattice of Lattice(columns, rows), supported and loaded the same way, with
// its grid points at `place` and its bars as `kind` says.  The places must be
// distinct and exactly what a structure file holds.
Structure PlacedLattice(int columns, int rows, const LatticeBars& kind, const GridPlace& place);

// The same bars in a random order fixed by `seed`, about half of them with their
// two ends swapped, and the supports and loads moved to the node numbers their
// places get in the new order.  The bars must have no NaN coordinate and no bar
// may have both ends at one place.
Structure Shuffled(const Structure& structure, std::uint64_t seed);

// `value` as a structure file holds it: the number text read back.
float AsWritten(float value);

// Writes `structure` as a structure file (flag 1 with its lists).
void WriteStructureFile(const Structure& structure, const std::filesystem::path& path);

}  // namespace truss::bench
