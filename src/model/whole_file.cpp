#include "model/whole_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"

namespace truss {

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

std::string FileTooLarge::Told() const {
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  const std::string limit = largest_ % kMegabyte == 0 ? std::to_string(largest_ / kMegabyte) + " MB"
                                                      : std::to_string(largest_) + " bytes";
  return "File too large (the limit is " + limit + ")";
}

bool HasExtension(std::string_view name, std::string_view extension) {
  if (name.size() <= extension.size()) return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(end.begin(), end.end(), extension.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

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
  if (static_cast<unsigned long long>(info.st_size) > largest) throw FileTooLarge(largest);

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
    if (content.size() + static_cast<std::size_t>(got) > largest) throw FileTooLarge(largest);
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

namespace {

[[noreturn]] void FailWrite(int error) {
  throw WriteFault(FileMessage(error), std::strerror(error));
}

// Writes everything or reports the error number.
int WriteAll(int fd, std::string_view content) {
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

// Whether `path` names a device or a pipe, to be written into, not replaced.  The
// system follows the links here, also those of /proc such as /dev/stdout that
// name no file.
bool IsDevice(const std::filesystem::path& path) {
  struct stat named {};
  return ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode);
}

// Writes into the device or pipe at `path`; false, having written nothing, when
// `path` turns out to be a regular file after all (it was replaced since it was
// looked at), which is then for the atomic replace.  The open does not wait, so
// that a pipe nobody reads is refused at once; the writes after it do, so that a
// slow reader gets all of the content.
bool WriteInto(const std::filesystem::path& path, std::string_view content) {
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

// The file that a save of `path` replaces, once the checks that the save may
// replace it have passed: the file found, as FileReplaced finds it, is no folder,
// its mode bits let the process write it, and those of its folder let the
// process change the folder's entries.  In a folder with the sticky bit (as
// /tmp) only the file's owner or the folder's may replace a file, by the owners
// alone as by the bits.  A missing folder is left for the creation of the
// temporary file to report.
struct Replaced {
  std::filesystem::path target;
  struct stat old {};
  bool exists = false;
};
Replaced CheckedReplace(const std::filesystem::path& path) {
  Replaced r;
  r.target = FileReplaced(path, r.old, r.exists);
  if (r.exists && S_ISDIR(r.old.st_mode)) FailWrite(EISDIR);
  if (r.exists && !ModeGrants(r.old, S_IWOTH)) FailWrite(EACCES);
  // Putting the new file in place changes the folder's entries, which takes
  // both writing and searching the folder.
  struct stat folder {};
  if (::stat(FolderOf(r.target).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
    if (!ModeGrants(folder, S_IWOTH | S_IXOTH)) FailWrite(EACCES);
    if (r.exists && (folder.st_mode & S_ISVTX) != 0 && r.old.st_uid != ::geteuid() &&
        folder.st_uid != ::geteuid()) {
      FailWrite(EACCES);
    }
  }
  return r;
}

// The signals that end a process by default and come while a file is being
// written: from outside (a terminal's hang-up, Ctrl+C, Ctrl+\, kill) or from the
// write itself beyond the file size limit.  Held back by the calling thread while
// it has a temporary file, and given back as found: the mask is then exactly the
// one found, so that a signal that came meanwhile acts only then.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ}) sigaddset(&held, signal);
    held_ = ::pthread_sigmask(SIG_BLOCK, &held, &found_) == 0;
  }
  ~SignalsHeldBack() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &found_, nullptr);
  }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t found_{};
  bool held_ = false;
};

// The owner and mode of the file `r` replaces given to the new file `fd`: the
// owner first (which may clear mode bits), then the mode.  An owner the process
// may not give (only the superuser gives files away) is let go; the group is
// kept when the process belongs to it.  The new file's own owner and group: in
// a folder whose set-group-ID bit is set it takes the folder's group, not the
// process's.
void TakeOwnerAndMode(int fd, const Replaced& r) {
  struct stat fresh {};
  const bool known = ::fstat(fd, &fresh) == 0;
  if (!known || r.old.st_uid != fresh.st_uid || r.old.st_gid != fresh.st_gid) {
    const bool ownerKept = ::fchown(fd, r.old.st_uid, r.old.st_gid) == 0 ||
                           ::fchown(fd, static_cast<uid_t>(-1), r.old.st_gid) == 0;
    static_cast<void>(ownerKept);
  }
  if (::fchmod(fd, r.old.st_mode & 0777) != 0) FailWrite(errno);
}

// The files of a set on their way into place: each one's new content in a
// temporary file beside the file it replaces.  A temporary file not renamed
// into place when the set is given up is removed.
class StagedFiles {
 public:
  explicit StagedFiles(std::size_t count) { files_.reserve(count); }
  ~StagedFiles() {
    for (const Staged& s : files_) {
      if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
    }
  }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // The content of `path` written to a new temporary file and flushed, so that
  // a full disk shows now, before any file of the set is replaced.
  void Stage(const std::filesystem::path& path, std::string_view content) {
    const Replaced r = CheckedReplace(path);
    // Held before the temporary file is made, so that it is known for removal
    // (the room for it was reserved).
    Staged& staged = files_.emplace_back(Staged{r.target, {}});
    // A file replaced is written private to the process until it has its old
    // owner and mode, so that nobody it did not admit sees the new content.
    std::filesystem::path made;
    FileDescriptor file(CreateTemporary(r.target, r.exists ? 0600 : 0666, made));
    if (file.Get() < 0) FailWrite(errno);
    staged.temporary.swap(made);
    if (r.exists) TakeOwnerAndMode(file.Get(), r);
    if (const int error = WriteAll(file.Get(), content); error != 0) FailWrite(error);
    if (::fsync(file.Get()) != 0) FailWrite(errno);
    if (file.Close() != 0) FailWrite(errno);
  }

  // Every temporary file renamed over the file it replaces, in the order staged;
  // `named` tells which file of the set a failure is about.
  void PutInPlace(const std::vector<std::filesystem::path>& named) {
    for (std::size_t k = 0; k < files_.size(); ++k) {
      Staged& s = files_[k];
      if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) {
        const int error = errno;
        throw WriteFault(FileMessage(error), std::strerror(error), named[k]);
      }
      s.temporary.clear();
    }
    // The renames themselves are made lasting by flushing each folder once; a
    // failure here leaves complete files and is not reported.
    std::vector<std::filesystem::path> flushed;
    for (const Staged& s : files_) {
      const std::filesystem::path folder = FolderOf(s.target);
      if (std::find(flushed.begin(), flushed.end(), folder) != flushed.end()) continue;
      flushed.push_back(folder);
      FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (handle.Get() >= 0) ::fsync(handle.Get());
    }
  }

 private:
  struct Staged {
    std::filesystem::path target, temporary;
  };
  std::vector<Staged> files_;
};

// `step` for the file `path` of a set: a WriteFault it throws names that file.
template <typename Step>
void ForFile(const std::filesystem::path& path, Step&& step) {
  try {
    step();
  } catch (const WriteFault& fault) {
    throw WriteFault(fault.what(), fault.Reason(), path);
  }
}

}  // namespace

