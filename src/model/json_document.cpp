#include "model/json_document.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace truss {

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

bool Between(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':' || c == ']' ||
         c == '}';
}

// Where the token numbered `ordinal` (from 0) starts in a JSON text read that
// far without fault, counting the values and member names: each opening of an
// object or array, string, number and literal, not what stands between them.
// Only a refusal asks, so the text is scanned again rather than the parser's
// place kept for every token.
std::size_t TokenStart(const std::string& text, std::size_t ordinal) {
  std::size_t k = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark
  for (std::size_t count = 0; k < text.size();) {
    const char c = text[k];
    if (Between(c)) {
      ++k;
      continue;
    }
    if (count++ == ordinal) return k;
    if (c == '"') {
      for (++k; k < text.size() && text[k] != '"'; k += text[k] == '\\' ? 2 : 1) {
      }
      ++k;
    } else if (c == '{' || c == '[') {
      ++k;
    } else {
      while (k < text.size() && !Between(text[k])) ++k;
    }
  }
  return text.size();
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

// Whether a number's text is 0 (every digit before its exponent a 0).
bool WrittenAsZero(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return false;
  }
  return true;
}

// The members of an object named freely, each at most once: their places in the
// object, hashed by their names.
class MemberNames {
 public:
  explicit MemberNames(const Json::object_t& object)
      : places_(0, ByName{&object}, ByName{&object}) {}
  // Whether the last member of the object is the first of its name.
  bool AddLast() { return places_.insert(places_.hash_function().object->size() - 1).second; }

 private:
  struct ByName {
    const Json::object_t* object;
    std::string_view Key(std::size_t place) const { return object->begin()[place].first; }
    std::size_t operator()(std::size_t place) const {
      return std::hash<std::string_view>{}(Key(place));
    }
    bool operator()(std::size_t a, std::size_t b) const { return Key(a) == Key(b); }
  };
  std::unordered_set<std::size_t, ByName, ByName> places_;
};

// The document of a model's text, built as it is parsed and checked against the
// shape of a model as it goes (see Shape), so that no more of a text of any size
// is kept than a model would keep.  The first value that does not fit the shape
// is the fault, and nothing after it is kept; the rest of the text is still
// read for a fault of the text itself (a syntax error, a number beyond double
// precision, nesting too deep), which is told before it, as it was when the
// whole document was read before it was checked.  A member given twice in one
// object is refused at once with its path (the library would keep the last
// silently).  The path of the innermost open value is kept in one buffer, grown
// and cut back as values open and close.
class DocumentBuilder : public nlohmann::json_sax<Json> {
 public:
  DocumentBuilder(const std::string& text, const Shape& shape, const Heartbeat& heartbeat)
      : text_(text), shape_(shape), heartbeat_(heartbeat) {}

  Document& Result() { return document_; }
  // What stopped the parse: a fault of the text, or a member given twice.
  const std::optional<ModelFault>& Error() const { return error_; }
  // The first value that does not fit the shape.
  const std::optional<ModelFault>& Misfit() const { return misfit_; }

