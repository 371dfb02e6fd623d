// The solution stage on the screen: a singular system's message and numbers at
// the cursor, the results handed to the results viewer, and a solve stopped
// between its pivots when the window is closed.

#include "screens/solution_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/script_front_end.h"
#include "engine/analyse.h"
#include "screens/program_state.h"
#include "support/analysed_truss.h"
#include "support/truss_models.h"

namespace truss {
namespace {

using testing::Analysed;
using testing::AnalysedTruss;
using testing::Assembled;
using testing::BarEnds;
using testing::Pin;
using testing::Truss;
using testing::TrussOfBars;

// The one bar along x from (0, 0) to (2, 0), pinned at (0, 0), on a roller at
// (2, 0) and pulled there with 1000 in x.
Truss OneBar(bool reversed) {
  return TrussOfBars({reversed ? BarEnds{2, 0, 0, 0} : BarEnds{0, 0, 2, 0}},
                     {Pin(0, 0), {2, 0, false, true, 1000, 0}});
}

// The program's state as the node editor leaves it for the solution stage: the
// bars, their element matrices (built as the bar editor is left) and the nodes
// with their supports and loads.
void LeaveNodeEditor(const Truss& truss, ProgramState& state) {
  const AnalysedTruss a = Assembled(truss);
  state.structure.bars = a.bars;
  state.elements = a.elements;
  state.nodes = a.nodes;
}

// The stage on the screen: the message at the cursor in the colour in force, and
// the numbers when the forward sweep failed.
TEST(SolutionStage, SingularSystemPrintsAndEndsTheProgram) {
  struct Case {
    std::string name;
    Truss truss;
    std::string line1, line2;
  };
  const std::vector<Case> cases = {
      {"forward sweep", TrussOfBars({{0, 0, 2, 0}}, {Pin(0, 0)}), "Je to linearne zavisle",
       " 2" + std::string(13, ' ') + "3"},
      {"first pivot", TrussOfBars({{0, 0, 2, 0}}, {Pin(0, 0), {2, 0, true, false}}),
       "Je to linearne zavisle", ""},
      // The middle node of a straight chain can move across it; in single
      // precision the pivot of that direction comes out tiny, not zero, and the
      // elimination alone would give meaningless displacements.
      {"mechanism found before the solve",
       TrussOfBars({{0, 0, 1, 3}, {1, 3, 2, 6}},
                   {Pin(0, 0), Pin(2, 6), {1, 3, false, false, 0, -1000}}),
       "Je to linearne zavisle", " 2" + std::string(13, ' ') + "3"},
  };
  for (const Case& c : cases) {
    ScriptFrontEnd frontEnd({});
    Console console(frontEnd);
    console.OpenScreen();
    ProgramState state(console);
    LeaveNodeEditor(c.truss, state);
    console.MoveCursor(5, 3);
    console.SetTextColour(11);
    try {
      SolutionStage(state);
      ADD_FAILURE() << c.name << ": the program should have ended";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, ProgramEnd::Reason::Singular) << c.name;
    }
    const Screen& screen = console.GetScreen();
    EXPECT_EQ(screen.Row(5), "  " + c.line1 + std::string(78 - c.line1.size(), ' ')) << c.name;
    EXPECT_EQ(screen.Row(6), c.line2 + std::string(80 - c.line2.size(), ' ')) << c.name;
    EXPECT_EQ(screen.ColourRow(5).substr(2, 22), std::string(22, 'b')) << c.name;
  }
}

TEST(SolutionStage, SolvedStructureHasItsForces) {
  ScriptFrontEnd frontEnd({});
  Console console(frontEnd);
  ProgramState state(console);
  LeaveNodeEditor(OneBar(true), state);
  SolutionStage(state);
  EXPECT_NEAR(state.solver.barForce[1], 1000, 1000 * 1E-5);
}

// A cantilever of square panels with one diagonal each, fixed along its left
// edge and loaded at its right end: enough pivots to see the heartbeat.
Truss Cantilever(int columns) {
  std::vector<BarEnds> bars;
  for (int i = 0; i < columns; ++i) {
    const auto x = static_cast<float>(i);
    bars.push_back({x, 0, x + 1, 0});
    bars.push_back({x, 1, x + 1, 1});
    bars.push_back({x + 1, 0, x + 1, 1});
    bars.push_back({x, 0, x + 1, 1});
  }
  bars.push_back({0, 0, 0, 1});
  return TrussOfBars(
      bars, {Pin(0, 0), Pin(0, 1), {static_cast<float>(columns), 0, false, false, 0, -1000}});
}

// The window closed while the solve runs: the heartbeat throws program end,
// which stops the rigidity check and the elimination at once and reaches the
// program's entry as the end it is, not as a singular system.
TEST(SolutionStage, AHeartbeatThatEndsTheProgramStopsTheSolve) {
  struct Case {
    const char* name;
    int beatsBeforeTheEnd;
  } cases[] = {{"during the rigidity check", 3},
               {"during the elimination (after the 80 equations of the check)", 80 + 5}};
  for (const Case& c : cases) {
    ASSERT_EQ(Assembled(Cantilever(20)).solver.dofCount, 80) << c.name;
    int beats = 0;
    AnalysisOptions options;
    options.heartbeat = [&] {
      if (++beats == c.beatsBeforeTheEnd) throw ProgramEnd{ProgramEnd::Reason::Ended, {}};
    };
    try {
      Analysed(Cantilever(20), options);
      ADD_FAILURE() << c.name << ": the solve went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.reason, ProgramEnd::Reason::Ended) << c.name;
    }
    EXPECT_EQ(beats, c.beatsBeforeTheEnd) << c.name;
  }

  // Through the Console: the front end is asked at the first step.
  class ClosedWindow : public ScriptFrontEnd {
   public:
    ClosedWindow() : ScriptFrontEnd({}) {}
    void KeepAlive() override {
      ++asked;
      throw ProgramEnd{ProgramEnd::Reason::Ended, {}};
    }
    int asked = 0;
  } window;
  Console console(window);
  ProgramState state(console);
  LeaveNodeEditor(Cantilever(20), state);
  try {
    SolutionStage(state);
    ADD_FAILURE() << "the solve went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::Ended);
  }
  EXPECT_EQ(window.asked, 1);
  EXPECT_TRUE(state.solver.barForce.empty());
}

}  // namespace
}  // namespace truss
