// truss-solve's run once its command line is read, in process: the diagnosis of
// a structure (the statics by count, and each warning on the structure made to
// show it and on none of the examples), standard input read as a file is, several
// structures in one run with the worst outcome, and an output file replaced whole
// or left as it was.

#include "report/solve_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/model_solve.h"
#include "report/solve_report.h"
#include "support/test_folder.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TestFolder;

const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

// A structure file of these bar lines ("x1 , y1 , x2 , y2") with E 2.1E+11 and A
// .01, its supports and loads lines after them.
std::string StructureText(const std::vector<std::string>& bars, const std::string& rest) {
  std::string text = " 2.1E+11 \r\n .01 \r\n " + std::to_string(bars.size()) + " \r\n";
  for (const std::string& bar : bars) text += " " + bar + " , 2.1E+11 , .01 \r\n";
  return text + rest;
}

// The triangle (0,0)-(4,0)-(2,3): nodes 1 (0,0) pinned, 2 (4,0) on a roller in y,
// 3 (2,3), each bar once; `loads` the load list after the supports.
std::string Triangle(const std::vector<std::string>& extraBars, const std::string& loads) {
  std::vector<std::string> bars = {"0 , 0 , 4 , 0", "0 , 0 , 2 , 3", "4 , 0 , 2 , 3"};
  bars.insert(bars.end(), extraBars.begin(), extraBars.end());
  return StructureText(bars, " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 2 \r\n" + loads);
}

const std::string kApexLoad = " 0 \r\n 1 \r\ny, 3 ,-1000 \r\n";

struct WarningCase {
  const char* name;
  std::string content;
  const char* kind;
  int node;
  const char* direction;
  std::vector<int> bars;
  bool solved;  // the warning comes with the results, or with the failure
};

std::vector<WarningCase> WarningCases() {
  return {
      {"a load on the pin in x",
       Triangle({}, " 1 \r\n 1 \r\nx, 1 , 500 \r\ny, 3 ,-1000 \r\n"),
       "load-on-support",
       1,
       "x",
       {},
       true},
      {"a load on the roller's fixed y",
       Triangle({}, " 0 \r\n 2 \r\ny, 2 , 70 \r\ny, 3 ,-1000 \r\n"),
       "load-on-support",
       2,
       "y",
       {},
       true},
      {"bar 1 listed again the other way round",
       Triangle({"4 , 0 , 0 , 0"}, kApexLoad),
       "duplicate-bar",
       0,
       "",
       {1, 4},
       true},
      {"a bar from the apex to itself",
       Triangle({"2 , 3 , 2 , 3"}, kApexLoad),
       "zero-length-bar",
       0,
       "",
       {4},
       false},
      // Node 4 hangs on a horizontal bar only: nothing holds its load in y.
      {"a load across the only bar at a node",
       Triangle({"4 , 0 , 6 , 0"}, " 0 \r\n 2 \r\ny, 3 ,-1000 \r\ny, 4 ,-5 \r\n"),
       "load-without-stiffness",
       4,
       "y",
       {},
       false},
  };
}

TEST(Diagnosis, EachWarningFiresOnItsStructureAndTheResultsStayTheSame) {
  const Outcome plain =
      SolveInput(Triangle({}, kApexLoad), InputKind::StructureFile, Precision::Double);
  ASSERT_TRUE(plain.Solved());
  ASSERT_TRUE(plain.diagnosis);
  EXPECT_TRUE(plain.diagnosis->warnings.empty());
  for (const WarningCase& c : WarningCases()) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = SolveInput(c.content, InputKind::StructureFile, Precision::Double);
    ASSERT_TRUE(outcome.diagnosis);
    ASSERT_EQ(outcome.diagnosis->warnings.size(), 1u) << WarningLines(outcome);
    const Warning& w = outcome.diagnosis->warnings[0];
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.node, c.node);
    EXPECT_EQ(w.direction, c.direction);
    EXPECT_EQ(w.bars, c.bars);
    EXPECT_EQ(WarningLines(outcome), "warning: " + w.text + "\n");
    EXPECT_EQ(outcome.Solved(), c.solved) << outcome.failure.message;
  }
  // A load on a fixed direction changes no bar force, only the reaction.
  const Outcome loaded =
      SolveInput(WarningCases()[0].content, InputKind::StructureFile, Precision::Double);
  ASSERT_TRUE(loaded.Solved());
  for (std::size_t i = 0; i < plain.results.front().report.bars.size(); ++i) {
    EXPECT_EQ(loaded.results.front().report.bars[i].force,
              plain.results.front().report.bars[i].force);
  }
  EXPECT_EQ(loaded.results.front().report.nodes[0].rx,
            plain.results.front().report.nodes[0].rx - 500);
}

