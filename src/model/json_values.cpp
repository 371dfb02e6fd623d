// The paths, kinds and checks of a model's JSON values that the parser and
// every reader of a model share (see json_document.h).
#include <cstdio>

#include "model/json_document.h"

namespace truss {

// The top of the model has the empty path, so its members get no leading dot: Member("", "nodes")
// is "nodes", while Member("bars[2]", "E") is "bars[2].E".
std::string Member(const std::string& path, std::string_view key) {
  std::string result = path;
  if (!result.empty()) result += '.';
  result += key;
  return result;
}

std::string Element(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// The JSON writer adds the quotes and escapes what is inside them, so a name that holds a quote or
// a backslash still reads as one name in a message.
std::string Quoted(const std::string& name) {
  return Json(name).dump();
}

std::optional<char32_t> ControlCharacter(std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    // Most are printable ASCII.
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (byte < 0x20 || byte == 0x7F) return byte;
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (byte == 0xC2 && k + 1 < text.size()) {
      // After the lead byte C2 the character's code equals the second byte: C2 85 is U+0085. From
      // A0 on the pair is no control character and is passed over.
      const auto next = static_cast<unsigned char>(text[k + 1]);
      if (next >= 0x80 && next <= 0x9F) return next;
    }
  }
  return std::nullopt;
}

std::string ControlCharacterReason(char32_t character) {
  char code[8];
  // At least four digits, filled up with zeros: 0x1B becomes 001B.
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
  return std::string("control character U+") + code;
}

std::string_view KindReason(Kind kind) {
  switch (kind) {
    case Kind::Null:
      return "must be null";
    case Kind::Boolean:
      return "must be true or false";
    case Kind::Number:
      return "must be a number";
    case Kind::String:
      return "must be a string";
    case Kind::Array:
      return "must be an array";
    case Kind::Object:
      return "must be an object";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

const Json* Find(const Json& object, const char* key) {
  // The pointer refers into `object` itself, so it must not be used after the document is gone.
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

const Json& Required(const Json& object, const std::string& path, const char* key) {
  const Json* member = Find(object, key);
  if (member == nullptr) throw ModelFault(Member(path, key), "missing");
  return *member;
}

double Number(const Json& value, const std::string& path) {
  if (!value.is_number()) throw ModelFault(path, std::string(KindReason(Kind::Number)));
  return value.get<double>();
}

std::string Text(const Json& value, const std::string& path) {
  if (!value.is_string()) throw ModelFault(path, std::string(KindReason(Kind::String)));
  return value.get<std::string>();
}

std::string Name(const Json& value, const std::string& path) {
  // Text has already refused a value that is not a string, so only emptiness is left to check.
  std::string name = Text(value, path);
  if (name.empty()) throw ModelFault(path, "must not be empty");
  return name;
}

bool Flag(const Json& value, const std::string& path) {
  if (!value.is_boolean()) throw ModelFault(path, std::string(KindReason(Kind::Boolean)));
  return value.get<bool>();
}

}  // namespace truss
