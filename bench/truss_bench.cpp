// Benchmarks of the analysis on generated lattices and bridges of about 100, 1000,
// 4000 and 20000 bars: each phase on its own, and whole truss-solve runs.  At the
// end a table gives the milliseconds per phase and structure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/element_matrices.h"
#include "analysis/rigidity.h"
#include "analysis/solver.h"
#include "lattice.h"
#include "model/structure_file.h"
#include "nodes/node_numbering.h"
#include "shell/item_file.h"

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
  SolverTables solver;

  explicit Model(const Case& c) : structure(ReadStructure(c.content)) {
    BuildElementMatrices(structure.bars, elements);
    NumberNodes(structure.bars, CountNodes(structure.bars), nodes);
    ApplySupportsAndLoads(structure, nodes, nullptr, Viewport{});
    Assemble();
  }
  void Assemble() {
    solver = SolverTables{};
    NumberDofs(structure.bars, nodes, solver);
    AssembleGlobalMatrix(structure.bars, elements, solver);
    ApplyLoads(nodes, solver);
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

void RunTool(benchmark::State& state, const Case& c, const std::string& options) {
  const std::string command = std::string(TRUSS_BINARY_DIR) + "/truss-solve " + options + " " +
                              c.file.string() + " >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

void Register(const Case& c) {
  const std::string& n = c.name;
  auto reg = [&](const std::string& phase, auto fn) {
    benchmark::RegisterBenchmark((n + "/" + phase).c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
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
  reg("truss-solve", [&c](benchmark::State& st) { RunTool(st, c, "--format json"); });
  reg("truss-solve-double",
      [&c](benchmark::State& st) { RunTool(st, c, "--format json --precision double"); });
}

// Prints the usual console output and keeps every run for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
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
      if (std::find(phases_.begin(), phases_.end(), phase) == phases_.end())
        phases_.push_back(phase);
      times_[structure][phase] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    out << "\nmilliseconds per run\n" << std::left << std::setw(16) << "structure";
    for (const auto& p : phases_) out << std::right << std::setw(12) << p.substr(0, 11);
    out << "\n";
    for (const auto& s : order_) {
      out << std::left << std::setw(16) << s;
      for (const auto& p : phases_) {
        out << std::right << std::setw(12);
        if (times_[s].count(p))
          out << std::fixed << std::setprecision(2) << times_[s][p];
        else
          out << "-";
      }
      out << "\n";
    }
  }

 private:
  std::vector<std::string> order_, phases_;
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace
}  // namespace truss::bench

int main(int argc, char** argv) {
  const auto folder = std::filesystem::temp_directory_path() / "truss-bench";
  std::filesystem::create_directories(folder);
  const auto cases = truss::bench::MakeCases(folder);
  for (const auto& c : cases) truss::bench::Register(*c);
  benchmark::Initialize(&argc, argv);
  truss::bench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout << "structure files in " << folder << "\n";
  return 0;
}
