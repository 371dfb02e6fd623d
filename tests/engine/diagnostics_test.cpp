// The warnings of what a structure file's load list and a model's loads, bars
// and defaults hold that a user most likely did not mean, through the one
// solve: each on a small structure made to show it, with its kind, its node or
// bar and its text, the results those of the input as the solve takes it, and
// none of them on the examples.

#include "engine/diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/model_solve.h"

namespace truss {
namespace {

namespace fs = std::filesystem;

// Read only by the last test, which walks it with a directory iterator; the iterator throws if the
// directory does not exist.
const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

// The triangle (0,0)-(4,0)-(2,3): nodes 1 (0,0) pinned, 2 (4,0) on a roller in
// y, 3 (2,3); bar 2's E and A as given, the others 2.1E+11 and .01; `loads` the
// load list after the supports.
std::string Triangle(const std::string& loads, const std::string& bar2 = "2.1E+11 , .01") {
  // A bar's line holds the coordinates of its two ends, then E and A. The text of `bar2` goes in
  // unchanged after the second bar's coordinates, so a case can give a number in any spelling,
  // such as "-.01". `loads` closes the file and must bring its own counts and line ends.
  return " 2.1E+11 \r\n .01 \r\n 3 \r\n"
         " 0 , 0 , 4 , 0 , 2.1E+11 , .01 \r\n"
         " 0 , 0 , 2 , 3 , " +
         bar2 +
         " \r\n"
         " 4 , 0 , 2 , 3 , 2.1E+11 , .01 \r\n"
         " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 2 \r\n" +
         loads;
}

// Two counts come before the load lines, and in the lists of this file they add up to the number
// of lines: 0 and 1 for the single line here, 6 and 1 for a list of seven.
const std::string kApexLoad = " 0 \r\n 1 \r\ny, 3 ,-1000 \r\n";

// The same triangle as a model of named nodes, its defaults, bars and cases as
// given.
std::string TriangleModel(const std::string& defaults, const std::string& bars,
                          const std::string& cases) {
  // The three arguments are pasted in as they are, so each must be a complete JSON value: an
  // object for `defaults`, arrays for `bars` and `cases`. The order of the nodes gives the numbers
  // the warnings are checked against: pin 1, roller 2, apex 3.
  return R"({"defaults": )" + defaults +
         R"(, "nodes": [{"name": "pin", "x": 0, "y": 0, "fix": "xy"},
                        {"name": "roller", "x": 4, "y": 0, "fix": "y"},
                        {"name": "apex", "x": 2, "y": 3}],
           "bars": )" +
         bars + R"(, "loadCases": )" + cases + "}";
}

// The same E and A as the bars of the structure file's triangle have unless a case changes bar 2.
const std::string kDefaults = R"({"E": 2.1e11, "A": 0.01})";
// No bar gives an E or A of its own, so all three take the defaults. They have no names either,
// and a warning then calls such a bar by its number, counted from 1 in this order.
const std::string kBars =
    R"([{"from": "pin", "to": "roller"}, {"from": "pin", "to": "apex"},
        {"from": "roller", "to": "apex"}])";
// The load of kApexLoad, written as a named case.
const std::string kCases = R"([{"name": "dead", "loads": [{"node": "apex", "y": -1000}]}])";

// One warning as the test demands it, compared field by field for equality. A field that does not
// apply stays empty: no bars for a load's warning, no direction for a bar's.
struct Expected {
  const char* kind;
  // 0 where the load reaches no existing node, and also for warnings about a bar.
  int node;
  // Empty where the input gives no direction or an unknown one, as for "X", and for warnings about
  // a bar.
  const char* direction;
  // Bar numbers counted from 1, also where the text calls the bar by its name.
  std::vector<int> bars;
  // The whole text, so a change of wording or of number format in the warnings has to be made here
  // too: -0.02 in a model is expected as "-.02".
  std::string text;
};

// One input with all its expected warnings in their order; a missing, extra or reordered one fails
// the case.
struct Case {
  const char* name;
  InputKind input;
  std::string content;
  std::vector<Expected> warnings;
  // An input the solve must take this one as, to the bit; empty for none.
  std::string meant;
};

