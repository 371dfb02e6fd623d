// Whole runs from the start menu through every screen: a structure built from
// nothing and saved, byte for byte; structures that are mechanisms, reported and
// ended; and a solved one whose results screen shows what truss-solve gives for
// the file saved from it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/example_file.h"
#include "support/play.h"
#include "support/results_screen.h"

namespace truss {
namespace {

using truss::testing::Play;
using truss::testing::PlayResult;
using truss::testing::ReadFile;
using truss::testing::ShowsResultsOf;
using truss::testing::SolveWithTrussSolve;
using truss::testing::TestFolder;

namespace fs = std::filesystem;
using truss::testing::kExampleFile;
using truss::testing::kTwoBarLines;

const fs::path kTrussSolve = fs::path(TRUSS_BINARY_DIR) / "truss-solve";

const std::string kMessage = "Je to linearne zavisle";

// A new structure 8 m long and 3 m high with the default E and A; bar 1 from
// (0, 0) to (4, 3) (the proposal's second end point typed over), bar 2 from the
// end of bar 1 to (8, 0); then on to the node editor, at node 1 (0, 0).
const std::string kTwoBars =
    "F3 8 Enter 3 Enter Enter Enter"
    " F2 Right Right Enter 4 Enter Right Enter 3 Enter F4"
    " F2 Right Right Enter 8 Enter F4"
    " F10";

TEST(WholeRun, BuildingTheExampleFromNothingSavesItAndReportsTheMechanism) {
  // Node 1 fixed in x and y, node 3 in y, -1000 in y at node 2, saved.
  const TestFolder dir("whole-example");
  const PlayResult run =
      Play(kTwoBars + " x y Up Up y Down Ctrl+Y -1000 Enter Ctrl+S example Enter F10", dir);

  EXPECT_EQ(ReadFile(dir / "example.kce"), kExampleFile);

  // Pin and roller on two bars that do not form a triangle: node 3 slides in x
  // while node 2 drops.  With equations 1, 2 for node 2 and 3 for node 3 in x,
  // k = EA/5: K = k [1.28 0 -.64; 0 .72 .48; -.64 .48 .64], whose third pivot is
  // .64 - .64^2/1.28 - .48^2/.72 = 0.  The message stands where the save left
  // the cursor (row 5, column 1, colour 3), then 3 and 4, the second in the next
  // print zone.
  EXPECT_EQ(run.EndLine(), "end: program ended");
  EXPECT_EQ(run.screen.Row(5), kMessage + std::string(80 - kMessage.size(), ' '));
  EXPECT_EQ(run.screen.ColourRow(5).substr(0, kMessage.size()), std::string(kMessage.size(), '3'));
  EXPECT_EQ(run.screen.Row(6), " 3 " + std::string(11, ' ') + " 4 " + std::string(63, ' '));
}

TEST(WholeRun, TwoBarsOnTwoPinsShowTrussSolvesNumbersForTheSavedFile) {
  const TestFolder dir("whole-pins");
  const std::string keys =
      kTwoBars + " x y Up Up y x Down Ctrl+Y -1000 Enter Ctrl+S pins Enter F10";
  const PlayResult bar1 = Play(keys, dir);
  EXPECT_EQ(ReadFile(dir / "pins.kce"), kTwoBarLines +
                                            " 1 \r\n"
                                            " 2 \r\n"
                                            " 1 \r\n"
                                            " 3 \r\n"
                                            " 2 \r\n"
                                            " 1 \r\n"
                                            " 3 \r\n"
                                            " 0 \r\n"
                                            " 1 \r\n"
                                            "y, 2 ,-1000 \r\n");
  const PlayResult bar2 = Play(keys + " Up", dir);
  EXPECT_EQ(bar1.EndLine(), "end: keys used up");
  EXPECT_EQ(bar2.EndLine(), "end: keys used up");

  const nlohmann::json solved = SolveWithTrussSolve(kTrussSolve, dir / "pins.kce");
  EXPECT_TRUE(ShowsResultsOf(bar1.screen, solved, 1));
  EXPECT_TRUE(ShowsResultsOf(bar2.screen, solved, 2));

  // By the method of joints at node 2: 2 F sin(a) = -1000 with sin(a) = 0.6.
  for (const PlayResult* run : {&bar1, &bar2}) {
    const double force = std::stod(run->screen.Row(3).substr(43, 14));
    EXPECT_NEAR(force, -1000 / 1.2, 1000 / 1.2 * 1e-5);
  }
}

TEST(WholeRun, OneBarThatCanMoveIsReportedAndEndsTheProgram) {
  // One bar from (0, 0) to (15, 0) on a new 15 x 8 structure, node 1 fixed in y
  // and then in x: the toggle leaves the cursor at row 3, column 47, in colour 13.
  const std::string oneBar =
      "F3 Enter Enter Enter Enter F2 Right Right Right Enter 0 Enter F4 F10 y x";
  struct Case {
    const char* name;
    std::string keys;
    std::string row4Start;  // columns 1 to 17 of row 4 afterwards
  };
  const Case cases[] = {
      // Node 2 free: equation 1 (x) has the bar's stiffness, equation 2 (y) none
      // and no row below it: 2 and 3 (dofCount + 1) on the next row.
      {"node 2 free", oneBar + " F10", " 2 " + std::string(11, ' ') + " 3 "},
      // Node 2 fixed in x: its only equation, y, has no stiffness at all: the
      // first pivot fails and the message stands alone; row 4 keeps the node
      // editor's text.
      {"node 2 fixed in x", oneBar + " Up x F10", "F6-refresh       "},
  };
  for (const Case& c : cases) {
    const PlayResult run = Play(c.keys + " Up", TestFolder("whole-one-bar"));
    EXPECT_EQ(run.EndLine(), "end: program ended") << c.name;
    EXPECT_EQ(run.screen.Row(3).substr(46, kMessage.size()), kMessage) << c.name;
    EXPECT_EQ(run.screen.ColourRow(3).substr(46, kMessage.size()),
              std::string(kMessage.size(), 'd'))
        << c.name;
    EXPECT_EQ(run.screen.Row(4).substr(0, 17), c.row4Start) << c.name;
    EXPECT_EQ(run.screen.Row(5), std::string(80, ' ')) << c.name;
  }
}

}  // namespace
}  // namespace truss
