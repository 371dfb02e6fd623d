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

struct LoadEntry {
  std::string loadDirection;  // "x" or "y" as read; other letters are ignored later
  int loadNode = 0;           // node number as read, rounded; 0 when unusable
  float loadValue = 0;
};

struct SupportList {
  int fixedXCount = 0;
  std::vector<int> fixedXNodes;  // entries 1..fixedXCount (slot 0 unused)
  int fixedYCount = 0;
  std::vector<int> fixedYNodes;  // entries 1..fixedYCount (slot 0 unused)
};

struct LoadList {
  int xLoadCount = 0;
  int yLoadCount = 0;
  std::vector<LoadEntry> entries;  // entries 1..xLoadCount + yLoadCount (slot 0 unused)
};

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
