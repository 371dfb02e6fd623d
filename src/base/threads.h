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
// The kernels below were measured alike: each timed alone by a throwaway program
// against the built libraries (the median of repeated calls, with
// OMP_WAIT_POLICY=passive GOMP_SPINCOUNT=0 as the programs run) on 1, 2, 4 and
// 15 threads of the development machine (15 cores, other builds keeping 9 to 18
// of them running), three times as it was and twice beside 15 busy loops; the
// figures are the times on 1 / 2 / 4 / 15 threads, "busy" beside the loops.
// - The load cases of a block shared out among the threads, one case to a
//   thread (bars times cases): below it, or with fewer cases than threads,
//   the cases go one after another, each one's loops over the bars on the
//   threads.  Blocks of 16 cases on lattices of 130 to 16,000 bars, the
//   cases' part of SolveCases timed: shared they win on the machine as it was
//   from 2,000 on (8,128: 416 / 254 / 180 / 152 us against 386 one after
//   another), while beside the loops 2 threads still lose at 65,728 (8.6 ms
//   against 7.2 ms on one) and all win at 262,128 (23.7 / 14.4 / 14.3 / 9.0 ms);
//   on 2 cores alone (taskset) 16,528: 0.82 / 0.87 ms, 65,728: 3.3 / 1.7 ms.
inline constexpr long long kLeastCaseBars = 1 << 16;
// - A report's rows of nodes and bars, filled from a solve's results, checked
//   finite and taken into the envelope (nodes and bars): the few loads and
//   stores of each row pay for the threads from as many rows as the bar forces'
//   loops take.
inline constexpr long long kLeastReportItems = 1 << 14;
// - The band's solve of several right-hand sides, a group of four to a thread
//   (equations times the band's width times the sides).  A band is taken from
//   50,000 equations on, so that two groups (5 sides or more) are always above
//   it; at the least that occurs, 50,400 equations of width 9 and 8 sides (3.6
//   million), 4.4 / 2.3 / 2.3 / 2.3 ms, busy 8.5 / 7.5 / 7.4 / 9.2 ms.
inline constexpr long long kLeastBandSolveUpdates = 1 << 20;
// - The sort of (key, number) pairs by key (pairs): its passes over blocks of
//   pairs lose on 2 threads up to 2^18 (2^16: 1.0 / 1.6 / 1.5 / 2.6 ms; 2^18:
//   4.1 / 5.4 / 3.5 / 4.3 ms, on 2 cores alone 4.05 / 4.21 ms) and win from
//   2^20 (35 / 22 / 14 / 11 ms, on 2 cores 37 / 24 ms); busy they lose up to
//   2^20 and about tie at 2^22.  It was 2^16.
inline constexpr long long kLeastSortedKeys = 1 << 20;
// - The reading of a run of numbers from a text in pieces (numbers): from 2^15
//   on the threads win (2^16: 3.5 / 2.5 / 1.7 / 0.5 ms; busy 7.4 / 6.0 / 5.0 /
//   4.1 ms), but for 2 threads at 2^18 in some runs (16.5 ms against 13.9, a
//   later run 8.7 against 14.3).  Below it the numbers are read one by one,
//   without the pieces' count before the reading.
inline constexpr long long kLeastReadNumbers = 1 << 16;
// - The bars' numbers as a structure file writes them (bars): 4,008 bars 1.27 /
//   1.37 / 0.49 / 0.41 ms, and on 2 cores alone (taskset) 1.28 / 1.37 ms;
//   16,008 bars 5.4 / 3.0 / 3.0 / 1.4 ms, busy 9.5 / 9.0 / 5.3 / 4.1 ms, on 2
//   cores 5.41 / 5.43 ms; 65,008 bars on 2 cores 20.8 / 12.4 ms.  It was 2^12
//   (after 4,096 bars).
inline constexpr long long kLeastWrittenBars = 1 << 14;
// - The bars' geometry in double of the stiffness's assembly (bars): some 12 ns
//   a bar, which 2 threads of the whole machine never beat (16,383 bars 191 /
//   205 / 156 / 142 us; 65,533 bars 786 / 796 / 289 / 284 us; 131,058 bars
//   1.55 / 1.58 / 0.85 ms, busy 1.57 / 1.58 / 1.64 / 5.3 ms), though on 2
//   cores alone they do (65,533 bars 788 / 425 us).  It was 2^12 (4,008 bars
//   47 / 58 / 55 / 129 us).
inline constexpr long long kLeastGeometryBars = 1 << 17;
// - The assembly's two passes over the nodes' columns (nodes): 4,104 nodes
//   2.8 / 3.0 / 2.9 / 3.0 ms; 16,209 nodes 12.5 / 12.6 / 11.2 / 4.7 ms; 32,769
//   nodes 20.9 / 22.2 / 17.1 / 9.3 ms; 65,529 nodes 42 / 33 / 34 / 12 ms, busy
//   82 / 53 / 77 / 34 ms.  It was 2^12.
inline constexpr long long kLeastAssembledNodes = 1 << 16;
// - The zeroing of a new band, in blocks of 2^16 (doubles): 2^18 doubles 39 /
//   35 / 36 / 80 us; 2^20 160 / 80 / 64 / 122 us, busy 176 / 172 / 142 / 241
//   us; 2^22 23 / 15 / 10 / 7.4 ms.  It was 2^18.
inline constexpr long long kLeastZeroedBand = 1 << 20;
// - The loops over the bars of their forces and of the nodes' internal forces
//   (bars): 4,108 bars 71 / 58 / 50 / 92 us; 16,383 bars 293 / 185 / 153 / 168
//   us (the nodes' 779 / 518 / 376 / 399 us); 32,758 bars 1.16 / 0.94 / 0.82 /
//   0.92 ms; 262,108 bars on 2 cores 10.1 / 8.1 ms.  One size lost throughout,
//   the bar forces of a 65,533-bar lattice (1.16 / 1.95 / 1.70 / 1.73 ms), while
//   the 32,758- and 131,058-bar ones won.
inline constexpr long long kLeastForceBars = 1 << 14;
// - The report's text of many nodes or bars, made in pieces of 1,024 items
//   (items): 2,048 items 1.24 / 0.71 / 0.73 / 0.83 ms; 8,192 items 5.0 / 2.8 /
//   1.4 / 0.8 ms, busy 5.0 / 8.0 / 4.0 / 5.0 ms, on 2 cores 4.94 / 4.98 ms;
//   32,768 items 20 / 12 / 5.8 / 2.2 ms.  Below it the text is made in one
//   piece.
inline constexpr long long kLeastTextItems = 1 << 13;

// The processor cores this process may run on (its affinity mask, as taskset
// and container limits set it, not the machine's count), at least 1.
int UsableCores();
// The usable cores that the machine's load leaves idle: the usable cores less
// the processes running or waiting to run (the larger of the load average of
// the last minute and the count of this moment, less this process), that load
// taken as spread over all the machine's cores when the process may use only
// some, at least 1.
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
