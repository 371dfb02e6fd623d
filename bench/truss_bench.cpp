// Benchmarks of the analysis on generated lattices and bridges of about 100, 1000,
// 4000 and 20000 bars: each phase on its own, the plain elimination beside the
// banded one on the small lattices, and whole truss-solve runs (single and double
// precision) with the peak memory of the process.  At the end a table gives the
// milliseconds per phase and structure, and the goals are checked: the banded
// solve at least 50 times the plain one on the 1000-bar lattice with the same
// bits, truss-solve on the 20000-bar lattice under 2 s and 500 MB, and at most 8
// times the time of the 4000-bar lattice.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/analyse.h"
#include "engine/element_matrices.h"
#include "engine/node_numbering.h"
#include "engine/rigidity.h"
#include "engine/solver.h"
#include "lattice.h"
#include "model/item_file.h"
#include "model/structure_file.h"

namespace truss::bench {
namespace {

struct Case {
  std::string name;
  Structure structure;
  std::filesystem::path file;
  std::string content;
};

// Everything up to the assembled, loaded matrix, as the program builds it.
struct Model {
  Structure structure;
  ElementTable elements;
  NodeTable nodes;
  Analysis analysis;
  SolverTables& solver = analysis.solver;

  explicit Model(const Case& c) : structure(ReadStructure(c.content)) {
    BuildElementMatrices(structure.bars, elements);
    NumberNodes(structure.bars, CountNodes(structure.bars), nodes);
    ApplySupportsAndLoads(structure, nodes);
    Assemble();
  }
  void Assemble() {
    AnalysisOptions options;
    options.end = AnalysisEnd::Assembled;
    options.elements = &elements;
    analysis = Analyse(structure.bars, nodes, options);
  }
};

std::vector<std::unique_ptr<Case>> MakeCases(const std::filesystem::path& folder) {
  std::vector<std::unique_ptr<Case>> cases;
  auto add = [&](std::string name, Structure s) {
    auto c = std::make_unique<Case>();
    c->name = std::move(name);
    c->structure = std::move(s);
    c->file = folder / (c->name + ".kce");
    WriteStructureFile(c->structure, c->file);
    c->content = ReadWholeFile(c->file);
    cases.push_back(std::move(c));
  };
  add("lattice-100", Lattice(4, 8));
  add("lattice-1000", Lattice(20, 16));
  add("lattice-4000", Lattice(80, 16));
  add("lattice-20000", Lattice(400, 16));
  add("bridge-1000", Bridge(143));
  add("bridge-4000", Bridge(571));
  add("bridge-20000", Bridge(2857));
  return cases;
}

// The option under which the bench runs one program for the parent bench: it
// writes the program's wall time in seconds and its peak resident memory in KB to
// a file.  The program is started from this fresh small process, because a child
// started straight from the bench would count the bench's own memory as its peak.
constexpr const char* kMeasureChild = "--measure-child";

int MeasureChild(const char* resultFile, char** program) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execv(program[0], program);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 126;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::ofstream(resultFile) << seconds.count() << " " << usage.ru_maxrss << "\n";
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}

// Runs truss-solve on the case's file, its output thrown away: the time of each
// run, and the largest peak resident memory of the runs in MB.
void RunTool(benchmark::State& state, const Case& c, const std::vector<std::string>& options) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string result = (c.file.parent_path() / "measure.txt").string();
  const std::string tool = std::string(TRUSS_BINARY_DIR) + "/truss-solve";
  std::vector<std::string> words = {self, kMeasureChild, result, tool};
  words.insert(words.end(), options.begin(), options.end());
  words.push_back(c.file.string());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  long peakKb = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError(("failed: " + tool + " on " + c.file.string()).c_str());
      break;
    }
    double seconds = 0;
    long kb = 0;
    std::ifstream(result) >> seconds >> kb;
    state.SetIterationTime(seconds);
    peakKb = std::max(peakKb, kb);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}

// The plain elimination is dofCount^3: only on the small structures.
bool PlainIsAffordable(const Case& c) {
  return c.structure.bars.n <= 1500;
}

