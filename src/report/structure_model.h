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
//
// What a model must be, or it is refused with the path of the member at fault:
// - every object holds only the members shown, each at most once ("bars[0].Ee:
//   unknown member", "bars[0].E: given twice"); "nodes", "bars" and "loadCases"
//   and each entry's "name", "from", "to", "node", "bar" and "change" are
//   required ("bars[0].from: missing");
// - numbers are numbers, finite (a text beyond double precision is refused where
//   it stands, by line and column); the coordinates, E, A and the loads of the
//   first case go into the single-precision tables as well, each as the float
//   nearest to its text, and are refused where that would be infinite ("beyond
//   single precision"), the first case's loads also where their sum on one node
//   and direction would.  Any E and A is taken, 0 and negative ones too: the
//   solve tells what they make of the structure;
// - names are non-empty texts, unique among the nodes, among the cases, and
//   among the combinations and the cases together;
// - no two nodes at one place (as floats, -0 and +0 alike; they would become
//   one node), every node the end of a bar (one that is not would be lost), a
//   bar between two different nodes, at least one bar;
// - each bar's E and A its own or the default's ("bars[2].A: missing, and no
//   default"); a density for every bar when a case takes the self weight, an
//   alpha for every bar with a temperature change;
// - at least one load case; a temperature entry names a bar by its number
//   1..n, at most once in a case; a settlement only in a fixed direction, at
//   most once per node and direction in a case;
// - a combination's factors name cases, at least one.
// A syntax error is placed at the character where the text stopped making sense
// ("line 1, column 12: syntax error: unexpected end of input").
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
  // them (supports and those loads applied, so the structure-state flag is 2).
  // The lists go in node order: per node its load in x, then in y, each the sum
  // of the case's loads there, a sum of 0 left out.  The default E and A are the
  // model's defaults, or the first bar's where it has none.
  Structure structure;
  NodeTable nodes;
  // The model's own numbers in double, for the double-precision solve: the
  // bars' coordinates, E and A, and the sums of the first case's nodal loads
  // (the other cases' are in `cases`).
  WrittenValues values;
  // bar 0..n: the bar's own or the default, 0 where there is neither (then no
  // case needs it).
  std::vector<double> density, alpha;
  double gravity = 9.81;
  std::vector<std::string> nodeNames;  // node 1..n at 1.. (slot 0 empty)
  std::vector<ModelCase> cases;
  std::vector<ModelCombination> combinations;
};

// The model in `text`; ModelError for anything wrong with it.
StructureModel ReadStructureModel(const std::string& text);

// The JSON model of a structure file's structure, numbered and with its supports
// and loads applied: nodes named by their numbers ("1", "2", ...) at their
// places, each bar with its own E and A, the default E and A, the supports, and
// the loads of the node table as one case named "file" (no combinations).
// Every number is the shortest text that reads back to the float held ("-0.0"
// for -0), so ReadStructureModel gives back the very floats.  A structure with
// two nodes at one place (a bar of no length) or without bars gives a model
// that ReadStructureModel refuses.
std::string StructureModelText(const Structure& structure, const NodeTable& nodes);

}  // namespace truss
