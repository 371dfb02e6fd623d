// The structures of the slow-file cases: a wheel whose hub is joined to every rim
// node, and lattices whose places were chosen against the hash the node
// numbering used before it sorted the places.
#pragma once

#include <cstddef>

#include "model/structure.h"

namespace truss::bench {

// A hub joined by `spokes` bars to as many rim nodes on a circle of 100 m, and a
// bar between each two neighbouring rim nodes.  The spokes come first, so the
// hub is node 1 and touches every other node.  Pins at three rim nodes a third
// of the circle apart; -1000 N in y and 500 N in x at every 50th rim node.
Structure Wheel(int spokes);

// How the places of a HashLattice are chosen.
enum class Places {
  // Each grid point moved up by less than 0.3 m (and, rarely, right by a few
  // centimetres) to the first place whose key falls into the old numbering's
  // table of nodes at the bucket of the first point: a lookup there walks past
  // every place made after the one it finds, and a new place past all of them.
  Colliding,
  // Moved up by a random amount of the same size.
  Random,
};

// A cross-braced lattice of `columns` x 8 panels of about 1 m, fixed and loaded
// as Lattice, with its grid points moved as `places` says.  The verticals come
// first: they make every node in lattice order, so the equations are as banded as
// Lattice's, and the other bars look their ends up among all the nodes (in the
// old numbering's one bucket, behind every node made after them).
Structure HashLattice(int columns, Places places);

// How the old numbering's hash table would hold the places of `bars`: the
// buckets it had (it reserved one per node) and the most places in one of them.
struct OldHashBuckets {
  std::size_t places = 0;
  std::size_t buckets = 0;
  std::size_t largest = 0;
};
OldHashBuckets OldNumberingBuckets(const BarTable& bars);

}  // namespace truss::bench
