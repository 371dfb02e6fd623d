/*
 * Keeps a truss model as one JSON document that the model's methods and its load case handles edit
 * in place. Every edit goes through one accessor, which also drops the text of a structure file
 * the model may have been read from; reading and writing touch the document directly. A load case
 * handle holds the model's inside and a position in the case array, so its calls can be chained.
 * Reading a file checks the content first and turns the faults caught there into ModelError with a
 * place.
 */
#include "truss/model.h"

#include <nlohmann/json.hpp>

#include "api/model_impl.h"
#include "base/fault.h"
#include "engine/model_solve.h"
#include "model/model_json.h"
#include "model/structure_model.h"
#include "model/whole_file.h"

namespace truss {

namespace {

// Tests whether a value is present, not whether it is nonzero: 0.0 is written, while an empty
// optional leaves the key out.
void PutOptional(JsonDocument& object, const char* key, const std::optional<double>& value) {
  if (value) object[key] = *value;
}

}  // namespace

Model::Impl::Impl() {
  document["nodes"] = JsonDocument::array();
  document["bars"] = JsonDocument::array();
  document["loadCases"] = JsonDocument::array();
}

JsonDocument& Model::Impl::Edited() {
  structureFile.reset();  // solved as the model it now is
  return document;
}

// The JSON library throws while dumping a string that is not valid UTF-8, so a bad name passes the
// setters and is reported only here.
std::string DocumentText(const JsonDocument& document, int indent) {
  try {
    return document.dump(indent);
  } catch (const nlohmann::json::exception& error) {
    throw ModelError("",
                     std::string("a name or title that is not UTF-8 text (") + error.what() + ")");
  }
}

// The inside of every model is a load case's owner, so that a case can hold it.
Model::Model() : impl_(std::make_unique<LoadCase::Owner>()) {}
Model::~Model() = default;
Model::Model(const Model& other)
    : impl_(std::make_unique<LoadCase::Owner>(static_cast<const LoadCase::Owner&>(*other.impl_))) {}
Model& Model::operator=(const Model& other) {
  if (this != &other) {
    // The copy is complete before impl_ takes it, so a copy that throws leaves this model as it
    // was.
    impl_ = std::make_unique<LoadCase::Owner>(static_cast<const LoadCase::Owner&>(*other.impl_));
  }
  return *this;
}
Model::Model(Model&& other) noexcept = default;
Model& Model::operator=(Model&& other) noexcept = default;

const Model::Impl& ModelImpl(const Model& model) {
  return *model.impl_;
}

void Model::SetTitle(const std::string& title) {
  impl_->Edited()["title"] = title;
}

// Replaces the whole object: setting E and later only A leaves a document with A alone.
void Model::SetDefaults(const Defaults& defaults) {
  JsonDocument object = JsonDocument::object();
  PutOptional(object, "E", defaults.E);
  PutOptional(object, "A", defaults.A);
  PutOptional(object, "density", defaults.density);
  PutOptional(object, "alpha", defaults.alpha);
  impl_->Edited()["defaults"] = object;
}

void Model::SetGravity(double gravity) {
  impl_->Edited()["gravity"] = gravity;
}

void Model::AddNode(const std::string& name, double x, double y, Fix fix) {
  JsonDocument node = {{"name", name}, {"x", x}, {"y", y}};
  if (fix != Fix::None) node["fix"] = fix == Fix::X ? "x" : fix == Fix::Y ? "y" : "xy";
  impl_->Edited()["nodes"].push_back(std::move(node));
}

// Returns the bar's number counted from 1, the array size after the append: the first bar gives 1.
int Model::AddBar(const std::string& from, const std::string& to, const BarProperties& properties) {
  JsonDocument bar = JsonDocument::object();
  if (!properties.name.empty()) bar["name"] = properties.name;
  bar["from"] = from;
  bar["to"] = to;
  PutOptional(bar, "E", properties.E);
  PutOptional(bar, "A", properties.A);
  PutOptional(bar, "density", properties.density);
  PutOptional(bar, "alpha", properties.alpha);
  JsonDocument& bars = impl_->Edited()["bars"];
  bars.push_back(std::move(bar));
  return static_cast<int>(bars.size());
}

LoadCase Model::AddCase(const std::string& name) {
  JsonDocument& cases = impl_->Edited()["loadCases"];
  cases.push_back({{"name", name}});
  // The handle keeps an index because a later AddCase may move the array's elements. The downcast
  // holds since each constructor here makes impl_ as a LoadCase::Owner.
  return LoadCase(static_cast<LoadCase::Owner&>(*impl_), cases.size() - 1);
}

void Model::AddCombination(const std::string& name,
                           const std::vector<std::pair<std::string, double>>& factors) {
  JsonDocument named = JsonDocument::object();
  // A case named twice keeps its last factor: wind 1.0 followed by wind 1.5 gives 1.5.
  for (const auto& [caseName, factor] : factors) named[caseName] = factor;
  JsonDocument& document = impl_->Edited();
  if (!document.contains("combinations")) document["combinations"] = JsonDocument::array();
  document["combinations"].push_back({{"name", name}, {"factors", named}});
}

std::string Model::ToJson() const {
  return DocumentText(impl_->document, 2) + "\n";
}

LoadCase& LoadCase::Load(const std::string& node, double x, double y) {
  JsonDocument& c = model_->Edited()["loadCases"][index_];
  // The first push_back turns the missing, null entry into an array; a second load on the same
  // node is appended, not merged.
  c["loads"].push_back({{"node", node}, {"x", x}, {"y", y}});
  return *this;
}

LoadCase& LoadCase::SelfWeight() {
  model_->Edited()["loadCases"][index_]["selfWeight"] = true;
  return *this;
}

LoadCase& LoadCase::Temperature(int bar, double change) {
  JsonDocument& c = model_->Edited()["loadCases"][index_];
  c["temperature"].push_back({{"bar", bar}, {"change", change}});
  return *this;
}

LoadCase& LoadCase::Settlement(const std::string& node, std::optional<double> x,
                               std::optional<double> y) {
  JsonDocument settlement = {{"node", node}};
  PutOptional(settlement, "x", x);
  PutOptional(settlement, "y", y);
  model_->Edited()["loadCases"][index_]["settlements"].push_back(std::move(settlement));
  return *this;
}

Model ReadModel(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path, kLargestSolvedFile);
  } catch (const FileTooLarge& large) {
    throw ModelError(path, large.Told());
  } catch (const Fault& fault) {
    throw ModelError(path, fault.what());
  }
  Model model;
  try {
    if (HasExtension(path, ".kce")) {
      // Its model, kept as the file until it is changed: then the file's
      // documents, numbered as the program numbers them.
      model.impl_->document = JsonDocument::parse(StructureModelOfText(text));
      model.impl_->structureFile = std::move(text);
    } else {
      ReadStructureModel(text);  // refused here with its place, not at the solve
      model.impl_->document = JsonDocument::parse(text);
    }
  } catch (const ModelFault& fault) {
    // A fault without a place of its own is reported against the file's path.
    throw ModelError(fault.Where().empty() ? path : fault.Where(), fault.Why());
  } catch (const Fault& fault) {
    throw ModelError(path, fault.what());
  }
  return model;
}

}  // namespace truss
