#include "process_rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "cases.h"
#include "lattice.h"
#include "measure.h"
#include "model/model_json.h"
#include "model/node_numbering.h"
#include "model/whole_file.h"

namespace truss::bench {

namespace {

// A structure written into the bench's folder when a row first needs it.
class MadeFile {
 public:
  MadeFile(std::string name, std::function<void(const std::filesystem::path&)> write)
      : path_(Folder() / std::move(name)), write_(std::move(write)) {}
  const std::filesystem::path& Path() {
    if (!made_) {
      write_(path_);
      made_ = true;
    }
    return path_;
  }

 private:
  std::filesystem::path path_;
  std::function<void(const std::filesystem::path&)> write_;
  bool made_ = false;
};

std::shared_ptr<MadeFile> StructureFile(std::string name, std::function<Structure()> make) {
  return std::make_shared<MadeFile>(
      std::move(name) + ".kce",
      [make](const std::filesystem::path& path) { WriteStructureFile(make(), path); });
}

// The lattice of the load-case rows: 3162 x 26 panels, about 250,000 bars.
constexpr int kCasesColumns = 3162, kCasesRows = 26;

// The JSON model of the lattice with `cases` load cases: case k (1..) loads the
// right edge as Lattice does, the loads k times as large and turned by
// (k - 1) * 3.6 degrees, so that no two cases are alike.
void WriteCasesModel(int cases, const std::filesystem::path& path) {
  Structure s = Lattice(kCasesColumns, kCasesRows);
  NodeTable nodes;
  NumberNodes(s.bars, CountNodes(s.bars), nodes);
  ApplySupportsAndLoads(s, nodes);
  nlohmann::json model = nlohmann::json::parse(StructureModelText(s, nodes));
  const nlohmann::json edge = model.at("loadCases").at(0).at("loads");
  nlohmann::json list = nlohmann::json::array();
  for (int k = 1; k <= cases; ++k) {
    const double turn = 2 * std::numbers::pi * (k - 1) / 100, c = std::cos(turn),
                 sine = std::sin(turn);
    nlohmann::json loads = nlohmann::json::array();
    for (const nlohmann::json& load : edge) {
      const double x = load.value("x", 0.0), y = load.value("y", 0.0);
      loads.push_back({{"node", load.at("node")},
                       {"x", k * (c * x - sine * y)},
                       {"y", k * (sine * x + c * y)}});
    }
    list.push_back({{"name", "case-" + std::to_string(k)}, {"loads", std::move(loads)}});
  }
  model["loadCases"] = std::move(list);
  WriteFileSafely(path, model.dump());
}

std::string Tool() {
  return std::string(TRUSS_BINARY_DIR) + "/truss-solve";
}

std::filesystem::path Output(const std::string& row, const std::string& what) {
  return Folder() / (row + "." + what);
}

// Why a run did not end as it should, or nothing.
std::string Failure(const ProcessEnd& end) {
  if (end.status < 0) return "not measured";
  if (end.timedOut) return "timed out after " + std::to_string(TimeLimitSeconds()) + " s";
  if (end.status != 0)
    return "exit status " + std::to_string(end.status) + ": " + end.firstErrorLine;
  return "";
}

// Runs the command once per iteration of the row, fails the row on a run that
// does not end as it should, and reports the runs' time and largest peak memory.
void RunRow(benchmark::State& state, const std::string& row,
            const std::vector<std::string>& command, long limitMegabytes = 0) {
  long peakKb = 0;
  for (auto _ : state) {
    const ProcessEnd end =
        RunMeasured(command, Output(row, "out"), Output(row, "errors"), limitMegabytes);
    if (std::string why = Failure(end); !why.empty()) {
      if (limitMegabytes > 0)
        why += " (address space limited to " + std::to_string(limitMegabytes) + " MB)";
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(end.seconds);
    peakKb = std::max(peakKb, end.peakKb);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}

benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> run,
                                         int iterations) {
  return benchmark::RegisterBenchmark(name.c_str(), std::move(run))
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(iterations);
}

// The one and the hundred load cases, whole truss-solve runs writing their JSON
// document to a file, which is deleted after each run: the first case's
// results alone (--case), and every case's (a hundred cases write some
// gigabytes, and the row fails at once when the folder has not the room).
void RegisterCases() {
  const std::string lattice =
      "lattice-" + std::to_string(kCasesColumns) + "x" + std::to_string(kCasesRows);
  // The size of the one case's document, measured by its row.
  auto oneCaseBytes = std::make_shared<double>(0);
  for (const bool everyCase : {false, true}) {
    // With one case written, also two hundred: the memory of a hundred.
    for (const int cases : everyCase ? std::vector<int>{1, 100} : std::vector<int>{1, 100, 200}) {
      const std::string model =
          lattice + (cases == 1 ? "-1case" : "-" + std::to_string(cases) + "cases");
      const std::string row = model + (everyCase ? "" : "-one-written");
      auto file = std::make_shared<MadeFile>(
          model + ".json", [cases](const std::filesystem::path& p) { WriteCasesModel(cases, p); });
      Register(
          row + "/truss-solve-double",
          [row, file, cases, everyCase, oneCaseBytes](benchmark::State& state) {
            const std::filesystem::path document = Output(row, "document.json");
            const std::filesystem::path input = file->Path();
            // A case's nodes and bars take some 150 bytes a bar in JSON.
            const double perCase = *oneCaseBytes > 0 ? *oneCaseBytes : 150.0 * 250000;
            const double needed = 1.2 * (everyCase ? cases : 1) * perCase;
            const auto room = static_cast<double>(std::filesystem::space(Folder()).available);
            if (room < needed) {
              std::ostringstream why;
              why << std::fixed << std::setprecision(1) << "needs " << needed / 1E9 << " GB in "
                  << Folder().string() << ", which has " << room / 1E9 << " GB free";
              state.SkipWithError(why.str().c_str());
              return;
            }
            std::vector<std::string> command = {Tool(), "--format", "json", "--output",
                                                document.string()};
            if (!everyCase) command.insert(command.end(), {"--case", "case-1"});
            command.push_back(input.string());
            RunRow(state, row, command, LargeRunMegabytes());
            std::error_code ignored;
            const auto bytes = std::filesystem::file_size(document, ignored);
            if (!ignored) {
              state.counters["output_MB"] = static_cast<double>(bytes) / 1E6;
              if (cases == 1) *oneCaseBytes = static_cast<double>(bytes);
            }
            std::filesystem::remove(document, ignored);
          },
          1);
    }
  }
}

// A moment for the busy loops to be running, so that a solve that looks at the
// machine's load finds them.
void LetThemStart() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The wheel of 1500 spokes in single precision, and the 15,000-bar lattice in
// double precision: alone on one thread; four of the wheels started together;
// each beside a busy loop on every core the bench may use, on the threads
// truss-solve chooses.
void RegisterThreads() {
  auto wheel = StructureFile("wheel-1500", [] { return Wheel(1500); });
  auto lattice = StructureFile("lattice-194x26", [] { return Lattice(194, 26); });
  auto single = [](const std::filesystem::path& file) {
    return std::vector<std::string>{Tool(),        "--format", "json",
                                    "--precision", "single",   file.string()};
  };
  auto dual = [](const std::filesystem::path& file) {
    return std::vector<std::string>{Tool(), "--format", "json", file.string()};
  };
  auto oneThread = [](std::vector<std::string> command) {
    command.insert(command.begin() + 1, {"--threads", "1"});
    return command;
  };
  Register(
      "wheel-1500-alone-1thread/truss-solve",
      [=](benchmark::State& state) {
        RunRow(state, "wheel-1500-alone", oneThread(single(wheel->Path())));
      },
      3);
  Register(
      "wheel-1500-four-at-once/truss-solve",
      [=](benchmark::State& state) {
        const std::vector<std::string> command = single(wheel->Path());
        std::vector<double> each;
        long peakKb = 0;
        for (auto _ : state) {
          std::vector<std::unique_ptr<MeasuredRun>> runs;
          for (int k = 1; k <= 4; ++k) {
            const std::string row = "wheel-1500-four-" + std::to_string(k);
            runs.push_back(
                std::make_unique<MeasuredRun>(command, Output(row, "out"), Output(row, "errors")));
          }
          double slowest = 0;
          for (auto& run : runs) {
            const ProcessEnd end = run->Wait();
            if (const std::string why = Failure(end); !why.empty()) {
              state.SkipWithError(why.c_str());
              return;  // the others are killed as their runs go
            }
            each.push_back(end.seconds);
            slowest = std::max(slowest, end.seconds);
            peakKb = std::max(peakKb, end.peakKb);
          }
          state.SetIterationTime(slowest);
        }
        // Each of the four, over the iterations.
        for (std::size_t k = 0; k < 4; ++k) {
          double sum = 0;
          int runs = 0;
          for (std::size_t at = k; at < each.size(); at += 4, ++runs) sum += each[at];
          state.counters["each_" + std::to_string(k + 1) + "_ms"] = 1000 * sum / runs;
        }
        state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
      },
      3);
  Register(
      "wheel-1500-busy-loops/truss-solve",
      [=](benchmark::State& state) {
        const std::vector<std::string> command = single(wheel->Path());
        const BusyLoops busy(UsableCores());
        LetThemStart();
        RunRow(state, "wheel-1500-busy", command);
        state.counters["busy_loops"] = busy.Count();
      },
      3);
  Register(
      "lattice-194x26-alone-1thread/truss-solve-double",
      [=](benchmark::State& state) {
        RunRow(state, "lattice-194x26-alone", oneThread(dual(lattice->Path())));
      },
      10);
  Register(
      "lattice-194x26-busy-loops/truss-solve-double",
      [=](benchmark::State& state) {
        const std::vector<std::string> command = dual(lattice->Path());
        const BusyLoops busy(UsableCores());
        LetThemStart();
        RunRow(state, "lattice-194x26-busy", command);
        state.counters["busy_loops"] = busy.Count();
      },
      10);
}

std::string Ms(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(0) << value << " ms";
  return text.str();
}

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

}  // namespace

void RegisterProcessRows() {
  RegisterCases();
  RegisterThreads();
}

void PrintProcessRows(std::ostream& out, const TableValue& value) {
  out << "\nwhole-process scenarios\n";
  const std::string lattice =
      "lattice-" + std::to_string(kCasesColumns) + "x" + std::to_string(kCasesRows);
  const std::string tool = "truss-solve-double", toolMb = "truss-solve-double MB";
  for (const char* written : {"-one-written", ""}) {
    const std::string one = lattice + "-1case" + written, hundred = lattice + "-100cases" + written;
    const auto t1 = value(one, tool), t100 = value(hundred, tool);
    const auto m1 = value(one, toolMb), m100 = value(hundred, toolMb);
    if (!t1 && !t100) continue;
    out << "load cases, lattice " << kCasesColumns << " x " << kCasesRows << " ("
        << kCasesColumns * (3 * kCasesRows + 1) + kCasesRows
        << " bars), truss-solve --format json --output FILE"
        << (*written != '\0' ? " --case case-1 (one case written)" : " (every case written)")
        << ":";
    std::vector<std::string> parts;
    const std::string missing = "not measured (see the failed runs, or the row was not run)";
    parts.push_back(t1 && m1 ? "1 case " + Ms(*t1) + ", " + Fixed(*m1, 0) + " MB"
                             : "1 case " + missing);
    parts.push_back(t100 && m100 ? "100 cases " + Ms(*t100) + ", " + Fixed(*m100, 0) + " MB"
                                 : "100 cases " + missing);
    if (t1 && t100 && m1 && m100) {
      parts.push_back("per extra case " + Fixed((*t100 - *t1) / 99, 1) + " ms and " +
                      Fixed((*m100 - *m1) / 99, 2) + " MB");
    }
    if (const auto size = value(one, "#output_MB")) {
      parts.push_back("the JSON document of 1 case " + Fixed(*size, 0) + " MB");
    }
    if (const auto size = value(hundred, "#output_MB")) {
      parts.push_back("of 100 cases " + Fixed(*size / 1000, 2) + " GB (deleted after the run)");
    }
    const std::string twice = lattice + "-200cases" + written;
    if (const auto t200 = value(twice, tool), m200 = value(twice, toolMb); t200 && m200) {
      parts.push_back("200 cases " + Ms(*t200) + ", " + Fixed(*m200, 0) + " MB");
    }
    for (std::size_t k = 0; k < parts.size(); ++k) out << (k == 0 ? " " : "; ") << parts[k];
    out << "\n";
  }

  const auto alone = value("wheel-1500-alone-1thread", "truss-solve");
  auto against = [](double t, const std::optional<double>& reference) {
    if (!reference) return Ms(t);
    return Ms(t) + " (" + Fixed(t / *reference, 2) + " times)";
  };
  if (value("wheel-1500-four-at-once", "truss-solve")) {
    out << "four single-precision wheel-1500 solves started together:";
    for (int k = 1; k <= 4; ++k) {
      if (const auto t = value("wheel-1500-four-at-once", "#each_" + std::to_string(k) + "_ms")) {
        out << (k == 1 ? " " : ", ") << against(*t, alone);
      }
    }
    out << "; one alone on one thread " << (alone ? Ms(*alone) : "not run") << "\n";
  }
  const auto latticeAlone = value("lattice-194x26-alone-1thread", tool);
  for (const auto& [row, column, reference, what] :
       {std::tuple{"wheel-1500-busy-loops", "truss-solve", alone, "single-precision wheel-1500"},
        std::tuple{"lattice-194x26-busy-loops", "truss-solve-double", latticeAlone,
                   "double-precision lattice-194x26"}}) {
    const auto t = value(row, column);
    if (!t) continue;
    const auto loops = value(row, "#busy_loops");
    out << what << " beside " << (loops ? Fixed(*loops, 0) : "?")
        << " busy loops, the threads truss-solve chooses: " << against(*t, reference)
        << "; alone on one thread " << (reference ? Ms(*reference) : "not run") << "\n";
  }
}

}  // namespace truss::bench
