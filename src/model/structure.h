// The Structure: the bar table, the default modulus and area, the structure-state
// flag and the support and load lists as a structure file delivered them.  The
// model checks nothing; the editors and the loader keep it consistent.
#pragma once

#include <string>
#include <vector>

namespace truss {

// Slots 0..capacity of six arrays; bars are slots 1..n without gaps; slot 0 is
// never a bar and stays 0.
struct BarTable {
  int n = 0;
  int capacity = 0;
  std::vector<float> x1, y1, x2, y2, E, A;

  // The six arrays with slots 0..capacity, every element 0; n is not touched.
  void Create(int newCapacity);
};

// Counts and node numbers of the lists are reals, held exactly as a file gave them
// and written back so; they are rounded to a whole number only where they are used
// as a count or a node number (see WholeNumber).

struct LoadEntry {
  std::string loadDirection;  // "x" or "y" as read; other letters are ignored later
  float loadNode = 0;         // node number as read
  float loadValue = 0;
};

struct SupportList {
  float fixedXCount = 0;
  std::vector<float> fixedXNodes;  // entries 1..WholeNumber(fixedXCount) (slot 0 unused)
  float fixedYCount = 0;
  std::vector<float> fixedYNodes;  // entries 1..WholeNumber(fixedYCount) (slot 0 unused)
};

struct LoadList {
  // Apart from being written back they count only as their sum: the entries.
  float xLoadCount = 0;
  float yLoadCount = 0;
  std::vector<LoadEntry> entries;  // entries 1..LoadEntryCount (slot 0 unused)
};

// A count or node number held as a real, as the whole number it stands for: the
// nearest one, a half to the even one.
double WholeNumber(float value);

// The number of load entries: the two counts' sum as a whole number when it is at
// least 1, else none.  Fault "Overflow" when the sum is beyond a float.
double LoadEntryCount(const LoadList& loads);

struct Structure {
  BarTable bars;
  float defaultE = 2.1E+11f;
  float defaultA = 1;
  // 0: no support lists held; 1: lists as read from a file; 2: supports and loads
  // live in the NodeTable.  A value read from a file is kept unchanged.
  float structureState = 0;
  SupportList supports;
  LoadList loads;
};

inline constexpr int kNewStructureCapacity = 1000;

}  // namespace truss
