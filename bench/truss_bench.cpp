// Benchmarks of the analysis on generated structures, each written as a structure
// file into the bench's folder.
//
// The lattices and bridges of about 100, 1000, 4000 and 20000 bars: each phase on
// its own, the plain elimination beside the banded one on the small lattices, and
// whole truss-solve runs (single and double precision) with the peak memory of the
// process.
//
// The slow-file cases, whole truss-solve runs only: a 160 x 16 lattice with its
// bars in lattice order and shuffled (single precision); a wheel whose hub, node
// 1, is joined to 2000 rim nodes (single); lattices whose places all fall into
// one bucket of the hash the node numbering used before it sorted the places,
// beside lattices of randomly moved places of the same file size (single, and the
// numbering on its own); 194 x 26, 810 x 26 and 12650 x 26 lattices in lattice
// order and shuffled (double precision), each beside a scipy sparse solve of the
// same file (bench/scipy_solve.py, its whole process timed the same way) whose
// displacements must agree with truss-solve's (within 1E-6 of the largest one,
// or, on a structure whose equations lose more digits than that, with
// truss-solve's residual at most 10 times scipy's); the 194 x 26 lattice (about
// 15,000 bars) solved through the Python module as well, a whole
// `python3 -c "import truss; truss.solve(FILE)"` beside truss-solve's run (left
// out when the module is not built); and single precision on the largest
// lattice, which must end at once with "Out of memory".  Square lattices of
// 288 x 288 and 576 x 576 panels (about 250,000 and 1,000,000 bars), in order
// and shuffled, in double precision beside scipy.  Every double-precision row
// also runs cholmod-solve (bench/cholmod_solve.cpp, CHOLMOD's supernodal LL^T
// in its own minimum degree order) on the same file, whose displacements must
// agree with truss-solve's in the same way.  The scenarios of
// process_rows.cpp: a JSON model of 1 and of 100 load cases, four solves at
// once, solves beside busy loops.
//
// At the end a table gives the milliseconds per phase and structure and the goals
// are checked: the banded solve at least 50 times the plain one on the 1000-bar
// lattice with the same bits, truss-solve on the 20000-bar lattice under 2 s and
// 500 MB and at most 8 times the time of the 4000-bar lattice; the shuffled 160 x
// 16 lattice under 5 s, the wheel under 2 s, the 6.3 MB hash file under 1 s; in
// double precision the 194 x 26 lattices in under half of scipy's time and the
// 12650 x 26 ones in under a quarter of it with under 70 % of its peak memory;
// the Python module's run on the 194 x 26 lattice in under 1.2 times
// truss-solve's; CHOLMOD's displacements the same as truss-solve's.
//
// A whole-process run that takes longer than TRUSS_BENCH_TIMEOUT seconds (120
// unless set) is stopped and its row failed; TRUSS_BENCH_LARGEST_COLUMNS (12650
// unless set) sets the columns of the largest lattices, to try their rows at a
// smaller size.  `taskset -c 0,1 build/bench/truss-bench` runs every row on two
// cores: the processes it starts inherit the affinity.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "engine/analyse.h"
#include "engine/element_matrices.h"
#include "engine/model_solve.h"
#include "engine/rigidity.h"
#include "engine/solver.h"
#include "lattice.h"
#include "measure.h"
#include "model/node_numbering.h"
#include "model/structure_file.h"
#include "model/whole_file.h"
#include "process_rows.h"
#include "report/json_report.h"
#include "report/table_text.h"

namespace truss::bench {
namespace {

// A whole-process run of a case's file.
enum class Tool {
  Single,             // truss-solve --precision single
  Double,             // truss-solve (double precision)
  SingleOutOfMemory,  // truss-solve --precision single, which must stop with "Out of memory"
  Scipy,              // bench/scipy_solve.py
  Python,             // /usr/bin/python3 -c "import truss; truss.solve(FILE)", the build's module
  Cholmod,            // bench/cholmod_solve.cpp, CHOLMOD's supernodal LL^T in its own order
};

std::string Phase(Tool tool) {
  switch (tool) {
    case Tool::Single:
    case Tool::SingleOutOfMemory:
      return "truss-solve";
    case Tool::Double:
      return "truss-solve-double";
    case Tool::Scipy:
      return "scipy";
    case Tool::Python:
      return "python";
    case Tool::Cholmod:
      return "cholmod";
  }
  return "";
}

struct Case {
  std::string name;
  std::function<Structure()> make;
  bool phases = false;     // every phase in process, read to forces
  bool numbering = false;  // the numbering on its own in process
  bool hashCheck = false;  // how the old numbering's hash table holds the places
  bool once = false;       // the whole-process runs are long: one each
  std::vector<Tool> tools;

