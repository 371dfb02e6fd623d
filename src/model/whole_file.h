// Whole files: read at once, and written whole or not at all by the one writer of
// the program and its tools (structure files, truss-play's screen dumps, the
// results of truss-solve), one file or a set of files together.  Knows nothing of
// what the files hold; depends on the base layer only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.h"

namespace truss {

// A file larger than this is refused rather than read into memory.  A real
// structure file of this size holds some 270 000 bars; a damaged one of commas
// announces up to 2.8 million, whose element matrices alone take about 300 bytes
// each, so the limit also bounds what a file can make the program reserve.
inline constexpr std::size_t kLargestReadableFile = std::size_t{16} << 20;

// A file larger than its reader takes.  what() is the program's own "Out of
// memory", as the window's program shows it for a file beyond its 16 MB; Told()
// says that the file is too large and the limit, for a tool that reads larger
// files and must not send the user looking for memory.
class FileTooLarge : public Fault {
 public:
  explicit FileTooLarge(std::size_t largest) : Fault("Out of memory"), largest_(largest) {}
  std::size_t Largest() const { return largest_; }
  // "File too large (the limit is 256 MB)".
  std::string Told() const;

 private:
  std::size_t largest_;
};

// The whole file; Fault "File not found", "Path not found", "Bad file name" (also
// for a folder, a device or a pipe, which is never waited for), FileTooLarge
// (larger than `largest`).
std::string ReadWholeFile(const std::filesystem::path& path,
                          std::size_t largest = kLargestReadableFile);

// Whether the file name ends in `extension` (".json") after at least one
// character of its own, its letters in any case: how the kind of a file is told
// from its name, so that NAME.JSON is a JSON model as name.json is.
bool HasExtension(std::string_view name, std::string_view extension);

// A file that could not be written.  what() is the program's own message, as a
// failed save shows it ("Path not found", "Bad file name", "Disk full",
// "Permission denied", "Device I/O error"); Reason() says the cause in the
// system's words ("No such file or directory", "no process reads the pipe"), for
// a tool that names the file and the cause.
class WriteFault : public Fault {
 public:
  WriteFault(const std::string& message, std::string reason, std::filesystem::path path = {})
      : Fault(message), reason_(std::move(reason)), path_(std::move(path)) {}
  const std::string& Reason() const { return reason_; }
  // The file that could not be written, as the caller named it.
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::string reason_;
  std::filesystem::path path_;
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
// folder whose mode bits do not let the process change its entries (in a folder
// with the sticky bit, as /tmp, also a file that neither the process nor the
// folder's owner owns), is not replaced ("Permission denied"): the bits of the
// owner, group or other class the process's effective user and group fall in
// decide, even for the superuser.
//
// An existing device or pipe (/dev/null, a terminal, a FIFO, also reached
// through a link such as /dev/stdout) is written into, never replaced, and the
// system's own permission check decides.  It is opened without waiting: a pipe
// that no process reads is refused at once ("Device I/O error", for the reason
// "no process reads the pipe") instead of holding the program for ever.
//
// From the making of the temporary file to its rename or removal the calling
// thread holds back SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGXFSZ, and the idle
// threads of its parallel loops are ended (the next loop starts them again), so
// that an interruption cannot leave the temporary file behind: a signal that
// comes meanwhile acts once the file is in place or removed, as the process's
// default action or the caller's handler would, and the signal mask is then
// exactly the one found.  (Other threads of a caller that has some take such a
// signal as they always do; SIGKILL cannot be held back.)
void WriteFileSafely(const std::filesystem::path& path, const std::string& content);

// One file of a set written together: where, and what (held by the caller until
// the write returns).
struct FileToWrite {
  std::filesystem::path path;
  std::string_view content;
};

// Writes a set of files together or not at all, and throws WriteFault (naming
// the file in Path()) when it cannot.  Each file goes as WriteFileSafely puts
// it, with the same checks, the same signals held back over the whole set; every
// file of the set is first written to its temporary file and flushed (which finds
// a full disk), a device or a pipe of the set is then written into, and only then
// are the temporary files renamed into place, one after another.  A failure
// before the renames removes every temporary file and leaves every old file as it
// was.  (A rename the system refuses after letting its temporary file be made
// beside the file, which no check foresees, leaves the files renamed before it
// new.)
void WriteFilesSafely(const std::vector<FileToWrite>& files);

// A file made piece by piece and put in place whole at the end, as
// WriteFileSafely puts its content (the same checks, the same owner and mode of
// a file replaced), for content too large to hold: the pieces go into an unnamed
// file in the folder of the file replaced, which the system removes itself
// should the process end first, so that no signal needs holding back while it
// is written.  Put in place by Commit, with the signals held back over the
// naming and the rename alone.  Dropped unnamed when not committed.
class FileInPieces {
 public:
  // Nothing for a device or a pipe, for a file the checks refuse, and where the
  // folder's file system makes no unnamed files: the content is then for
  // WriteFileSafely, which tells what is wrong.
  static std::unique_ptr<FileInPieces> Open(const std::filesystem::path& path);
  ~FileInPieces();
  FileInPieces(const FileInPieces&) = delete;
  FileInPieces& operator=(const FileInPieces&) = delete;

  // A write that fails is kept to be told by Commit; the pieces after it are
  // dropped.
  void Append(std::string_view piece);
  std::uint64_t Size() const { return size_; }
  // What was appended from `size` on is taken back.
  void Truncate(std::uint64_t size);
  // Flushed and put in place; WriteFault when it cannot be (a write before that
  // failed among the reasons).
  void Commit();

 private:
  FileInPieces(int fd, std::filesystem::path target) : fd_(fd), target_(std::move(target)) {}
  int fd_;
  std::filesystem::path target_;  // the file replaced, links followed
  std::uint64_t size_ = 0;
  std::uint64_t sent_ = 0;  // the bytes whose way to the disk has begun
  int error_ = 0;           // of the first write that failed
};

}  // namespace truss
