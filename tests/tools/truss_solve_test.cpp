// truss-solve run as a process on structure files written into a folder of the
// test's own: the table and JSON against a hand solution, the single-precision
// output against the program's own solve bit for bit, the help, the usage and
// file errors, the mechanism report, the accuracy figure and warning, and the
// double-precision solve against a dense reference solution.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "support/analysed_truss.h"
#include "support/example_file.h"
#include "support/play.h"
#include "support/png_image.h"
#include "support/reference_solution.h"
#include "support/tool_run.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// truss-solve with these arguments, its standard output and error kept apart.
ToolRun Solve(const std::vector<std::string>& arguments) {
  static const TestFolder dir("truss_solve_runs");
  static int counter = 0;
  return RunTool(fs::path(TRUSS_BINARY_DIR) / "truss-solve", arguments, dir,
                 std::to_string(++counter));
}

std::string Write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

// Standard error without its "warning: " lines.
std::string WithoutWarnings(const std::string& err) {
  std::istringstream in(err);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("warning: ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

double Relative(double actual, double expected, double scale) {
  return std::abs(actual - expected) / scale;
}

// The triangle (0,0)-(4,0), (0,0)-(2,3), (4,0)-(2,3), E 2.1E+11, A .01, a pin at
// (0,0), a roller (fixed in y) at (4,0) and -1000 in y at the apex.  Nodes in order
// of first appearance: 1 = (0,0), 2 = (4,0), 3 = (2,3).
const char* const kTriangle =
    " 2.1E+11 \r\n .01 \r\n 3 \r\n"
    " 0 , 0 , 4 , 0 , 2.1E+11 , .01 \r\n"
    " 0 , 0 , 2 , 3 , 2.1E+11 , .01 \r\n"
    " 4 , 0 , 2 , 3 , 2.1E+11 , .01 \r\n"
    " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 2 \r\n 0 \r\n 1 \r\ny, 3 ,-1000 \r\n";

// Hand solution of the triangle.  Joints: each support carries 500 upwards; at
// the apex 2 F sin = -1000 with sin = 3/sqrt13, so F = -500 sqrt13 / 3 in each
// inclined bar; at (0,0) the bottom bar balances F cos = F 2/sqrt13: +1000/3.
// Displacements: the roller moves by the bottom bar's lengthening F L / EA; the
// apex moves down by sum F^2 L / (P EA) (virtual work with the unit load), and
// sideways by half the roller's movement (symmetry about x = 2 once the bottom bar
// has lengthened).  EA from the file's numbers: in double precision as written,
// in single precision the floats held.
struct HandSolution {
  explicit HandSolution(double stiffness) : ea(stiffness) {}
  double ea;
  double bottom = 1000.0 / 3, inclined = -500 * std::sqrt(13.0) / 3;
  double rollerX = bottom * 4 / ea;
  double apexY = -(bottom * bottom * 4 + 2 * inclined * inclined * std::sqrt(13.0)) / (1000 * ea);
  double apexX = rollerX / 2;
};

struct NodeValues {
  double ux, uy, rx, ry;
};

TEST(TrussSolveOutput, TriangleAgainstTheHandSolutionInBothFormatsAndPrecisions) {
  const TestFolder dir("truss_solve_triangle");
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  for (const char* precision : {"single", "double"}) {
    SCOPED_TRACE(std::string("--precision ") + precision);
    const bool single = std::string(precision) == "single";
    const HandSolution hand(single ? static_cast<double>(2.1E+11f) * static_cast<double>(.01f)
                                   : 2.1E+11 * 0.01);
    const std::vector<double> forces = {hand.bottom, hand.inclined, hand.inclined};
    const std::vector<NodeValues> nodes = {
        {0, 0, 0, 500}, {hand.rollerX, 0, 0, 500}, {hand.apexX, hand.apexY, 0, 0}};
    const double uScale = std::abs(hand.apexY);
    // Single precision: 7 digits, so a few units in the seventh; double: the hand
    // solution's own rounding.
    const double tolerance = single ? 2E-6 : 1E-12;

    const ToolRun j = Solve({"--format", "json", "--precision", precision, file});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.err, "");  // a compact truss: no accuracy warning
    const json r = json::parse(j.out);
    EXPECT_EQ(r["dofCount"], 3);
    ASSERT_EQ(r["bars"].size(), 3u);
    ASSERT_EQ(r["nodes"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const double actual = r["bars"][i]["force"].get<double>();
      EXPECT_LE(Relative(actual, forces[i], 1000), tolerance)
          << "bar " << i + 1 << ": expected " << forces[i] << ", got " << actual;
    }
    for (std::size_t q = 0; q < 3; ++q) {
      const json& n = r["nodes"][q];
      const NodeValues& e = nodes[q];
      const std::map<std::string, std::pair<double, double>> values = {{"ux", {e.ux, uScale}},
                                                                       {"uy", {e.uy, uScale}},
                                                                       {"rx", {e.rx, 1000}},
                                                                       {"ry", {e.ry, 1000}}};
      for (const auto& [field, expected] : values) {
        const double actual = n[field].get<double>();
        EXPECT_LE(Relative(actual, expected.first, expected.second), tolerance)
            << "node " << q + 1 << " " << field << ": expected " << expected.first << ", got "
            << actual;
      }
    }
    ASSERT_TRUE(r["residual"].is_number());
    EXPECT_LT(r["residual"].get<double>(), single ? 1E-5 : 1E-12);
    if (single) {
      ASSERT_TRUE(r["accuracy"].is_number());
      EXPECT_LT(r["accuracy"].get<double>(), 1E-5);
    } else {
      EXPECT_TRUE(r["accuracy"].is_null());
    }

    // The table shows the same values in the number text form.
    const ToolRun t = Solve({"--precision", precision, file});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.out.rfind("Equations: 3   precision: " + std::string(precision) +
                              "   units: N, m, Pa\nStatics: 3 bars + 3 reactions - 2 x 3 nodes = "
                              "0: statically determinate\n",
                          0),
              0u)
        << t.out;
    std::istringstream lines(t.out);
    std::string line;
    while (std::getline(lines, line) && line != "Bars") {
    }
    std::getline(lines, line);  // the headings
    for (std::size_t i = 0; i < 3; ++i) {
      ASSERT_TRUE(std::getline(lines, line));
      std::istringstream cells(line);
      std::vector<std::string> c;
      for (std::string cell; cells >> cell;) c.push_back(cell);
      ASSERT_EQ(c.size(), 10u) << line;
      EXPECT_EQ(c[0], std::to_string(i + 1));
      EXPECT_EQ(c[3], "2.1E+11") << line;
      EXPECT_EQ(c[4], ".01") << line;
      // Single precision in the number text form of the float, double to 7
      // digits of the double.
      const double force = r["bars"][i]["force"].get<double>();
      const double stress = r["bars"][i]["stress"].get<double>();
      if (single) {
        EXPECT_EQ(static_cast<float>(stress),
                  static_cast<float>(static_cast<float>(force) / static_cast<double>(.01f)));
      } else {
        EXPECT_EQ(stress, force / 0.01);
      }
      EXPECT_EQ(c[6],
                Trimmed(single ? NumberText(static_cast<float>(force)) : SignificantText(force)))
          << line;
      EXPECT_EQ(c[9],
                Trimmed(single ? NumberText(static_cast<float>(stress)) : SignificantText(stress)))
          << line;
    }
    EXPECT_NE(t.out.find("\nresidual: "), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("\naccuracy: "), std::string::npos) << t.out;
  }
  // The node rows as the program's number text form writes them.
  const ToolRun t = Solve({file});
  EXPECT_NE(t.out.find("     1  0             0            x y    0             0             0"),
            std::string::npos)
      << t.out;
  EXPECT_NE(t.out.find("\n     3  2             3            -      0            -1000    "),
            std::string::npos)
      << t.out;
}

// --help is written for people: every option with its values, an example and
// the exit statuses, none of the parser's notation; --version one line.
TEST(TrussSolveHelp, HelpAndVersion) {
  const ToolRun help = Solve({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* parserNotation : {"ENUM", "{", "->", "[Option"}) {
    EXPECT_EQ(help.out.find(parserNotation), std::string::npos) << parserNotation;
  }
  for (const char* text : {"--format", "table", "json", "csv", "svg", "--precision", "double",
                           "single", "--units", "kN", "mm", "--output", "--version", "--help",
                           "Example:", "Exit status:", "standard input"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  // "--output -" is standard output, as a FILE of - is standard input.
  const TestFolder dir("truss_solve_help");
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  const ToolRun dash = Solve({"--output", "-", file});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out, Solve({file}).out);
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));

  // A picture to a file: a PDF report with the title asked for.
  const std::string pdf = (dir / "triangle.pdf").string();
  const ToolRun report =
      Solve({"--format", "pdf", "--report", "--title", "Triangle", "--output", pdf, file});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);

  const ToolRun version = Solve({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("truss-solve [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

TEST(TrussSolveErrors, UsageErrorsExitWithTwoAndPrintNothing) {
  const TestFolder dir("truss_solve_usage");
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--format", "xml", file},
      {"--format"},
      {"--precision", "quad", file},
      {"--bogus", file},
      {"--units", "kN", file},
      {"--units", "kN,ft", file},
      {"--format", "svg", file, file},
      {"-", "-"},
      {"--format", "png", file},
      {"--format", "pdf", file},
      {"--report", "--format", "svg", file},
      {"--digits", "0", "--format", "svg", file},
      {"--digits", "many", "--format", "svg", file},
      {"--envelope", file},
      {"--input", "xml", file},
      {"--format", "model", "--input", "json", file},
      // An empty FILE or NAME, as given or after "=", is no standard output nor
      // every case.
      {"--output", "", file},
      {"--output=", file},
      {"--case", "", file},
      {"--case=", "--format", "csv", file},
      {"--format=", "csv", file},
      {"--units=", "kN,mm", file},
      {"--threads", "0", file},
      {"--threads", "-2", file},
      {"--threads", "many", file},
      {"--threads", file},
  };
  for (const auto& arguments : cases) {
    std::string name;
    for (const std::string& a : arguments) name += a + " ";
    SCOPED_TRACE("arguments: " + name);
    const ToolRun run = Solve(arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

// Any --threads gives the output of one thread, to the byte: a lattice whose
// double-precision loops and a wheel whose single-precision sweep run on many.
TEST(TrussSolveOptions, TheThreadsChangeNoByteOfTheOutput) {
  const TestFolder dir("truss_solve_threads");
  const std::string lattice =
      Write(dir / "lattice.kce", testing::StructureFileFor(testing::Lattice(200, 30)));
  for (const std::vector<std::string>& run :
       {std::vector<std::string>{"--format", "json", lattice},
        std::vector<std::string>{"--precision", "single", lattice}}) {
    auto with = [&run](const std::string& threads) {
      std::vector<std::string> arguments = {"--threads", threads};
      arguments.insert(arguments.end(), run.begin(), run.end());
      return Solve(arguments);
    };
    const ToolRun one = with("1");
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* threads : {"2", "5", "16"}) {
      SCOPED_TRACE(std::string("--threads ") + threads + " " + run[run.size() - 2]);
      const ToolRun many = with(threads);
      EXPECT_EQ(many.status, 0) << many.err;
      EXPECT_EQ(many.out, one.out);
    }
  }
}

// The program's waiting threads sleep: started without a wait policy, it runs
// with the passive one and no spinning; a policy given is kept.
TEST(TrussSolveOptions, WaitingThreadsSleepUnlessTheEnvironmentSaysOtherwise) {
#ifndef _OPENMP
  GTEST_SKIP() << "built without OpenMP";
#endif
  const TestFolder dir("truss_solve_wait");
  const std::string program = (fs::path(TRUSS_BINARY_DIR) / "truss-solve").string();
  auto settings = [&](const std::string& policy) {
    std::vector<std::string> arguments = {"-u", "OMP_WAIT_POLICY", "-u", "GOMP_SPINCOUNT",
                                          "OMP_DISPLAY_ENV=verbose"};
    if (!policy.empty()) arguments.push_back("OMP_WAIT_POLICY=" + policy);
    arguments.insert(arguments.end(), {program, "--version"});
    return RunTool("/usr/bin/env", arguments, dir, policy);
  };
  const ToolRun unset = settings("");
  EXPECT_EQ(unset.status, 0) << unset.err;
  EXPECT_EQ(unset.out, Solve({"--version"}).out);  // printed once, by the run started again
  EXPECT_NE(unset.err.find("GOMP_SPINCOUNT = '0'"), std::string::npos) << unset.err;
  const ToolRun active = settings("active");
  EXPECT_NE(active.err.find("OMP_WAIT_POLICY = 'ACTIVE'"), std::string::npos) << active.err;
  EXPECT_EQ(active.err.find("GOMP_SPINCOUNT = '0'"), std::string::npos) << active.err;
}

// "--title=" is the empty title, as --title "" is, and the next argument stays
// an option; the empty title leaves the title line out.
TEST(TrussSolveOptions, AnEmptyValueAfterAnEqualsSignIsTheValue) {
  const TestFolder dir("truss_solve_empty_value");
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  const ToolRun equals = Solve({"--title=", "--format", "svg", file});
  EXPECT_EQ(equals.status, 0) << equals.err;
  const ToolRun quoted = Solve({"--title", "", "--format", "svg", file});
  EXPECT_EQ(quoted.status, 0) << quoted.err;
  EXPECT_EQ(equals.out, quoted.out);
  EXPECT_NE(quoted.out, Solve({"--format", "svg", file}).out);  // titled with the file's name
  EXPECT_NE(quoted.out, Solve({"--title", "--format", "--format", "svg", file}).out);
  EXPECT_NE(quoted.out.find("<svg"), std::string::npos);
  // After "--" an argument ending in "=" is a FILE.
  const ToolRun files = Solve({"--", "--title="});
  EXPECT_EQ(files.status, 1);
  EXPECT_EQ(files.err, "File not found\n");
}

// A file beyond what truss-solve reads is too large, with the limit; not "Out
// of memory", which would send the user looking for memory.
TEST(TrussSolveErrors, AFileTooLargeIsToldWithTheLimit) {
  const TestFolder dir("truss_solve_large");
  const fs::path path = dir / "huge.kce";
  Write(path, "");
  fs::resize_file(path, (std::uintmax_t{256} << 20) + 1);  // sparse: takes no room
  for (const char* format : {"table", "json", "model"}) {
    SCOPED_TRACE(format);
    const ToolRun run = Solve({"--format", format, path.string()});
    EXPECT_EQ(run.status, 1);
    const std::string message = "File too large (the limit is 256 MB)";
    EXPECT_EQ(run.err, message + "\n");
    if (std::string(format) == "json") {
      EXPECT_EQ(json::parse(run.out)["error"], message);
    }
  }
}

// A model named NAME.JSON (any case) is read as a model, and an output prefix
// NAME.CSV loses its ".CSV" as NAME.csv its ".csv".
TEST(TrussSolveFiles, TheKindOfAFileIsToldByItsNameInAnyCase) {
  const TestFolder dir("truss_solve_case");
  const fs::path roof = fs::path(TRUSS_SOURCE_DIR) / "examples" / "roof-cases.json";
  const ToolRun lower = Solve({"--format", "json", roof.string()});
  ASSERT_EQ(lower.status, 0) << lower.err;
  for (const char* name : {"ROOF.JSON", "roof.Json"}) {
    SCOPED_TRACE(name);
    fs::copy_file(roof, dir / name);
    const ToolRun run = Solve({"--format", "json", (dir / name).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["cases"], json::parse(lower.out)["cases"]);
  }
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  const ToolRun csv = Solve({"--format", "csv", "--output", (dir / "run.CSV").string(), file});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_TRUE(fs::exists(dir / "run-nodes.csv"));
  EXPECT_TRUE(fs::exists(dir / "run-bars.csv"));
}

TEST(TrussSolveErrors, FileErrorsGiveTheProgramsMessageAndExitOne) {
  const TestFolder dir("truss_solve_files");
  struct Case {
    const char* name;
    const char* content;  // nullptr: no such file
    const char* message;
  };
  const std::vector<Case> cases = {
      {"missing.kce", nullptr, "File not found"},
      {"short.kce", " 2.1E+11 \r\n 1 \r\n 2 \r\n 0 , 0 , 4 , 3 ", "Input past end of file"},
      {"empty.kce", "", "Input past end of file"},
      {"zero.kce",
       " 2.1E+11 \r\n 1 \r\n 1 \r\n 1 , 1 , 1 , 1 , 2.1E+11 , 1 \r\n 0 \r\n 0 \r\n 0 \r\n",
       "Division by zero"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    if (c.content != nullptr) Write(path, c.content);
    for (const char* format : {"table", "json", "svg"}) {
      for (const char* precision : {"single", "double"}) {
        SCOPED_TRACE(std::string(c.name) + " --format " + format + " --precision " + precision);
        const ToolRun run = Solve({"--format", format, "--precision", precision, path.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(WithoutWarnings(run.err), std::string(c.message) + "\n");
        if (std::string(format) == "json") {
          EXPECT_EQ(json::parse(run.out)["error"], c.message) << run.out;
        } else {
          EXPECT_EQ(run.out, "");
        }
      }
    }
  }
}

// Results that cannot be written out are an error with the program's message.
TEST(TrussSolveErrors, AFullDiskIsAnErrorWithAMessage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const TestFolder dir("truss_solve_full");
  const std::string file = Write(dir / "triangle.kce", kTriangle);
  for (const char* format : {"table", "json", "svg"}) {
    SCOPED_TRACE(format);
    const std::string command = ShellQuoted(std::string(TRUSS_BINARY_DIR) + "/truss-solve") +
                                " --format " + format + " " + ShellQuoted(file) + " >/dev/full 2>" +
                                ShellQuoted((dir / "err").string());
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(ReadFile(dir / "err"), "Disk full\n");
  }
}

// A model's results go out as its solve makes them; one whose solve fails after
// its first case was written leaves its failure alone, in the place of its
// document among the others', to standard output and to an output file alike.
TEST(TrussSolveFiles, AModelFailingAfterItsFirstCaseLeavesOnlyItsFailure) {
  const TestFolder dir("truss_solve_streamed");
  const std::string model = R"({"defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
              {"name": "C", "x": 2, "y": 2}],
    "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}],
    "loadCases": [{"name": "small", "loads": [{"node": "C", "y": -1000}]},
                  {"name": "wind", "loads": [{"node": "C", "x": XLOAD}]}],
    "combinations": [{"name": "ULS", "factors": {"small": 1.35, "wind": 1.5}}]})";
  auto with = [&model](const std::string& load, const std::string& modulus) {
    std::string text = model;
    text.replace(text.find("XLOAD"), 5, load);
    text.replace(text.find("2.1e11"), 6, modulus);
    return text;
  };
  const std::string good = Write(dir / "good.json", with("500", "2.1e11"));
  // Its second case's displacements overflow.
  const std::string bad = Write(dir / "bad.json", with("1e300", "1e-30"));
  for (const char* format : {"json", "table", "csv"}) {
    SCOPED_TRACE(format);
    const ToolRun out = Solve({"--format", format, good, bad, good});
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("bad.json: Overflow"), std::string::npos) << out.err;
    if (std::string(format) == "json") {
      const nlohmann::json list = nlohmann::json::parse(out.out);
      ASSERT_EQ(list.size(), 3u) << out.out;
      EXPECT_EQ(list[0]["cases"].size(), 2u);
      EXPECT_EQ(list[1]["error"], "Overflow");
      EXPECT_FALSE(list[1].contains("cases"));
      EXPECT_EQ(list[2], list[0]);
    } else if (std::string(format) == "table") {
      // The bad model's part, from its name to the next model's.
      const std::size_t from = out.out.find("bad.json\n");
      ASSERT_NE(from, std::string::npos) << out.out;
      const std::string part = out.out.substr(from, out.out.find("good.json\n", from) - from);
      EXPECT_NE(part.find("\nOverflow\n"), std::string::npos) << part;
      EXPECT_EQ(part.find("Case "), std::string::npos) << part;
    } else {
      // Three results of each good model, none of the bad one.
      EXPECT_EQ(out.out.find("bad.json"), std::string::npos) << out.out;
    }
    if (std::string(format) == "csv") continue;
    const fs::path file = dir / (std::string("out.") + format);
    const ToolRun written = Solve({"--format", format, "--output", file.string(), good, bad, good});
    EXPECT_EQ(written.status, 1);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(ReadFile(file), out.out);
  }
}

// The rank of a symmetric matrix by Gaussian elimination with full pivoting,
// entries below 1E-9 of the largest counted as zero.
int Rank(std::vector<std::vector<double>> m) {
  double largest = 0;
  for (const auto& row : m) {
    for (double v : row) largest = std::max(largest, std::abs(v));
  }
  const std::size_t rows = m.size(), columns = rows == 0 ? 0 : m[0].size();
  int rank = 0;
  std::vector<bool> used(columns, false);
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t best = columns;
    for (std::size_t c = 0; c < columns; ++c) {
      if (!used[c] && (best == columns || std::abs(m[r][c]) > std::abs(m[r][best]))) best = c;
    }
    if (best == columns || !(std::abs(m[r][best]) > 1E-9 * largest)) continue;
    used[best] = true;
    ++rank;
    for (std::size_t k = r + 1; k < rows; ++k) {
      const double f = m[k][best] / m[r][best];
      for (std::size_t c = 0; c < columns; ++c) m[k][c] -= f * m[r][c];
    }
  }
  return rank;
}

struct MechanismCase {
  const char* name;
  Truss truss;
};

TrussPoint At(float x, float y, bool fixedX = false, bool fixedY = false, float loadY = 0) {
  return TrussPoint{x, y, fixedX, fixedY, 0, loadY};
}

std::vector<MechanismCase> MechanismCases() {
  std::vector<MechanismCase> cases;
  // Two bars on a pin and a roller: the apex and the roller move together.
  cases.push_back({"two-bar pin and roller",
                   {{At(0, 0, true, true), At(4, 3, false, false, -1000), At(8, 0, false, true)},
                    {{0, 1}, {1, 2}}}});
  // One bar on a pin, its other end free.
  cases.push_back(
      {"free bar end", {{At(0, 0, true, true), At(2, 0, false, false, -1000)}, {{0, 1}}}});
  // A square frame without a diagonal on two pins: it sways.
  cases.push_back(
      {"square without diagonal",
       {{At(0, 0, true, true), At(3, 0, true, true), At(3, 3, false, false, -1000), At(0, 3)},
        {{0, 1}, {1, 2}, {2, 3}, {3, 0}}}});
  // A rigid triangle with a bar hanging from its apex, listed first, so that the
  // equations of the loose end come first and the triangle's after them.
  cases.push_back(
      {"loose bar first",
       {{At(2, 3), At(5, 4, false, false, -1000), At(0, 0, true, true), At(4, 0, false, true)},
        {{0, 1}, {2, 3}, {2, 0}, {3, 0}}}});
  // A triangle on a pin and a roller that rolls along the bar to the pin: it turns.
  cases.push_back({"roller along the base",
                   {{At(0, 0, true, true), At(4, 0, true, false), At(2, 3, false, false, -1000)},
                    {{0, 1}, {0, 2}, {1, 2}}}});
  return cases;
}

TEST(TrussSolveMechanism, NamesANodeThatCanReallyMove) {
  const TestFolder dir("truss_solve_mechanism");
  for (const MechanismCase& c : MechanismCases()) {
    SCOPED_TRACE(c.name);
    const std::string file = Write(dir / "m.kce", StructureFileFor(c.truss));
    const TrussTables tables = MakeTables(c.truss);
    for (const char* precision : {"single", "double"}) {
      SCOPED_TRACE(std::string("--precision ") + precision);
      const ToolRun j = Solve({"--format", "json", "--precision", precision, file});
      EXPECT_EQ(j.status, 1);
      const json r = json::parse(j.out);
      ASSERT_TRUE(r.contains("node") && r.contains("direction")) << j.out;
      EXPECT_EQ(r["error"], "Je to linearne zavisle");
      const int node = r["node"].get<int>();
      const std::string direction = r["direction"].get<std::string>();
      ASSERT_TRUE(node >= 1 && node <= tables.nodes.nodeCount) << j.out;
      ASSERT_TRUE(direction == "x" || direction == "y") << j.out;
      const std::string lines = "Je to linearne zavisle\nmechanism: node " + std::to_string(node) +
                                " can move in " + direction + " without resistance\n";
      EXPECT_EQ(WithoutWarnings(j.err), lines);

      // The direction is free, and some motion that strains no bar moves it: the
      // unit load on it is not in the range of the stiffness matrix.
      const int equation = direction == "x" ? tables.numbering.dofX[static_cast<std::size_t>(node)]
                                            : tables.numbering.dofY[static_cast<std::size_t>(node)];
      ASSERT_NE(equation, 0) << "node " << node << " is supported in " << direction;
      std::vector<std::vector<double>> k = DenseStiffness(tables);
      const int rank = Rank(k);
      std::vector<double> unit(k.size(), 0.0);
      double largest = 0;  // the unit load at the matrix's own scale
      for (std::size_t i = 0; i < k.size(); ++i) largest = std::max(largest, k[i][i]);
      unit[static_cast<std::size_t>(equation - 1)] = largest;
      k.push_back(unit);
      EXPECT_EQ(Rank(k), rank + 1) << "node " << node << " cannot move in " << direction;

      for (const char* format : {"table", "svg"}) {
        const ToolRun t = Solve({"--format", format, "--precision", precision, file});
        EXPECT_EQ(t.status, 1) << format;
        EXPECT_EQ(t.out, "") << format;
        EXPECT_EQ(WithoutWarnings(t.err), lines) << format;
      }
    }
  }
}

// The two bars of the structure file's example on a pin and a roller: the roller,
// node 3, slides in x.
TEST(TrussSolveMechanism, TheExampleFileNamesNode3InX) {
  const TestFolder dir("truss_solve_example");
  const std::string file = Write(dir / "two-bars.kce", kExampleFile);
  const ToolRun j = Solve({"--format", "json", file});
  EXPECT_EQ(j.status, 1);
  const json r = json::parse(j.out);
  EXPECT_EQ(r["error"], "Je to linearne zavisle");
  EXPECT_EQ(r["node"], 3);
  EXPECT_EQ(r["direction"], "x");
  const ToolRun t = Solve({file});
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, "Je to linearne zavisle\nmechanism: node 3 can move in x without resistance\n");
}

// What reading the loads noted reaches standard error, in line order, and the
// JSON's warnings with their members, for a structure file and a model alike.
TEST(TrussSolveWarnings, ReadingWarningsGoToStandardErrorAndTheJson) {
  const TestFolder dir("truss_solve_warnings");
  std::string triangle = kTriangle;
  triangle.replace(triangle.find(" 0 \r\n 1 \r\ny, 3 ,-1000"), std::string::npos,
                   " 0 \r\n 3 \r\ny, 3 ,-1000 \r\ny, 9 ,-50 \r\ny, 3 ,-400 \r\n");
  const std::string file = Write(dir / "loads.kce", triangle);
  const std::string model = Write(dir / "model.json", R"({
    "defaults": {"E": 2.1e11, "A": 0.01},
    "nodes": [{"name": "pin", "x": 0, "y": 0, "fix": "xy"},
              {"name": "roller", "x": 4, "y": 0, "fix": "y"}, {"name": "apex", "x": 2, "y": 3}],
    "bars": [{"from": "pin", "to": "roller"}, {"from": "pin", "to": "apex"},
             {"from": "roller", "to": "apex"}],
    "loadCases": [{"name": "dead", "loads": [{"node": "apex", "y": -1000}]},
                  {"name": "snow", "loads": [{"node": "apex"}]}]})");
  struct Case {
    std::string file, err;
    json warnings;
  };
  const Case cases[] = {
      {file,
       "warning: load line 2: there is no node 9 (the nodes are 1 to 3): its load of -50 is "
       "applied to nothing\n"
       "warning: node 3: load lines 1 and 3 load it in y: only the last counts, -400 (the loads "
       "are not added)\n",
       json::parse(R"([{"kind": "load-on-missing-node", "direction": "y"},
                       {"kind": "load-repeated", "node": 3, "direction": "y"}])")},
      {model,
       "warning: case \"snow\": node \"apex\": loads[0] has neither x nor y and loads nothing\n",
       json::parse(R"([{"kind": "load-without-direction", "node": 3}])")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun t = Solve({c.file});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.err, c.err);
    EXPECT_EQ(t.out.find("warning"), std::string::npos) << t.out;
    const ToolRun j = Solve({"--format", "json", c.file});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(j.err, c.err);
    json warnings = json::parse(j.out)["warnings"];
    std::string lines;
    for (json& w : warnings) {
      lines += "warning: " + w["text"].get<std::string>() + "\n";
      w.erase("text");
    }
    EXPECT_EQ(lines, c.err);
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST(TrussSolveAccuracy, SlenderLatticeWarnsAndCompactTrussDoesNot) {
  const TestFolder dir("truss_solve_accuracy");
  const std::string slender = Write(dir / "slender.kce", StructureFileFor(Lattice(200, 2)));
  const ToolRun j = Solve({"--format", "json", "--precision", "single", slender});
  ASSERT_EQ(j.status, 0) << j.err;
  const json r = json::parse(j.out);
  ASSERT_TRUE(r["accuracy"].is_number()) << r["accuracy"];
  EXPECT_GT(r["accuracy"].get<double>(), 1E-3);
  EXPECT_NE(j.err.find("warning: "), std::string::npos) << j.err;
  EXPECT_NE(j.err.find("leave out --precision single"), std::string::npos) << j.err;
  ASSERT_EQ(r["warnings"].size(), 1u);
  EXPECT_EQ(r["warnings"][0]["kind"], "accuracy");
  // The warning names the figure, as the number text form writes it.
  const std::string figure = Trimmed(NumberText(static_cast<float>(r["accuracy"].get<double>())));
  EXPECT_NE(j.err.find(" " + figure + " "), std::string::npos) << figure << "\n" << j.err;
  const ToolRun t = Solve({"--precision", "single", slender});
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.err, j.err);

  // The double-precision solve of the same lattice needs no warning and balances.
  const ToolRun d = Solve({"--format", "json", slender});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(d.err, "");
  EXPECT_LT(json::parse(d.out)["residual"].get<double>(), 1E-6);

  const std::string compact = Write(dir / "compact.kce", StructureFileFor(Lattice(4, 2)));
  const ToolRun c = Solve({"--format", "json", "--precision", "single", compact});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  EXPECT_LT(json::parse(c.out)["accuracy"].get<double>(), 1E-3);
}

TEST(TrussSolveAccuracy, DoublePrecisionAgreesWithADenseReferenceSolve) {
  const TestFolder dir("truss_solve_reference");
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 6; ++trial) {
    const int points = 4 + 7 * trial;
    const std::string name =
        "trial " + std::to_string(trial) + " (" + std::to_string(points) + " points)";
    SCOPED_TRACE(name);
    const Truss truss = RandomRigidTruss(random, points);
    const TrussTables tables = MakeTables(truss);
    // The double solve takes the file's numbers as written.
    const ReferenceSolution reference = ReferenceSolve(tables, Numbers::AsWritten);
    ASSERT_EQ(reference.force.size(), static_cast<std::size_t>(tables.bars.n + 1));
    const std::string file = Write(dir / "random.kce", StructureFileFor(truss));

    const ToolRun run = Solve({"--format", "json", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const json r = json::parse(run.out);
    ASSERT_EQ(r["bars"].size(), static_cast<std::size_t>(tables.bars.n));
    ASSERT_EQ(r["nodes"].size(), static_cast<std::size_t>(tables.nodes.nodeCount));
    double largestForce = 0, largestU = 0;
    for (int i = 1; i <= tables.bars.n; ++i) {
      largestForce = std::max(largestForce, std::abs(reference.force[static_cast<std::size_t>(i)]));
    }
    for (int q = 1; q <= tables.nodes.nodeCount; ++q) {
      largestU = std::max({largestU, std::abs(reference.ux[static_cast<std::size_t>(q)]),
                           std::abs(reference.uy[static_cast<std::size_t>(q)])});
    }
    for (int i = 1; i <= tables.bars.n; ++i) {
      const double expected = reference.force[static_cast<std::size_t>(i)];
      const double actual = r["bars"][static_cast<std::size_t>(i - 1)]["force"].get<double>();
      EXPECT_LE(Relative(actual, expected, largestForce), 1E-9)
          << "bar " << i << ": expected " << expected << ", got " << actual;
    }
    for (int q = 1; q <= tables.nodes.nodeCount; ++q) {
      const json& n = r["nodes"][static_cast<std::size_t>(q - 1)];
      const double ex = reference.ux[static_cast<std::size_t>(q)];
      const double ey = reference.uy[static_cast<std::size_t>(q)];
      EXPECT_LE(Relative(n["ux"].get<double>(), ex, largestU), 1E-9)
          << "node " << q << " ux: expected " << ex << ", got " << n["ux"];
      EXPECT_LE(Relative(n["uy"].get<double>(), ey, largestU), 1E-9)
          << "node " << q << " uy: expected " << ey << ", got " << n["uy"];
    }
    EXPECT_LT(r["residual"].get<double>(), 1E-10);

    // The program's own single-precision solve balances the loads nearly as well.
    const ToolRun single = Solve({"--format", "json", file});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_LT(json::parse(single.out)["residual"].get<double>(), 1E-4);
  }
}

// The default output is the program's own single-precision solve: every force,
// axial displacement and node displacement in the JSON reads back to the very
// float Analyse gives for the same bars and nodes, as the program's solution
// stage calls it (nothing of truss-solve's reading or reporting in between).
// The residual and the accuracy figure agree with values computed here from the
// dense stiffness and the reference solve.
TEST(TrussSolveOutput, SingleIsTheProgramsSolveBitForBitWithCheckedFigures) {
  const TestFolder dir("truss_solve_bits");
  std::mt19937 random(31);
  for (int trial = 0; trial < 8; ++trial) {
    const int points = 3 + 5 * trial;
    SCOPED_TRACE("trial " + std::to_string(trial) + " (" + std::to_string(points) + " points)");
    const Truss truss = RandomRigidTruss(random, points);
    const AnalysedTruss solved = Analysed(truss);
    ASSERT_TRUE(solved.Solved()) << "refused at equation " << solved.FailedEquation();

    const ToolRun run = Solve({"--format", "json", "--precision", "single",
                               Write(dir / "t.kce", StructureFileFor(truss))});
    ASSERT_EQ(run.status, 0) << run.err;
    const json r = json::parse(run.out);
    ASSERT_EQ(r["bars"].size(), static_cast<std::size_t>(solved.bars.n));
    ASSERT_EQ(r["nodes"].size(), static_cast<std::size_t>(solved.nodes.nodeCount));
    auto same = [](const json& value, float expected) {
      const float read = static_cast<float>(value.get<double>());
      return std::memcmp(&read, &expected, sizeof read) == 0;
    };
    for (int i = 1; i <= solved.bars.n; ++i) {
      const json& bar = r["bars"][static_cast<std::size_t>(i - 1)];
      EXPECT_TRUE(same(bar["force"], solved.solver.barForce[i])) << "bar " << i << " " << bar;
      EXPECT_TRUE(same(bar["u1"], solved.solver.axialU1[i])) << "bar " << i << " " << bar;
      EXPECT_TRUE(same(bar["u2"], solved.solver.axialU2[i])) << "bar " << i << " " << bar;
    }
    for (int q = 1; q <= solved.nodes.nodeCount; ++q) {
      const json& node = r["nodes"][static_cast<std::size_t>(q - 1)];
      ASSERT_TRUE(same(node["x"], solved.nodes.nodeX[q]) && same(node["y"], solved.nodes.nodeY[q]))
          << "node " << q << " " << node;
      EXPECT_TRUE(
          same(node["ux"], solved.DisplacementAt(solved.nodes.nodeX[q], solved.nodes.nodeY[q], 0)))
          << "node " << q << " " << node;
      EXPECT_TRUE(
          same(node["uy"], solved.DisplacementAt(solved.nodes.nodeX[q], solved.nodes.nodeY[q], 1)))
          << "node " << q << " " << node;
    }

    // ||K u - f|| / ||f|| of the reported displacements, from the dense stiffness.
    // The JSON holds floats as the shortest texts that read back to them.
    const TrussTables tables = MakeTables(truss);
    const std::vector<std::vector<double>> k = DenseStiffness(tables);
    std::vector<double> u(k.size(), 0.0), f(k.size(), 0.0);
    for (int q = 1; q <= tables.nodes.nodeCount; ++q) {
      const json& node = r["nodes"][static_cast<std::size_t>(q - 1)];
      const int dx = tables.numbering.dofX[static_cast<std::size_t>(q)];
      const int dy = tables.numbering.dofY[static_cast<std::size_t>(q)];
      if (dx != 0) {
        u[static_cast<std::size_t>(dx - 1)] = node["ux"].get<float>();
        f[static_cast<std::size_t>(dx - 1)] = node["loadX"].get<float>();
      }
      if (dy != 0) {
        u[static_cast<std::size_t>(dy - 1)] = node["uy"].get<float>();
        f[static_cast<std::size_t>(dy - 1)] = node["loadY"].get<float>();
      }
    }
    double residual2 = 0, load2 = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
      double ku = 0;
      for (std::size_t j = 0; j < k.size(); ++j) ku += k[i][j] * u[j];
      residual2 += (ku - f[i]) * (ku - f[i]);
      load2 += f[i] * f[i];
    }
    if (load2 > 0) {
      const double residual = std::sqrt(residual2 / load2);
      EXPECT_NEAR(r["residual"].get<double>(), residual, 1E-6 * residual + 1E-15);
    }

    // The accuracy figure: the largest difference from the reference forces over
    // the largest reference force.
    const ReferenceSolution reference = ReferenceSolve(tables);
    double difference = 0, largest = 0;
    for (int i = 1; i <= tables.bars.n; ++i) {
      const double exact = reference.force[static_cast<std::size_t>(i)];
      difference = std::max(
          difference,
          std::abs(r["bars"][static_cast<std::size_t>(i - 1)]["force"].get<float>() - exact));
      largest = std::max(largest, std::abs(exact));
    }
    if (largest > 0) {
      EXPECT_NEAR(r["accuracy"].get<double>(), difference / largest, 1E-3 * difference / largest);
    }
  }
}

// With too little memory a run ends with "Out of memory" and status 1, wherever
// the memory runs out (reading, solving or writing the results), or it succeeds;
// it never stops by a signal.  Under the sanitizers, which reserve far more
// address space than any limit here, there is nothing to try.
TEST(TrussSolveMemory, TooLittleMemoryIsToldWhereverItRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory takes more than the limits tried";
#else
  const TestFolder dir("truss_solve_memory");
  const std::string file = Write(dir / "lattice.kce", StructureFileFor(Lattice(250, 25)));
  const std::string program = (fs::path(TRUSS_BINARY_DIR) / "truss-solve").string();
  int failed = 0, solved = 0;
  auto limited = [&program](int megabytes, const std::string& arguments) {
    return "ulimit -v " + std::to_string(megabytes * 1024) + "; OMP_NUM_THREADS=1 exec " +
           ShellQuoted(program) + " " + arguments;
  };
  // The least address space in which the program's libraries load (the sparse
  // factorization's BLAS and LAPACK among them, whichever the machine has):
  // below it a run cannot start at all.
  int least = 16;
  for (; least < 256; least += 2) {
    if (RunTool("/bin/sh", {"-c", limited(least, "--version")}, dir, "version").status == 0) break;
  }
  ASSERT_LT(least, 256) << "the program does not start in 256 MB";
  // Steps of 1 MB from there to more than enough: some limit falls in each
  // phase of the run, the document held for the output file among them.
  for (int megabytes = least; megabytes <= least + 48; ++megabytes) {
    for (const char* format : {"json", "csv"}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB, " + format);
      const std::string output = (dir / ("out-" + std::to_string(megabytes))).string();
      const std::string script =
          limited(megabytes, std::string("--format ") + format + " --output " +
                                 ShellQuoted(output) + " " + ShellQuoted(file));
      const ToolRun run =
          RunTool("/bin/sh", {"-c", script}, dir, std::to_string(megabytes) + format);
      ASSERT_NE(run.status, -1) << "stopped by a signal: " << run.err.substr(0, 400);
      if (run.status == 0) {
        ++solved;
        continue;
      }
      ++failed;
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Out of memory"), std::string::npos) << run.err.substr(0, 400);
    }
  }
  // The limits reach from too little to enough.
  EXPECT_GT(failed, 0);
  EXPECT_GT(solved, 0);
#endif
}

}  // namespace
}  // namespace truss::testing
