// What the program says when it cannot solve, as Analyse reports it: where the
// elimination itself meets a pivot column with no nonzero at or below the pivot,
// its own numbers; where the elimination goes through but the rigidity check
// finds a mechanism, the check's.  And a sign of the modulus never makes a
// structure a mechanism.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/script_front_end.h"
#include "engine/analyse.h"
#include "engine/double_solver.h"
#include "engine/rigidity.h"
#include "engine/solver.h"
#include "screens/program_state.h"
#include "screens/solution_stage.h"
#include "support/analysed_truss.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

// A random grid of up to 4 x 3 points one metre apart: each side and diagonal of
// its cells a bar with even odds, random supports and a few loads.  Most such
// grids are singular or mechanisms, in every way a user could make one.
// A grid point no bar reaches is no node.
Truss RandomGrid(std::mt19937& random) {
  std::uniform_int_distribution<int> columns(2, 4), rows(1, 3), percent(0, 99);
  const int width = columns(random), height = rows(random);
  Truss truss;
  auto point = [height](int x, int y) { return x * (height + 1) + y; };
  for (int x = 0; x <= width; ++x) {
    for (int y = 0; y <= height; ++y) {
      truss.points.push_back(Free(static_cast<float>(x), static_cast<float>(y)));
    }
  }
  auto maybeBar = [&](int x1, int y1, int x2, int y2) {
    if (percent(random) >= 55) return;
    // Either end first, as a user may enter a bar.
    if (percent(random) < 50) std::swap(x1, x2), std::swap(y1, y2);
    truss.members.push_back({point(x1, y1), point(x2, y2)});
  };
  for (int x = 0; x <= width; ++x) {
    for (int y = 0; y <= height; ++y) {
      if (x < width) maybeBar(x, y, x + 1, y);
      if (y < height) maybeBar(x, y, x, y + 1);
      if (x < width && y < height) maybeBar(x, y, x + 1, y + 1);
      if (x < width && y < height) maybeBar(x + 1, y, x, y + 1);
      TrussPoint& p = truss.points[static_cast<std::size_t>(point(x, y))];
      p.fixedX = percent(random) < 20;
      p.fixedY = percent(random) < 25;
      if (percent(random) < 30) p.loadY = -1000;
      if (percent(random) < 10) p.loadX = 500;
    }
  }
  if (truss.members.empty()) truss.members.push_back({point(0, 0), point(1, 0)});
  return truss;
}

std::string Describe(const std::optional<SingularSystem>& s) {
  if (!s) return "solved";
  if (!s->withNumbers) return "singular at the first pivot";
  return "singular " + std::to_string(s->pivot) + " " + std::to_string(s->pivotRow);
}

// What the plain elimination of the algorithm, by itself, ends with: its singular
// numbers, or nothing when it goes through (or stops on an overflow).
std::optional<SingularSystem> PlainElimination(SolverTables solver) {
  try {
    SolveEquationsPlain(solver);
  } catch (const SingularSystem& singular) {
    return singular;
  } catch (const Fault&) {
  }
  return std::nullopt;
}

TEST(CheckAndSolve, SingularNumbersAreTheEliminationsOwnOnRandomGrids) {
  std::mt19937 random(20261225);
  int eliminationSingular = 0, checkDiffered = 0, mechanismOnly = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const Truss grid = RandomGrid(random);
    const AnalysedTruss a = Assembled(grid);
    const std::optional<SingularSystem> plain = PlainElimination(a.solver);
    const std::optional<int> mechanism = FindMechanism(a.bars, a.nodes, a.solver);

    std::optional<SingularSystem> expected = plain;
    if (!plain && mechanism) {
      expected = SingularSystem{*mechanism != 1, *mechanism, a.solver.dofCount + 1};
      ++mechanismOnly;
    }
    if (plain) {
      ++eliminationSingular;
      const bool same = mechanism && plain->withNumbers == (*mechanism != 1) &&
                        (!plain->withNumbers || plain->pivot == *mechanism);
      if (!same) ++checkDiffered;
    }

    const std::string name = "trial " + std::to_string(trial);
    std::optional<SingularSystem> got;
    try {
      got = Analysed(grid).singular;
    } catch (const Fault& fault) {
      ADD_FAILURE() << name << ": " << fault.what() << " where " << Describe(expected)
                    << " was expected";
      continue;
    }
    ASSERT_EQ(Describe(got), Describe(expected))
        << name << " (" << a.solver.dofCount << " equations)";
  }
  // The table holds only if the grids reach every kind of outcome, and often the
  // one where the check's equation is not the elimination's pivot.
  EXPECT_GE(eliminationSingular, 300);
  EXPECT_GE(checkDiffered, 30);
  EXPECT_GE(mechanismOnly, 30);
}

