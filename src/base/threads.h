// The threads of the program's parallel loops, decided in one place: how many
// the machine can spare for a solve, and how much work a parallel region needs
// before more than one thread pays.  OpenMP's when the compiler has it, else
// the one thread; no layer above this one asks the machine itself.
#pragma once

#ifdef _OPENMP
#include <omp.h>
#endif

namespace truss {

// The least work of one parallel region, per kernel, below which it runs on one
// thread: starting and joining a region's threads costs some microseconds, far
// more than a few thousand updates, and on a busy machine a region waits for
// its slowest thread.
// - The single-precision sweep: the row updates of one step or one panel's
//   block of rows (rows times columns times pivots).  Measured on the
//   development machine (15 cores, other builds running) by timing
//   SolveEquations alone with SweepTuning's least at 2^12 to 2^20 on 1, 2, 4
//   and 15 threads, on wheels of 50 to 1500 spokes: their steps are short, more
//   threads never won, and a least of 2^12 made 15 threads up to 30 times slower
//   than one (the 100-spoke wheel 9.7 ms against 0.31 ms); from 2^18 on, 2
//   threads run the 1500-spoke wheel as one does (222 ms against 216 ms), while the
//   wide steps of a lattice of 160 x 16 panels with its bars shuffled still
//   share out: `truss-solve --precision single --threads N` 3.9 s on 1, 2.5 s
//   on 2, 1.35 s on 15.
inline constexpr long long kLeastSweepUpdates = 1 << 18;
// - The load cases of a block shared out among the threads, one case to a
//   thread (bars times cases): below it, or with fewer cases than threads,
//   the cases go one after another, each one's loops over the bars on the
//   threads.
inline constexpr long long kLeastCaseBars = 1 << 16;
// - A report's rows of nodes and bars, filled from a solve's results, checked
//   finite and taken into the envelope (nodes and bars): the few loads and
//   stores of each row pay for the threads from as many rows as the bar forces'
//   loops take.
inline constexpr long long kLeastReportItems = 1 << 14;
// - The band's solve of several right-hand sides, a group of eight to a thread
//   (equations times the band's width times the sides).
inline constexpr long long kLeastBandSolveUpdates = 1 << 20;

// The processor cores this process may run on (its affinity mask, as taskset
// and container limits set it, not the machine's count), at least 1.
int UsableCores();
// The usable cores that the machine's load leaves idle: the usable cores less
// the processes running or waiting to run (the larger of the load average of
// the last minute and the count of this moment, less this process), at least 1.
int IdleCores();
// The threads of a solve: `requested` when it is positive, else the idle cores,
// at most the environment's OMP_NUM_THREADS when that is set.
int DecideThreadCount(int requested);

// Every parallel region of a solve from here on has at most `threads` threads
// (DecideThreadCount's).  Called at the entry of a solve from its options, on
// the thread that runs it: OpenMP keeps the count for that thread's regions.
inline void UseThreads([[maybe_unused]] int threads) {
#ifdef _OPENMP
  omp_set_num_threads(threads);
#endif
}

// How many threads a parallel region may have.
inline int ThreadCount() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
}

// The threads of a region of `work` whose kernel needs `leastWork` to pay.
inline int ThreadsFor(long long work, long long leastWork) {
  return work >= leastWork ? ThreadCount() : 1;
}

// Which of them runs the caller (0 outside a parallel region).
inline int ThreadNumber() {
#ifdef _OPENMP
  return omp_get_thread_num();
#else
  return 0;
#endif
}

// Ends the threads that the caller's parallel regions keep waiting for the next
// region (which starts them again), so that until then a signal sent to the
// process finds no thread of theirs to take it: the file writer holds signals
// back in its own thread while it has a temporary file.
inline void EndIdleThreads() {
#ifdef _OPENMP
  omp_pause_resource_all(omp_pause_hard);
#endif
}

// While one lives, the parallel regions that a library opens with a thread
// count of its own run on the thread that opens them: CHOLMOD's supernodal
// factorization opens some for each supernode on four threads, whatever the
// caller's count (some 150,000 regions for a 250,000-bar lattice), and each
// start wakes sleeping threads, which costs more than their work, most of all
// on a busy machine.  (The OpenMP run-time keeps the setting for the process: a
// solve on another thread meanwhile runs its regions on one thread too, with
// the same results.)
class RegionsOnOneThread {
 public:
#ifdef _OPENMP
  RegionsOnOneThread() : levels_(omp_get_max_active_levels()) {
    omp_set_max_active_levels(0);
  }
  ~RegionsOnOneThread() {
    omp_set_max_active_levels(levels_);
  }
#endif
  RegionsOnOneThread(const RegionsOnOneThread&) = delete;
  RegionsOnOneThread& operator=(const RegionsOnOneThread&) = delete;

 private:
#ifdef _OPENMP
  int levels_;
#endif
};

// A thread that waits for the next parallel region sleeps instead of spinning
// on a core (OMP_WAIT_POLICY=passive, GOMP_SPINCOUNT=0, unless the environment
// sets either): spinning threads of one solve take the cores from the programs
// and solves running beside it, and from its own threads.  The OpenMP run-time
// reads the settings once, as it is loaded, before main and before the C
// library has its environment, so a program that finds neither set starts
// itself again with them (the same process, its arguments unchanged); each
// program's main calls this first.  Should that fail, the run goes on as it is.
inline void WaitPassively(char** argv);
}  // namespace truss

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>

#include <cstdlib>
inline void truss::WaitPassively(char** argv) {
  if (getenv("OMP_WAIT_POLICY") != nullptr || getenv("GOMP_SPINCOUNT") != nullptr) return;
  setenv("OMP_WAIT_POLICY", "passive", 1);
  setenv("GOMP_SPINCOUNT", "0", 1);
  execv("/proc/self/exe", argv);
}
#else
inline void truss::WaitPassively(char**) {}
#endif
