// truss-solve interrupted while it writes --output: SIGINT, SIGTERM or SIGHUP at
// any moment of a run on a large structure leave each output file either as it
// was or complete (the CSV tables both old or both new), and never a temporary
// file beside them.  The signal is sent at several delays into the run and the
// moment a temporary file appears (seen through inotify), so that some land
// during the write; what is asserted holds whatever the moment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/play.h"
#include "support/test_folder.h"
#include "support/truss_models.h"

extern char** environ;

namespace truss::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// truss-solve started with these arguments, its output thrown away, the
// signals the test sends at their default action and none blocked, whatever
// the test's own process has.
pid_t StartSolve(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {(fs::path(TRUSS_BINARY_DIR) / "truss-solve").string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

// Waits for the moment a temporary file appears in the folder watched by
// `watch`, or for the process to end; false when it ended first.
bool AwaitTemporary(int watch, pid_t pid) {
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) {
      alignas(inotify_event) char events[4096];
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && std::strstr(event->name, ".tmp") != nullptr) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return false;
    }
  }
}

struct Output {
  const char* format;
  const char* output;              // what --output names
  std::vector<std::string> files;  // the files it makes
};

TEST(InterruptedOutput, LeavesTheOldFilesOrTheCompleteNewOnesAndNoTemporary) {
  const TestFolder dir("interrupted");
  const fs::path input = dir / "lattice.kce";
  // Some 100 000 bars: a few tenths of a second to solve, tens of megabytes
  // of results to write.
  std::ofstream(input, std::ios::binary) << StructureFileFor(Lattice(2000, 16));
  const Output outputs[] = {{"json", "big.json", {"big.json"}},
                            {"csv", "big", {"big-nodes.csv", "big-bars.csv"}}};
  const fs::path work = dir / "work";
  fs::create_directory(work);

  for (const Output& output : outputs) {
    SCOPED_TRACE(std::string("--format ") + output.format);
    const std::vector<std::string> arguments = {"--format", output.format, "--output",
                                                (work / output.output).string(), input.string()};
    // The complete results, and how long a whole run takes.
    const Clock::time_point start = Clock::now();
    const pid_t reference = StartSolve(arguments);
    ASSERT_GT(reference, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(reference, &status, 0), reference);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = Clock::now() - start;
    std::vector<std::string> complete;
    for (const std::string& f : output.files) complete.push_back(ReadFile(work / f));

    const double delays[] = {-1, 0.5, 0.8, 0.95};  // of a whole run; -1: at the temporary file
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const double delay : delays) {
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delay));
        for (const std::string& f : output.files) std::ofstream(work / f) << "old";
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, work.c_str(), IN_CREATE), 0);
        const pid_t pid = StartSolve(arguments);
        ASSERT_GT(pid, 0);
        if (delay < 0) {
          AwaitTemporary(watch, pid);
        } else {
          std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(whole * delay));
        }
        ::kill(pid, signal);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(watch);
        // Ended by the signal, or done before it came.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << status;

        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) {
          names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = output.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);  // no temporary file
        bool anyNew = false, anyOld = false;
        for (std::size_t k = 0; k < output.files.size(); ++k) {
          const std::string now = ReadFile(work / output.files[k]);
          EXPECT_TRUE(now == "old" || now == complete[k])
              << output.files[k] << ": " << now.size() << " bytes, neither old nor complete";
          (now == "old" ? anyOld : anyNew) = true;
        }
        EXPECT_FALSE(anyOld && anyNew) << "old and new files side by side";
        // Each run starts in an empty folder, so that what one left fails only it.
        for (const std::string& name : names) fs::remove(work / name);
      }
    }
  }
}

}  // namespace
}  // namespace truss::testing
