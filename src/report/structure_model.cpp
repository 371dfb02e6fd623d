#include "report/structure_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/node_numbering.h"
#include "base/json_number.h"

namespace truss {

namespace {

// Ordered, so that a combination's factors keep the order they are listed in.
using Json = nlohmann::ordered_json;

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// ---- paths ----

std::string Member(const std::string& path, std::string_view key) {
  std::string result = path;
  if (!result.empty()) result += '.';
  result += key;
  return result;
}

std::string Element(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// A name as the model writes it, quotes and escapes included.
std::string Quoted(const std::string& name) {
  return Json(name).dump();
}

// ---- parsing ----

// "line L, column C" of the character at `index` of `text` (its end when beyond
// it); the column counts characters, not the bytes of their UTF-8.
std::string TextPlace(const std::string& text, std::size_t index) {
  index = std::min(index, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t k = 0; k < index; ++k) {
    if (text[k] == '\n') {
      ++line;
      lineStart = k + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t k = lineStart; k < index; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The reason of a syntax error without the place the library puts in front of it
// (the caller gives its own), without the text it last read, and with "syntax
// error while parsing value - " shortened to "syntax error: ".
std::string SyntaxReason(std::string_view message) {
  const std::size_t column = message.find("column ");
  if (column != std::string_view::npos) {
    const std::size_t colon = message.find(": ", column);
    if (colon != std::string_view::npos) message.remove_prefix(colon + 2);
  }
  message = message.substr(0, message.find("; "));
  constexpr std::string_view kWhile = "syntax error while parsing ";
  const std::size_t dash = message.find(" - ");
  if (message.starts_with(kWhile) && dash != std::string_view::npos) {
    return "syntax error: " + std::string(message.substr(dash + 3));
  }
  return std::string(message);
}

// Halfway from the largest float to the next power of two: a number below it
// rounds to a float (the shortest text of the largest float, 3.4028235e+38, is
// beyond it), one at it or above rounds to infinity.
constexpr double kFloatLimit = 0x1.ffffffp+127;

bool BeyondSingle(double number) {
  return std::fabs(number) >= kFloatLimit;
}

// A model's document, and by the path of a number the float nearest to its
// text wherever that is not the float of the double the document holds: a text
// rounded to a double and then to a float may miss its own float (7.038531e-26,
// the shortest text of a float, does).  A whole number, which the document
// holds as such, is rounded to a float once anyway.
struct Document {
  Json json;
  std::unordered_map<std::string, float> singles;
};

// The document of a model's text, built as it is parsed so that a member given
// twice in one object is refused with its path (the library would keep the last
// silently), and a syntax error or a number beyond double precision is placed
// in the text.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit DocumentBuilder(const std::string& text) : text_(text) {}

  Document& Result() { return document_; }
  const std::optional<ModelError>& Error() const { return error_; }

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    float single = 0;
    if (!BeyondSingle(value) &&
        std::from_chars(text.data(), text.data() + text.size(), single).ec == std::errc{} &&
        single != static_cast<float>(value)) {
      document_.singles.emplace(NextPath(), single);
    }
    return Put(value);
  }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t&) override { return false; }  // never in a JSON text

  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool key(string_t& name) override {
    Frame& top = open_.back();
    if (top.value->contains(name)) {
      error_.emplace(Member(top.path, name), "given twice");
      return false;
    }
    key_ = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string& lastToken,
                   const Json::exception& error) override {
    // The position counts the characters read, the last one (the end of the
    // text, after it) included; a number too large is read whole before it is
    // refused, so it is placed at its first character.
    if (error.id == 406) {
      const std::size_t start = position >= lastToken.size() ? position - lastToken.size() : 0;
      error_.emplace(TextPlace(text_, start), lastToken + " is beyond double precision");
    } else {
      error_.emplace(TextPlace(text_, position > 0 ? position - 1 : 0), SyntaxReason(error.what()));
    }
    return false;
  }

 private:
  struct Frame {
    Json* value;
    std::string path;
  };

  // The slot of the next value of the open array or object, or the document.
  Json* Slot() {
    if (open_.empty()) return &document_.json;
    Frame& top = open_.back();
    if (top.value->is_array()) {
      top.value->push_back(nullptr);
      return &top.value->back();
    }
    return &(*top.value)[key_];
  }

  std::string NextPath() const {
    if (open_.empty()) return "";
    const Frame& top = open_.back();
    return top.value->is_array() ? Element(top.path, top.value->size()) : Member(top.path, key_);
  }

  bool Put(Json value) {
    *Slot() = std::move(value);
    return true;
  }

  // Only the innermost open value grows, so the outer ones stay where they are.
  bool Open(Json empty) {
    std::string path = NextPath();
    Json* value = Slot();
    *value = std::move(empty);
    open_.push_back({value, std::move(path)});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  const std::string& text_;
  Document document_;
  std::vector<Frame> open_;
  std::string key_;
  std::optional<ModelError> error_;
};

Document ParseDocument(const std::string& text) {
  DocumentBuilder builder(text);
  if (!Json::sax_parse(text, &builder)) {
    throw builder.Error() ? *builder.Error() : ModelError("", "not a JSON text");
  }
  return std::move(builder.Result());
}

// ---- checking the members ----

// An object of only the members named.
void CheckObject(const Json& value, const std::string& path,
                 std::initializer_list<std::string_view> known) {
  if (!value.is_object()) throw ModelError(path, "must be an object");
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (std::find(known.begin(), known.end(), member.key()) == known.end()) {
      throw ModelError(Member(path, member.key()), "unknown member");
    }
  }
}

const Json* Find(const Json& object, const char* key) {
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

const Json& Required(const Json& object, const std::string& path, const char* key) {
  const Json* member = Find(object, key);
  if (member == nullptr) throw ModelError(Member(path, key), "missing");
  return *member;
}

const Json& List(const Json& value, const std::string& path) {
  if (!value.is_array()) throw ModelError(path, "must be an array");
  return value;
}

// Every number the parser lets through is finite.
double Number(const Json& value, const std::string& path) {
  if (!value.is_number()) throw ModelError(path, "must be a number");
  return value.get<double>();
}

std::string Text(const Json& value, const std::string& path) {
  if (!value.is_string()) throw ModelError(path, "must be a string");
  return value.get<std::string>();
}

std::string Name(const Json& value, const std::string& path) {
  std::string name = Text(value, path);
  if (name.empty()) throw ModelError(path, "must not be empty");
  return name;
}

bool Flag(const Json& value, const std::string& path) {
  if (!value.is_boolean()) throw ModelError(path, "must be true or false");
  return value.get<bool>();
}

// ---- the model ----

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
    if (!document.is_object()) throw ModelError("", "the model must be a JSON object");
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
    if (BeyondSingle(number)) throw ModelError(path, "beyond single precision");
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
        throw ModelError(Member(at, "name"), Quoted(node.name) + " is already a node");
      }
      node.x = SingleNumber(Required(entry, at, "x"), Member(at, "x"));
      node.y = SingleNumber(Required(entry, at, "y"), Member(at, "y"));
      if (const Json* fix = Find(entry, "fix")) {
        const std::string fixes = fix->is_string() ? fix->get<std::string>() : "";
        if (fixes != "x" && fixes != "y" && fixes != "xy") {
          throw ModelError(Member(at, "fix"), R"(must be "x", "y" or "xy")");
        }
        node.fixX = fixes != "y";
        node.fixY = fixes != "x";
      }
      // Floats compare -0 and +0 equal: one place, as in the numbering.
      const std::pair<float, float> place{node.x.single, node.y.single};
      const auto [same, isNew] = byPlace.emplace(place, k);
      if (!isNew) {
        throw ModelError(at, "at the same place as node " + Quoted(nodes_[same->second].name));
      }
      nodeByName_.emplace(node.name, k);
      nodes_.push_back(std::move(node));
    }
  }

