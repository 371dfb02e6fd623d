// Whole-process runs of the bench: a program started through a small measuring
// child of the bench (its wall time, its peak resident memory, how it ended,
// stopped at a time limit), one at a time or several at once, and busy loops
// that keep the cores the bench may use occupied.  Nothing here knows trusses.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace truss::bench {

// The bench's folder: the structure files and every run's output.
std::filesystem::path Folder();

// A positive whole number from the environment variable `name`, else `otherwise`.
int EnvironmentNumber(const char* name, int otherwise);

// TRUSS_BENCH_TIMEOUT, 120 s unless set.
int TimeLimitSeconds();

// The cores this process may run on (its affinity mask: taskset's, a
// container's), at least 1.
int UsableCores();

// The option under which the bench runs one program for the parent bench; the
// bench's main hands it to MeasureChild.  The program is started from this
// fresh small process, because a child started straight from the bench would
// count the bench's own memory as its peak.
inline constexpr const char* kMeasureChild = "--measure-child";

// The measuring child: runs `program` (a path and its arguments, null-ended),
// with at most `limitMegabytes` of address space when that is above 0 (so that
// a run that would take more than the machine has fails alone, not beside
// whatever else the machine runs), stops it after `limitSeconds`, and writes its wall time in
// seconds, its peak resident memory in KB, its exit status (128 + the signal when a signal ended
// it) and whether it was stopped at the time limit to `resultFile`.  It dies
// with the bench, and the program with it.
int MeasureChild(const char* resultFile, const char* limitSeconds, const char* limitMegabytes,
                 char** program);

struct ProcessEnd {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;  // -1: no measurement
  bool timedOut = false;
  std::string firstErrorLine;  // of its standard error
};

// One program running under its measuring child, its standard output into
// `out` and its standard error into `err`, with at most `limitMegabytes` of
// address space (0: no limit).  Started at once; Wait gives how it ended.  A
// run not waited for is killed when the object goes.
class MeasuredRun {
 public:
  MeasuredRun(std::vector<std::string> command, std::filesystem::path out,
              std::filesystem::path err, long limitMegabytes = 0);
  ~MeasuredRun();
  MeasuredRun(const MeasuredRun&) = delete;
  MeasuredRun& operator=(const MeasuredRun&) = delete;

  ProcessEnd Wait();

 private:
  std::filesystem::path result_, err_;
  pid_t pid_ = 0;
};

// Runs `command` through a measuring child and waits for it.
ProcessEnd RunMeasured(std::vector<std::string> command, const std::filesystem::path& out,
                       const std::filesystem::path& err, long limitMegabytes = 0);

// The address space a run that may grow large is given: TRUSS_BENCH_MEMORY_MB,
// else 70 % of the memory the machine has available now.
long LargeRunMegabytes();

// `count` processes that each keep a core busy (sh -c 'while :; do :; done')
// until the object goes, or the bench ends in any way: each is killed with the
// bench by the kernel.
class BusyLoops {
 public:
  explicit BusyLoops(int count);
  ~BusyLoops();
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

  int Count() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace truss::bench