// The numbers as the screen shows them, for a grid where the check's first
// moving equation (4) is not the pivot where the elimination stops (5).
TEST(SolutionStage, ShowsTheEliminationsNumbersWhereTheyDifferFromTheCheck) {
  // Nodes 1 (0,0) pinned, 2 (1,0) on a roller, 3 (0,1), 4 (1,1), 5 (2,1);
  // equations 1 = node 2 x, 2 and 3 = node 3, 4 and 5 = node 4, 6 and 7 = node 5.
  // Node 4 hangs from node 3 on one level bar: equations 2 to 4 can move
  // together (the check names 4, whose single-precision pivot comes out tiny
  // rather than zero), and node 4's y, equation 5, has no stiffness at all: the
  // elimination stops there, with pivotRow 8.
  const Truss truss = TrussOfBars({{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 0, 1}, {2, 1, 1, 0}},
                                  {Pin(0, 0), {1, 0, false, true, 500, 0}});
  const AnalysedTruss a = Assembled(truss);
  ASSERT_EQ(Describe(PlainElimination(a.solver)), "singular 5 8");
  ASSERT_EQ(FindMechanism(a.bars, a.nodes, a.solver), std::optional<int>(4));

  ScriptFrontEnd frontEnd({});
  Console console(frontEnd);
  console.OpenScreen();
  ProgramState state(console);
  state.structure.bars = a.bars;
  state.elements = a.elements;
  state.nodes = a.nodes;
  console.MoveCursor(7, 1);
  try {
    SolutionStage(state);
    ADD_FAILURE() << "the program should have ended";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.reason, ProgramEnd::Reason::Singular);
    EXPECT_EQ(end.message, "Je to linearne zavisle");
  }
  const Screen& screen = console.GetScreen();
  EXPECT_EQ(screen.Row(7).substr(0, 23), "Je to linearne zavisle ");
  EXPECT_EQ(screen.Row(8).substr(0, 17), " 5" + std::string(13, ' ') + "8 ");
}

// ---- signs of the modulus ----

Truss WithModuli(Truss truss, std::mt19937& random, bool allNegative) {
  for (TrussMember& m : truss.members) {
    if (allNegative || random() % 2 == 0) m.E = -m.E;
  }
  return truss;
}

// A statically determinate truss carries its loads with the same bar forces
// whatever the stiffness of its bars; a negative modulus only turns the
// displacements round.  In single precision the arithmetic is symmetric in the
// sign, so the forces are the same bits and the displacements their negatives.
TEST(NegativeModulus, SingleSolveGivesTheSameForcesAndNegatedDisplacements) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const Truss positive = RandomRigidTruss(random, 3 + trial % 12);
    const Truss negative = WithModuli(positive, random, true);
    auto solve = [](const Truss& truss) {
      AnalysedTruss a = Analysed(truss);
      EXPECT_FALSE(a.singular) << Describe(a.singular);
      return a;
    };
    const AnalysedTruss p = solve(positive), n = solve(negative);
    const std::string name = "trial " + std::to_string(trial);
    for (int i = 1; i <= p.bars.n; ++i) {
      EXPECT_EQ(n.solver.barForce[i], p.solver.barForce[i]) << name << " bar " << i;
    }
    for (int k = 1; k <= p.solver.dofCount; ++k) {
      EXPECT_EQ(n.solver.Displacement(k), -p.solver.Displacement(k)) << name << " equation " << k;
    }
  }
}

