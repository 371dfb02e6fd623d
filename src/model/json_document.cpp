#include "model/json_document.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace truss {

std::string Member(const std::string& path, std::string_view key) {
  std::string result = path;
  if (!result.empty()) result += '.';
  result += key;
  return result;
}

std::string Element(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string Quoted(const std::string& name) {
  return Json(name).dump();
}

namespace {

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

// The document of a model's text, built as it is parsed so that a member given
// twice in one object is refused with its path (the library would keep the last
// silently), and a syntax error or a number beyond double precision is placed
// in the text.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  DocumentBuilder(const std::string& text, const Heartbeat& heartbeat)
      : text_(text), heartbeat_(heartbeat) {}

  Document& Result() { return document_; }
  const std::optional<ModelFault>& Error() const { return error_; }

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
    Beat();
    *Slot() = std::move(value);
    return true;
  }

  // A model of a million bars is a second's parsing.
  void Beat() {
    constexpr unsigned kValuesBetweenBeats = 1u << 16;
    if (++values_ % kValuesBetweenBeats == 0 && heartbeat_) heartbeat_();
  }

  // Only the innermost open value grows, so the outer ones stay where they are.
  bool Open(Json empty) {
    Beat();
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
  const Heartbeat& heartbeat_;
  unsigned values_ = 0;
  Document document_;
  std::vector<Frame> open_;
  std::string key_;
  std::optional<ModelFault> error_;
};

}  // namespace

Document ParseDocument(const std::string& text, const Heartbeat& heartbeat) {
  DocumentBuilder builder(text, heartbeat);
  if (!Json::sax_parse(text, &builder)) {
    throw builder.Error() ? *builder.Error() : ModelFault("", "not a JSON text");
  }
  return std::move(builder.Result());
}

namespace {

template <typename Names>
void CheckMembers(const Json& value, const std::string& path, const Names& known) {
  if (!value.is_object()) throw ModelFault(path, "must be an object");
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (std::find(known.begin(), known.end(), member.key()) == known.end()) {
      throw ModelFault(Member(path, member.key()), "unknown member");
    }
  }
}

}  // namespace

void CheckObject(const Json& value, const std::string& path,
                 std::initializer_list<std::string_view> known) {
  CheckMembers(value, path, known);
}

void CheckObject(const Json& value, const std::string& path,
                 const std::vector<std::string_view>& known) {
  CheckMembers(value, path, known);
}

const Json* Find(const Json& object, const char* key) {
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

const Json& Required(const Json& object, const std::string& path, const char* key) {
  const Json* member = Find(object, key);
  if (member == nullptr) throw ModelFault(Member(path, key), "missing");
  return *member;
}

const Json& List(const Json& value, const std::string& path) {
  if (!value.is_array()) throw ModelFault(path, "must be an array");
  return value;
}

double Number(const Json& value, const std::string& path) {
  if (!value.is_number()) throw ModelFault(path, "must be a number");
  return value.get<double>();
}

std::string Text(const Json& value, const std::string& path) {
  if (!value.is_string()) throw ModelFault(path, "must be a string");
  return value.get<std::string>();
}

std::string Name(const Json& value, const std::string& path) {
  std::string name = Text(value, path);
  if (name.empty()) throw ModelFault(path, "must not be empty");
  return name;
}

bool Flag(const Json& value, const std::string& path) {
  if (!value.is_boolean()) throw ModelFault(path, "must be true or false");
  return value.get<bool>();
}

}  // namespace truss
