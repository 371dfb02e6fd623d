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

}  // namespace truss
