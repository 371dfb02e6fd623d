#include "model/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "base/fault.h"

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
