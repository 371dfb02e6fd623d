#include "model/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "model/whole_file.h"

namespace truss {

namespace {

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

[[noreturn]] void FailWrite(int error) {
  throw WriteFault(FileMessage(error), std::strerror(error));
}

bool IsFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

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

bool IsDevice(const std::filesystem::path& path) {
  struct stat named {};
  return ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode);
}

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

}  // namespace truss
