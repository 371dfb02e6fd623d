// Whole files: read at once, and written whole or not at all by the one writer of
// the program and its tools (structure files, truss-play's screen dumps).  Knows
// nothing of what the files hold; depends on the base layer only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

#include "base/fault.h"

namespace truss {

// A file larger than this is refused rather than read into memory.  A real
// structure file of this size holds some 270 000 bars; a damaged one of commas
// announces up to 2.8 million, whose element matrices alone take about 300 bytes
// each, so the limit also bounds what a file can make the program reserve.
inline constexpr std::size_t kLargestReadableFile = std::size_t{16} << 20;

// The whole file; Fault "File not found", "Path not found", "Bad file name" (also
// for a folder, a device or a pipe, which is never waited for), "Out of memory"
// (larger than `largest`).
std::string ReadWholeFile(const std::filesystem::path& path,
                          std::size_t largest = kLargestReadableFile);

// A file that could not be written.  what() is the program's own message, as a
// failed save shows it ("Path not found", "Bad file name", "Disk full",
// "Permission denied", "Device I/O error"); Reason() says the cause in the
// system's words ("No such file or directory", "no process reads the pipe"), for
// a tool that names the file and the cause.
class WriteFault : public Fault {
 public:
  WriteFault(const std::string& message, std::string reason)
      : Fault(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// Writes `content` to `path` whole or not at all, and throws WriteFault when it
// cannot.
//
// A regular file or a new name: `content` goes to a temporary file beside the
// file it replaces, is flushed and renamed over that file; on any failure the
// temporary file is removed and an old file of that name is left untouched.  The
// file replaced is `path` or, when `path` is a symbolic link, the file the link
// (or chain of links) ends at, created when missing; the link stays as it is.  A
// file replaced keeps its permission bits (and, as far as the system lets the
// process give them, its owner and group); a new file gets 0666 less the umask.
// A file whose mode bits do not let the process write it, or that stands in a
// folder whose mode bits do not let the process change its entries, is not
// replaced ("Permission denied"): the bits of the owner, group or other class
// the process's effective user and group fall in decide, even for the superuser.
//
// An existing device or pipe (/dev/null, a terminal, a FIFO, also reached
// through a link such as /dev/stdout) is written into, never replaced, and the
// system's own permission check decides.  It is opened without waiting: a pipe
// that no process reads is refused at once ("Device I/O error", for the reason
// "no process reads the pipe") instead of holding the program for ever.
void WriteFileSafely(const std::filesystem::path& path, const std::string& content);

}  // namespace truss
