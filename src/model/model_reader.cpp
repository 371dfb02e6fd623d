/*
 * Reads a whole structure model from JSON text: the parser checks the text against a table of
 * shapes, then ModelReader turns the values into the bar, node, support and load tables. Read
 * fixes the order, because each step uses what the one before left: defaults, nodes, bars, the
 * numbering, cases, combinations and the final lists. Numbers are carried twice, as the double
 * written and as the float for the single-precision tables. Nodes are known by their index in
 * nodes_ until NumberTheNodes gives them the numbers that the results use.
 */
#include "model/model_reader.h"
#include "model/model_json.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/json_document.h"
#include "model/node_numbering.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// ---- the shape of a model (model_json.h), as the parser checks it ----

constexpr std::string_view kFixReason = R"(must be "x", "y" or "xy")";

// The shapes point at one another by address, so each one is defined before the shape that holds
// it, from the single values up to kModel.
constexpr Shape kNumber{.kind = Kind::Number};
constexpr Shape kText{.kind = Kind::String};
constexpr Shape kFlag{.kind = Kind::Boolean};
constexpr Shape kFix{.kind = Kind::String, .reason = kFixReason};
// The reader refuses anything else with the number of bars.
constexpr Shape kBarNumber{.kind = Kind::Number, .readerRefuses = true};

// The members `own`, then a number for each of kBarProperties.
template <std::size_t N>
constexpr std::array<MemberShape, N + kBarPropertyCount> WithProperties(
    const std::array<MemberShape, N>& own) {
  std::array<MemberShape, N + kBarPropertyCount> all{};
  for (std::size_t k = 0; k < N; ++k) all[k] = own[k];
  for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
    // A property added to kBarProperties is accepted in the defaults and in every bar at once, and
    // ReadProperties reads it by the same table.
    all[N + k] = {kBarProperties[k].key, &kNumber};
  }
  return all;
}

// Gravity is listed here and at the top of the model but not among a bar's members, so a bar that
// gives one is refused as holding an unknown member.
constexpr auto kDefaultsMembers = WithProperties(std::array{
    MemberShape{"E", &kNumber}, MemberShape{"A", &kNumber}, MemberShape{"gravity", &kNumber}});
constexpr Shape kDefaults{.kind = Kind::Object, .members = kDefaultsMembers};

// The third value marks a required member, and it should agree with the reader's use of Required:
// name, x and y must be there, while fix is looked up with Find.
constexpr std::array kNodeMembers{MemberShape{"name", &kText, true},
                                  MemberShape{"x", &kNumber, true},
                                  MemberShape{"y", &kNumber, true}, MemberShape{"fix", &kFix}};
constexpr Shape kNode{.kind = Kind::Object, .members = kNodeMembers};
constexpr Shape kNodes{.kind = Kind::Array, .each = &kNode};

constexpr auto kBarMembers = WithProperties(std::array{
    MemberShape{"name", &kText}, MemberShape{"from", &kText, true}, MemberShape{"to", &kText, true},
    MemberShape{"E", &kNumber}, MemberShape{"A", &kNumber}});
constexpr Shape kBar{.kind = Kind::Object, .members = kBarMembers};
constexpr Shape kBars{.kind = Kind::Array, .each = &kBar};

// A load and a settlement: a node, and x and y.
constexpr std::array kNodeXYMembers{MemberShape{"node", &kText, true}, MemberShape{"x", &kNumber},
                                    MemberShape{"y", &kNumber}};
// Both directions are optional here, so an entry with neither passes the parser; the reader of the
// cases then adds a note about it.
constexpr Shape kNodeXY{.kind = Kind::Object, .members = kNodeXYMembers};
constexpr Shape kNodeXYs{.kind = Kind::Array, .each = &kNodeXY};

constexpr std::array kTemperatureMembers{MemberShape{"bar", &kBarNumber, true},
                                         MemberShape{"change", &kNumber, true}};
constexpr Shape kTemperature{.kind = Kind::Object, .members = kTemperatureMembers};
constexpr Shape kTemperatures{.kind = Kind::Array, .each = &kTemperature};

constexpr std::array kCaseMembers{
    MemberShape{"name", &kText, true}, MemberShape{"loads", &kNodeXYs},
    MemberShape{"selfWeight", &kFlag}, MemberShape{"temperature", &kTemperatures},
    MemberShape{"settlements", &kNodeXYs}};
