/*
 * Turns the load cases and combinations of a parsed model into the model's own records, then fills
 * the structure's support and load lists. ReadCases hands the parts of a case to the readers of
 * loads, temperature changes and settlements, and keeps the case's name for ReadCombinations to
 * look up. All of it relies on nodes and bars that are already read and numbered. The first case
 * is also summed per node in firstCaseX_ and firstCaseY_, which ApplyTheLists copies out at the
 * end. A ModelFault thrown on the way ends the reading.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "model/model_reader.h"
#include "model/node_numbering.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

namespace reading {

void ModelReader::ReadCases(const Json& list) {
  const std::string path = "loadCases";
  if (list.empty()) throw ModelFault(path, "must hold at least one case");
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string at = Element(path, k);
    const Json& entry = list[k];
    ModelCase modelCase;
    modelCase.name = Name(Required(entry, at, "name"), Member(at, "name"));
    if (caseByName_.contains(modelCase.name)) {
      throw ModelFault(Member(at, "name"), Quoted(modelCase.name) + " is already a case");
    }
    if (const Json* loads = Find(entry, "loads")) {
      // Only the case at index 0 feeds the single-precision sums, so the order of the cases in the
      // model matters.
      ReadLoads(*loads, Member(at, "loads"), k == 0, modelCase);
    }
    if (const Json* selfWeight = Find(entry, "selfWeight")) {
      modelCase.selfWeight = Flag(*selfWeight, Member(at, "selfWeight"));
    }
    // withoutDensity_ is the index of the first bar with neither its own density nor a default, as
    // ReadBars left it. The fault is placed at that bar, not at the case, because that is where
    // the number has to be added. A case with "selfWeight": false passes.
    if (modelCase.selfWeight && withoutDensity_) {
      throw ModelFault(Member(Element("bars", *withoutDensity_), "density"),
                       "missing, and no default, for the self weight of " + at);
    }
    if (const Json* temperature = Find(entry, "temperature")) {
      ReadTemperature(*temperature, Member(at, "temperature"), at, modelCase);
    }
    if (const Json* settlements = Find(entry, "settlements")) {
      ReadSettlements(*settlements, Member(at, "settlements"), modelCase);
    }
    // The name is copied into the map before the case is moved away; after the move it could no
    // longer be relied on. The value is the case's index from 0, which the combinations store.
    caseByName_.emplace(modelCase.name, static_cast<int>(k));
    model_.cases.push_back(std::move(modelCase));
  }
}

// The first case's loads go into the single-precision tables too, summed per
// node and direction.
void ModelReader::ReadLoads(const Json& list, const std::string& path, bool first,
                            ModelCase& modelCase) {
  for (std::size_t j = 0; j < list.size(); ++j) {
    const std::string at = Element(path, j);
    const Json& entry = list[j];
    ModelLoad modelLoad;
    // NodeReference gives an index into nodes_, in the order of the model's list; the load keeps
    // the node's number instead, which exists only after NumberTheNodes.
    modelLoad.node = nodes_[NodeReference(Required(entry, at, "node"), Member(at, "node"))].number;
    // A direction of the first case: its load a float too, and added to the sum.
    auto direction = [&](const char* key, double& value, std::vector<NodeLoad>& sums) {
      const Json* given = Find(entry, key);
      if (given == nullptr) return;
      const std::string directionPath = Member(at, key);
      if (!first) {
        value = Number(*given, directionPath);
        return;
      }
      // The false lets a load beyond single precision through with a note instead of a fault,
      // since its double value is still kept.
      const Dual load = SingleNumber(*given, directionPath, false);
      value = load.value;
      sums[At(modelLoad.node)].Add(load, directionPath);
    };
    direction("x", modelLoad.x, firstCaseX_);
    direction("y", modelLoad.y, firstCaseY_);
    // The entry is kept as a load without a direction, and the note carries its index j, so that
    // it can be told which entry had no effect.
    if (Find(entry, "x") == nullptr && Find(entry, "y") == nullptr) {
      modelCase.notes.push_back({LoadNote::Kind::NoDirection, j, modelLoad.node, "", 0, 0, {}});
    }
    modelCase.loads.push_back(modelLoad);
  }
  if (!first) return;
  // Node numbers start at 1, so slot 0 of the sums is skipped.
  for (std::size_t q = 1; q < firstCaseX_.size(); ++q) {
    const std::string& name = nodes_[nodeAtNumber_[q]].name;
    for (const auto& [sum, key] : {std::pair{&firstCaseX_[q], "x"}, {&firstCaseY_[q], "y"}}) {
      const std::string loads = "the loads on node " + Quoted(name) + " in " + key + " add up to ";
      // Loads that fit one by one can still fail together: two of 2e38 on one node add up to 4e38,
      // above the largest float of about 3.4e38. NoteNotSingle keeps only the first note, so a
      // load or coordinate noted earlier is the one reported.
      if (BeyondSingle(sum->sum.value)) {
        NoteNotSingle(sum->last, loads + kBeyondSingle);
      } else if (sum->sum.value != 0 && sum->sum.single == 0) {
        NoteNotSingle(sum->last, loads + "a number " + kZeroInSingle);
      }
    }
  }
}

void ModelReader::ReadTemperature(const Json& list, const std::string& path,
                                  const std::string& casePath, ModelCase& modelCase) {
  std::unordered_set<int> changed;
  for (std::size_t j = 0; j < list.size(); ++j) {
    const std::string at = Element(path, j);
    const Json& entry = list[j];
    const std::string barPath = Member(at, "bar");
    const Json& barValue = Required(entry, at, "bar");
    // Anything that is not a number becomes 0 and so fails the range check below, which gives one
    // message for every wrong bar number.
    const double number = barValue.is_number() ? barValue.get<double>() : 0;
    // The whole check comes before the cast to int, which is undefined for a double out of int's
    // range. With 5 bars, 0, 6 and 2.5 are refused and 5 is taken.
    if (number < 1 || number > static_cast<double>(bars_.size()) || number != std::floor(number)) {
      throw ModelFault(barPath, "must be a bar number from 1 to " + std::to_string(bars_.size()));
    }
    ModelTemperature temperature;
    temperature.bar = static_cast<int>(number);
    temperature.change = Number(Required(entry, at, "change"), Member(at, "change"));
    if (!changed.insert(temperature.bar).second) {
      throw ModelFault(barPath, "bar " + std::to_string(temperature.bar) +
                                    " already has a temperature change in this case");
    }
    // Bar numbers count from 1 and bars_ from 0, so bar 3 is bars_[2]. Its properties already
    // include the defaults, so an empty alpha means that neither place gave one.
    if (!bars_[At(temperature.bar - 1)].properties[BarPropertyIndex("alpha")]) {
      throw ModelFault(Member(Element("bars", At(temperature.bar - 1)), "alpha"),
                       "missing, and no default, for the temperature change of " + casePath);
    }
    modelCase.temperature.push_back(temperature);
  }
}

// A settlement is a displacement of a fixed direction, one per node and
// direction in a case.
void ModelReader::ReadSettlements(const Json& list, const std::string& path, ModelCase& modelCase) {
  // By node number, twice over and one more for y.
  std::unordered_set<std::int64_t> settled;
  for (std::size_t j = 0; j < list.size(); ++j) {
    const std::string at = Element(path, j);
    const Json& entry = list[j];
    const NamedNode& node = nodes_[NodeReference(Required(entry, at, "node"), Member(at, "node"))];
    ModelSettlement settlement;
    settlement.node = node.number;
    auto direction = [&](const char* key, int step, bool fixed, double& value, bool& has) {
      const Json* given = Find(entry, key);
      if (given == nullptr) return;
      const std::string directionPath = Member(at, key);
      value = Number(*given, directionPath);
      if (!fixed) {
        throw ModelFault(directionPath, "node " + Quoted(node.name) + " is not fixed in " + key);
      }
      // Each node and direction has its own key: node 7 gives 14 for x and 15 for y. The product
      // is taken in 64 bits so that doubling a large node number cannot overflow an int. A second
      // entry for the node may still settle it in the other direction.
      if (!settled.insert(std::int64_t{2} * node.number + step).second) {
        throw ModelFault(directionPath, "node " + Quoted(node.name) + " already settles in " + key +
                                            " in this case");
      }
      has = true;
    };
    direction("x", 0, node.fixX, settlement.x, settlement.hasX);
    direction("y", 1, node.fixY, settlement.y, settlement.hasY);
    // An explicit 0 counts as given, because the flags and not the values are tested.
    if (!settlement.hasX && !settlement.hasY) {
      modelCase.notes.push_back(
          {LoadNote::Kind::SettlementNoDirection, j, settlement.node, "", 0, 0, {}});
    }
    modelCase.settlements.push_back(settlement);
  }
}

void ModelReader::ReadCombinations(const Json& list) {
  const std::string path = "combinations";
  std::unordered_set<std::string> names;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string at = Element(path, k);
    const Json& entry = list[k];
    ModelCombination combination;
    const std::string namePath = Member(at, "name");
    combination.name = Name(Required(entry, at, "name"), namePath);
    // Cases and combinations share one set of names, so both the map of cases and the names seen
    // in this list are asked.
    if (caseByName_.contains(combination.name)) {
      throw ModelFault(namePath, Quoted(combination.name) + " is already a case");
    }
    if (!names.insert(combination.name).second) {
      throw ModelFault(namePath, Quoted(combination.name) + " is already a combination");
    }
    const std::string factorsPath = Member(at, "factors");
    const Json& factors = Required(entry, at, "factors");
    if (factors.empty()) throw ModelFault(factorsPath, "must hold at least one case");
    for (auto factor = factors.begin(); factor != factors.end(); ++factor) {
      const auto named = caseByName_.find(factor.key());
      if (named == caseByName_.end()) {
        throw ModelFault(factorsPath, "unknown case " + Quoted(factor.key()));
      }
      // A factor is stored with the index of its case, not the name: with "dead" as the first
      // case, "dead": 1.35 becomes {0, 1.35}. This is why the cases must be read first.
      combination.factors.emplace_back(named->second,
                                       Number(factor.value(), Member(factorsPath, factor.key())));
    }
    model_.combinations.push_back(std::move(combination));
  }
}

// The supports and the first case's loads as the lists a structure file holds
// (in node order, the loads of a node in x before y, a load of 0 left out),
// then applied to the node table.
void ModelReader::ApplyTheLists() {
  Structure& structure = model_.structure;
  NodeTable& numbered = model_.nodes;
  SupportList& supports = structure.supports;
  LoadList& loads = structure.loads;
  // These lists are read from index 1; the entry at 0 only fills the place, here and in the load
  // entries.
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
    // The double sums are kept for every node, even where the float below is 0 and the load is
    // left out of the entries.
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
  // Less one for the entry at index 0: with nodes 1 and 4 fixed in x the list is {0, 1, 4} and the
  // count 2.
  supports.fixedXCount = static_cast<float>(supports.fixedXNodes.size() - 1);
  supports.fixedYCount = static_cast<float>(supports.fixedYNodes.size() - 1);
  loads.xLoadCount = static_cast<float>(xLoads);
  loads.yLoadCount = static_cast<float>(yLoads);
  structure.structureState = 1;
  // Must come last, as it takes the finished lists and counts to the node table.
  ApplySupportsAndLoads(structure, numbered);
}
}  // namespace reading
}  // namespace truss
