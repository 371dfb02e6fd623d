// The machine's cores as the thread policy counts them.

#include "base/threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

namespace truss {

int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int IdleCores() {
  const int usable = UsableCores();
  double busy = 0;
#if defined(__linux__)
  double average[1];
  if (getloadavg(average, 1) == 1) busy = average[0];
  // The count of this moment (the fourth field of /proc/loadavg, "running/all",
  // this process among the running): the average of a minute lags behind
  // programs just started, such as several solves started together.
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    double a = 0, b = 0, c = 0;
    int running = 0, all = 0;
    if (std::fscanf(file, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &all) == 5)
      busy = std::max(busy, static_cast<double>(running - 1));
    std::fclose(file);
  }
#endif
  // The load is the whole machine's: on the cores this process may use, their
  // share of it (a process held to 2 of 15 cores counts 2/15 of it).
#if defined(__linux__)
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online > usable) busy *= static_cast<double>(usable) / static_cast<double>(online);
#endif
  const int idle = usable - static_cast<int>(std::lround(busy));
  return std::clamp(idle, 1, usable);
}

int DecideThreadCount(int requested) {
  if (requested > 0) return requested;
  int idle = IdleCores();
  // OMP_NUM_THREADS, as OpenMP reads it (its first count), bounds the choice.
  if (const char* given = std::getenv("OMP_NUM_THREADS")) {
    char* end = nullptr;
    const long bound = std::strtol(given, &end, 10);
    if (end != given && bound >= 1) idle = static_cast<int>(std::min<long>(idle, bound));
  }
  return idle;
}

}  // namespace truss