constexpr Shape kCase{.kind = Kind::Object, .members = kCaseMembers};
constexpr Shape kCases{.kind = Kind::Array, .each = &kCase};

// A factor for each case it takes, by the case's name.
constexpr Shape kFactors{.kind = Kind::Object, .each = &kNumber};
constexpr std::array kCombinationMembers{MemberShape{"name", &kText, true},
                                         MemberShape{"factors", &kFactors, true}};
constexpr Shape kCombination{.kind = Kind::Object, .members = kCombinationMembers};
constexpr Shape kCombinations{.kind = Kind::Array, .each = &kCombination};

constexpr std::array kModelMembers{MemberShape{"title", &kText},
                                   MemberShape{"gravity", &kNumber},
                                   MemberShape{"defaults", &kDefaults},
                                   MemberShape{"nodes", &kNodes, true},
                                   MemberShape{"bars", &kBars, true},
                                   MemberShape{"loadCases", &kCases, true},
                                   MemberShape{"combinations", &kCombinations}};
constexpr Shape kModel{
    .kind = Kind::Object, .reason = "the model must be a JSON object", .members = kModelMembers};

// A node's place as the single-precision tables hold it, -0 as +0 (floats
// compare them equal: one place, as in the numbering).
std::uint64_t PlaceKey(float x, float y) {
  // Adding +0 turns -0 into +0 and changes no other number. The bits of x are widened before the
  // shift, since shifting 32 bits by 32 is undefined. The place (1, 2) gives 0x3F80000040000000,
  // and (2, 1) a different key.
  return std::uint64_t{std::bit_cast<std::uint32_t>(x + 0.0f)} << 32 |
         std::bit_cast<std::uint32_t>(y + 0.0f);
}

}  // namespace

namespace reading {

const char* const kBeyondSingle = "beyond single precision";
const char* const kZeroInSingle = "not 0, but 0 in single precision";

StructureModel ModelReader::Read(const Json& document) {
  if (const Json* title = Find(document, "title")) model_.title = Text(*title, "title");
  const Json* defaults = Find(document, "defaults");
  // The gravity's place was the top of the model before it was among the
  // defaults; a model that gives both is refused rather than one of them taken.
  if (const Json* gravity = Find(document, "gravity")) {
    model_.gravity = Number(*gravity, "gravity");
    if (defaults != nullptr && Find(*defaults, "gravity") != nullptr) {
      throw ModelFault("gravity", "given in defaults as well");
    }
  }
  if (defaults != nullptr) ReadDefaults(*defaults);
  ReadNodes(Required(document, "", "nodes"));
  ReadBars(Required(document, "", "bars"));
  // Comes after the bars, whose ends decide the numbers, and before the cases, whose loads and
  // settlements store node numbers.
  NumberTheNodes();
  // Entry 0 is a multiple of any interval, so this calls the heartbeat each time.
  Beat(0);
  ReadCases(Required(document, "", "loadCases"));
  if (const Json* combinations = Find(document, "combinations")) {
    ReadCombinations(*combinations);
  }
  Beat(0);
  ApplyTheLists();
  // The model is moved out, so a reader serves for one document only.
  return std::move(model_);
}

void ModelReader::Beat(std::size_t entry) const {
  // A million bars are half a second's reading.
  constexpr std::size_t kEntriesBetweenBeats = std::size_t{1} << 14;
  // Calls at entries 0, 16384, 32768 and so on; an empty heartbeat is skipped.
  if (entry % kEntriesBetweenBeats == 0 && heartbeat_) heartbeat_();
}

// A number that goes into the single-precision tables as well.
Dual ModelReader::SingleNumber(const Json& value, const std::string& path, bool limited) {
  const double number = Number(value, path);
  if (BeyondSingle(number)) {
    // `limited` decides what a number too large for a float does: it is refused, or it is noted
    // and kept with its double value.
    if (limited) throw ModelFault(path, kBeyondSingle);
    NoteNotSingle(path, kBeyondSingle);
    return {number, SingleOf(number)};
  }
  const auto nearest = singles_.find(path);
  // A float that the parser stored for this path goes first. Rounding twice, from text to double
  // and from double to float, can end beside the float nearest to the text.
  const float single = nearest != singles_.end() ? nearest->second : value.get<float>();
  // For example 1e-50 is not 0 as a double but becomes 0 as a float. That is noted and not
  // refused.
  if (number != 0 && single == 0) NoteNotSingle(path, kZeroInSingle);
  return {number, single};
}

void ModelReader::NoteNotSingle(const std::string& where, const std::string& why) {
  // Only the first note is kept, so the order of reading decides which number is reported.
  if (!model_.notSingle) model_.notSingle.emplace(where, why);
}

void ModelReader::ReadProperties(const Json& object, const std::string& path,
                                 std::array<std::optional<double>, kBarPropertyCount>& properties) {
  for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
    const char* key = kBarProperties[k].key;
    // A key that is not given leaves its slot as it was. ReadBars depends on this to lay a bar's
    // own values over the defaults.
    if (const Json* given = Find(object, key)) properties[k] = Number(*given, Member(path, key));
  }
}

