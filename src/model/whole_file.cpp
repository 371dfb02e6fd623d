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
#include "model/file_system.h"

namespace truss {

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

}  // namespace truss
