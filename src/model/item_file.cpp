#include "model/item_file.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/number_text.h"
#include "base/threads.h"

namespace truss {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

// ---- reading ----

ItemReader::ItemReader(std::string content) : content_(std::move(content)) {}

bool ItemReader::AtEnd() const {
  for (std::size_t i = pos_; i < content_.size(); ++i) {
    if (!IsBlank(content_[i]) && !IsLineEnd(content_[i])) return false;
  }
  return true;
}

namespace {

// Past the blanks and one comma or one line end (CR LF, LF or CR) after an item.
std::size_t SkipSeparator(const std::string& s, std::size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  if (pos >= s.size()) return pos;
  if (s[pos] == ',' || s[pos] == '\n') return pos + 1;
  if (s[pos] == '\r') return pos + 1 < s.size() && s[pos + 1] == '\n' ? pos + 2 : pos + 1;
  return pos;
}

// Past the blanks and line ends in front of an item, so that an empty line
// does not stand for an item.
std::size_t SkipLeading(const std::string& s, std::size_t pos) {
  while (pos < s.size() && (IsBlank(s[pos]) || IsLineEnd(s[pos]))) ++pos;
  return pos;
}

// The end of the number item that begins at `pos`.
std::size_t NumberItemEnd(const std::string& s, std::size_t pos) {
  while (pos < s.size() && !IsBlank(s[pos]) && s[pos] != ',' && !IsLineEnd(s[pos])) ++pos;
  return pos;
}

}  // namespace

float ItemReader::ReadNumber() {
  pos_ = SkipLeading(content_, pos_);
  if (pos_ >= content_.size()) throw Fault("Input past end of file");
  const std::size_t end = NumberItemEnd(content_, pos_);
  std::size_t length = 0;
  bool overflow = false;
  // An item that does not begin with a number is 0; what follows the number
  // within the item is ignored.
  const float value =
      ScanNumber(std::string_view(content_).substr(pos_, end - pos_), length, overflow);
  if (overflow) throw Fault("Overflow");
  pos_ = SkipSeparator(content_, end);
  return length == 0 ? 0.0f : value;
}

namespace {

// The number items of s[begin..end), where `begin` is a place between items
// (the reader's place, or just after a line end) and `end` just after a line
// end or the end of the text: no item and no separator runs across it.  Calls
// `item(end of the item's text and its separator, value, overflow)` for each
// until it returns false; returns how many it was called for.
template <typename Item>
std::size_t ScanNumberItems(const std::string& s, std::size_t begin, std::size_t end, Item item) {
  std::size_t items = 0;
  for (std::size_t pos = SkipLeading(s, begin); pos < end; pos = SkipLeading(s, pos)) {
    const std::size_t itemEnd = NumberItemEnd(s, pos);
    std::size_t length = 0;
    bool overflow = false;
    const float value =
        ScanNumber(std::string_view(s).substr(pos, itemEnd - pos), length, overflow);
    pos = SkipSeparator(s, itemEnd);
    ++items;
    if (!item(pos, length == 0 ? 0.0f : value, overflow)) break;
  }
  return items;
}

// How many number items s[begin..end) holds, split as ScanNumberItems splits it.
std::size_t CountNumberItems(const std::string& s, std::size_t begin, std::size_t end) {
  std::size_t items = 0;
  for (std::size_t pos = SkipLeading(s, begin); pos < end; pos = SkipLeading(s, pos)) {
    pos = SkipSeparator(s, NumberItemEnd(s, pos));
    ++items;
  }
  return items;
}

}  // namespace

std::vector<float> ItemReader::ReadNumbers(std::size_t count) {
  std::vector<float> numbers;
  [[maybe_unused]] const int threads = ThreadsFor(static_cast<long long>(count), kLeastReadNumbers);
  if (count < kLeastReadNumbers) {
    numbers.reserve(count);
    for (std::size_t k = 0; k < count; ++k) numbers.push_back(ReadNumber());
    return numbers;
  }
  // The rest of the text in pieces that begin just after a line end: a line end
  // always ends an item and its separator, and the blanks and line ends before
  // an item are skipped wherever the reading starts.  The pieces are counted,
  // then read, on several threads; whatever follows the numbers is counted
  // and read as numbers as well, and left.
  constexpr std::size_t kPieces = 256;
  std::vector<std::size_t> start(kPieces + 1, content_.size());
  start[0] = pos_;
  const std::size_t rest = content_.size() - pos_;
  for (std::size_t k = 1; k < kPieces; ++k) {
    const std::size_t from = std::max(start[k - 1], pos_ + rest / kPieces * k);
    const std::size_t lineEnd = content_.find('\n', from);
    start[k] = lineEnd == std::string::npos ? content_.size() : lineEnd + 1;
  }
  std::vector<std::size_t> first(kPieces + 1, 0);  // the number of the pieces' first items
  const auto pieces = static_cast<std::ptrdiff_t>(kPieces);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic) num_threads(threads)
#endif
  for (std::ptrdiff_t k = 0; k < pieces; ++k) {
    const auto piece = static_cast<std::size_t>(k);
    first[piece + 1] = CountNumberItems(content_, start[piece], start[piece + 1]);
  }
  for (std::size_t k = 0; k < kPieces; ++k) first[k + 1] += first[k];
  if (first[kPieces] < count) {
    // Too few: read one by one to the fault they come to.
    for (std::size_t k = 0; k <= first[kPieces]; ++k) ReadNumber();
    throw Fault("Input past end of file");  // not reached: the last read has no item
  }
  numbers.resize(count);
  bool overflow = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic) num_threads(threads) reduction(|| : overflow)
