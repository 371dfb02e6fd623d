// A structure model in JSON: named nodes with their places and supports, bars
// between named nodes, named load cases (nodal loads, self weight, temperature
// changes of bars, settlements of supports) and combinations of the cases with
// a factor each.  In N, m, Pa, kg/m3, 1/K and K.
//
//   {
//     "title": "Roof truss",                      (optional)
//     "defaults": {"E": 2.1e11, "A": 0.001,        (optional, each: a bar's value
//                  "density": 7850,                  when it gives none; E and A
//                  "alpha": 1.2e-5},                 must come from one or the other)
//     "gravity": 9.81,                            (optional, m/s2, default 9.81)
//     "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, ...],
//                                                  (fix: "x", "y" or "xy"; optional)
//     "bars": [{"from": "A", "to": "B", "E": ..., "A": ..., "density": ..., "alpha": ...}, ...],
//     "loadCases": [{"name": "dead",
//                    "loads": [{"node": "C", "x": 0, "y": -10000}, ...],   (x, y optional)
//                    "selfWeight": true,                                   (optional)
//                    "temperature": [{"bar": 3, "change": 30}, ...],       (bar: 1-based)
//                    "settlements": [{"node": "A", "y": -0.01}, ...]}],    (fixed directions)
//     "combinations": [{"name": "ULS", "factors": {"dead": 1.35, "snow": 1.5}}]  (optional)
//   }
//
// The bars in the order listed number the nodes as a structure file's bars do
// (the distinct end places in order of first appearance), so a model converted
// from a structure file gives the same node numbers and the same results.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sparse_stiffness.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// A model that cannot be read: where (a JSON path such as "bars[3].E", or
// "line 4, column 12" for a syntax error) and why ("must be a number").
class ModelError : public std::runtime_error {
 public:
  ModelError(const std::string& where, const std::string& why)
      : std::runtime_error(where.empty() ? why : where + ": " + why), where_(where), why_(why) {}
  const std::string& Where() const { return where_; }
  const std::string& Why() const { return why_; }

 private:
  std::string where_, why_;
};

struct ModelLoad {
  int node = 0;  // node number (after numbering)
  double x = 0, y = 0;
};

struct ModelTemperature {
  int bar = 0;  // 1..n
  double change = 0;
};

struct ModelSettlement {
  int node = 0;
  double x = 0, y = 0;  // of a fixed direction; 0 where none is given
  bool hasX = false, hasY = false;
};

struct ModelCase {
  std::string name;
  std::vector<ModelLoad> loads;
  bool selfWeight = false;
  std::vector<ModelTemperature> temperature;
  std::vector<ModelSettlement> settlements;
};

struct ModelCombination {
  std::string name;
  std::vector<std::pair<int, double>> factors;  // case index (0-based), factor; in listed order
};

struct StructureModel {
  std::string title;
  // The bars as a structure file would hold them (floats, for the numbering and
  // the single-precision solve), with the model's supports as support lists and
  // its first case's nodal loads as the load list, the node table numbered from
  // them (supports and those loads applied).
  Structure structure;
  NodeTable nodes;
  // The model's own numbers in double, for the double-precision solve: the
  // bars' coordinates, E and A (the loads are the cases').
  WrittenValues values;
  std::vector<double> density, alpha;  // bar 0..n
  double gravity = 9.81;
  std::vector<std::string> nodeNames;  // node 1..n at 1.. (slot 0 empty)
  std::vector<ModelCase> cases;
  std::vector<ModelCombination> combinations;
};

// The model in `text`; ModelError for anything wrong with it.
StructureModel ReadStructureModel(const std::string& text);

// The JSON model of a structure file's structure: nodes named by their numbers
// ("1", "2", ...), each bar with its own E and A, the supports, and the loads as
// one case named "file".  Every number the shortest text of the float held.
std::string StructureModelText(const Structure& structure, const NodeTable& nodes);

}  // namespace truss
