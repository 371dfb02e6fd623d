// truss: the interactive program in a real window.  The command line names the
// folder of the structure files (--dir DIR, the current directory without it)
// or asks for the usage text (--help); there are no settings.  Of the
// environment only what SDL reads (the display, SDL_VIDEODRIVER).
//
// Exit status 0 after F12 or the window's close (or SIGINT, SIGTERM), with
// nothing on standard error, and after --help; 1 after a singular system or a
// fatal stop, and when no window can open, with "truss: MESSAGE" on standard
// error; 2 for a wrong command line or a DIR that is not a folder the program
// can read ("truss: DIR: REASON"), before any window is opened.
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "base/fault.h"
#include "base/threads.h"
#include "console/console.h"
#include "platform/sdl/sdl_front_end.h"
#include "program/program.h"

namespace {

constexpr int kUsageError = 2;

constexpr const char* kHelp = R"(Usage: truss [--dir DIR]

Opens the truss program in a 640 x 480 window: the linear static analysis of
plane pin-jointed trusses, driven from the keyboard (F12 ends it).

Options:
  --dir DIR   the folder of the structure files (NAME.kce) that F4 reads and
              Ctrl+S saves (default: the current folder).
  --help      print this help and exit.

Exit status:
  0  the program was ended (F12, the window closed);
  1  the equations were linearly dependent, a fatal stop, or no window could
     open (the message on standard error);
  2  the command line was wrong, or DIR is not a folder the program can read.
)";

struct CommandLine {
  std::string dir = ".";
  bool help = false;
};

int UsageError(const std::string& message) {
  std::cerr << "truss: " << message << "\nTry 'truss --help' for more information.\n";
  return kUsageError;
}

// The command line read into `line`; a usage error's exit status after its
// message, or nothing when the line is right.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line) {
  bool dirGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view dir;
    if (arg == "--help") {
      line.help = true;
      continue;
    }
    if (arg == "--dir") {
      if (i + 1 == argc) return UsageError("--dir needs a folder: --dir DIR");
      dir = argv[++i];
    } else if (arg.starts_with("--dir=")) {
      dir = arg.substr(std::string_view("--dir=").size());
    } else {
      return UsageError("unknown argument '" + std::string(arg) + "'");
    }
    if (dir.empty()) return UsageError("--dir needs a folder: --dir DIR");
    if (dirGiven) return UsageError("--dir may be given once");
    line.dir = dir;
    dirGiven = true;
  }
  return std::nullopt;
}

// Why `dir` cannot be the program's folder, or nothing when it can: it must be
// a folder whose files the program can list and open.  (One it may not write
// to is still usable: a save there fails on the screen with its message.)
std::optional<std::string> FolderProblem(const std::string& dir) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(dir, error);
  if (status.type() == std::filesystem::file_type::not_found) return "no such folder";
  if (error) return error.message();
  if (!std::filesystem::is_directory(status)) return "not a folder";
  if (::access(dir.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

// How long the window may take to open.  Without a display it is refused at
// once; a display that does not answer (a stopped X server, an X connection
// that went dead) would keep the program waiting for ever, deaf to SIGTERM,
// which SDL has already taken over by then.
constexpr std::chrono::seconds kOpenLimit{10};

// Opens the window, or ends the program with status 1 when that takes longer
// than kOpenLimit.
std::unique_ptr<truss::SdlFrontEnd> OpenWindow() {
  std::jthread watch([](std::stop_token opened) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, opened, kOpenLimit, [] { return false; });
    if (opened.stop_requested()) return;
    // The main thread is stuck inside the display library: end from here.
    constexpr char kMessage[] = "truss: cannot open a window: the display does not answer\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(1);
  });
  // A failure to open stops the watch as it unwinds.
  return std::make_unique<truss::SdlFrontEnd>();
}

// The program in its window, up to its end; the message of an end that is a
// failure (a singular system, a fatal stop), nothing for an end as asked.
std::optional<std::string> RunInWindow(const std::string& dir) {
  const std::unique_ptr<truss::SdlFrontEnd> window = OpenWindow();
  truss::SdlFrontEnd& frontEnd = *window;
  truss::Console console(frontEnd, dir);
  const truss::ProgramEnd end = truss::RunProgram(console);
  switch (end.reason) {
    case truss::ProgramEnd::Reason::Singular:
      // The screen that tells why is the program's last word: it stays until a
      // key pressed after it appeared, or the window's close.
      try {
        frontEnd.Show(console.GetScreen());
        frontEnd.ForgetTypedKeys();
        frontEnd.WaitKey();
      } catch (const truss::ProgramEnd&) {
        // The window closed: the run failed all the same.
      }
      return end.message;
    case truss::ProgramEnd::Reason::Fatal:
      // The fatal stop has shown its message and had its key.
      return end.message;
    case truss::ProgramEnd::Reason::Ended:
    case truss::ProgramEnd::Reason::KeysUsedUp:
      break;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  truss::WaitPassively(argv);  // the solves' threads sleep while they wait
  // A pipe or FIFO whose reader has gone is a failed write with its message,
  // not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  CommandLine line;
  if (const std::optional<int> status = ParseCommandLine(argc, argv, line)) return *status;
  if (line.help) {
    std::cout << kHelp;
    return 0;
  }
  // A folder that cannot serve is refused before the window opens.
  if (const std::optional<std::string> problem = FolderProblem(line.dir)) {
    std::cerr << "truss: " << line.dir << ": " << *problem << "\n";
    return kUsageError;
  }
  try {
    // The window is closed before the message is written.
    if (const std::optional<std::string> failure = RunInWindow(line.dir)) {
      std::cerr << "truss: " << *failure << "\n";
      return 1;
    }
  } catch (const std::exception& failure) {
    std::cerr << "truss: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