  std::size_t NodeReference(const Json& value, const std::string& path) const {
    const std::string name = Text(value, path);
    const auto node = nodeByName_.find(name);
    if (node == nodeByName_.end()) throw ModelError(path, "no node " + Quoted(name));
    return node->second;
  }

  void ReadBars(const Json& list) {
    const std::string path = "bars";
    List(list, path);
    if (list.empty()) throw ModelError(path, "must hold at least one bar");
    std::vector<char> used(nodes_.size(), 0);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"from", "to", "E", "A", "density", "alpha"});
      ModelBar bar;
      bar.from = NodeReference(Required(entry, at, "from"), Member(at, "from"));
      bar.to = NodeReference(Required(entry, at, "to"), Member(at, "to"));
      if (bar.to == bar.from) throw ModelError(Member(at, "to"), "the same node as from");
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
        throw ModelError(Element("nodes", k), "no bar ends at node " + Quoted(nodes_[k].name));
      }
    }
  }

  // A bar's E or A: its own, else the default.
  Dual StiffnessNumber(const Json& entry, const std::string& at, const char* key,
                       const std::optional<Dual>& fallback) const {
    if (const Json* own = Find(entry, key)) return SingleNumber(*own, Member(at, key));
    if (!fallback) throw ModelError(Member(at, key), "missing, and no default");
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
    if (list.empty()) throw ModelError(path, "must hold at least one case");
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string at = Element(path, k);
      const Json& entry = list[k];
      CheckObject(entry, at, {"name", "loads", "selfWeight", "temperature", "settlements"});
      ModelCase modelCase;
      modelCase.name = Name(Required(entry, at, "name"), Member(at, "name"));
      if (caseByName_.contains(modelCase.name)) {
        throw ModelError(Member(at, "name"), Quoted(modelCase.name) + " is already a case");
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
            throw ModelError(Member(Element("bars", i), "density"),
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
          throw ModelError(sum->last, "the loads on node " + Quoted(name) + " in " + key +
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
        throw ModelError(barPath, "must be a bar number from 1 to " + std::to_string(bars_.size()));
      }
      ModelTemperature temperature;
      temperature.bar = static_cast<int>(number);
      temperature.change = Number(Required(entry, at, "change"), Member(at, "change"));
      if (!changed.insert(temperature.bar).second) {
        throw ModelError(barPath, "bar " + std::to_string(temperature.bar) +
                                      " already has a temperature change in this case");
      }
      if (!bars_[At(temperature.bar - 1)].alpha) {
        throw ModelError(Member(Element("bars", At(temperature.bar - 1)), "alpha"),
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
          throw ModelError(directionPath, "node " + Quoted(node.name) + " is not fixed in " + key);
        }
        if (!settled.emplace(node.number, letter).second) {
          throw ModelError(directionPath, "node " + Quoted(node.name) + " already settles in " +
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
        throw ModelError(namePath, Quoted(combination.name) + " is already a case");
      }
      if (!names.insert(combination.name).second) {
        throw ModelError(namePath, Quoted(combination.name) + " is already a combination");
      }
      const std::string factorsPath = Member(at, "factors");
      const Json& factors = Required(entry, at, "factors");
      if (!factors.is_object()) throw ModelError(factorsPath, "must be an object");
      if (factors.empty()) throw ModelError(factorsPath, "must hold at least one case");
      for (auto factor = factors.begin(); factor != factors.end(); ++factor) {
        const auto named = caseByName_.find(factor.key());
        if (named == caseByName_.end()) {
          throw ModelError(factorsPath, "unknown case " + Quoted(factor.key()));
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

// ---- writing ----

// The shortest text that reads back to the float; -0 as "-0.0", since "-0"
// reads back as the whole number 0.
void AppendFloat(std::string& out, float value) {
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
  } else {
    AppendJsonNumber(out, value);
  }
}

template <typename T>
T NodeValue(const std::vector<T>& values, int k, T absent) {
  return k >= 0 && At(k) < values.size() ? values[At(k)] : absent;
}

std::string NodeName(int number) {
  return "\"" + std::to_string(number) + "\"";
}

// Items one to a line at `indent`, in brackets that open at the end of the line
// before and close on a line of their own at `indent` less two.
void AppendItems(std::string& out, const std::vector<std::string>& items,
                 const std::string& indent) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t k = 0; k < items.size(); ++k) {
    out += indent;
    out += items[k];
    out += k + 1 < items.size() ? ",\n" : "\n";
  }
  out.append(indent.size() - 2, ' ');
  out += ']';
}

}  // namespace

StructureModel ReadStructureModel(const std::string& text) {
  const Document document = ParseDocument(text);
  return ModelReader(document.singles).Read(document.json);
}

std::string StructureModelText(const Structure& structure, const NodeTable& nodes) {
  std::vector<std::string> nodeItems, barItems, loadItems;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    std::string item = "{\"name\": " + NodeName(q) + ", \"x\": ";
    AppendFloat(item, NodeValue(nodes.nodeX, q, 0.0f));
    item += ", \"y\": ";
    AppendFloat(item, NodeValue(nodes.nodeY, q, 0.0f));
    const bool fixX = NodeValue(nodes.freeX, q, 1) == 0;
    const bool fixY = NodeValue(nodes.freeY, q, 1) == 0;
    if (fixX || fixY) {
      item += ", \"fix\": ";
      item += fixX && fixY ? "\"xy\"" : fixX ? "\"x\"" : "\"y\"";
    }
    item += '}';
    nodeItems.push_back(std::move(item));

    const float loadX = NodeValue(nodes.loadX, q, 0.0f);
    const float loadY = NodeValue(nodes.loadY, q, 0.0f);
    if (loadX == 0 && loadY == 0) continue;
    std::string load = "{\"node\": " + NodeName(q);
    if (loadX != 0) {
      load += ", \"x\": ";
      AppendFloat(load, loadX);
    }
    if (loadY != 0) {
      load += ", \"y\": ";
      AppendFloat(load, loadY);
    }
    load += '}';
    loadItems.push_back(std::move(load));
  }
  const BarTable& bars = structure.bars;
  for (int i = 1; i <= bars.n; ++i) {
    std::string item = "{\"from\": " + NodeName(NodeValue(nodes.startNode, i, 0)) +
                       ", \"to\": " + NodeName(NodeValue(nodes.endNode, i, 0)) + ", \"E\": ";
    AppendFloat(item, bars.E[At(i)]);
    item += ", \"A\": ";
    AppendFloat(item, bars.A[At(i)]);
    item += '}';
    barItems.push_back(std::move(item));
  }

  std::string out = "{\n  \"defaults\": {\"E\": ";
  AppendFloat(out, structure.defaultE);
  out += ", \"A\": ";
  AppendFloat(out, structure.defaultA);
  out += "},\n  \"nodes\": ";
  AppendItems(out, nodeItems, "    ");
  out += ",\n  \"bars\": ";
  AppendItems(out, barItems, "    ");
  out += ",\n  \"loadCases\": [\n    {\n      \"name\": \"file\",\n      \"loads\": ";
  AppendItems(out, loadItems, "        ");
  out += "\n    }\n  ]\n}\n";
  return out;
}

}  // namespace truss