  bool null() override { return Put(Kind::Null, nullptr); }
  bool boolean(bool value) override { return Put(Kind::Boolean, value); }
  bool number_integer(number_integer_t value) override { return Put(Kind::Number, value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(Kind::Number, value); }
  bool number_float(number_float_t value, const string_t& text) override {
    if (value == 0 && !WrittenAsZero(text)) {
      return Stop(TokenPlace(tokens_), text + " is too close to zero for double precision");
    }
    if (Keeping() && NextShape().kind == Kind::Number) {
      float single = 0;
      if (!BeyondSingle(value) &&
          std::from_chars(text.data(), text.data() + text.size(), single).ec == std::errc{} &&
          single != static_cast<float>(value)) {
        document_.singles.emplace(NextPath(), single);
      }
    }
    return Put(Kind::Number, value);
  }
  bool string(string_t& value) override {
    if (Keeping() && NextShape().kind == Kind::String) {
      if (const std::optional<char32_t> control = ControlCharacter(value)) {
        ++tokens_;  // counted as Put counts it
        return Misfits(NextPath(), ControlCharacterReason(*control));
      }
    }
    return Put(Kind::String, std::move(value));
  }
  bool binary(binary_t&) override { return false; }  // never in a JSON text

  bool start_object(std::size_t) override { return Open(Kind::Object); }
  bool key(string_t& name) override {
    ++tokens_;
    if (!Keeping()) return true;
    Frame& top = open_.back();
    const Shape& shape = *top.shape;
    const MemberShape* member = nullptr;
    if (shape.each == nullptr) {
      const auto found = std::find_if(shape.members.begin(), shape.members.end(),
                                      [&](const MemberShape& m) { return m.key == name; });
      if (found != shape.members.end()) member = &*found;
    }
    if (member == nullptr) {
      // A member's path holds its name, so a name with a control character is
      // told by the object's path; the names of the model's own members hold
      // none.
      if (const std::optional<char32_t> control = ControlCharacter(name)) {
        return Misfits(path_, ControlCharacterReason(*control) + " in the name of a member");
      }
      if (shape.each == nullptr) return Misfits(Member(path_, name), "unknown member");
      top.next = shape.each;
    } else {
      const std::uint64_t bit = std::uint64_t{1} << (member - shape.members.data());
      if ((top.given & bit) != 0) return Stop(Member(path_, name), "given twice");
      top.given |= bit;
      top.next = member->shape;
    }
    Json::object_t& object = top.value->get_ref<Json::object_t&>();
    // A member's name is const, so a growing object would copy its members,
    // whole lists of nodes and bars among them, where a vector of values moves
    // them: it is grown here by moving the values.
    if (object.size() == object.capacity()) {
      Json::object_t grown;
      grown.reserve(std::max<std::size_t>(1, 2 * object.size()));
      for (auto& given : object) grown.emplace_back(given.first, std::move(given.second));
      object.swap(grown);
    }
    // Appended as it stands: the object's own insertion would look for the name
    // among all the members before it.
    object.emplace_back(std::move(name), nullptr);
    if (top.names && !top.names->AddLast()) {
      return Stop(Member(path_, object.back().first), "given twice");
    }
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Kind::Array); }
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
    const Shape* shape;
    std::size_t pathLength;            // of the path before this value's step
    const Shape* next = nullptr;       // of an object: the shape of the member named last
    std::uint64_t given = 0;           // of an object: its members given, by their places
    std::optional<MemberNames> names;  // of an object of members named freely
  };

  // The shape of the next value: the document's, an array's entry's, or that of
  // the object's member just named.
  const Shape& NextShape() const {
    if (open_.empty()) return shape_;
    const Frame& top = open_.back();
    return top.shape->kind == Kind::Array ? *top.shape->each : *top.next;
  }

  // The step from the innermost open value to the next one after `path`.
  void AppendStep(std::string& path) const {
    const Frame& top = open_.back();
    if (top.shape->kind == Kind::Array) {
      path += '[';
      path += std::to_string(top.value->size());
      path += ']';
    } else {
      if (!path.empty()) path += '.';
      path += top.value->get_ref<const Json::object_t&>().back().first;
    }
  }

  std::string NextPath() const {
    std::string path = path_;
    if (!open_.empty()) AppendStep(path);
    return path;
  }

  // The slot of the next value: a new entry of the open array, the member just
  // named of the open object, or the document.
  Json* Slot() {
    if (open_.empty()) return &document_.json;
    Frame& top = open_.back();
    if (top.shape->kind == Kind::Array) {
      Json::array_t& array = top.value->get_ref<Json::array_t&>();
      array.emplace_back();
      return &array.back();
    }
    return &top.value->get_ref<Json::object_t&>().back().second;
  }

  std::string TokenPlace(std::size_t ordinal) const {
    return TextPlace(text_, TokenStart(text_, ordinal));
  }

  // Whether the value at hand is kept: nothing misfits so far, and it is not in
  // one left to the reader.
  bool Keeping() const { return !misfit_ && skipping_ == 0; }

  // The parse ends with this fault.
  bool Stop(const std::string& where, const std::string& why) {
    error_.emplace(where, why);
    return false;
  }

  // The first misfit: the text is read on for its own faults only.
  bool Misfits(const std::string& where, const std::string& why) {
    misfit_.emplace(where, why);
    open_.clear();
    document_ = {};
    return true;
  }

  // A value that opens nothing.
  bool Put(Kind kind, Json value) {
    Beat(tokens_++);
    if (!Keeping()) return true;
    const Shape& shape = NextShape();
    if (kind != shape.kind && !shape.readerRefuses) return Mismatch(shape);
    *Slot() = std::move(value);
    return true;
  }

  // A model of a million bars is a second's parsing.
  void Beat(std::size_t token) const {
    constexpr std::size_t kTokensBetweenBeats = std::size_t{1} << 16;
    if (token % kTokensBetweenBeats == kTokensBetweenBeats - 1 && heartbeat_) heartbeat_();
  }

  bool Mismatch(const Shape& shape) {
    return Misfits(NextPath(),
                   std::string(shape.reason.empty() ? KindReason(shape.kind) : shape.reason));
  }

  // Only the innermost open value grows, so the outer ones stay where they are.
  bool Open(Kind kind) {
    const std::size_t token = tokens_++;
    Beat(token);
    if (++depth_ > kDepthLimit) {
      return Stop(TokenPlace(token),
                  "nested deeper than " + std::to_string(kDepthLimit) + " levels");
    }
    if (misfit_) return true;
    if (skipping_ > 0) {
      ++skipping_;
      return true;
    }
    const Shape& shape = NextShape();
    if (kind != shape.kind) {
      if (!shape.readerRefuses) return Mismatch(shape);
      *Slot() = nullptr;
      skipping_ = 1;
      return true;
    }
    const std::size_t pathLength = path_.size();
    if (!open_.empty()) AppendStep(path_);
    Json* value = Slot();
    *value = kind == Kind::Object ? Json::object() : Json::array();
    Frame& frame = open_.emplace_back(Frame{value, &shape, pathLength, nullptr, 0, std::nullopt});
    if (kind == Kind::Object && shape.each != nullptr) {
      frame.names.emplace(value->get_ref<const Json::object_t&>());
    }
    return true;
  }

  bool Close() {
    --depth_;
    if (misfit_) return true;
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    const Frame& top = open_.back();
    const std::span<const MemberShape> members = top.shape->members;
    for (std::size_t k = 0; k < members.size() && (top.given >> k & 1) == 0; ++k) {
      if (members[k].required) return Misfits(Member(path_, members[k].key), "missing");
    }
    path_.resize(top.pathLength);
    open_.pop_back();
    return true;
  }

  const std::string& text_;
  const Shape& shape_;
  const Heartbeat& heartbeat_;
  Document document_;
  std::vector<Frame> open_;
  std::string path_;        // of the innermost open value
  std::size_t tokens_ = 0;  // the values and member names so far
  int depth_ = 0;           // the arrays and objects open
  int skipping_ = 0;        // the levels open inside a value left to the reader
  std::optional<ModelFault> error_, misfit_;
};

}  // namespace

Document ParseDocument(const std::string& text, const Shape& shape, const Heartbeat& heartbeat) {
  DocumentBuilder builder(text, shape, heartbeat);
  if (!Json::sax_parse(text, &builder)) {
    throw builder.Error() ? *builder.Error() : ModelFault("", "not a JSON text");
  }
  if (builder.Misfit()) throw *builder.Misfit();
  return std::move(builder.Result());
}

}  // namespace truss
