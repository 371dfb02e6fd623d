#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/threads.h"
#include "model/file_system.h"
#include "model/whole_file.h"

namespace truss {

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
