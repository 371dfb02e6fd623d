#include "model/model_json.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/json_document.h"
#include "model/node_numbering.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// A number of the single-precision tables: as written, and the float nearest
// to its text.
struct Dual {
  double value = 0;
  float single = 0;
};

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
  std::optional<double> density, alpha;  // the bar's own, else the default
};

struct Defaults {
  std::optional<Dual> E, A;
  std::optional<double> density, alpha;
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
    if (count == 1) {
      sum.single = load.single;
    } else if (!BeyondSingle(sum.value)) {
      sum.single = static_cast<float>(sum.value);
    }
    last = path;
  }
};

class ModelReader {
 public:
  explicit ModelReader(const std::unordered_map<std::string, float>& singles) : singles_(singles) {}

  StructureModel Read(const Json& document) {
    if (!document.is_object()) throw ModelFault("", "the model must be a JSON object");
    CheckObject(document, "",
                {"title", "defaults", "gravity", "nodes", "bars", "loadCases", "combinations"});
    if (const Json* title = Find(document, "title")) model_.title = Text(*title, "title");
    if (const Json* gravity = Find(document, "gravity")) {
      model_.gravity = Number(*gravity, "gravity");
    }
    if (const Json* defaults = Find(document, "defaults")) ReadDefaults(*defaults);
    ReadNodes(Required(document, "", "nodes"));
    ReadBars(Required(document, "", "bars"));
    NumberTheNodes();
    ReadCases(Required(document, "", "loadCases"));
    if (const Json* combinations = Find(document, "combinations")) {
      ReadCombinations(*combinations);
    }
    ApplyTheLists();
    return std::move(model_);
  }

 private:
  // A number that goes into the single-precision tables as well.
  Dual SingleNumber(const Json& value, const std::string& path) const {
    const double number = Number(value, path);
    if (BeyondSingle(number)) throw ModelFault(path, "beyond single precision");
    const auto nearest = singles_.find(path);
    return {number, nearest != singles_.end() ? nearest->second : value.get<float>()};
  }

  void ReadDefaults(const Json& defaults) {
    const std::string path = "defaults";
    CheckObject(defaults, path, {"E", "A", "density", "alpha"});
    if (const Json* e = Find(defaults, "E")) defaults_.E = SingleNumber(*e, Member(path, "E"));
    if (const Json* a = Find(defaults, "A")) defaults_.A = SingleNumber(*a, Member(path, "A"));
    if (const Json* density = Find(defaults, "density")) {
      defaults_.density = Number(*density, Member(path, "density"));
    }
    if (const Json* alpha = Find(defaults, "alpha")) {
      defaults_.alpha = Number(*alpha, Member(path, "alpha"));
    }
  }

