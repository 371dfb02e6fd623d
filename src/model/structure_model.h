// The one input of every solve: a structure model of named nodes with their
// places and supports, bars between them with their own properties, named load
// cases (nodal loads, self weight, temperature changes of bars, settlements of
// supports) and combinations of the cases with a factor each, in N, m, Pa,
// kg/m3, 1/K and K.  A JSON model (model_json.h) and a structure file both
// become one.  Plain data; nothing here solves.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// A model that cannot be read: where (a JSON path such as "bars[3].E", or
// "line 4, column 12" for a syntax error) and why ("must be a number").
class ModelFault : public std::runtime_error {
 public:
  ModelFault(const std::string& where, const std::string& why)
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

// What reading a case's loads found that the solve takes otherwise than its
// user most likely meant; the solve tells each as a warning of the case, and
// none of it changes a result.
struct LoadNote {
  enum class Kind {
    MissingNode,       // a structure file's load of a node number that names no node: it is
                       // applied to nothing
    NodeNotWhole,      // ... of a node number that is no whole number: the nearest node takes it
    UnknownDirection,  // ... of a direction other than x or y: it is applied to nothing
    Repeated,          // ... of a node and direction that others load too: the last counts
    NoDirection,       // a JSON model's load with neither x nor y: it loads nothing
    SettlementNoDirection,  // a JSON model's settlement with neither x nor y
  };
  Kind kind = Kind::MissingNode;
  // A structure file's load line 1..; the place 0.. of a JSON case's load or
  // settlement in its list.
  std::size_t entry = 0;
  int node = 0;                      // the node it goes to, 0 for none
  std::string direction;             // as the file gave it
  float number = 0;                  // a structure file's node number as read
  float value = 0;                   // the load as read; for Repeated the last one's, which counts
  std::vector<std::size_t> entries;  // Repeated: the load lines of the node and direction
};

struct ModelCase {
  std::string name;
  std::vector<ModelLoad> loads;
  bool selfWeight = false;
  std::vector<ModelTemperature> temperature;
  std::vector<ModelSettlement> settlements;
  std::vector<LoadNote> notes;  // in the order of the loads (and then the settlements)
};

struct ModelCombination {
  std::string name;
  std::vector<std::pair<int, double>> factors;  // case index (0-based), factor; in listed order
};

// Where a model came from: a structure file is a model of one case named "file",
// whose documents keep the file's shape; a JSON model's documents show its cases.
enum class ModelSource { StructureFile, Json };

struct StructureModel {
  ModelSource source = ModelSource::Json;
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
  // case needs it); empty for a structure file, whose bars have neither.
  std::vector<double> density, alpha;
  double gravity = 9.81;
  // node 1..nodeCount at 1.. (slot 0 empty); empty for a structure file, whose
  // nodes are known by their numbers.
  std::vector<std::string> nodeNames;
  // bar 1..n at 1..: the name a model gave the bar, or empty; no names at all
  // for a structure file.
  std::vector<std::string> barNames;
  std::vector<ModelCase> cases;
  std::vector<ModelCombination> combinations;
  // The first number of the single-precision tables that single precision
  // cannot hold: a load beyond it (held there as the largest float of its
  // sign), or a number not 0 that is 0 as a float.  The double-precision solve
  // takes the model's own numbers and is not limited by it; the
  // single-precision solve refuses the model with it.  (The bars' coordinates,
  // E and A beyond single precision are refused by the reader whatever the
  // precision: they are the program's bar table, whose floats number the nodes
  // by their places.)
  std::optional<ModelFault> notSingle;
};

// The bars' own numbers beyond E and A: each a member of a JSON model's bars and
// of its defaults, read into the model's column of that name by this one table,
// bar 0..n, 0 where neither the bar nor the defaults give one.  A new property
// is its column above and its line here; the load or check that uses it reads
// the column.
struct BarProperty {
  const char* key;
  std::vector<double> StructureModel::*values;
};
inline constexpr BarProperty kBarProperties[] = {
    {"density", &StructureModel::density},  // kg/m3, for the self weight
    {"alpha", &StructureModel::alpha},      // 1/K, for a temperature change
};
inline constexpr std::size_t kBarPropertyCount = std::size(kBarProperties);

// The place of the property `key` in kBarProperties.
constexpr std::size_t BarPropertyIndex(std::string_view key) {
  for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
    if (key == kBarProperties[k].key) return k;
  }
  return kBarPropertyCount;
}

// Whether the model is one case of nodal loads only, as a structure file and
// the single-precision solve hold it.
bool NodalLoadsOnly(const StructureModel& model);

// The program's message for a structure without a bar.
inline constexpr const char* kNoBarsMessage = "Konstrukce nema zadny prut";

// A structure as a structure file holds it (bars, supports, loads), numbered as
// the program numbers it, with its supports and loads applied: one case named
// "file" of the node table's loads, each number as the decimal it was written
// as (see WrittenValues), with the notes of its load list in line order (a load
// line that is repeated noted at the last line of its node and direction).  The
// structure must have a bar.
StructureModel ModelOfStructure(Structure structure);

}  // namespace truss
