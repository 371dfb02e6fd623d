#include "model/item_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/number_text.h"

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
  constexpr std::size_t kThreadedRun = std::size_t{1} << 16;
  if (count < kThreadedRun) {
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
#pragma omp parallel for schedule(dynamic)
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
#pragma omp parallel for schedule(dynamic) reduction(|| : overflow)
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

// ---- whole files ----

namespace {

// The program's message for a failed open, read or write.
std::string FileMessage(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    case ENAMETOOLONG:
    case EISDIR:
    case EINVAL:
    case ELOOP:
      return "Bad file name";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOMEM:
      return "Out of memory";
    default:
      return "Device I/O error";
  }
}

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder a file of `path` would stand in.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now, for the error a delayed write may report at close.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t largest) {
  if (path.empty() || !path.has_filename()) throw Fault("Bad file name");
  // Not blocking on the open, so that a pipe or a device named like a
  // structure file is refused instead of hanging the program.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) {
    const int error = errno;
    if (error == ENOENT && IsFolder(FolderOf(path))) throw Fault("File not found");
    throw Fault(FileMessage(error));
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw Fault(FileMessage(errno));
  if (S_ISDIR(info.st_mode) || !S_ISREG(info.st_mode)) throw Fault("Bad file name");
  if (static_cast<unsigned long long>(info.st_size) > largest) {
    throw Fault("Out of memory");
  }

  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Fault(FileMessage(errno));
    }
    // The file may have grown since it was measured.
    if (content.size() + static_cast<std::size_t>(got) > largest) {
      throw Fault("Out of memory");
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

namespace {

[[noreturn]] void FailWrite(int error) {
  throw WriteFault(FileMessage(error), std::strerror(error));
}

// Writes everything or reports the error number.
int WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Writes into the device or pipe at `path`; false, having written nothing, when
// `path` turns out to be a regular file after all (it was replaced since it was
// looked at), which is then for the atomic replace.  The open does not wait, so
// that a pipe nobody reads is refused at once; the writes after it do, so that a
// slow reader gets all of the content.
bool WriteInto(const std::filesystem::path& path, const std::string& content) {
  FileDescriptor device(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (device.Get() < 0) {
    const int error = errno;
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      throw WriteFault(FileMessage(error), "no process reads the pipe");
    }
    FailWrite(error);
  }
  if (::fstat(device.Get(), &info) == 0 && S_ISREG(info.st_mode)) return false;
  const int flags = ::fcntl(device.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(device.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) FailWrite(errno);
  if (const int error = WriteAll(device.Get(), content); error != 0) FailWrite(error);
  if (device.Close() != 0) FailWrite(errno);
  return true;
}

// A name beside `path` that no other file has yet, created with `mode` (less
// the umask) and opened for writing; -1 and errno on failure.
int CreateTemporary(const std::filesystem::path& path, mode_t mode,
                    std::filesystem::path& temporary) {
  constexpr int kAttempts = 100;
  constexpr std::size_t kLongestName = 255;
  const std::string name = path.filename().string();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string suffix = ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // A file name near the longest allowed leaves no room for the suffix; the
    // rename then reports whether the name itself is allowed.
    std::string temporaryName =
        name.size() + suffix.size() <= kLongestName ? name + suffix : "." + suffix.substr(1);
    temporary = path.parent_path() / temporaryName;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The file a save of `path` replaces: `path` itself or, for a symbolic link,
// the file its chain of links ends at.  `exists` tells whether that file is
// there, and `info` then holds its status.
std::filesystem::path FileReplaced(const std::filesystem::path& path, struct stat& info,
                                   bool& exists) {
  // As many links as the system itself follows in one path.
  constexpr int kMostLinks = 40;
  std::filesystem::path target = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    if (!target.has_filename()) FailWrite(EISDIR);
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) FailWrite(errno);
      // A new file, or the missing end of a dangling link: created.
      exists = false;
      return target;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return target;
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(target, error);
    if (error) FailWrite(error.value());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  FailWrite(ELOOP);
}

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether the mode bits of `info` grant the process all of `otherBits` (given
// as S_IWOTH, S_IXOTH), taken from the one class the process falls in: the
// owner's bits for the file's owner, else the group's for a member of the file's
// group, else the others'.  The bits alone decide, so that the superuser, whom
// the system would let write anything, keeps to what the file's owner set.
bool ModeGrants(const struct stat& info, mode_t otherBits) {
  const int shift = info.st_uid == ::geteuid() ? 6 : InGroup(info.st_gid) ? 3 : 0;
  return ((info.st_mode >> shift) & otherBits) == otherBits;
}

}  // namespace

void WriteFileSafely(const std::filesystem::path& path, const std::string& content) {
  if (path.empty()) throw WriteFault("Bad file name", std::strerror(ENOENT));
  if (!path.has_filename()) FailWrite(EISDIR);
  // The system follows the links here, also those of /proc such as /dev/stdout
  // that name no file.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode) &&
      WriteInto(path, content)) {
    return;
  }
  struct stat old {};
  bool exists = false;
  const std::filesystem::path target = FileReplaced(path, old, exists);
  if (exists && S_ISDIR(old.st_mode)) FailWrite(EISDIR);
  if (exists && !ModeGrants(old, S_IWOTH)) FailWrite(EACCES);
  // Putting the new file in place changes the folder's entries, which takes
  // both writing and searching the folder.  A missing folder is reported by the
  // creation below.
  struct stat folderInfo {};
  if (::stat(FolderOf(target).c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode) &&
      !ModeGrants(folderInfo, S_IWOTH | S_IXOTH)) {
    FailWrite(EACCES);
  }

  // A file replaced is written private to the process until it has its old
  // owner and mode, so that nobody it did not admit sees the new content.
  std::filesystem::path temporary;
  FileDescriptor file(CreateTemporary(target, exists ? 0600 : 0666, temporary));
  if (file.Get() < 0) FailWrite(errno);

  // Any failure from here on removes the temporary file and leaves an old
  // file of the name as it was.
  auto fail = [&](int error) {
    if (file.Get() >= 0) file.Close();
    ::unlink(temporary.c_str());
    FailWrite(error);
  };
  if (exists) {
    // The owner first (which may clear mode bits), then the mode.  An owner the
    // process may not give (only the superuser gives files away) is let go; the
    // group is kept when the process belongs to it.
    // The temporary file's own owner and group: in a folder whose set-group-ID
    // bit is set it takes the folder's group, not the process's.
    struct stat fresh {};
    const bool known = ::fstat(file.Get(), &fresh) == 0;
    if (!known || old.st_uid != fresh.st_uid || old.st_gid != fresh.st_gid) {
      const bool ownerKept = ::fchown(file.Get(), old.st_uid, old.st_gid) == 0 ||
                             ::fchown(file.Get(), static_cast<uid_t>(-1), old.st_gid) == 0;
      static_cast<void>(ownerKept);
    }
    if (::fchmod(file.Get(), old.st_mode & 0777) != 0) fail(errno);
  }
  if (const int error = WriteAll(file.Get(), content); error != 0) fail(error);
  if (::fsync(file.Get()) != 0) fail(errno);
  if (file.Close() != 0) fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);

  // The rename itself is made lasting by flushing the folder; a failure here
  // leaves a complete file and is not reported.
  FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace truss
