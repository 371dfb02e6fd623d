// The model of the public face inside: the JSON model it stands for, built
// member by member, which the model reader checks and reads at the solve; and
// the structure file it was read from while it is unchanged.  Internal.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "truss/model.h"

namespace truss {

using JsonDocument = nlohmann::ordered_json;

struct Model::Impl {
  Impl();
  JsonDocument document;
  std::optional<std::string> structureFile;
  // The document to change; the model is no longer its structure file's.
  JsonDocument& Edited();
};

// A load case's model, by its inside, which a move of the model keeps.
struct LoadCase::Owner : Model::Impl {};

// The document's text; ModelError for a text of the model that is not UTF-8.
std::string DocumentText(const JsonDocument& document, int indent = -1);

const Model::Impl& ModelImpl(const Model& model);

}  // namespace truss
