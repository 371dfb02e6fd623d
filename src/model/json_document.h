// The JSON text of a structure model as a document: parsed so that a member given
// twice is refused with its path and a syntax error is placed by line and column,
// with the float nearest to the text of each number; and the checks of its
// members that every reader of a model makes.  Internal to the model layer.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fault.h"
#include "model/structure_model.h"

namespace truss {

// Ordered, so that a combination's factors keep the order they are listed in.
using Json = nlohmann::ordered_json;

// The paths of members: "bars" + "E" = "bars.E", "bars" + 3 = "bars[3]".
std::string Member(const std::string& path, std::string_view key);
std::string Element(const std::string& path, std::size_t index);

// A name as the model writes it, quotes and escapes included.
std::string Quoted(const std::string& name);

// Halfway from the largest float to the next power of two: a number below it
// rounds to a float (the shortest text of the largest float, 3.4028235e+38, is
// beyond it), one at it or above rounds to infinity.
inline constexpr double kFloatLimit = 0x1.ffffffp+127;

inline bool BeyondSingle(double number) {
  return number >= kFloatLimit || number <= -kFloatLimit;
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

// ModelFault for a text that is not JSON, placed where it stopped making sense.
// The heartbeat is called every some ten thousand values.
Document ParseDocument(const std::string& text, const Heartbeat& heartbeat = {});

// An object of only the members named.
void CheckObject(const Json& value, const std::string& path,
                 std::initializer_list<std::string_view> known);
void CheckObject(const Json& value, const std::string& path,
                 const std::vector<std::string_view>& known);
const Json* Find(const Json& object, const char* key);
const Json& Required(const Json& object, const std::string& path, const char* key);
const Json& List(const Json& value, const std::string& path);
// Every number the parser lets through is finite.
double Number(const Json& value, const std::string& path);
std::string Text(const Json& value, const std::string& path);
// A non-empty text.
std::string Name(const Json& value, const std::string& path);
bool Flag(const Json& value, const std::string& path);

}  // namespace truss
