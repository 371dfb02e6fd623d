// The system's file calls that the whole-file reader and writers share
// (whole_file.cpp, file_in_pieces.cpp, file_system.cpp): the program's messages
// for their errors, the checks before a file is replaced, and the signals held
// back meanwhile.  Inside the model layer only.
#pragma once

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>

namespace truss {

// The program's message for a failed open, read or write.
std::string FileMessage(int error);

// WriteFault with the program's message and the system's reason for `error`.
[[noreturn]] void FailWrite(int error);

bool IsFolder(const std::filesystem::path& path);

// The folder a file of `path` would stand in.
std::filesystem::path FolderOf(const std::filesystem::path& path);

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

// Writes everything or reports the error number.
int WriteAll(int fd, std::string_view content);

// Whether `path` names a device or a pipe, to be written into, not replaced.  The
// system follows the links here, also those of /proc such as /dev/stdout that
// name no file.
bool IsDevice(const std::filesystem::path& path);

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
Replaced CheckedReplace(const std::filesystem::path& path);

// The owner and mode of the file `r` replaces given to the new file `fd`: the
// owner first (which may clear mode bits), then the mode.  An owner the process
// may not give (only the superuser gives files away) is let go; the group is
// kept when the process belongs to it.  The new file's own owner and group: in
// a folder whose set-group-ID bit is set it takes the folder's group, not the
// process's.
void TakeOwnerAndMode(int fd, const Replaced& r);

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

}  // namespace truss