// Lines are counted within the load list from 1, not within the file. A node number is rounded
// before it is looked up, a half to the even neighbour: 3.5 becomes 4, which three nodes do not
// have, so the warning has node 0 and the load is dropped; 2.5 becomes 2, which exists, so the
// load of 20 counts there and the warning has node 2. Both texts quote the number as it was
// written.
std::vector<Case> Cases() {
  const auto file = InputKind::StructureFile;
  const auto model = InputKind::Json;
  // The negative moduli and areas leave `meant` empty, because the solve uses those values as
  // given and there is no other input to compare with. For the mixed list it keeps one line: node
  // 7 is dropped, -400 replaces -1000 in y, and in x the last line's 0 replaces 8, which equals no
  // load in x at all.
  return {
      {"a load on node 9 of three",
       file,
       Triangle(" 0 \r\n 2 \r\ny, 3 ,-1000 \r\ny, 9 ,-50 \r\n"),
       {{"load-on-missing-node",
         0,
         "y",
         {},
         "load line 2: there is no node 9 (the nodes are 1 to 3): its load of -50 is applied to "
         "nothing"}},
       Triangle(kApexLoad)},
      {"a load on node 0",
       file,
       Triangle(" 1 \r\n 1 \r\nx, 0 , 20 \r\ny, 3 ,-1000 \r\n"),
       {{"load-on-missing-node",
         0,
         "x",
         {},
         "load line 1: there is no node 0 (the nodes are 1 to 3): its load of 20 is applied to "
         "nothing"}},
       Triangle(kApexLoad)},
      {"a node number that rounds to the even node beyond the last",
       file,
       Triangle(" 0 \r\n 2 \r\ny, 3 ,-1000 \r\ny, 3.5 ,-50 \r\n"),
       {{"load-on-missing-node",
         0,
         "y",
         {},
         "load line 2: there is no node 3.5 (the nodes are 1 to 3): its load of -50 is applied "
         "to nothing"}},
       Triangle(kApexLoad)},
      {"a node number that is no whole number",
       file,
       Triangle(" 1 \r\n 1 \r\nx, 2.5 , 20 \r\ny, 3 ,-1000 \r\n"),
       {{"load-on-missing-node",
         2,
         "x",
         {},
         "load line 1: the node number 2.5 is no whole number: its load of 20 in x goes to node "
         "2, the nearest (a half to the even one)"}},
       Triangle(" 1 \r\n 1 \r\nx, 2 , 20 \r\ny, 3 ,-1000 \r\n")},
      {"a capital X",
       file,
       Triangle(" 0 \r\n 2 \r\ny, 3 ,-1000 \r\nX, 3 ,-50 \r\n"),
       {{"load-direction-unknown",
         3,
         "",
         {},
         R"(load line 2: the direction "X" is neither x nor y: its load of -50 at node 3 is )"
         "applied to nothing"}},
       Triangle(kApexLoad)},
      {"the apex loaded twice in y",
       file,
       Triangle(" 0 \r\n 2 \r\ny, 3 ,-1000 \r\ny, 3 ,-400 \r\n"),
       {{"load-repeated",
         3,
         "y",
         {},
         "node 3: load lines 1 and 2 load it in y: only the last counts, -400 (the loads are not "
         "added)"}},
       Triangle(" 0 \r\n 1 \r\ny, 3 ,-400 \r\n")},
      {"the apex loaded six times in x",
       file,
       Triangle(" 6 \r\n 1 \r\nx, 3 , 1 \r\nx, 3 , 2 \r\nx, 3 , 3 \r\nx, 3 , 4 \r\nx, 3 , 5 \r\n"
                "y, 3 ,-1000 \r\nx, 3 , 6 \r\n"),
       {{"load-repeated",
         3,
         "x",
         {},
         "node 3: load lines 1, 2, 3, 4, ... 7 (6 lines) load it in x: only the last counts, 6 "
         "(the loads are not added)"}},
       Triangle(" 1 \r\n 1 \r\nx, 3 , 6 \r\ny, 3 ,-1000 \r\n")},
      // In line order; a line of no node and no direction has both; a node
      // number rounded to the apex repeats the apex's line.
      {"several in one list",
       file,
       Triangle(" 0 \r\n 5 \r\ny, 3 ,-1000 \r\nq, 7 , 1 \r\nx, 3 , 8 \r\ny, 3.2 ,-400 \r\n"
                "x, 3 , 0 \r\n"),
       {{"load-on-missing-node",
         0,
         "",
         {},
         "load line 2: there is no node 7 (the nodes are 1 to 3): its load of 1 is applied to "
         "nothing"},
        {"load-direction-unknown",
         0,
         "",
         {},
         R"(load line 2: the direction "q" is neither x nor y: its load of 1 at node 7 is )"
         "applied to nothing"},
        {"load-on-missing-node",
         3,
         "y",
         {},
         "load line 4: the node number 3.2 is no whole number: its load of -400 in y goes to node "
         "3, the nearest (a half to the even one)"},
        {"load-repeated",
         3,
         "y",
         {},
         "node 3: load lines 1 and 4 load it in y: only the last counts, -400 (the loads are not "
         "added)"},
        {"load-repeated",
         3,
         "x",
         {},
         "node 3: load lines 3 and 5 load it in x: only the last counts, 0 (the loads are not "
         "added)"}},
       Triangle(" 0 \r\n 1 \r\ny, 3 ,-400 \r\n")},
      {"a file's bar of negative modulus",
       file,
       Triangle(kApexLoad, "-2.1E+11 , .01"),
       {{"negative-modulus",
         0,
         "",
         {2},
         "bar 2: the modulus E is negative (-2.1E+11): the solve takes it as given"}},
       ""},
      {"a file's bar of negative area",
       file,
       Triangle(kApexLoad, "2.1E+11 , -.01"),
       {{"negative-area",
         0,
         "",
         {2},
         "bar 2: the area A is negative (-.01): the solve takes it as given"}},
       ""},
      // Bar 3 gives its own E; the others take the default.
      {"a model's negative default modulus",
       model,
       TriangleModel(R"({"E": -2e11, "A": 0.01})",
                     R"([{"name": "tie", "from": "pin", "to": "roller"},
                         {"from": "pin", "to": "apex"},
                         {"from": "roller", "to": "apex", "E": 2e11}])",
                     kCases),
       {{"negative-modulus",
         0,
         "",
         {1},
         R"(bar "tie": the modulus E is negative (-2E+11): the solve takes it as given)"},
        {"negative-modulus",
         0,
         "",
         {2},
         "bar 2: the modulus E is negative (-2E+11): the solve takes it as given"}},
       ""},
      {"a model's bar of negative area",
       model,
       TriangleModel(kDefaults,
                     R"([{"from": "pin", "to": "roller"}, {"from": "pin", "to": "apex"},
                         {"name": "right", "from": "roller", "to": "apex", "A": -0.02}])",
                     kCases),
       {{"negative-area",
         0,
         "",
         {3},
         R"(bar "right": the area A is negative (-.02): the solve takes it as given)"}},
       ""},
      {"a model's load of no direction",
       model,
       TriangleModel(kDefaults, kBars,
                     R"([{"name": "dead", "loads": [{"node": "apex", "y": -1000}]},
                         {"name": "snow", "loads": [{"node": "apex", "y": -500},
                                                    {"node": "apex"}]}])"),
       {{"load-without-direction",
         3,
         "",
         {},
         R"(case "snow": node "apex": loads[1] has neither x nor y and loads nothing)"}},
       TriangleModel(kDefaults, kBars,
                     R"([{"name": "dead", "loads": [{"node": "apex", "y": -1000}]},
                         {"name": "snow", "loads": [{"node": "apex", "y": -500}]}])")},
      {"a model's settlement of no direction",
       model,
       TriangleModel(kDefaults, kBars,
                     R"([{"name": "dead", "loads": [{"node": "apex", "y": -1000}],
                          "settlements": [{"node": "roller", "y": -0.01}, {"node": "pin"}]}])"),
       {{"load-without-direction",
         1,
         "",
         {},
         R"(case "dead": node "pin": settlements[1] has neither x nor y and settles nothing)"}},
       TriangleModel(kDefaults, kBars,
                     R"([{"name": "dead", "loads": [{"node": "apex", "y": -1000}],
                          "settlements": [{"node": "roller", "y": -0.01}]}])")},
  };
}