void WriteFileSafely(const std::filesystem::path& path, const std::string& content) {
  WriteFilesSafely({{path, content}});
}

void WriteFilesSafely(const std::vector<FileToWrite>& files) {
  // A name that can be no file fails the set before anything is written.
  for (const FileToWrite& f : files) {
    if (f.path.empty()) throw WriteFault("Bad file name", std::strerror(ENOENT), f.path);
    if (!f.path.has_filename()) ForFile(f.path, [] { FailWrite(EISDIR); });
  }
  // A device or a pipe cannot take back what it was given: it is written into
  // once every file of the set has passed its checks, and before any temporary
  // file is made, so that a pipe with a slow reader holds no signal back.
  std::vector<const FileToWrite*> replaced;
  std::vector<const FileToWrite*> devices;
  for (const FileToWrite& f : files) (IsDevice(f.path) ? devices : replaced).push_back(&f);
  for (const FileToWrite* f : replaced) ForFile(f->path, [&] { CheckedReplace(f->path); });
  for (const FileToWrite* f : devices) {
    ForFile(f->path, [&] {
      if (!WriteInto(f->path, f->content)) replaced.push_back(f);
    });
  }
  if (replaced.empty()) return;

  // The threads that the caller's parallel loops keep waiting would take a
  // signal that this thread holds back; the next loop starts them again.
  EndIdleThreads();
  // Declared before the files staged, so that the temporary files are gone
  // before a signal held back acts.
  const SignalsHeldBack held;
  StagedFiles staged(replaced.size());
  std::vector<std::filesystem::path> named;
  for (const FileToWrite* f : replaced) {
    named.push_back(f->path);
    ForFile(f->path, [&] { staged.Stage(f->path, f->content); });
  }
  staged.PutInPlace(named);
}

std::unique_ptr<FileInPieces> FileInPieces::Open(const std::filesystem::path& path) {
  if (path.empty() || !path.has_filename() || IsDevice(path)) return nullptr;
  // The unnamed file is linked into place through its name in /proc.
  if (::access("/proc/self/fd", X_OK) != 0) return nullptr;
  Replaced r;
  try {
    r = CheckedReplace(path);
  } catch (const WriteFault&) {
    return nullptr;  // told by the whole write that follows
  }
  const int fd =
      ::open(FolderOf(r.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, r.exists ? 0600 : 0666);
  if (fd < 0) return nullptr;
  std::unique_ptr<FileInPieces> file(new FileInPieces(fd, r.target));
  if (r.exists) {
    try {
      TakeOwnerAndMode(fd, r);
    } catch (const WriteFault&) {
      return nullptr;
    }
  }
  return file;
}

FileInPieces::~FileInPieces() {
  if (fd_ >= 0) ::close(fd_);
}

void FileInPieces::Append(std::string_view piece) {
  if (error_ != 0) return;
  error_ = WriteAll(fd_, piece);
  if (error_ != 0) return;
  size_ += piece.size();
  // The pieces go on their way to the disk while the next are made, so that the
  // flush at the end waits for the last of them alone.
  constexpr std::uint64_t kUnsentBytes = std::uint64_t{16} << 20;
  if (size_ - sent_ >= kUnsentBytes) {
    ::sync_file_range(fd_, static_cast<off_t>(sent_), static_cast<off_t>(size_ - sent_),
                      SYNC_FILE_RANGE_WRITE);
    sent_ = size_;
  }
}

void FileInPieces::Truncate(std::uint64_t size) {
  if (error_ != 0 || size >= size_) return;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    error_ = errno;
    return;
  }
  size_ = size;
  sent_ = std::min(sent_, size_);
}

void FileInPieces::Commit() {
  if (error_ != 0) FailWrite(error_);
  if (::fsync(fd_) != 0) FailWrite(errno);
  EndIdleThreads();
  const SignalsHeldBack held;
  // A name for the file beside the one it replaces, then the rename over it.
  std::filesystem::path temporary;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  constexpr int kAttempts = 100;
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
    temporary =
        target_.parent_path() / (target_.filename().string() + ".tmp" + std::to_string(::getpid()) +
                                 "-" + std::to_string(attempt));
    error = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0
                ? 0
                : errno;
  }
  if (error != 0) FailWrite(error);
  if (::rename(temporary.c_str(), target_.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    FailWrite(error);
  }
  FileDescriptor folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace truss
