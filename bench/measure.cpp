#include "measure.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

namespace truss::bench {

namespace {

// The measuring child's program and whether its alarm stopped it: the state of
// the alarm's signal handler, the one thing a handler may set (the measuring
// child is a process of its own that runs nothing else).
pid_t measuredChild = 0;
volatile std::sig_atomic_t timedOut = 0;

void StopAtTimeLimit(int) {
  timedOut = 1;
  kill(measuredChild, SIGKILL);
}

// In a child just forked: killed when the process that forked it ends, however
// it ends (also when it already has).
void DieWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

// Waits for the child `pid`, through interruptions; whether it was found.
bool WaitFor(pid_t pid, int& status, rusage* usage) {
  pid_t waited = 0;
  do {
    waited = wait4(pid, &status, 0, usage);
  } while (waited < 0 && errno == EINTR);
  return waited == pid;
}

}  // namespace

std::filesystem::path Folder() {
  return std::filesystem::temp_directory_path() / "truss-bench";
}

int EnvironmentNumber(const char* name, int otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  const int value = std::atoi(text);
  return value > 0 ? value : otherwise;
}

int TimeLimitSeconds() {
  return EnvironmentNumber("TRUSS_BENCH_TIMEOUT", 120);
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int MeasureChild(const char* resultFile, const char* limitSeconds, const char* limitMegabytes,
                 char** program) {
  // The bench that started this child may already be gone: then so is it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  struct sigaction action {};
  action.sa_handler = StopAtTimeLimit;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  const pid_t self = getpid();
  const long megabytes = std::atol(limitMegabytes);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    DieWithParent(self);
    if (megabytes > 0) {
      const auto bytes = static_cast<rlim_t>(megabytes) << 20;
      const rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(program[0], program);
    _exit(127);
  }
  measuredChild = pid;
  alarm(static_cast<unsigned>(std::max(1, std::atoi(limitSeconds))));
  int status = 0;
  rusage usage{};
  const bool found = WaitFor(pid, status, &usage);
  alarm(0);
  if (!found) return 126;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ofstream(resultFile) << seconds.count() << " " << usage.ru_maxrss << " " << code << " "
                            << (timedOut ? 1 : 0) << "\n";
  return 0;
}

MeasuredRun::MeasuredRun(std::vector<std::string> command, std::filesystem::path out,
                         std::filesystem::path err, long limitMegabytes)
    : err_(std::move(err)) {
  // A file of its own for each run, so that several can run at once.
  std::string pattern = (Folder() / "measure-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return;
  close(fd);
  result_ = pattern;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> words = {self, kMeasureChild, result_.string(),
                                    std::to_string(TimeLimitSeconds()),
                                    std::to_string(limitMegabytes)};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
}

MeasuredRun::~MeasuredRun() {
  if (pid_ > 0) {
    // The measuring child's program dies with it.
    kill(pid_, SIGKILL);
    int status = 0;
    WaitFor(pid_, status, nullptr);
  }
  if (!result_.empty()) std::filesystem::remove(result_);
}

ProcessEnd MeasuredRun::Wait() {
  ProcessEnd end;
  int status = 0;
  if (pid_ > 0 && WaitFor(pid_, status, nullptr) && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    int stopped = 0;
    std::ifstream(result_) >> end.seconds >> end.peakKb >> end.status >> stopped;
    end.timedOut = stopped != 0;
  }
  pid_ = 0;
  std::ifstream errors(err_);
  std::getline(errors, end.firstErrorLine);
  return end;
}

ProcessEnd RunMeasured(std::vector<std::string> command, const std::filesystem::path& out,
                       const std::filesystem::path& err, long limitMegabytes) {
  return MeasuredRun(std::move(command), out, err, limitMegabytes).Wait();
}

long LargeRunMegabytes() {
  const long set = EnvironmentNumber("TRUSS_BENCH_MEMORY_MB", 0);
  if (set > 0) return set;
  // The machine is shared: what it has free now, less some room for the rest.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kb = 0;
  while (meminfo >> key >> kb) {
    if (key == "MemAvailable:") return static_cast<long>(0.7 * static_cast<double>(kb) / 1024);
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

BusyLoops::BusyLoops(int count) {
  const pid_t self = getpid();
  for (int k = 0; k < count; ++k) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      DieWithParent(self);
      execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
      _exit(127);
    }
    pids_.push_back(pid);
  }
}

BusyLoops::~BusyLoops() {
  for (const pid_t pid : pids_) kill(pid, SIGKILL);
  for (const pid_t pid : pids_) {
    int status = 0;
    WaitFor(pid, status, nullptr);
  }
}

}  // namespace truss::bench
