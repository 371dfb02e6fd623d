// The reader of a JSON structure model: the document's members checked and
// turned into the model, its nodes numbered as a structure file's are.  The
// structure (nodes, bars, numbering) in model_reader.cpp, the load cases and
// combinations in model_cases_reader.cpp.  Internal to the model layer.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/json_document.h"
#include "model/structure_model.h"

namespace truss {
namespace reading {

// Why single precision cannot hold a number.
extern const char* const kBeyondSingle;
extern const char* const kZeroInSingle;

// A number of the single-precision tables: as written, and the float nearest
// to its text (beyond single precision the largest float of its sign).
struct Dual {
  double value = 0;
  float single = 0;
};

// The float of a sum: the nearest, or beyond single precision the largest of
// its sign.
inline float SingleOf(double number) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  if (BeyondSingle(number)) return number > 0 ? kLargest : -kLargest;
  return static_cast<float>(number);
}

struct NamedNode {
  std::string name;
  Dual x, y;
  bool fixX = false, fixY = false;
  int number = 0;  // after the numbering
};

struct ModelBar {
  std::string name;              // or empty
  std::size_t from = 0, to = 0;  // nodes by their place in the list
  Dual E, A;
  // By kBarProperties: the bar's own, else the default.
  std::array<std::optional<double>, kBarPropertyCount> properties;
};

struct Defaults {
  std::optional<Dual> E, A;
  std::array<std::optional<double>, kBarPropertyCount> properties;
};

// The first case's loads on one node in one direction: their sum (its float the
// load's own where there is one load), how many, and the path of the last.
struct NodeLoad {
  Dual sum;
  int count = 0;
  std::string last;

  void Add(const Dual& load, const std::string& path) {
    sum.value += load.value;
    ++count;
    sum.single = count == 1 ? load.single : SingleOf(sum.value);
    last = path;
  }
};

class ModelReader {
 public:
  ModelReader(const std::unordered_map<std::string, float>& singles, const Heartbeat& heartbeat)
      : singles_(singles), heartbeat_(heartbeat) {}

  StructureModel Read(const Json& document);

 private:
  // The heartbeat before the steps of the reading (entry 0) and every some
  // thousand entries of a list.
  void Beat(std::size_t entry) const;
  // A number that goes into the single-precision tables as well.  Beyond
  // single precision it is refused (`limited`: a coordinate, E or A) or noted
  // as the first number single precision cannot hold (a load); a number not 0
  // that is 0 as a float is noted.
  Dual SingleNumber(const Json& value, const std::string& path, bool limited = true);
  // Notes `why` at `where` unless a number was noted before.
  void NoteNotSingle(const std::string& where, const std::string& why);

  // The defaults, the gravity among them.
  void ReadDefaults(const Json& defaults);
  // The bar properties an object gives, each as a number, where they are.
  static void ReadProperties(const Json& object, const std::string& path,
                             std::array<std::optional<double>, kBarPropertyCount>& properties);

  // Names unique, places distinct as the single-precision tables hold them (two
  // names at one place would become one node).
  void ReadNodes(const Json& list);

  std::size_t NodeReference(const Json& value, const std::string& path) const;

  void ReadBars(const Json& list);

  // A bar's E or A: its own, else the default.
  Dual StiffnessNumber(const Json& entry, const std::string& at, const char* key,
                       const std::optional<Dual>& fallback);

  // The bar table from the bars' end nodes, numbered as a structure file's bars
  // are; every name then has the number of its place.
  void NumberTheNodes();

  void ReadCases(const Json& list);

  // The first case's loads go into the single-precision tables too, summed per
  // node and direction; a sum single precision cannot hold is noted.
  void ReadLoads(const Json& list, const std::string& path, bool first, ModelCase& modelCase);

  void ReadTemperature(const Json& list, const std::string& path, const std::string& casePath,
                       ModelCase& modelCase);

  // A settlement is a displacement of a fixed direction, one per node and
  // direction in a case.
  void ReadSettlements(const Json& list, const std::string& path, ModelCase& modelCase);

  void ReadCombinations(const Json& list);

  // The supports and the first case's loads as the lists a structure file holds
  // (in node order, the loads of a node in x before y, a load of 0 left out),
  // then applied to the node table.
  void ApplyTheLists();

  StructureModel model_;
  Defaults defaults_;
  std::vector<NamedNode> nodes_;
  std::unordered_map<std::string, std::size_t> nodeByName_;
  std::vector<ModelBar> bars_;
  // The first bar with no density of its own or by default, if any.
  std::optional<std::size_t> withoutDensity_;
  std::vector<std::size_t> nodeAtNumber_;          // node number -> place in nodes_
  std::vector<NodeLoad> firstCaseX_, firstCaseY_;  // by node number
  std::unordered_map<std::string, int> caseByName_;
  const std::unordered_map<std::string, float>& singles_;
  // Called between the steps of the reading and in its long lists.
  const Heartbeat& heartbeat_;
};

}  // namespace reading
}  // namespace truss