  // Made when a benchmark first needs the case.
  bool made = false;
  Structure structure;
  std::filesystem::path file;
  std::string content;
  std::optional<OldHashBuckets> oldHash;
  // This run of the bench wrote truss-solve --precision double's results.
  bool doubleSolved = false;

  // The structure, its file, and what the in-process phases read.
  void Make(const std::filesystem::path& folder) {
    if (made) return;
    made = true;
    structure = make();
    file = folder / (name + ".kce");
    WriteStructureFile(structure, file);
    if (phases || numbering || hashCheck) content = ReadWholeFile(file);
    // From the file, as the program reads it.
    if (hashCheck) oldHash = OldNumberingBuckets(ReadStructure(content).bars);
    if (!phases && !numbering) {
      structure = Structure{};
      content.clear();
    }
  }
  std::filesystem::path Output(const std::string& phase) const {
    return file.parent_path() / (name + "." + phase + ".out");
  }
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

int LargestColumns() {
  return EnvironmentNumber("TRUSS_BENCH_LARGEST_COLUMNS", 12650);
}

// The order of the shuffled bars.
constexpr std::uint64_t kShuffleSeed = 20260101;

// Whether the bench has the CHOLMOD comparison solve.
bool HaveCholmod() {
#ifdef TRUSS_CHOLMOD_SOLVE
  return std::filesystem::exists(TRUSS_CHOLMOD_SOLVE);
#else
  return false;
#endif
}

std::vector<std::unique_ptr<Case>> MakeCases(bool scipy, bool python) {
  std::vector<std::unique_ptr<Case>> cases;
  auto add = [&](std::string name, std::function<Structure()> make) -> Case& {
    auto c = std::make_unique<Case>();
    c->name = std::move(name);
    c->make = std::move(make);
    cases.push_back(std::move(c));
    return *cases.back();
  };
  auto phased = [&](std::string name, std::function<Structure()> make) {
    Case& c = add(std::move(name), std::move(make));
    c.phases = true;
    c.tools = {Tool::Single, Tool::Double};
  };
  phased("lattice-100", [] { return Lattice(4, 8); });
  phased("lattice-1000", [] { return Lattice(20, 16); });
  phased("lattice-4000", [] { return Lattice(80, 16); });
  phased("lattice-20000", [] { return Lattice(400, 16); });
  phased("bridge-1000", [] { return Bridge(143); });
  phased("bridge-4000", [] { return Bridge(571); });
  phased("bridge-20000", [] { return Bridge(2857); });

  add("lattice-160x16", [] { return Lattice(160, 16); }).tools = {Tool::Single};
  Case& shuffled =
      add("lattice-160x16-shuffled", [] { return Shuffled(Lattice(160, 16), kShuffleSeed); });
  shuffled.tools = {Tool::Single};
  shuffled.once = true;
  Case& wheel = add("wheel-2000", [] { return Wheel(2000); });
  wheel.tools = {Tool::Single};
  wheel.once = true;
  for (const auto& [size, columns] : {std::pair{"3.2MB", 1858}, std::pair{"6.3MB", 3604}}) {
    for (const Places places : {Places::Colliding, Places::Random}) {
      const std::string kind = places == Places::Colliding ? "crafted" : "random";
      Case& c = add("hash-" + kind + "-" + size,
                    [columns, places] { return HashLattice(columns, places); });
      c.numbering = true;
      c.hashCheck = true;
      c.tools = {Tool::Single};
    }
  }
  // truss-solve first: the others' displacements are compared with its.
  std::vector<Tool> compared = {Tool::Double};
  if (HaveCholmod()) compared.push_back(Tool::Cholmod);
  if (scipy) compared.push_back(Tool::Scipy);
  for (const int columns : {194, 810, LargestColumns()}) {
    const std::string name = "lattice-" + std::to_string(columns) + "x26";
    Case& natural = add(name, [columns] { return Lattice(columns, 26); });
    natural.tools = compared;
    if (columns == 194 && python) natural.tools.push_back(Tool::Python);
    if (columns == LargestColumns())
      natural.tools.insert(natural.tools.begin(), Tool::SingleOutOfMemory);
    // The 15k-bar runs take a tenth of a second: several of each, so that a
    // ratio of two of them is not one run's noise.
    natural.once = columns != 194;
    Case& mixed =
        add(name + "-shuffled", [columns] { return Shuffled(Lattice(columns, 26), kShuffleSeed); });
    mixed.tools = compared;
    mixed.once = true;
  }
  // Square lattices, whose equations no band holds: 288 x 288 panels (about
  // 250,000 bars) and 576 x 576 (about 1,000,000; scipy's run of it takes some
  // 40 s and 4 GB, within the time limit).
  for (const int side : {288, 576}) {
    const std::string name = "square-" + std::to_string(side);
    Case& natural = add(name, [side] { return Lattice(side, side); });
    natural.tools = compared;
    natural.once = true;
    Case& mixed =
        add(name + "-shuffled", [side] { return Shuffled(Lattice(side, side), kShuffleSeed); });
    mixed.tools = compared;
    mixed.once = true;
  }
  return cases;
}

// Whether /usr/bin/python3 has what bench/scipy_solve.py imports.
bool HaveScipy() {
  const std::filesystem::path sink = "/dev/null";
  const ProcessEnd end =
      RunMeasured({"/usr/bin/python3", "-c", "import numpy, scipy.sparse.linalg"}, sink, sink);
  return end.status == 0;
}

// The build's Python package truss (python/truss/ in the build folder), which
// the module's row puts on /usr/bin/python3's path.
std::string PythonPackages() {
  return std::string(TRUSS_BINARY_DIR) + "/python";
}

// Whether /usr/bin/python3 imports the build's module.
bool HavePythonModule() {
  if (!std::filesystem::exists(PythonPackages() + "/truss/__init__.py")) return false;
  const std::filesystem::path sink = "/dev/null";
  const ProcessEnd end = RunMeasured(
      {"/usr/bin/env", "PYTHONPATH=" + PythonPackages(), "/usr/bin/python3", "-c", "import truss"},
      sink, sink);
  return end.status == 0;
}

// A whole file, of any size.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The displacements ux, uy of every node of truss-solve's JSON, in node order; a
// value that is not a number is NaN.
std::vector<double> JsonDisplacements(const std::string& text) {
  std::vector<double> u;
  const std::size_t nodes = text.find("\"nodes\":");
  if (nodes == std::string::npos) return u;
  const std::size_t bars = text.find("\"bars\":", nodes);
  for (std::size_t at = nodes;;) {
    const std::size_t ux = text.find("\"ux\":", at);
    const std::size_t uy = ux == std::string::npos ? ux : text.find("\"uy\":", ux);
    if (uy == std::string::npos || uy > bars) break;
    for (const std::size_t key : {ux, uy}) {
      const char* begin = text.c_str() + key + 5;
      char* stop = nullptr;
      const double value = std::strtod(begin, &stop);
      u.push_back(stop == begin ? std::numeric_limits<double>::quiet_NaN() : value);
    }
    at = uy;
  }
  return u;
}

// The displacements scipy_solve.py or cholmod-solve wrote, in node order.
std::vector<double> WrittenDisplacements(const Case& c, Tool tool) {
  std::ifstream in(c.Output(Phase(tool) + "-displacements"), std::ios::binary);
  std::vector<double> u;
  for (double v = 0; in.read(reinterpret_cast<char*>(&v), sizeof v);) u.push_back(v);
  return u;
}

// The largest difference of two solutions' displacements as a fraction of the
// largest displacement of `reference`; infinite when they are not of the same
// nodes.
double DisplacementDifference(const std::vector<double>& u, const std::vector<double>& reference) {
  if (u.empty() || u.size() != reference.size()) return std::numeric_limits<double>::infinity();
  double largest = 0, difference = 0;
  for (std::size_t k = 0; k < u.size(); ++k) {
    largest = std::max(largest, std::abs(reference[k]));
    const double d = std::abs(u[k] - reference[k]);
    if (std::isnan(d)) return d;
    difference = std::max(difference, d);
  }
  return largest > 0 ? difference / largest : difference;
}

// ||K u - f|| / ||f|| over the free directions of the case's file, K summed in
// double from every bar's E * A / L * [c^2, cs; cs, s^2], as both solvers build
// it; u holds x and y of every node in node order.  Infinite when u is not of
// the file's nodes.
double Residual(const Case& c, const std::vector<double>& u) {
  Structure s = ReadStructure(FileText(c.file));
  NodeTable nodes;
  NumberNodes(s.bars, CountNodes(s.bars), nodes);
  ApplySupportsAndLoads(s, nodes);
  const auto count = static_cast<std::size_t>(nodes.nodeCount);
  if (u.size() != 2 * count) return std::numeric_limits<double>::infinity();
  std::vector<double> ku(2 * count, 0.0);
  for (std::size_t b = 1; b <= static_cast<std::size_t>(s.bars.n); ++b) {
    const double x1 = s.bars.x1[b], y1 = s.bars.y1[b], x2 = s.bars.x2[b], y2 = s.bars.y2[b];
    const double length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    const double k = static_cast<double>(s.bars.E[b]) * static_cast<double>(s.bars.A[b]) / length;
    const double d[4] = {(x2 - x1) / length, (y2 - y1) / length, (x1 - x2) / length,
                         (y1 - y2) / length};
    const auto start = static_cast<std::size_t>(nodes.startNode[b] - 1);
    const auto end = static_cast<std::size_t>(nodes.endNode[b] - 1);
    const std::size_t at[4] = {2 * start, 2 * start + 1, 2 * end, 2 * end + 1};
    double stretch = 0;
    for (int a = 0; a < 4; ++a) stretch += d[a] * u[at[a]];
    for (int a = 0; a < 4; ++a) ku[at[a]] += k * d[a] * stretch;
  }
  double misfit = 0, load = 0;
  for (std::size_t n = 1; n <= count; ++n) {
    const double f[2] = {nodes.loadX[n], nodes.loadY[n]};
    const bool free[2] = {nodes.freeX[n] != 0, nodes.freeY[n] != 0};
    for (std::size_t a = 0; a < 2; ++a) {
      if (!free[a]) continue;
      const double r = ku[2 * (n - 1) + a] - f[a];
      misfit += r * r;
      load += f[a] * f[a];
    }
  }
  return load > 0 ? std::sqrt(misfit / load) : std::sqrt(misfit);
}

// Displacements that differ by less than this fraction of the largest one agree.
constexpr double kAgreement = 1E-6;

// The counters of a comparison with scipy ("difference", "tool_residual",
// "scipy_residual") or with CHOLMOD ("cholmod_difference", ...).
std::string ComparedCounter(Tool other, const std::string& counter) {
  return other == Tool::Scipy ? counter : Phase(other) + "_" + counter;
}

// How truss-solve's double-precision solution compares with scipy's or
// CHOLMOD's: their difference, and when that is not within kAgreement (a
// structure whose equations lose more digits than that, such as a long slender
// cantilever) the residual of each, which tells whether the two are equally
// good solutions.
void CompareWithTool(benchmark::State& state, const Case& c, Tool other) {
  const std::vector<double> tool = JsonDisplacements(FileText(c.Output(Phase(Tool::Double))));
  const std::vector<double> theirs = WrittenDisplacements(c, other);
  const double difference = DisplacementDifference(tool, theirs);
  state.counters[ComparedCounter(other, "difference")] = difference;
  if (difference < kAgreement) return;
  state.counters[ComparedCounter(other, "tool_residual")] = Residual(c, tool);
  state.counters[Phase(other) + "_residual"] = Residual(c, theirs);
}

// Runs the tool on the case's file: the time of each run and the largest peak
// resident memory of the runs in MB.  A run that does not end as it should
// fails the row with what it said.
void RunTool(benchmark::State& state, Case& c, Tool tool) {
  c.Make(Folder());
  const std::string phase = Phase(tool);
  const std::filesystem::path out = c.Output(phase), err = c.Output(phase + "-errors");
  std::vector<std::string> command;
  if (tool == Tool::Scipy) {
    command = {"/usr/bin/python3", std::string(TRUSS_SOURCE_DIR) + "/bench/scipy_solve.py",
               c.file.string(), c.Output("scipy-displacements").string()};
  } else if (tool == Tool::Cholmod) {
#ifdef TRUSS_CHOLMOD_SOLVE
    command = {TRUSS_CHOLMOD_SOLVE, c.file.string(), c.Output("cholmod-displacements").string(),
               c.Output("cholmod-forces").string()};
#endif
  } else if (tool == Tool::Python) {
    command = {"/usr/bin/env",
               "PYTHONPATH=" + PythonPackages(),
               "/usr/bin/python3",
               "-c",
               "import sys, truss; truss.solve(sys.argv[1])",
               c.file.string()};
  } else {
    command = {std::string(TRUSS_BINARY_DIR) + "/truss-solve", "--format", "json", "--precision",
               tool == Tool::Double ? "double" : "single"};
    command.push_back(c.file.string());
  }
  if (tool == Tool::Double) c.doubleSolved = false;
  const bool refusal = tool == Tool::SingleOutOfMemory;
  long peakKb = 0;
  for (auto _ : state) {
    const ProcessEnd end = RunMeasured(command, out, err);
    std::string failure;
    if (end.status < 0) {
      failure = "not measured";
    } else if (end.timedOut) {
      failure = "timed out after " + std::to_string(TimeLimitSeconds()) + " s";
    } else if (refusal && (end.status != 1 || end.firstErrorLine != "Out of memory")) {
      failure = "not refused: exit status " + std::to_string(end.status) + ", \"" +
                end.firstErrorLine + "\"";
    } else if (!refusal && end.status != 0) {
      failure = end.firstErrorLine == "Out of memory"
                    ? end.firstErrorLine
                    : "exit status " + std::to_string(end.status) + ": " + end.firstErrorLine;
    }
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    state.SetIterationTime(end.seconds);
    peakKb = std::max(peakKb, end.peakKb);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
  if (state.error_occurred()) return;
  if (refusal) state.counters["refused"] = 1;
  if (tool == Tool::Double) c.doubleSolved = true;
  if ((tool == Tool::Scipy || tool == Tool::Cholmod) && c.doubleSolved)
    CompareWithTool(state, c, tool);
}

// The plain elimination is dofCount^3: only on the small structures.
bool PlainIsAffordable(const Case& c) {
  return c.structure.bars.n <= 1500;
}

void Register(Case& c) {
  const std::string& n = c.name;
  // The small structures are made at once: the plain elimination's row depends on
  // the bar count.  The others when a benchmark first needs them.
  if (c.phases) c.Make(Folder());
  auto reg = [&](const std::string& phase, auto fn) {
    auto* b = benchmark::RegisterBenchmark((n + "/" + phase).c_str(), fn);
    b->Unit(benchmark::kMillisecond);
    // The whole-process runs are timed by the process that starts them.
    if (phase.starts_with("truss-solve") || phase == "scipy" || phase == "python" ||
        phase == "cholmod") {
      b->UseManualTime();
      if (c.once) b->Iterations(1);
    } else {
      b->UseRealTime();
    }
  };
  if (c.phases) {
    reg("read", [&c](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(ReadStructure(c.content));
    });
  }
  if (c.phases || c.numbering) {
    reg("numbering", [&c](benchmark::State& st) {
      c.Make(Folder());
      for (auto _ : st) {
        NodeTable nodes;
        NumberNodes(c.structure.bars, CountNodes(c.structure.bars), nodes);
        benchmark::DoNotOptimize(nodes.nodeCount);
      }
    });
  }
  if (c.phases) {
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
      for (auto _ : st)
        benchmark::DoNotOptimize(FindMechanism(m.structure.bars, m.nodes, m.solver));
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
  }
  for (const Tool tool : c.tools) {
    reg(Phase(tool), [&c, tool](benchmark::State& st) { RunTool(st, c, tool); });
  }
}

// The table and the JSON writer on one outcome of the case, solved once as
// truss-solve solves it by default: each writer's whole text in memory.
void RegisterWriters(Case& c) {
  auto outcome = std::make_shared<std::optional<Outcome>>();
  auto solved = [&c, outcome]() -> const Outcome& {
    if (!*outcome) {
      c.Make(Folder());
      *outcome = SolveInputFile(c.file, InputKind::StructureFile, Precision::Double);
    }
    return **outcome;
  };
  auto reg = [&](const std::string& writer, auto write) {
    benchmark::RegisterBenchmark((c.name + "/" + writer).c_str(),
                                 [solved, write](benchmark::State& st) {
                                   const Outcome& o = solved();
                                   for (auto _ : st) benchmark::DoNotOptimize(write(o).size());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  reg("table-writer", [](const Outcome& o) { return OutcomeTableText(o, Units{}); });
  reg("json-writer", [](const Outcome& o) { return JsonText(o); });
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
  TableReporter(std::string sweepCheck, const std::vector<std::unique_ptr<Case>>& cases)
      : sweepCheck_(std::move(sweepCheck)), cases_(cases) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const std::string structure = name.substr(0, slash);
      std::string phase = name.substr(slash + 1);
      phase = phase.substr(0, phase.find('/'));
      if (!cells_.count(structure)) order_.push_back(structure);
      Column(phase);
      Cell& cell = cells_[structure][phase];
      if (run.error_occurred) {
        cell.failure = run.error_message;
        failures_.push_back(structure + "/" + phase + ": " + run.error_message);
        continue;
      }
      cell.value = run.GetAdjustedRealTime();
      cell.refused = run.counters.count("refused") > 0;
      if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end()) {
        const std::string column = phase + " MB";
        Column(column);
        cells_[structure][column].value = peak->second;
      }
      for (const auto& [counter, shown] : {std::pair{"difference", "difference"},
                                           std::pair{"cholmod_difference", "cholmod diff"}}) {
        if (const auto d = run.counters.find(counter); d != run.counters.end()) {
          Column(shown);
          cells_[structure][shown].value = d->second;
        }
      }
      // Shown in the goals and the scenarios only.
      for (const auto& [counter, shown] : {std::pair{"tool_residual", "tool residual"},
                                           std::pair{"scipy_residual", "scipy residual"},
                                           std::pair{"cholmod_tool_residual", "tool residual c"},
                                           std::pair{"cholmod_residual", "cholmod residual"}}) {
        if (const auto r = run.counters.find(counter); r != run.counters.end())
          cells_[structure][shown].value = r->second;
      }
      for (const auto& [counter, value] : run.counters)
        cells_[structure]["#" + counter].value = value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    std::size_t width = 15;
    for (const auto& s : order_) width = std::max(width, s.size() + 1);
    out << "\nmilliseconds per run (MB: peak resident memory of the process; difference: the "
           "largest difference of\ntruss-solve's and scipy's displacements in double precision, "
           "as a fraction of the largest displacement;\ncholmod diff: of truss-solve's and "
           "CHOLMOD's)\n"
        << std::left << std::setw(static_cast<int>(width)) << "structure";
    for (const auto& p : phases_) out << std::right << std::setw(12) << Label(p);
    out << "\n";
    for (const auto& s : order_) {
      out << std::left << std::setw(static_cast<int>(width)) << s;
      for (const auto& p : phases_) out << std::right << std::setw(12) << CellText(s, p);
      out << "\n";
    }
    if (!failures_.empty()) {
      out << "\nfailed runs\n";
      for (const auto& f : failures_) out << "  " << f << "\n";
    }
    Goals(out);
    PrintProcessRows(out, [this](const std::string& structure, const std::string& column) {
      const double* value = Time(structure, column);
      return value ? std::optional<double>(*value) : std::nullopt;
    });
  }

 private:
  struct Cell {
    std::optional<double> value;
    std::string failure;
    bool refused = false;  // ended with "Out of memory" as it should
  };

  void Column(const std::string& phase) {
    if (std::find(phases_.begin(), phases_.end(), phase) == phases_.end()) phases_.push_back(phase);
  }
  static std::string Label(const std::string& phase) {
    if (phase == "truss-solve-double") return "tool-double";
    if (phase == "truss-solve-double MB") return "double MB";
    if (phase == "truss-solve") return "truss-solve";
    if (phase == "truss-solve MB") return "single MB";
    if (phase == "cholmod diff") return "chol. diff";
    return phase.substr(0, 11);
  }
  std::string CellText(const std::string& structure, const std::string& phase) const {
    const auto s = cells_.find(structure);
    if (s == cells_.end()) return "-";
    const auto p = s->second.find(phase);
    if (p == s->second.end()) return "-";
    const Cell& cell = p->second;
    if (!cell.failure.empty()) {
      if (cell.failure == "Out of memory") return "OOM";
      if (cell.failure.starts_with("timed out")) return "timeout";
      return "failed";
    }
    if (!cell.value) return "-";
    std::ostringstream text;
    if (phase == "difference" || phase == "cholmod diff") {
      text << std::scientific << std::setprecision(0) << *cell.value;
    } else {
      text << std::fixed << std::setprecision(phase.ends_with("MB") ? 0 : 2);
      if (cell.refused) text << "OOM ";
      text << *cell.value;
    }
    return text.str();
  }
  const Cell* Find(const std::string& structure, const std::string& phase) const {
    const auto s = cells_.find(structure);
    if (s == cells_.end()) return nullptr;
    const auto p = s->second.find(phase);
    return p == s->second.end() ? nullptr : &p->second;
  }
  const double* Time(const std::string& structure, const std::string& phase) const {
    const Cell* cell = Find(structure, phase);
    return cell && cell->value ? &*cell->value : nullptr;
  }
  // The time of a row as a goal line shows it, or why there is none.
  std::string Said(const std::string& structure, const std::string& phase) const {
    const Cell* cell = Find(structure, phase);
    if (!cell) return "not run";
    if (!cell->failure.empty()) return "failed (" + cell->failure + ")";
    std::ostringstream text;
    text << std::fixed << std::setprecision(0) << *cell->value << " ms";
    return text.str();
  }
  static std::string Fixed(double value, int digits) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
  }
  static std::string Scientific(double value) {
    std::ostringstream text;
    text << std::scientific << std::setprecision(1) << value;
    return text.str();
  }
  const Case* FindCase(const std::string& name) const {
    for (const auto& c : cases_) {
      if (c->name == name) return c.get();
    }
    return nullptr;
  }

  void Goals(std::ostream& out) const {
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

    // Single precision, whole runs under a time.
    auto under = [&](const std::string& structure, double goal) {
      if (!Find(structure, "truss-solve")) return;
      const double* t = Time(structure, "truss-solve");
      out << std::setprecision(0) << "truss-solve, " << structure << ": "
          << Said(structure, "truss-solve") << " (goal < " << goal << ")";
      verdict(t && *t < goal);
    };
    under("lattice-160x16-shuffled", 5000);
    under("wheel-2000", 2000);
    for (const char* size : {"3.2MB", "6.3MB"}) {
      const Case* crafted = FindCase(std::string("hash-crafted-") + size);
      const Case* random = FindCase(std::string("hash-random-") + size);
      if (!crafted || !crafted->oldHash) continue;
      const OldHashBuckets& h = *crafted->oldHash;
      out << "hash-crafted-" << size << ": " << h.largest << " of " << h.places
          << " places in one of the old numbering's " << h.buckets << " buckets";
      if (random && random->oldHash) {
        out << " (hash-random-" << size << ": at most " << random->oldHash->largest << " in one)";
      }
      out << ", file of " << std::setprecision(2)
          << static_cast<double>(std::filesystem::file_size(crafted->file)) / 1E6 << " MB\n";
    }
    if (const Case* crafted = FindCase("hash-crafted-6.3MB");
        crafted && crafted->oldHash && Find("hash-crafted-6.3MB", "truss-solve")) {
      const bool all = crafted->oldHash->largest == crafted->oldHash->places;
      const double* t = Time("hash-crafted-6.3MB", "truss-solve");
      out << "truss-solve, hash-crafted-6.3MB: " << Said("hash-crafted-6.3MB", "truss-solve")
          << " (goal < 1000), every place in one bucket of the old hash: " << (all ? "yes" : "NO");
      verdict(all && t && *t < 1000);
    }

    // Double precision beside scipy, with the same displacements.
    auto beside = [&](const std::string& structure, double timeShare, double memoryShare) {
      if (!Find(structure, "truss-solve-double") || !Find(structure, "scipy")) return;
      const double* tool = Time(structure, "truss-solve-double");
      const double* scipy = Time(structure, "scipy");
      const double* toolMb = Time(structure, "truss-solve-double MB");
      const double* scipyMb = Time(structure, "scipy MB");
      out << "double precision, " << structure << ": truss-solve "
          << Said(structure, "truss-solve-double") << ", scipy " << Said(structure, "scipy");
      bool met = true;
      if (tool && scipy) {
        out << ", " << Fixed(*tool / *scipy, 2) << " of scipy's time";
        if (timeShare > 0) out << " (goal < " << Fixed(timeShare, 2) << ")";
        met = timeShare == 0 || *tool < timeShare * *scipy;
      } else {
        met = false;
      }
      if (toolMb && scipyMb) {
        out << ", " << Fixed(*toolMb, 0) << " MB beside " << Fixed(*scipyMb, 0) << " MB, "
            << Fixed(*toolMb / *scipyMb, 2) << " of scipy's peak memory";
        if (memoryShare > 0) out << " (goal < " << Fixed(memoryShare, 2) << ")";
        met = met && (memoryShare == 0 || *toolMb < memoryShare * *scipyMb);
      }
      const double* difference = Time(structure, "difference");
      const double* toolResidual = Time(structure, "tool residual");
      const double* scipyResidual = Time(structure, "scipy residual");
      bool agree = false;
      if (difference) {
        out << "; displacements differ by " << Scientific(*difference) << " of the largest";
        agree = *difference < kAgreement;
        if (!agree && toolResidual && scipyResidual) {
          // Both direct solves leave a residual of the size the equations allow.
          agree = *toolResidual <= 10 * *scipyResidual;
          out << ", residual ||Ku-f||/||f|| " << Scientific(*toolResidual) << " beside scipy's "
              << Scientific(*scipyResidual) << " (goal: < " << Scientific(kAgreement)
              << " apart, or a residual at most 10 times scipy's)";
        } else {
          out << " (goal < " << Scientific(kAgreement) << ")";
        }
      } else {
        out << "; displacements not compared";
      }
      verdict(met && agree);
    };
    const std::string largest = "lattice-" + std::to_string(LargestColumns()) + "x26";
    for (const std::string& s :
         {std::string("lattice-194x26"), std::string("lattice-194x26-shuffled")})
      beside(s, 0.5, 0);
    for (const std::string& s :
         {std::string("lattice-810x26"), std::string("lattice-810x26-shuffled")})
      beside(s, 0, 0);
    for (const std::string& s : {largest, largest + "-shuffled"}) beside(s, 0.25, 0.7);

    // Double precision beside CHOLMOD's supernodal solve in its own order: the
    // times and memory as they are, and the same displacements.
    for (const auto& row : order_) {
      const Cell* cholmod = Find(row, "cholmod");
      if (!cholmod || !Find(row, "truss-solve-double")) continue;
      const double* tool = Time(row, "truss-solve-double");
      const double* theirs = Time(row, "cholmod");
      const double* toolMb = Time(row, "truss-solve-double MB");
      const double* theirMb = Time(row, "cholmod MB");
      out << "double precision, " << row << ": truss-solve " << Said(row, "truss-solve-double")
          << ", CHOLMOD " << Said(row, "cholmod");
      if (tool && theirs) out << ", " << Fixed(*tool / *theirs, 2) << " of CHOLMOD's time";
      if (toolMb && theirMb) {
        out << ", " << Fixed(*toolMb, 0) << " MB beside " << Fixed(*theirMb, 0) << " MB";
      }
      const double* difference = Time(row, "cholmod diff");
      const double* toolResidual = Time(row, "tool residual c");
      const double* theirResidual = Time(row, "cholmod residual");
      bool agree = false;
      if (difference) {
        out << "; displacements differ by " << Scientific(*difference) << " of the largest";
        agree = *difference < kAgreement;
        if (!agree && toolResidual && theirResidual) {
          agree = *toolResidual <= 10 * *theirResidual;
          out << ", residual " << Scientific(*toolResidual) << " beside CHOLMOD's "
              << Scientific(*theirResidual) << " (goal: < " << Scientific(kAgreement)
              << " apart, or a residual at most 10 times CHOLMOD's)";
        } else {
          out << " (goal < " << Scientific(kAgreement) << ")";
        }
      } else {
        out << "; displacements not compared";
      }
      verdict(agree);
    }

    // The Python module's whole run beside truss-solve's on the same file.
    if (Find("lattice-194x26", "python")) {
      const double* module = Time("lattice-194x26", "python");
      const double* tool = Time("lattice-194x26", "truss-solve-double");
      out << "python, lattice-194x26: truss.solve " << Said("lattice-194x26", "python")
          << ", truss-solve " << Said("lattice-194x26", "truss-solve-double");
      if (module && tool) out << ", " << Fixed(*module / *tool, 2) << " times truss-solve's time";
      out << " (goal < 1.2)";
      verdict(module && tool && *module < 1.2 * *tool);
    }

    if (const Cell* refusal = Find(largest, "truss-solve")) {
      out << "single precision, " << largest << ": ";
      if (refusal->refused) {
        out << "\"Out of memory\", exit status 1, after " << std::setprecision(0) << *refusal->value
            << " ms (goal: that answer within 10000 ms)";
      } else {
        out << refusal->failure << " (goal: \"Out of memory\", exit status 1)";
      }
      verdict(refusal->refused && *refusal->value < 10000);
    }
  }

  std::string sweepCheck_;
  const std::vector<std::unique_ptr<Case>>& cases_;
  std::vector<std::string> order_, phases_, failures_;
  std::map<std::string, std::map<std::string, Cell>> cells_;
};

}  // namespace
}  // namespace truss::bench

int main(int argc, char** argv) {
  if (argc >= 6 && std::string(argv[1]) == truss::bench::kMeasureChild)
    return truss::bench::MeasureChild(argv[2], argv[3], argv[4], argv + 5);
  const auto folder = truss::bench::Folder();
  std::filesystem::create_directories(folder);
  const bool scipy = truss::bench::HaveScipy();
  if (!scipy) {
    std::cout << "note: /usr/bin/python3 cannot import numpy and scipy.sparse.linalg: the scipy "
                 "rows are left out (make bench installs python3-scipy)\n";
  }
  const bool python = truss::bench::HavePythonModule();
  if (!python) {
    std::cout << "note: /usr/bin/python3 cannot import the build's module truss (build/python): "
                 "its row is left out\n";
  }
  const auto cases = truss::bench::MakeCases(scipy, python);
  for (const auto& c : cases) truss::bench::Register(*c);
  truss::bench::RegisterProcessRows();
  for (const auto& c : cases) {
    if (c->name == "lattice-810x26") truss::bench::RegisterWriters(*c);
  }
  benchmark::Initialize(&argc, argv);
  std::string sweepCheck = "not checked";
  for (const auto& c : cases) {
    if (c->name == "lattice-1000")
      sweepCheck = truss::bench::SweepsAgree(*c) ? "same bits" : "DIFFERENT BITS";
  }
  truss::bench::TableReporter reporter(sweepCheck, cases);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout << "structure files in " << folder << "\n";
  return 0;
}
