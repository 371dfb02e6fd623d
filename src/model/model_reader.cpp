#include "model/model_reader.h"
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

}  // namespace

namespace reading {

const char* const kBeyondSingle = "beyond single precision";
const char* const kZeroInSingle = "not 0, but 0 in single precision";

StructureModel ModelReader::Read(const Json& document) {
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
  Beat(0);
  ReadCases(Required(document, "", "loadCases"));
  if (const Json* combinations = Find(document, "combinations")) {
    ReadCombinations(*combinations);
  }
  Beat(0);
  ApplyTheLists();
  return std::move(model_);
}

void ModelReader::Beat(std::size_t entry) const {
  // A million bars are half a second's reading.
  constexpr std::size_t kEntriesBetweenBeats = std::size_t{1} << 14;
  if (entry % kEntriesBetweenBeats == 0 && heartbeat_) heartbeat_();
}

// A number that goes into the single-precision tables as well.
Dual ModelReader::SingleNumber(const Json& value, const std::string& path, bool limited) {
  const double number = Number(value, path);
  if (BeyondSingle(number)) {
    if (limited) throw ModelFault(path, kBeyondSingle);
    NoteNotSingle(path, kBeyondSingle);
    return {number, SingleOf(number)};
  }
  const auto nearest = singles_.find(path);
  const float single = nearest != singles_.end() ? nearest->second : value.get<float>();
  if (number != 0 && single == 0) NoteNotSingle(path, kZeroInSingle);
  return {number, single};
}

void ModelReader::NoteNotSingle(const std::string& where, const std::string& why) {
  if (!model_.notSingle) model_.notSingle.emplace(where, why);
}

std::vector<std::string_view> ModelReader::WithProperties(std::vector<std::string_view> known) {
  for (const BarProperty& property : kBarProperties) known.push_back(property.key);
  return known;
}

void ModelReader::ReadProperties(const Json& object, const std::string& path,
                                 std::array<std::optional<double>, kBarPropertyCount>& properties) {
  for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
    const char* key = kBarProperties[k].key;
    if (const Json* given = Find(object, key)) properties[k] = Number(*given, Member(path, key));
  }
}

void ModelReader::ReadDefaults(const Json& defaults) {
  const std::string path = "defaults";
  CheckObject(defaults, path, WithProperties({"E", "A"}));
  if (const Json* e = Find(defaults, "E")) defaults_.E = SingleNumber(*e, Member(path, "E"));
  if (const Json* a = Find(defaults, "A")) defaults_.A = SingleNumber(*a, Member(path, "A"));
  ReadProperties(defaults, path, defaults_.properties);
}

// Names unique, places distinct as the single-precision tables hold them (two
// names at one place would become one node).
void ModelReader::ReadNodes(const Json& list) {
  const std::string path = "nodes";
  List(list, path);
  std::map<std::pair<float, float>, std::size_t> byPlace;
  for (std::size_t k = 0; k < list.size(); ++k) {
    Beat(k);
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

std::size_t ModelReader::NodeReference(const Json& value, const std::string& path) const {
  const std::string name = Text(value, path);
  const auto node = nodeByName_.find(name);
  if (node == nodeByName_.end()) throw ModelFault(path, "no node " + Quoted(name));
  return node->second;
}

void ModelReader::ReadBars(const Json& list) {
  const std::string path = "bars";
  List(list, path);
  if (list.empty()) throw ModelFault(path, "must hold at least one bar");
  std::vector<char> used(nodes_.size(), 0);
  std::set<std::string> barNames;
  for (std::size_t k = 0; k < list.size(); ++k) {
    Beat(k);
    const std::string at = Element(path, k);
    const Json& entry = list[k];
    CheckObject(entry, at, WithProperties({"name", "from", "to", "E", "A"}));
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
    bar.properties = defaults_.properties;
    ReadProperties(entry, at, bar.properties);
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
Dual ModelReader::StiffnessNumber(const Json& entry, const std::string& at, const char* key,
                                  const std::optional<Dual>& fallback) {
  if (const Json* own = Find(entry, key)) return SingleNumber(*own, Member(at, key));
  if (!fallback) throw ModelFault(Member(at, key), "missing, and no default");
  return *fallback;
}

// The bar table from the bars' end nodes, numbered as a structure file's bars
// are; every name then has the number of its place.
void ModelReader::NumberTheNodes() {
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
  for (const BarProperty& property : kBarProperties) {
    (model_.*property.values).assign(At(n) + 1, 0.0);
  }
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
    for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
      (model_.*kBarProperties[k].values)[i] = bar.properties[k].value_or(0.0);
    }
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
}  // namespace reading

StructureModel ReadStructureModel(const std::string& text, const Heartbeat& heartbeat) {
  const Document document = ParseDocument(text, heartbeat);
  if (heartbeat) heartbeat();
  return reading::ModelReader(document.singles, heartbeat).Read(document.json);
}

}  // namespace truss