void ModelReader::ReadDefaults(const Json& defaults) {
  const std::string path = "defaults";
  if (const Json* gravity = Find(defaults, "gravity")) {
    // Goes to the same field as a gravity at the top of the model; Read has already refused a
    // model that gives both.
    model_.gravity = Number(*gravity, Member(path, "gravity"));
  }
  if (const Json* e = Find(defaults, "E")) defaults_.E = SingleNumber(*e, Member(path, "E"));
  if (const Json* a = Find(defaults, "A")) defaults_.A = SingleNumber(*a, Member(path, "A"));
  ReadProperties(defaults, path, defaults_.properties);
}

// Names unique, places distinct as the single-precision tables hold them (two
// names at one place would become one node).
void ModelReader::ReadNodes(const Json& list) {
  const std::string path = "nodes";
  std::unordered_map<std::uint64_t, std::size_t> byPlace;
  for (std::size_t k = 0; k < list.size(); ++k) {
    Beat(k);
    const std::string at = Element(path, k);
    const Json& entry = list[k];
    NamedNode node;
    node.name = Name(Required(entry, at, "name"), Member(at, "name"));
    // A name is entered with the index k at which its node goes into nodes_. The two stay equal
    // because each pass adds exactly one node or throws.
    if (nodeByName_.contains(node.name)) {
      throw ModelFault(Member(at, "name"), Quoted(node.name) + " is already a node");
    }
    node.x = SingleNumber(Required(entry, at, "x"), Member(at, "x"));
    node.y = SingleNumber(Required(entry, at, "y"), Member(at, "y"));
    if (const Json* fix = Find(entry, "fix")) {
      // A value that is not a string becomes the empty text and is refused with the same reason as
      // a wrong one.
      const std::string fixes = fix->is_string() ? fix->get<std::string>() : "";
      if (fixes != "x" && fixes != "y" && fixes != "xy") {
        throw ModelFault(Member(at, "fix"), std::string(kFixReason));
      }
      // Each direction is fixed unless the text names only the other one: "x" gives true and
      // false, "xy" gives true twice.
      node.fixX = fixes != "y";
      node.fixY = fixes != "x";
    }
    // emplace leaves an entry that is already there untouched, so on a clash same->second is the
    // earlier node, which is in nodes_ and can be named. Two coordinates that differ only as
    // doubles clash too, for the key is made from the floats.
    const auto [same, isNew] = byPlace.emplace(PlaceKey(node.x.single, node.y.single), k);
    if (!isNew) {
      throw ModelFault(at, "at the same place as node " + Quoted(nodes_[same->second].name));
    }
    // Copies the name before the node is moved into the list on the next line.
    nodeByName_.emplace(node.name, k);
    nodes_.push_back(std::move(node));
  }
}

std::size_t ModelReader::NodeReference(const Json& value, const std::string& path) const {
  if (!value.is_string()) throw ModelFault(path, std::string(KindReason(Kind::String)));
  // A reference to the text inside the document, so that looking up two ends for each bar copies
  // no names.
  const std::string& name = value.get_ref<const std::string&>();
  const auto node = nodeByName_.find(name);
  if (node == nodeByName_.end()) throw ModelFault(path, "no node " + Quoted(name));
  return node->second;
}

