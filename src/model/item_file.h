// Structure files item by item: the reader's rules for numbers and texts, the
// writer's number text form and CR LF line ends.  Texts in memory only (whole
// files are whole_file.h's); depends on the base layer only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/separator.h"

namespace truss {

// Reads items from a file's text.  Leading blanks are skipped; a number ends at a
// blank, comma or line end, a text at a comma or line end; then blanks and one
// comma or line end are consumed.  A number item that does not begin with a
// number reads as 0; characters after the number within the item are ignored.
class ItemReader {
 public:
  explicit ItemReader(std::string content);
  float ReadNumber();  // Fault "Input past end of file", Fault "Overflow"
  // The next `count` numbers, as `count` calls of ReadNumber give them (and with
  // the same fault); a long run is read in pieces on several threads.
  std::vector<float> ReadNumbers(std::size_t count);
  std::string ReadText();  // Fault "Input past end of file"
  bool AtEnd() const;      // nothing but blanks and line ends is left
  std::size_t Remaining() const { return content_.size() - pos_; }

 private:
  std::string content_;
  std::size_t pos_ = 0;
};

// Builds a file's text: numbers in the number text form, texts as they are,
// Sep::Join for nothing after the item, Sep::EndLine for CR LF.
class ItemWriter {
 public:
  void Text(std::string_view text, Sep sep);
  void Number(float value, Sep sep);
  const std::string& Content() const { return content_; }

 private:
  void Separator(Sep sep);
  std::string content_;
};

}  // namespace truss