  // Names unique, places distinct as the single-precision tables hold them (two
  // names at one place would become one node).
  void ReadNodes(const Json& list) {
    const std::string path = "nodes";
    List(list, path);
    std::map<std::pair<float, float>, std::size_t> byPlace;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"name", "x", "y", "fix"});
      NamedNode node;
      node.name = Name(Required(entry, at, "name"), Member(at, "name"));
      if (nodeByName_.contains(node.name)) {
        throw ModelFault(Member(at, "name"), Quoted(node.name) + " is already a node");
      }
      node.x = SingleNumber(Required(entry, at, "x"), Member(at, "x"));
      node.y = SingleNumber(Required(entry, at, "y"), Member(at, "y"));
      if (const Json* fix = Find(entry, "fix")) {
        const std::string fixes = fix->is_string() ? fix->get<std::string>() : "";
        if (fixes != "x" && fixes != "y" && fixes != "xy") {
          throw ModelFault(Member(at, "fix"), R"(must be "x", "y" or "xy")");
        }
        node.fixX = fixes != "y";
        node.fixY = fixes != "x";
      }
      // Floats compare -0 and +0 equal: one place, as in the numbering.
      const std::pair<float, float> place{node.x.single, node.y.single};
      const auto [same, isNew] = byPlace.emplace(place, k);
      if (!isNew) {
        throw ModelFault(at, "at the same place as node " + Quoted(nodes_[same->second].name));
      }
      nodeByName_.emplace(node.name, k);
      nodes_.push_back(std::move(node));
    }
  }

  std::size_t NodeReference(const Json& value, const std::string& path) const {
    const std::string name = Text(value, path);
    const auto node = nodeByName_.find(name);
    if (node == nodeByName_.end()) throw ModelFault(path, "no node " + Quoted(name));
    return node->second;
  }

  void ReadBars(const Json& list) {
    const std::string path = "bars";
    List(list, path);
    if (list.empty()) throw ModelFault(path, "must hold at least one bar");
    std::vector<char> used(nodes_.size(), 0);
    std::set<std::string> barNames;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"name", "from", "to", "E", "A", "density", "alpha"});
      ModelBar bar;
      if (const Json* name = Find(entry, "name")) {
        bar.name = Name(*name, Member(at, "name"));
        if (!barNames.insert(bar.name).second) {
          throw ModelFault(Member(at, "name"), Quoted(bar.name) + " is already a bar");
        }
      }
      bar.from = NodeReference(Required(entry, at, "from"), Member(at, "from"));
      bar.to = NodeReference(Required(entry, at, "to"), Member(at, "to"));
      if (bar.to == bar.from) throw ModelFault(Member(at, "to"), "the same node as from");
      bar.E = StiffnessNumber(entry, at, "E", defaults_.E);
      bar.A = StiffnessNumber(entry, at, "A", defaults_.A);
      bar.density = defaults_.density;
      bar.alpha = defaults_.alpha;
      if (const Json* density = Find(entry, "density")) {
        bar.density = Number(*density, Member(at, "density"));
      }
      if (const Json* alpha = Find(entry, "alpha")) {
        bar.alpha = Number(*alpha, Member(at, "alpha"));
      }
      used[bar.from] = used[bar.to] = 1;
      bars_.push_back(bar);
    }
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      if (!used[k]) {
        throw ModelFault(Element("nodes", k), "no bar ends at node " + Quoted(nodes_[k].name));
      }
    }
  }

  // A bar's E or A: its own, else the default.
  Dual StiffnessNumber(const Json& entry, const std::string& at, const char* key,
                       const std::optional<Dual>& fallback) const {
    if (const Json* own = Find(entry, key)) return SingleNumber(*own, Member(at, key));
    if (!fallback) throw ModelFault(Member(at, key), "missing, and no default");
    return *fallback;
  }

  // The bar table from the bars' end nodes, numbered as a structure file's bars
  // are; every name then has the number of its place.
  void NumberTheNodes() {
    Structure& structure = model_.structure;
    BarTable& table = structure.bars;
    WrittenValues& values = model_.values;
    const int n = static_cast<int>(bars_.size());
    table.n = n;
    table.Create(n + 10);
    for (std::vector<double>* column :
         {&values.x1, &values.y1, &values.x2, &values.y2, &values.E, &values.A}) {
      column->assign(At(n) + 1, 0.0);
    }
    model_.density.assign(At(n) + 1, 0.0);
    model_.alpha.assign(At(n) + 1, 0.0);
    model_.barNames.assign(At(n) + 1, "");
    for (std::size_t i = 1; i <= bars_.size(); ++i) {
      const ModelBar& bar = bars_[i - 1];
      const NamedNode& from = nodes_[bar.from];
      const NamedNode& to = nodes_[bar.to];
      values.x1[i] = from.x.value;
      values.y1[i] = from.y.value;
      values.x2[i] = to.x.value;
      values.y2[i] = to.y.value;
      values.E[i] = bar.E.value;
      values.A[i] = bar.A.value;
      table.x1[i] = from.x.single;
      table.y1[i] = from.y.single;
      table.x2[i] = to.x.single;
      table.y2[i] = to.y.single;
      table.E[i] = bar.E.single;
      table.A[i] = bar.A.single;
      model_.density[i] = bar.density.value_or(0.0);
      model_.alpha[i] = bar.alpha.value_or(0.0);
      model_.barNames[i] = bar.name;
    }
    structure.defaultE = defaults_.E ? defaults_.E->single : table.E[1];
    structure.defaultA = defaults_.A ? defaults_.A->single : table.A[1];

    NodeTable& numbered = model_.nodes;
    NumberNodes(table, numbered);
    for (std::size_t i = 1; i <= bars_.size(); ++i) {
      nodes_[bars_[i - 1].from].number = numbered.startNode[i];
      nodes_[bars_[i - 1].to].number = numbered.endNode[i];
    }
    nodeAtNumber_.assign(At(numbered.nodeCount) + 1, 0);
    model_.nodeNames.assign(At(numbered.nodeCount) + 1, "");
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      nodeAtNumber_[At(nodes_[k].number)] = k;
      model_.nodeNames[At(nodes_[k].number)] = nodes_[k].name;
    }
    firstCaseX_.assign(At(numbered.nodeCount) + 1, NodeLoad{});
    firstCaseY_.assign(At(numbered.nodeCount) + 1, NodeLoad{});
  }

  void ReadCases(const Json& list) {
    const std::string path = "loadCases";
    List(list, path);
    if (list.empty()) throw ModelFault(path, "must hold at least one case");
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"name", "loads", "selfWeight", "temperature", "settlements"});
      ModelCase modelCase;
      modelCase.name = Name(Required(entry, at, "name"), Member(at, "name"));
      if (caseByName_.contains(modelCase.name)) {
        throw ModelFault(Member(at, "name"), Quoted(modelCase.name) + " is already a case");
      }
      if (const Json* loads = Find(entry, "loads")) {
        ReadLoads(*loads, Member(at, "loads"), k == 0, modelCase);
      }
      if (const Json* selfWeight = Find(entry, "selfWeight")) {
        modelCase.selfWeight = Flag(*selfWeight, Member(at, "selfWeight"));
      }
      if (modelCase.selfWeight) {
        for (std::size_t i = 0; i < bars_.size(); ++i) {
          if (!bars_[i].density) {
            throw ModelFault(Member(Element("bars", i), "density"),
                             "missing, and no default, for the self weight of " + at);
          }
        }
      }
      if (const Json* temperature = Find(entry, "temperature")) {
        ReadTemperature(*temperature, Member(at, "temperature"), at, modelCase);
      }
      if (const Json* settlements = Find(entry, "settlements")) {
        ReadSettlements(*settlements, Member(at, "settlements"), modelCase);
      }
      caseByName_.emplace(modelCase.name, static_cast<int>(k));
      model_.cases.push_back(std::move(modelCase));
    }
  }

  // The first case's loads go into the single-precision tables too, summed per
  // node and direction.
  void ReadLoads(const Json& list, const std::string& path, bool first, ModelCase& modelCase) {
    List(list, path);
    for (std::size_t j = 0; j < list.size(); ++j) {
      const std::string at = Element(path, j);
      const Json& entry = list[j];
      CheckObject(entry, at, {"node", "x", "y"});
      ModelLoad modelLoad;
      modelLoad.node =
          nodes_[NodeReference(Required(entry, at, "node"), Member(at, "node"))].number;
      // A direction of the first case: its load a float too, and added to the sum.
      auto direction = [&](const char* key, double& value, std::vector<NodeLoad>& sums) {
        const Json* given = Find(entry, key);
        if (given == nullptr) return;
        const std::string directionPath = Member(at, key);
        if (!first) {
          value = Number(*given, directionPath);
          return;
        }
        const Dual load = SingleNumber(*given, directionPath);
        value = load.value;
        sums[At(modelLoad.node)].Add(load, directionPath);
      };
      direction("x", modelLoad.x, firstCaseX_);
      direction("y", modelLoad.y, firstCaseY_);
      modelCase.loads.push_back(modelLoad);
    }
    if (!first) return;
    for (std::size_t q = 1; q < firstCaseX_.size(); ++q) {
      const std::string& name = nodes_[nodeAtNumber_[q]].name;
      for (const auto& [sum, key] : {std::pair{&firstCaseX_[q], "x"}, {&firstCaseY_[q], "y"}}) {
        if (BeyondSingle(sum->sum.value)) {
          throw ModelFault(sum->last, "the loads on node " + Quoted(name) + " in " + key +
                                          " add up to beyond single precision");
        }
      }
    }
  }

  void ReadTemperature(const Json& list, const std::string& path, const std::string& casePath,
                       ModelCase& modelCase) {
    List(list, path);
    std::set<int> changed;
    for (std::size_t j = 0; j < list.size(); ++j) {
      const std::string at = Element(path, j);
      const Json& entry = list[j];
      CheckObject(entry, at, {"bar", "change"});
      const std::string barPath = Member(at, "bar");
      const Json& barValue = Required(entry, at, "bar");
      const double number = barValue.is_number() ? barValue.get<double>() : 0;
      if (number < 1 || number > static_cast<double>(bars_.size()) ||
          number != std::floor(number)) {
        throw ModelFault(barPath, "must be a bar number from 1 to " + std::to_string(bars_.size()));
      }
      ModelTemperature temperature;
      temperature.bar = static_cast<int>(number);
      temperature.change = Number(Required(entry, at, "change"), Member(at, "change"));
      if (!changed.insert(temperature.bar).second) {
        throw ModelFault(barPath, "bar " + std::to_string(temperature.bar) +
                                      " already has a temperature change in this case");
      }
      if (!bars_[At(temperature.bar - 1)].alpha) {
        throw ModelFault(Member(Element("bars", At(temperature.bar - 1)), "alpha"),
                         "missing, and no default, for the temperature change of " + casePath);
      }
      modelCase.temperature.push_back(temperature);
    }
  }

  // A settlement is a displacement of a fixed direction, one per node and
  // direction in a case.
  void ReadSettlements(const Json& list, const std::string& path, ModelCase& modelCase) {
    List(list, path);
    std::set<std::pair<int, char>> settled;
    for (std::size_t j = 0; j < list.size(); ++j) {
      const std::string at = Element(path, j);
      const Json& entry = list[j];
      CheckObject(entry, at, {"node", "x", "y"});
      const NamedNode& node =
          nodes_[NodeReference(Required(entry, at, "node"), Member(at, "node"))];
      ModelSettlement settlement;
      settlement.node = node.number;
      auto direction = [&](const char* key, char letter, bool fixed, double& value, bool& has) {
        const Json* given = Find(entry, key);
        if (given == nullptr) return;
        const std::string directionPath = Member(at, key);
        value = Number(*given, directionPath);
        if (!fixed) {
          throw ModelFault(directionPath, "node " + Quoted(node.name) + " is not fixed in " + key);
        }
        if (!settled.emplace(node.number, letter).second) {
          throw ModelFault(directionPath, "node " + Quoted(node.name) + " already settles in " +
                                              key + " in this case");
        }
        has = true;
      };
      direction("x", 'x', node.fixX, settlement.x, settlement.hasX);
      direction("y", 'y', node.fixY, settlement.y, settlement.hasY);
      modelCase.settlements.push_back(settlement);
    }
  }

  void ReadCombinations(const Json& list) {
    const std::string path = "combinations";
    List(list, path);
    std::set<std::string> names;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"name", "factors"});
      ModelCombination combination;
      const std::string namePath = Member(at, "name");
      combination.name = Name(Required(entry, at, "name"), namePath);
      if (caseByName_.contains(combination.name)) {
        throw ModelFault(namePath, Quoted(combination.name) + " is already a case");
      }
      if (!names.insert(combination.name).second) {
        throw ModelFault(namePath, Quoted(combination.name) + " is already a combination");
      }
      const std::string factorsPath = Member(at, "factors");
      const Json& factors = Required(entry, at, "factors");
      if (!factors.is_object()) throw ModelFault(factorsPath, "must be an object");
      if (factors.empty()) throw ModelFault(factorsPath, "must hold at least one case");
      for (auto factor = factors.begin(); factor != factors.end(); ++factor) {
        const auto named = caseByName_.find(factor.key());
        if (named == caseByName_.end()) {
          throw ModelFault(factorsPath, "unknown case " + Quoted(factor.key()));
        }
        combination.factors.emplace_back(named->second,
                                         Number(factor.value(), Member(factorsPath, factor.key())));
      }
      model_.combinations.push_back(std::move(combination));
    }
  }

  // The supports and the first case's loads as the lists a structure file holds
  // (in node order, the loads of a node in x before y, a load of 0 left out),
  // then applied to the node table.
  void ApplyTheLists() {
    Structure& structure = model_.structure;
    NodeTable& numbered = model_.nodes;
    SupportList& supports = structure.supports;
    LoadList& loads = structure.loads;
    supports.fixedXNodes = {0};
    supports.fixedYNodes = {0};
    loads.entries.assign(1, LoadEntry{});
    WrittenValues& values = model_.values;
    values.loadX.assign(At(numbered.nodeCount) + 1, 0.0);
    values.loadY.assign(At(numbered.nodeCount) + 1, 0.0);
    int xLoads = 0, yLoads = 0;
    for (int q = 1; q <= numbered.nodeCount; ++q) {
      const NamedNode& node = nodes_[nodeAtNumber_[At(q)]];
      const auto number = static_cast<float>(q);
      if (node.fixX) supports.fixedXNodes.push_back(number);
      if (node.fixY) supports.fixedYNodes.push_back(number);
      values.loadX[At(q)] = firstCaseX_[At(q)].sum.value;
      values.loadY[At(q)] = firstCaseY_[At(q)].sum.value;
      const float loadX = firstCaseX_[At(q)].sum.single;
      const float loadY = firstCaseY_[At(q)].sum.single;
      if (loadX != 0) {
        loads.entries.push_back({"x", number, loadX});
        ++xLoads;
      }
      if (loadY != 0) {
        loads.entries.push_back({"y", number, loadY});
        ++yLoads;
      }
    }
    supports.fixedXCount = static_cast<float>(supports.fixedXNodes.size() - 1);
    supports.fixedYCount = static_cast<float>(supports.fixedYNodes.size() - 1);
    loads.xLoadCount = static_cast<float>(xLoads);
    loads.yLoadCount = static_cast<float>(yLoads);
    structure.structureState = 1;
    ApplySupportsAndLoads(structure, numbered);
  }

  StructureModel model_;
  Defaults defaults_;
  std::vector<NamedNode> nodes_;
  std::unordered_map<std::string, std::size_t> nodeByName_;
  std::vector<ModelBar> bars_;
  std::vector<std::size_t> nodeAtNumber_;          // node number -> place in nodes_
  std::vector<NodeLoad> firstCaseX_, firstCaseY_;  // by node number
  std::unordered_map<std::string, int> caseByName_;
  const std::unordered_map<std::string, float>& singles_;
};

}  // namespace

StructureModel ReadStructureModel(const std::string& text) {
  const Document document = ParseDocument(text);
  return ModelReader(document.singles).Read(document.json);
}

}  // namespace truss