// Every number of every result, in order.
std::vector<double> Numbers(const Outcome& outcome) {
  // One flat list without names or separators, so two outcomes compare equal only if they have the
  // same count of numbers, in the same order.
  std::vector<double> numbers;
  for (const NamedResult& result : outcome.results) {
    for (const NodeReport& n : result.report.nodes) {
      // The loads are listed beside the displacements and reactions, so a load applied to the
      // wrong node shows up directly and not just through its effects.
      numbers.insert(numbers.end(), {n.loadX, n.loadY, n.ux, n.uy, n.rx, n.ry});
    }
    for (const BarReport& b : result.report.bars) {
      numbers.insert(numbers.end(), {b.E, b.A, b.length, b.force, b.u1, b.u2, b.stress});
    }
  }
  return numbers;
}

// The warnings of one case, and its results those of the input it is meant as.
void ExpectWarnings(const Case& c) {
  const Outcome outcome = SolveInput(c.content, c.input, Precision::Double);
  // A failed ASSERT leaves this function only; the loop of the calling test goes on with the next
  // case.
  ASSERT_TRUE(outcome.Solved()) << outcome.failure.message;
  // The diagnosis must be there before the next line reads through it.
  ASSERT_TRUE(outcome.diagnosis);
  const std::vector<Warning>& warnings = outcome.diagnosis->warnings;
  // Collected before the count is checked, so that a wrong count prints the kind and text of every
  // warning found.
  std::string texts;
  for (const Warning& w : warnings) texts += "\n  " + w.kind + ": " + w.text;
  // Has to be fatal: the loop below indexes both lists by the same k, and with unequal sizes would
  // run past the end of the shorter one.
  ASSERT_EQ(warnings.size(), c.warnings.size()) << texts;
  for (std::size_t k = 0; k < warnings.size(); ++k) {
    // A text that differs does not say which entry it belongs to; the trace adds the index,
    // counted from 0.
    SCOPED_TRACE("warning " + std::to_string(k));
    EXPECT_EQ(warnings[k].kind, c.warnings[k].kind);
    EXPECT_EQ(warnings[k].node, c.warnings[k].node);
    EXPECT_EQ(warnings[k].direction, c.warnings[k].direction);
    EXPECT_EQ(warnings[k].bars, c.warnings[k].bars);
    EXPECT_EQ(warnings[k].text, c.warnings[k].text);
  }
  // By now the warnings are checked; only the comparison of results is left out.
  if (c.meant.empty()) return;
  // The input as the warning says the solve takes it: the same numbers, and
  // none of these warnings.
  const Outcome meant = SolveInput(c.meant, c.input, Precision::Double);
  ASSERT_TRUE(meant.Solved()) << meant.failure.message;
  EXPECT_TRUE(meant.diagnosis->warnings.empty());
  // Compared without a tolerance, which works because both inputs should reach the solver as the
  // same loads: with -50 on node 9 ignored, either one solves for -1000 at node 3 alone. A NaN in
  // the results would fail here, since it is not equal to itself.
  EXPECT_EQ(Numbers(outcome), Numbers(meant));
}