TEST(Diagnosis, NoExampleHasAWarning) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".kce") continue;
    ++examples;
    for (const Precision precision : {Precision::Double, Precision::Single}) {
      const Outcome outcome = SolveInputFile(entry.path(), InputKind::StructureFile, precision);
      ASSERT_TRUE(outcome.Solved()) << entry.path() << ": " << outcome.failure.message;
      EXPECT_EQ(WarningLines(outcome), "") << entry.path();
    }
  }
  EXPECT_GE(examples, 4);
}

TEST(Diagnosis, StaticsByCount) {
  struct Case {
    std::string content;
    const char* line;
  };
  const Case cases[] = {
      {Triangle({}, kApexLoad), "3 bars + 3 reactions - 2 x 3 nodes = 0: statically determinate"},
      {Triangle({"0 , 0 , 4 , 0"}, kApexLoad),
       "4 bars + 3 reactions - 2 x 3 nodes = 1: indeterminate to degree 1"},
      // Two bars from a pin to a roller in y: the roller slides in x.
      {StructureText({"0 , 0 , 2 , 3", "2 , 3 , 4 , 0"},
                     " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 3 \r\n 0 \r\n 1 \r\ny, 2 ,-1000 \r\n"),
       "2 bars + 3 reactions - 2 x 3 nodes = -1: a mechanism by count"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = SolveInput(c.content, InputKind::StructureFile, Precision::Double);
    ASSERT_TRUE(outcome.diagnosis) << outcome.failure.message;
    EXPECT_EQ(StaticsLine(*outcome.diagnosis), c.line);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunResult {
  int status;
  std::string out, err;
};

RunResult RunWith(const SolveRequest& request, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunSolve(request, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(SolveRun, StandardInputIsReadAsTheFileIs) {
  const fs::path howe = kExamples / "howe.kce";
  for (const std::string format : {"table", "json", "csv"}) {
    SolveRequest request;
    request.format = format;
    request.files = {howe.string()};
    const RunResult fromFile = RunWith(request);
    request.files = {"-"};
    const RunResult fromInput = RunWith(request, ReadFile(howe));
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.out, fromFile.out);
    EXPECT_EQ(fromInput.err, fromFile.err);
  }
  SolveRequest request;
  request.files = {"-"};
  const RunResult empty = RunWith(request, "");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "Input past end of file\n");
}

TEST(SolveRun, SeveralFilesOneAfterAnotherWithTheWorstStatus) {
  const TestFolder dir("solve_run_several");
  const std::string good = (kExamples / "three-bar.kce").string();
  const std::string other = (kExamples / "bracket.kce").string();
  const std::string missing = (dir / "missing.kce").string();
  SolveRequest request;
  request.format = "json";
  request.files = {good, other};
  const RunResult both = RunWith(request);
  EXPECT_EQ(both.status, 0);
  const json list = json::parse(both.out);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["file"], good);
  EXPECT_EQ(list[1]["file"], other);
  // Each document is the one of its file alone, named.
  request.files = {other};
  json alone = json::parse(RunWith(request).out);
  alone["file"] = other;
  EXPECT_EQ(list[1], alone);

  request.files = {good, missing, other};
  const RunResult failed = RunWith(request);
  EXPECT_EQ(failed.status, 1);
  const json withFailure = json::parse(failed.out);
  ASSERT_EQ(withFailure.size(), 3u);
  EXPECT_EQ(withFailure[1]["error"], "File not found");
  EXPECT_EQ(withFailure[2], list[1]);
  EXPECT_EQ(failed.err, missing + ": File not found\n");

  request.format = "table";
  const RunResult table = RunWith(request);
  EXPECT_EQ(table.status, 1);
  const std::string heading =
      missing + "\n" + std::string(missing.size(), '=') + "\n\nFile not found\n";
  EXPECT_NE(table.out.find("\n" + heading), std::string::npos) << table.out;
  EXPECT_EQ(table.out.rfind(good + "\n", 0), 0u);
  EXPECT_NE(table.out.find(other + "\n"), std::string::npos);
}

TEST(SolveRun, AnOutputFileIsReplacedWholeOrLeftAsItWas) {
  const TestFolder dir("solve_run_output");
  const fs::path output = dir / "result.json";
  std::ofstream(output) << "old";
  SolveRequest request;
  request.format = "json";
  request.files = {(kExamples / "howe.kce").string()};
  const RunResult toStdout = RunWith(request);
  request.output = output.string();
  const RunResult toFile = RunWith(request);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(output), toStdout.out);

  // A table of a structure that fails is nothing to write: the file stays.
  std::ofstream(output) << "old";
  request.format = "table";
  request.files = {(dir / "missing.kce").string()};
  EXPECT_EQ(RunWith(request).status, 1);
  EXPECT_EQ(ReadFile(output), "old");

  // A folder that does not exist: the message names the file; nothing is left.
  request.files = {(kExamples / "howe.kce").string()};
  request.output = (dir / "no" / "result.txt").string();
  const RunResult unwritable = RunWith(request);
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err.rfind("cannot write " + request.output + ": Path not found", 0), 0u)
      << unwritable.err;
  EXPECT_FALSE(fs::exists(dir / "no"));

  // CSV: the two tables beside the prefix, nothing else in the folder.
  request.format = "csv";
  request.output = (dir / "howe.csv").string();
  EXPECT_EQ(RunWith(request).status, 0);
  EXPECT_EQ(CsvOutputName(request.output, "nodes"), (dir / "howe-nodes.csv").string());
  EXPECT_TRUE(fs::exists(dir / "howe-nodes.csv"));
  EXPECT_TRUE(fs::exists(dir / "howe-bars.csv"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 3);  // result.json and the two tables
}

TEST(SolveRun, UnitsConvertTheTableButNotTheJson) {
  SolveRequest request;
  request.files = {(kExamples / "howe.kce").string()};
  request.format = "json";
  const std::string si = RunWith(request).out;
  request.units = *ParseUnits("kN,mm");
  EXPECT_EQ(RunWith(request).out, si);
  request.format = "table";
  const std::string table = RunWith(request).out;
  EXPECT_NE(table.find("units: kN, mm, GPa"), std::string::npos) << table;
  // Node 6 at (3, 1.5) m, loaded with -10000 N: 3000 mm, 1500 mm, -10 kN.
  EXPECT_NE(table.find("\n     6  3000          1500         -      0            -10 "),
            std::string::npos)
      << table;
  EXPECT_NE(table.find(" E [GPa] "), std::string::npos);
  EXPECT_NE(table.find(" 210 "), std::string::npos);  // 2.1E+11 Pa
}

TEST(Units, NamesAndPowersOfTen) {
  struct Case {
    const char* text;
    const char* pressure;
    double metres, newtons;  // 1 m and 1 N in the units
  };
  const Case cases[] = {
      {"N,m", "Pa", 1, 1},          {"kN,m", "kPa", 1, 1E-3},     {"N,mm", "MPa", 1000, 1},
      {"kN,mm", "GPa", 1000, 1E-3}, {"MN,mm", "TPa", 1000, 1E-6}, {"kN,cm", "kN/cm2", 100, 1E-3},
      {"N,cm", "N/cm2", 100, 1},    {"MN,m", "MPa", 1, 1E-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto units = ParseUnits(c.text);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->pressure, c.pressure);
    EXPECT_EQ(units->Length(1), c.metres);
    EXPECT_EQ(units->Force(1), c.newtons);
    EXPECT_EQ(units->Length(1.5), 1.5 * c.metres);
  }
  EXPECT_EQ(ParseUnits("kN,mm")->Pressure(2.1E+11), 210);
  EXPECT_EQ(ParseUnits("kN,mm")->Area(0.001), 1000);
  for (const char* bad : {"", "kN", "kN,", "kn,mm", "kN,mm,", "kN;mm", "N, m", "lbf,in"}) {
    EXPECT_FALSE(ParseUnits(bad)) << bad;
  }
}

}  // namespace
}  // namespace truss