void ModelReader::ReadBars(const Json& list) {
  const std::string path = "bars";
  if (list.empty()) throw ModelFault(path, "must hold at least one bar");
  std::vector<char> used(nodes_.size(), 0);
  std::unordered_set<std::string> barNames;
  for (std::size_t k = 0; k < list.size(); ++k) {
    Beat(k);
    const std::string at = Element(path, k);
    const Json& entry = list[k];
    ModelBar bar;
    if (const Json* name = Find(entry, "name")) {
      bar.name = Name(*name, Member(at, "name"));
      // Bars without a name never get here, so any number of them may go unnamed.
      if (!barNames.insert(bar.name).second) {
        throw ModelFault(Member(at, "name"), Quoted(bar.name) + " is already a bar");
      }
    }
    bar.from = NodeReference(Required(entry, at, "from"), Member(at, "from"));
    bar.to = NodeReference(Required(entry, at, "to"), Member(at, "to"));
    if (bar.to == bar.from) throw ModelFault(Member(at, "to"), "the same node as from");
    bar.E = StiffnessNumber(entry, at, "E", defaults_.E);
    bar.A = StiffnessNumber(entry, at, "A", defaults_.A);
    // Starts from the defaults and then overwrites what the bar gives itself. A property is empty
    // afterwards only if neither gave it.
    bar.properties = defaults_.properties;
    ReadProperties(entry, at, bar.properties);
    used[bar.from] = used[bar.to] = 1;
    // Keeps the first such bar only. It is no fault yet, because a density is needed only if some
    // case takes the self weight.
    if (!withoutDensity_ && !bar.properties[BarPropertyIndex("density")]) withoutDensity_ = k;
    bars_.push_back(bar);
  }
  // Numbers are given to the ends of bars, so a node that no bar uses would get none, and
  // NumberTheNodes could not file it under its number.
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    if (!used[k]) {
      throw ModelFault(Element("nodes", k), "no bar ends at node " + Quoted(nodes_[k].name));
    }
  }
}

// A bar's E or A: its own, else the default.
Dual ModelReader::StiffnessNumber(const Json& entry, const std::string& at, const char* key,
                                  const std::optional<Dual>& fallback) {
  // A bar's own value is checked even where a default exists. The default was checked once when it
  // was read, so it is copied as it is.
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
    // Bars count from 1 in these tables, so 3 bars need 4 entries and the one at 0 is unused.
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
    // A missing density or alpha is stored as 0 here. The cases are checked against the optional
    // values in bars_, where missing and 0 can still be told apart.
    for (std::size_t k = 0; k < kBarPropertyCount; ++k) {
      (model_.*kBarProperties[k].values)[i] = bar.properties[k].value_or(0.0);
    }
    model_.barNames[i] = bar.name;
  }
  // Without a default, the first bar's value stands in. Bar 1 exists because ReadBars refuses an
  // empty list.
  structure.defaultE = defaults_.E ? defaults_.E->single : table.E[1];
  structure.defaultA = defaults_.A ? defaults_.A->single : table.A[1];

  NodeTable& numbered = model_.nodes;
  // Numbers follow the bars and not the list of nodes: with nodes A, B, C and the bars C to A and
  // A to B, C is 1, A is 2 and B is 3. The table must be filled by now.
  NumberNodes(table, numbered);
  // A node shared by several bars is written once for each of them, with the same number, because
  // equal floats are one place to the numbering.
  for (std::size_t i = 1; i <= bars_.size(); ++i) {
    nodes_[bars_[i - 1].from].number = numbered.startNode[i];
    nodes_[bars_[i - 1].to].number = numbered.endNode[i];
  }
  nodeAtNumber_.assign(At(numbered.nodeCount) + 1, 0);
  model_.nodeNames.assign(At(numbered.nodeCount) + 1, "");
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    // The way back from a number to the index in nodes_. No two names share a number, since
    // ReadNodes refused two nodes at one place.
    nodeAtNumber_[At(nodes_[k].number)] = k;
    model_.nodeNames[At(nodes_[k].number)] = nodes_[k].name;
  }
  // Sized by the node count, so this can be done only after the numbering and has to be done
  // before ReadLoads adds to the sums.
  firstCaseX_.assign(At(numbered.nodeCount) + 1, NodeLoad{});
  firstCaseY_.assign(At(numbered.nodeCount) + 1, NodeLoad{});
}
}  // namespace reading

StructureModel ReadStructureModel(const std::string& text, const Heartbeat& heartbeat) {
  // Faults of the text and of the shape are thrown here, before the reader starts. The reader can
  // therefore treat its lists and objects as such without testing their kinds again.
  const Document document = ParseDocument(text, kModel, heartbeat);
  // A caller can stop here, between the parsing and the reading, by throwing from the heartbeat.
  if (heartbeat) heartbeat();
  return reading::ModelReader(document.singles, heartbeat).Read(document.json);
}

}  // namespace truss