// In double precision too, with any mix of signs.
TEST(NegativeModulus, DoubleSolveOfDeterminateTrussesIgnoresTheSigns) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 60; ++trial) {
    const Truss positive = RandomRigidTruss(random, 3 + trial % 15);
    const Truss mixed = WithModuli(positive, random, trial % 3 == 0);
    AnalysisOptions inDouble;
    inDouble.precision = Precision::Double;
    const AnalysedTruss ap = Analysed(positive, inDouble), am = Analysed(mixed, inDouble);
    const DoubleSolution& p = ap.exact;
    const DoubleSolution& m = am.exact;
    const std::string name = "trial " + std::to_string(trial);
    ASSERT_TRUE(p.Solved()) << name;
    ASSERT_TRUE(m.Solved()) << name << ": refused at equation " << m.factorization.equation;
    double largest = 0;
    for (int i = 1; i <= ap.bars.n; ++i) largest = std::max(largest, std::abs(p.barForce[i]));
    for (int i = 1; i <= ap.bars.n; ++i) {
      EXPECT_NEAR(m.barForce[i], p.barForce[i], 1e-9 * largest) << name << " bar " << i;
    }
  }
}

// Two bars from pins to one free node, one of them of negative modulus: the
// node's stiffness is [[0, k], [k, 0]], regular but with a zero diagonal, which
// the elimination passes with a row exchange.  Both precisions solve it, with
// the forces of the same truss of positive bars (it is statically determinate).
TEST(NegativeModulus, AZeroDiagonalOfARegularMatrixIsSolvedInBothPrecisions) {
  auto truss = [](float E2) {
    return TrussOfBars({{0, 0, 1, 1}, {2, 0, 1, 1, E2}},
                       {Pin(0, 0), Pin(2, 0), {1, 1, false, false, 300, -1000}});
  };
  AnalysisOptions inDouble;
  inDouble.precision = Precision::Double;
  const AnalysedTruss reference = Analysed(truss(2.1E+11f), inDouble);
  ASSERT_TRUE(reference.Solved());
  const AnalysedTruss single = Analysed(truss(-2.1E+11f));
  const AnalysedTruss exact = Analysed(truss(-2.1E+11f), inDouble);
  ASSERT_TRUE(single.Solved()) << Describe(single.singular);
  ASSERT_TRUE(exact.Solved()) << Describe(exact.singular);
  EXPECT_EQ(Assembled(truss(-2.1E+11f)).solver.matrix(1, 1), 0.0f);
  for (int i = 1; i <= 2; ++i) {
    const double expected = reference.exact.barForce[i];
    EXPECT_NEAR(exact.exact.barForce[i], expected, 1e-9 * std::abs(expected)) << "bar " << i;
    EXPECT_NEAR(single.solver.barForce[i], expected, 1e-5 * std::abs(expected)) << "bar " << i;
  }
}

TEST(NegativeModulus, RigidityIsDecidedByTheGeometry) {
  struct Case {
    const char* name;
    float E1, E2, E3;
    bool mechanism;
  };
  // The triangle on a pin and a roller, bar by bar.
  const Case cases[] = {
      {"all positive", 2.1E+11f, 2.1E+11f, 2.1E+11f, false},
      {"all negative", -2.1E+11f, -2.1E+11f, -2.1E+11f, false},
      {"mixed", 2.1E+11f, -2.1E+11f, 2.1E+11f, false},
      {"one modulus 0: that bar is missing", 2.1E+11f, 0, 2.1E+11f, true},
      {"one negative, one 0", -2.1E+11f, 2.1E+11f, 0, true},
  };
  for (const Case& c : cases) {
    const AnalysedTruss a =
        Assembled(TrussOfBars({{0, 0, 4, 0, c.E1}, {0, 0, 2, 3, c.E2}, {4, 0, 2, 3, c.E3}},
                              {Pin(0, 0), RollerY(4, 0), {2, 3, false, false, 0, -1000}}));
    EXPECT_EQ(FindMechanism(a.bars, a.nodes, a.solver).has_value(), c.mechanism) << c.name;
  }
}

}  // namespace
}  // namespace truss::testing
