// The JSON text of a structure model as a document: parsed against the shape of
// a model, so that what does not fit it (a member the model has not, one given
// twice, a value of the wrong kind, a text with a control character, nesting
// too deep, a number beyond double precision) is refused where it stands, before
// the rest is read; a syntax error placed by line and column; the float nearest
// to the text of each number; and the checks of its values that every reader of
// a model makes.  Internal to the model layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The deepest nesting of arrays and objects a document may have.  A model
// needs five levels (the model, its loadCases, a case, its loads, a load); the
// limit only keeps a document made to be deep from taking the time and memory
// of its depth, and is refused where the first value beyond it opens.
inline constexpr int kDepthLimit = 64;

// The first control character of a UTF-8 text, U+0000 to U+001F, U+007F or
// U+0080 to U+009F, if it has one: a terminal would obey it, a table or a CSV
// file would carry it.  No text of a model may hold one.
std::optional<char32_t> ControlCharacter(std::string_view text);
// "control character U+001B".
std::string ControlCharacterReason(char32_t character);

// The kinds of value of a JSON text.
enum class Kind { Null, Boolean, Number, String, Array, Object };

// "must be a number", "must be an object", ...: the reason a value of another
// kind is refused with.
std::string_view KindReason(Kind kind);

struct Shape;

// A member of an object as the model has it.
struct MemberShape {
  std::string_view key;
  const Shape* shape = nullptr;
  bool required = false;
};

// What a value of a model must be.  The parser refuses, with its path, a value
// of another kind, a member of an object that is not one of its members or is
// given twice, and at the end of an object a required member that is missing
// while none of the members the reader reads before it is given (the reader,
// which checks the members in their order, would refuse the same, but only once
// the whole text is read).
struct Shape {
  Kind kind = Kind::Null;
  // The reason a value of another kind is refused with; empty: KindReason's.
  std::string_view reason = {};
  // An object's members, in the order the reader reads them (at most 64).
  std::span<const MemberShape> members = {};
  // An array's entries; an object whose members are named freely (the cases a
  // combination takes): each member.
  const Shape* each = nullptr;
  // A value of another kind is left to the reader, whose reason the parser
  // cannot give (a bar's number names the number of bars): kept as it is, an
  // array or object as null, its content parsed but not kept.
  bool readerRefuses = false;
};

// A model's document, and by the path of a number the float nearest to its
// text wherever that is not the float of the double the document holds: a text
// rounded to a double and then to a float may miss its own float (7.038531e-26,
// the shortest text of a float, does).  A whole number, which the document
// holds as such, is rounded to a float once anyway.
struct Document {
  Json json;
  std::unordered_map<std::string, float> singles;
};

// The document of `text`, which has `shape`; ModelFault for a text that is not
// JSON (placed by line and column where it stopped making sense) or does not
// fit the shape (by the path of the value at fault).  A number beyond double
// precision, or one that is not 0 but would read as 0 in double, is placed by
// line and column as a syntax error is.  The heartbeat is called every some ten
// thousand values.
Document ParseDocument(const std::string& text, const Shape& shape,
                       const Heartbeat& heartbeat = {});

const Json* Find(const Json& object, const char* key);
const Json& Required(const Json& object, const std::string& path, const char* key);
// Every number the parser lets through is finite.
double Number(const Json& value, const std::string& path);
std::string Text(const Json& value, const std::string& path);
// A non-empty text.
std::string Name(const Json& value, const std::string& path);
bool Flag(const Json& value, const std::string& path);

}  // namespace truss