void Register(const Case& c) {
  const std::string& n = c.name;
  auto reg = [&](const std::string& phase, auto fn) {
    auto* b = benchmark::RegisterBenchmark((n + "/" + phase).c_str(), fn);
    b->Unit(benchmark::kMillisecond);
    // The runs of truss-solve are timed by the process that starts them.
    if (phase.starts_with("truss-solve"))
      b->UseManualTime();
    else
      b->UseRealTime();
  };
  reg("read", [&c](benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(ReadStructure(c.content));
  });
  reg("numbering", [&c](benchmark::State& st) {
    for (auto _ : st) {
      NodeTable nodes;
      NumberNodes(c.structure.bars, CountNodes(c.structure.bars), nodes);
      benchmark::DoNotOptimize(nodes.nodeCount);
    }
  });
  reg("elements", [&c](benchmark::State& st) {
    for (auto _ : st) {
      ElementTable elements;
      BuildElementMatrices(c.structure.bars, elements);
      benchmark::DoNotOptimize(elements.barLength.data());
    }
  });
  reg("assembly", [&c](benchmark::State& st) {
    Model m(c);
    for (auto _ : st) m.Assemble();
  });
  reg("rigidity", [&c](benchmark::State& st) {
    Model m(c);
    for (auto _ : st) benchmark::DoNotOptimize(FindMechanism(m.structure.bars, m.nodes, m.solver));
  });
  reg("solve", [&c](benchmark::State& st) {
    Model m(c);
    for (auto _ : st) {
      st.PauseTiming();
      m.Assemble();
      st.ResumeTiming();
      SolveEquations(m.solver);
    }
  });
  if (PlainIsAffordable(c)) {
    reg("solve-plain", [&c](benchmark::State& st) {
      Model m(c);
      for (auto _ : st) {
        st.PauseTiming();
        m.Assemble();
        st.ResumeTiming();
        SolveEquationsPlain(m.solver);
      }
    });
  }
  reg("forces", [&c](benchmark::State& st) {
    Model m(c);
    SolveEquations(m.solver);
    for (auto _ : st) {
      m.solver.axialU1.clear();
      m.solver.axialU2.clear();
      m.solver.barForce.clear();
      ComputeBarForces(m.structure.bars, m.nodes, m.elements, m.solver);
    }
  });
  reg("truss-solve", [&c](benchmark::State& st) { RunTool(st, c, {"--format", "json"}); });
  reg("truss-solve-double", [&c](benchmark::State& st) {
    RunTool(st, c, {"--format", "json", "--precision", "double"});
  });
}

// Whether the banded and the plain elimination of the case give the same bits in
// every displacement and every bar result.
bool SweepsAgree(const Case& c) {
  Model fast(c), plain(c);
  SolveEquations(fast.solver);
  SolveEquationsPlain(plain.solver);
  for (Model* m : {&fast, &plain}) {
    ComputeBarForces(m->structure.bars, m->nodes, m->elements, m->solver);
  }
  for (int k = 1; k <= fast.solver.dofCount; ++k) {
    if (std::bit_cast<std::uint32_t>(fast.solver.Displacement(k)) !=
        std::bit_cast<std::uint32_t>(plain.solver.Displacement(k)))
      return false;
  }
  auto bits = [](const std::vector<float>& v) {
    std::vector<std::uint32_t> b;
    for (float f : v) b.push_back(std::bit_cast<std::uint32_t>(f));
    return b;
  };
  return bits(fast.solver.barForce) == bits(plain.solver.barForce) &&
         bits(fast.solver.axialU1) == bits(plain.solver.axialU1) &&
         bits(fast.solver.axialU2) == bits(plain.solver.axialU2);
}

