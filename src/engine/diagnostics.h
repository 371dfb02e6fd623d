// What truss-solve tells about a structure besides its results: the degree of
// static indeterminacy by count, and warnings about what a user most likely did
// not mean (a load on a fixed direction, a bar listed twice, a bar of no length,
// a load in a direction no bar resists, a negative modulus or area, and what
// reading the loads noted).  None of it changes a result.
#pragma once

#include <string>
#include <vector>

#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_model.h"

namespace truss {

struct Warning {
  std::string kind;       // "load-on-support", "duplicate-bar", "zero-length-bar",
                          // "load-without-stiffness", "negative-modulus", "negative-area",
                          // "load-on-missing-node", "load-direction-unknown",
                          // "load-repeated", "load-without-direction", "accuracy"
  std::string text;       // the sentence shown after "warning: "
  int node = 0;           // the node it is about, 0 for none
  std::string direction;  // "x" or "y" with the node, else empty
  std::vector<int> bars;  // the bars it is about
};

struct Diagnosis {
  int barCount = 0;
  int reactionCount = 0;  // fixed directions
  int nodeCount = 0;
  std::vector<Warning> warnings;

  // bars + reactions - 2 x nodes
  long long Degree() const {
    return barCount + static_cast<long long>(reactionCount) - 2LL * nodeCount;
  }
};

// How the warnings name nodes and bars: by number (3), or by the names a model
// gave them, in quotes ("top"; a bar without a name by its number).
struct ItemNames {
  const std::vector<std::string>* nodes = nullptr;  // node 1..nodeCount at 1..
  const std::vector<std::string>* bars = nullptr;   // bar 1..n at 1.., "" for none
  std::string Node(int node) const;
  std::string Bar(int bar) const;
};

// The structure as numbered, with its supports and loads applied.
Diagnosis Diagnose(const Structure& structure, const NodeTable& nodes, const ItemNames& names = {});

// Of Diagnose's warnings those of the loads alone, for any loads on one
// structure, which bars resist each node's directions found once: the loads on
// fixed directions ("load-on-support"), then those no bar resists
// ("load-without-stiffness"), in Diagnose's order.
struct NodeLoad {
  int node = 0;
  float x = 0, y = 0;
};
class LoadChecks {
 public:
  LoadChecks(const Structure& structure, const NodeTable& nodes);
  // Of the structure's nodes with the loads `loads` (each node once, in the
  // order of the nodes; the others unloaded).
  std::vector<Warning> Warnings(const NodeTable& nodes, const std::vector<NodeLoad>& loads,
                                const ItemNames& names = {}) const;

 private:
  friend Diagnosis Diagnose(const Structure&, const NodeTable&, const ItemNames&);
  std::vector<char> resistsX_, resistsY_;  // node 0..nodeCount: a bar resists it
};

// The warnings of a case's load notes (see LoadNote), in their order, for a
// structure of `nodeCount` nodes.
std::vector<Warning> LoadNoteWarnings(const std::vector<LoadNote>& notes, int nodeCount,
                                      const ItemNames& names = {});

// "statically determinate", "indeterminate to degree k" or "a mechanism by count".
std::string StaticsText(long long degree);

// The count in words: "13 bars + 3 reactions - 2 x 8 nodes = 0: statically determinate".
std::string StaticsLine(const Diagnosis& diagnosis);

}  // namespace truss