TEST(Diagnostics, EachReadingWarningNamesItsNodeOrBarAndWhatCounts) {
  for (const Case& c : Cases()) {
    // Names the case in each failure reported from within ExpectWarnings.
    SCOPED_TRACE(c.name);
    ExpectWarnings(c);
  }
}

TEST(Diagnostics, NoExampleHasAReadingWarning) {
  // Counts the files really solved, for the check after the loop.
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    const fs::path& path = entry.path();
    // Skips whatever else lies in the directory; subdirectories are not entered. The extension
    // also chooses the input kind below, so a further format needs a change in both places.
    if (path.extension() != ".kce" && path.extension() != ".json") continue;
    ++examples;
    const Outcome outcome = SolveInputFile(
        path, path.extension() == ".kce" ? InputKind::StructureFile : InputKind::Json,
        Precision::Double);
    // Unlike in ExpectWarnings, a failure here ends the whole test, and the examples after it are
    // not tried.
    ASSERT_TRUE(outcome.Solved()) << path << ": " << outcome.failure.message;
    // The message reads warnings[0], which exists whenever it is needed: the streamed part is
    // evaluated only if the check fails, that is, if the list is not empty.
    EXPECT_TRUE(outcome.diagnosis->warnings.empty())
        << path << ": " << outcome.diagnosis->warnings[0].text;
  }
  // Without this the test would pass on an empty directory, or if no file matched the two
  // extensions.
  EXPECT_GE(examples, 5);
}

}  // namespace
}  // namespace truss