// Prints the usual console output and keeps every run for the closing table and
// the goals.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(std::string sweepCheck) : sweepCheck_(std::move(sweepCheck)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      if (slash == std::string::npos || run.error_occurred) continue;
      const std::string structure = name.substr(0, slash);
      std::string phase = name.substr(slash + 1);
      phase = phase.substr(0, phase.find('/'));
      if (!times_.count(structure)) order_.push_back(structure);
      Column(phase);
      times_[structure][phase] = run.GetAdjustedRealTime();
      if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end()) {
        const std::string column = phase + " MB";
        Column(column);
        times_[structure][column] = peak->second;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nmilliseconds per run (MB: peak resident memory of truss-solve)\n"
        << std::left << std::setw(15) << "structure";
    for (const auto& p : phases_) out << std::right << std::setw(12) << Label(p);
    out << "\n";
    for (const auto& s : order_) {
      out << std::left << std::setw(15) << s;
      for (const auto& p : phases_) {
        out << std::right << std::setw(12);
        if (times_[s].count(p))
          out << std::fixed << std::setprecision(p.ends_with("MB") ? 0 : 2) << times_[s][p];
        else
          out << "-";
      }
      out << "\n";
    }
    Goals(out);
  }

 private:
  void Column(const std::string& phase) {
    if (std::find(phases_.begin(), phases_.end(), phase) == phases_.end()) phases_.push_back(phase);
  }
  static std::string Label(const std::string& phase) {
    if (phase == "truss-solve-double") return "tool-double";
    if (phase == "truss-solve-double MB") return "double MB";
    if (phase == "truss-solve") return "truss-solve";
    if (phase == "truss-solve MB") return "single MB";
    return phase.substr(0, 11);
  }
  const double* Time(const std::string& structure, const std::string& phase) {
    const auto s = times_.find(structure);
    if (s == times_.end()) return nullptr;
    const auto p = s->second.find(phase);
    return p == s->second.end() ? nullptr : &p->second;
  }
  void Goals(std::ostream& out) {
    out << "\ngoals\n" << std::fixed;
    auto verdict = [&out](bool met) { out << (met ? "  met\n" : "  MISSED\n"); };
    const double* fast = Time("lattice-1000", "solve");
    const double* plain = Time("lattice-1000", "solve-plain");
    if (fast && plain) {
      const double ratio = *plain / *fast;
      out << std::setprecision(1) << "solve, lattice-1000: plain " << *plain << " ms, banded "
          << std::setprecision(2) << *fast << " ms, " << std::setprecision(0) << ratio
          << " times faster (goal >= 50), " << sweepCheck_;
      verdict(ratio >= 50 && sweepCheck_ == "same bits");
    }
    const double* whole = Time("lattice-20000", "truss-solve");
    const double* peak = Time("lattice-20000", "truss-solve MB");
    if (whole && peak) {
      out << std::setprecision(0) << "truss-solve, lattice-20000: " << *whole
          << " ms (goal < 2000), peak " << *peak << " MB (goal < 500)";
      verdict(*whole < 2000 && *peak < 500);
    }
    const double* smaller = Time("lattice-4000", "truss-solve");
    if (whole && smaller) {
      const double growth = *whole / *smaller;
      out << std::setprecision(1) << "truss-solve growth, lattice-4000 -> lattice-20000: " << growth
          << " times (goal <= 8)";
      verdict(growth <= 8);
    }
  }

  std::string sweepCheck_;
  std::vector<std::string> order_, phases_;
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace
}  // namespace truss::bench

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == truss::bench::kMeasureChild)
    return truss::bench::MeasureChild(argv[2], argv + 3);
  const auto folder = std::filesystem::temp_directory_path() / "truss-bench";
  std::filesystem::create_directories(folder);
  const auto cases = truss::bench::MakeCases(folder);
  for (const auto& c : cases) truss::bench::Register(*c);
  benchmark::Initialize(&argc, argv);
  std::string sweepCheck = "not checked";
  for (const auto& c : cases) {
    if (c->name == "lattice-1000")
      sweepCheck = truss::bench::SweepsAgree(*c) ? "same bits" : "DIFFERENT BITS";
  }
  truss::bench::TableReporter reporter(sweepCheck);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout << "structure files in " << folder << "\n";
  return 0;
}
