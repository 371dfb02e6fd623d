// Structure files item by item: the reader's rules for numbers and texts, the
// writer's number text form and CR LF line ends, and the whole-file transfer
// (a file is read at once; a file is written to a temporary file beside the
// target and renamed over it only when complete).  Depends on the shell only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/separator.h"

namespace truss {

// Reads items from a file's text.  Leading blanks are skipped; a number ends at a
// blank, comma or line end, a text at a comma or line end; then blanks and one
// comma or line end are consumed.  A number item that does not begin with a
// number reads as 0; characters after the number within the item are ignored.
class ItemReader {
 public:
  explicit ItemReader(std::string content);
  float ReadNumber();      // Fault "Input past end of file", Fault "Overflow"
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

// A file larger than this is refused rather than read into memory.  A real
// structure file of this size holds some 270 000 bars; a damaged one of commas
// announces up to 2.8 million, whose element matrices alone take about 300 bytes
// each, so the limit also bounds what a file can make the program reserve.
inline constexpr std::size_t kLargestReadableFile = std::size_t{16} << 20;

// The whole file; Fault "File not found", "Path not found", "Bad file name" (also
// for a folder, a device or a pipe, which is never waited for), "Out of memory"
// (larger than kLargestReadableFile).
std::string ReadWholeFile(const std::filesystem::path& path);

// Writes `content` to a temporary file beside the file it replaces, flushes it
// and renames it over that file; on any failure the temporary file is removed,
// an old file of that name is left untouched and a Fault with the message
// ("Path not found", "Bad file name", "Disk full", "Permission denied") is thrown.
//
// The file replaced is `path` or, when `path` is a symbolic link, the file the
// link (or chain of links) ends at, created when missing; the link stays as it
// is.  A file replaced keeps its permission bits (and, as far as the system lets
// the process give them, its owner and group); a new file gets 0666 less the
// umask.  A file whose mode bits do not let the process write it, or that stands
// in a folder whose mode bits do not let the process change its entries, is not
// replaced ("Permission denied"): the bits of the owner, group or other class the
// process's effective user and group fall in decide, even for the superuser.
void WriteFileSafely(const std::filesystem::path& path, const std::string& content);

}  // namespace truss