#endif
  for (std::ptrdiff_t k = 0; k < pieces; ++k) {
    const auto piece = static_cast<std::size_t>(k);
    std::size_t at = first[piece];
    if (at >= count) continue;
    ScanNumberItems(content_, start[piece], start[piece + 1],
                    [&](std::size_t, float value, bool over) {
                      numbers[at++] = value;
                      overflow = overflow || over;
                      return at < count;
                    });
  }
  if (overflow) throw Fault("Overflow");
  // The reader's place after the last of them.
  std::size_t piece = 0;
  while (first[piece + 1] < count) ++piece;
  std::size_t at = first[piece];
  ScanNumberItems(content_, start[piece], start[piece + 1], [&](std::size_t end, float, bool) {
    pos_ = end;
    return ++at < count;
  });
  return numbers;
}

std::string ItemReader::ReadText() {
  pos_ = SkipLeading(content_, pos_);
  if (pos_ >= content_.size()) throw Fault("Input past end of file");
  std::size_t end = pos_;
  while (end < content_.size() && content_[end] != ',' && !IsLineEnd(content_[end])) ++end;
  std::size_t last = end;
  while (last > pos_ && IsBlank(content_[last - 1])) --last;
  std::string text = content_.substr(pos_, last - pos_);
  pos_ = SkipSeparator(content_, end);
  return text;
}

// ---- writing ----

void ItemWriter::Separator(Sep sep) {
  switch (sep) {
    case Sep::Join:
      break;
    case Sep::EndLine:
      content_ += "\r\n";
      break;
    case Sep::Zone: {
      // As on the screen: at least one blank, up to the next column 1, 15, 29, ...
      const std::size_t lineStart = content_.find_last_of('\n');
      const std::size_t column =
          content_.size() - (lineStart == std::string::npos ? 0 : lineStart + 1);
      content_.append(14 - column % 14, ' ');
      break;
    }
  }
}

void ItemWriter::Text(std::string_view text, Sep sep) {
  content_ += text;
  Separator(sep);
}

void ItemWriter::Number(float value, Sep sep) {
  Text(NumberText(value), sep);
}

}  // namespace truss
