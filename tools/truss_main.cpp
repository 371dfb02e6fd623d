// truss: the interactive program in a real window.  Reads no command line or
// settings; structure files are in the current directory.  Of the environment
// only what SDL reads (the display, SDL_VIDEODRIVER).
//
// Exit status 0 after F12 or the window's close (or SIGINT, SIGTERM), with
// nothing on standard error; 1 after a singular system or a fatal stop, and
// when no window can open, with "truss: MESSAGE" on standard error.
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "base/fault.h"
#include "console/console.h"
#include "platform/sdl/sdl_front_end.h"
#include "program/program.h"

namespace {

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
std::optional<std::string> RunInWindow() {
  const std::unique_ptr<truss::SdlFrontEnd> window = OpenWindow();
  truss::SdlFrontEnd& frontEnd = *window;
  truss::Console console(frontEnd, ".");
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

int main() {
  // A pipe or FIFO whose reader has gone is a failed write with its message,
  // not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // The window is closed before the message is written.
    if (const std::optional<std::string> failure = RunInWindow()) {
      std::cerr << "truss: " << *failure << "\n";
      return 1;
    }
  } catch (const std::exception& failure) {
    std::cerr << "truss: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
