// The threads of the program's parallel loops: OpenMP's when the compiler has
// it, else the one thread.
#pragma once

#ifdef _OPENMP
#include <omp.h>
#endif

namespace truss {

// How many threads a parallel region may have.
inline int ThreadCount() {
#ifdef _OPENMP
  return omp_get_max_threads();
#else
  return 1;
#endif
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

}  // namespace truss
