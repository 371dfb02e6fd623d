// Equation numbering, assembly, loads, the elimination and the bar forces on
// small trusses solved by hand, each analysed through Analyse (to the end, or up
// to the assembled matrix where the assembly is the point).

#include "engine/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "base/fault.h"
#include "engine/analyse.h"
#include "support/analysed_truss.h"
#include "support/truss_models.h"

namespace truss {
namespace {

using testing::Analysed;
using testing::AnalysedTruss;
using testing::Assembled;
using testing::BarEnds;
using testing::Pin;
using testing::RollerY;
using testing::Truss;
using testing::TrussOfBars;
using testing::TrussPoint;

::testing::AssertionResult NearRelative(const std::string& what, double expected, double actual,
                                        double relative) {
  if (std::fabs(expected - actual) <= relative * std::fabs(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": expected " << expected << ", actual " << actual
                                       << " (relative " << relative << ")";
}

// The one bar along x from (0, 0) to (2, 0), pinned at (0, 0), on a roller at
// (2, 0) and pulled there with 1000 in x.
Truss OneBar(bool reversed) {
  return TrussOfBars({reversed ? BarEnds{2, 0, 0, 0} : BarEnds{0, 0, 2, 0}},
                     {Pin(0, 0), {2, 0, false, true, 1000, 0}});
}

TEST(Solver, OneBarPulledAlongItsAxisIsInTensionEitherWayRound) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "entered from (2,0) to (0,0)" : "entered from (0,0) to (2,0)");
    const AnalysedTruss assembled = Assembled(OneBar(reversed));
    ASSERT_EQ(assembled.solver.dofCount, 1);
    EXPECT_EQ(assembled.solver.matrix(1, 1), 1.05E+11f);
    EXPECT_EQ(assembled.solver.matrix(1, 2), 1000.0f);
    const AnalysedTruss a = Analysed(OneBar(reversed));
    ASSERT_TRUE(a.Solved());
    EXPECT_EQ(a.solver.matrix(1, 1), 1.0f);
    EXPECT_TRUE(
        NearRelative("x displacement at (2,0)", 1000 / 1.05E+11, a.DisplacementAt(2, 0, 0), 1E-6));
    EXPECT_EQ(a.DisplacementAt(0, 0, 0), 0.0f);
    EXPECT_EQ(a.DisplacementAt(2, 0, 1), 0.0f);
    EXPECT_TRUE(NearRelative("force", 1000, a.solver.barForce[1], 1E-5));
    EXPECT_EQ(a.solver.axialU1[1], 0.0f) << "the left end does not move";
    EXPECT_TRUE(NearRelative("u2", 9.5238E-09, a.solver.axialU2[1], 1E-4));
  }
}

// The triangle (0,0)-(4,0)-(2,3), pinned at (0,0), on a roller at (4,0), loaded
// with -1000 in y at the top: 333.33 tension in the bottom bar and 600.93
// compression in both inclined bars, whatever the order of bars and ends.
TEST(Solver, TriangleForcesDoNotDependOnTheOrderOfBarsAndEnds) {
  const float kA = 0.01f;
  const std::vector<BarEnds> bars = {
      {0, 0, 4, 0, 2.1E+11f, kA}, {0, 0, 2, 3, 2.1E+11f, kA}, {4, 0, 2, 3, 2.1E+11f, kA}};
  const double bottom = 1000.0 / 3.0, inclined = -500.0 * std::sqrt(13.0) / 3.0;
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    for (int flips = 0; flips < 8; ++flips) {
      std::vector<BarEnds> entered;
      for (int k = 0; k < 3; ++k) {
        BarEnds b = bars[order[k]];
        if (flips & (1 << k)) {
          std::swap(b.x1, b.x2);
          std::swap(b.y1, b.y2);
        }
        entered.push_back(b);
      }
      const AnalysedTruss a = Analysed(
          TrussOfBars(entered, {Pin(0, 0), RollerY(4, 0), {2, 3, false, false, 0, -1000}}));
      const std::string name = "order " + std::to_string(order[0]) + std::to_string(order[1]) +
                               std::to_string(order[2]) + " flips " + std::to_string(flips);
      ASSERT_EQ(a.solver.dofCount, 3) << name;
      ASSERT_TRUE(a.Solved()) << name;
      for (int k = 0; k < 3; ++k) {
        const double expected = order[k] == 0 ? bottom : inclined;
        EXPECT_TRUE(NearRelative(name + " bar " + std::to_string(k + 1), expected,
                                 a.solver.barForce[k + 1], 1E-4));
      }
      // Vertical displacement of the top: the two inclined bars shorten equally.
      EXPECT_LT(a.DisplacementAt(2, 3, 1), 0.0f) << name;
    }
  }
}

// One bar between a pin and a node that can move only along the loaded
// direction, entered both ways round.  u1 belongs to the bar's left end (end 1
// of a vertical bar), u2 to the other, both along the bar's left-to-right (or
// end-1-to-end-2) direction; the force is positive in tension whichever the end
// order.  With E A = 2.1E+11 the moving end travels d = |F| L / (E A) along the
// bar.
TEST(Solver, AxialDisplacementsAndForceSignWhicheverWayABarIsEntered) {
  struct Case {
    std::string name;
    BarEnds bar;
    TrussPoint pin, moving;
    double force, u1, u2;
  };
  const auto pin = Pin;
  // Held in y and loaded in x, or held in x and loaded in y.
  const auto alongX = [](float x, float y, float load) {
    return TrussPoint{x, y, false, true, load, 0};
  };
  const auto alongY = [](float x, float y, float load) {
    return TrussPoint{x, y, true, false, 0, load};
  };
  const double d2 = 1000.0 * 2 / 2.1E+11, d5 = 1000.0 * 5 / 2.1E+11;
  const std::vector<Case> cases = {
      {"pushed", {0, 0, 2, 0}, pin(0, 0), alongX(2, 0, -1000), -1000, 0, -d2},
      {"pushed, reversed", {2, 0, 0, 0}, pin(0, 0), alongX(2, 0, -1000), -1000, 0, -d2},
      // The pin on the right: the left end moves away from it.
      {"pin on the right", {0, 0, 2, 0}, pin(2, 0), alongX(0, 0, -1000), 1000, -d2, 0},
      {"pin on the right, reversed", {2, 0, 0, 0}, pin(2, 0), alongX(0, 0, -1000), 1000, -d2, 0},
      // A hanger is oriented downwards when entered from the top: end 1 (the top)
      // stays and end 2 moves +d along it; entered from the bottom, end 1 (the
      // bottom) moves -d along the upward direction.
      {"hanger from the top", {0, 2, 0, 0}, pin(0, 2), alongY(0, 0, -1000), 1000, 0, d2},
      {"hanger from the bottom", {0, 0, 0, 2}, pin(0, 2), alongY(0, 0, -1000), 1000, -d2, 0},
      {"column from the bottom", {0, 0, 0, 2}, pin(0, 0), alongY(0, 2, -1000), -1000, 0, -d2},
      {"column from the top", {0, 2, 0, 0}, pin(0, 0), alongY(0, 2, -1000), -1000, d2, 0},
      // The 3-4-5 bar on a roller in y, pulled with 600 in x: F = 600 / 0.6.
      {"inclined", {0, 0, 3, 4}, pin(0, 0), alongX(3, 4, 600), 1000, 0, d5},
      {"inclined, from the top", {3, 4, 0, 0}, pin(0, 0), alongX(3, 4, 600), 1000, 0, d5},
  };
  for (const Case& c : cases) {
    const AnalysedTruss a = Analysed(TrussOfBars({c.bar}, {c.pin, c.moving}));
    ASSERT_EQ(a.solver.dofCount, 1) << c.name;
    ASSERT_TRUE(a.Solved()) << c.name;
    EXPECT_TRUE(NearRelative(c.name + ": force", c.force, a.solver.barForce[1], 1E-5));
    for (const auto& [label, expected, actual] : {std::tuple{"u1", c.u1, a.solver.axialU1[1]},
                                                  std::tuple{"u2", c.u2, a.solver.axialU2[1]}}) {
      if (expected == 0) {
        EXPECT_EQ(actual, 0.0f) << c.name << ": " << label;
      } else {
        EXPECT_TRUE(NearRelative(c.name + ": " + label, expected, actual, 1E-5));
      }
    }
  }
}

// A stored result beyond single precision is the fault "Overflow", wherever it
// arises; nothing infinite is kept.
TEST(Solver, ResultsBeyondSinglePrecisionAreOverflow) {
  struct Case {
    std::string name;
    Truss truss;
  };
  const std::vector<Case> cases = {
      // Two bars of stiffness 3E+38 meet at (1, 0): their sum is 6E+38.
      {"assembled sum", TrussOfBars({{0, 0, 1, 0, 3E+38f, 1}, {1, 0, 2, 0, 3E+38f, 1}},
                                    {Pin(0, 0), RollerY(1, 0), Pin(2, 0)})},
      // A nearly vertical bar on a roller in y holds a load in x of 1E+37 with a
      // force of 1E+37 / cosine = 1E+39; the displacement itself is small enough.
      {"bar force", TrussOfBars({{0, 0, 1, 100}}, {Pin(0, 0), {1, 100, false, true, 1E+37f}})},
  };
  for (const Case& c : cases) {
    try {
      Analysed(c.truss);
      ADD_FAILURE() << c.name << ": expected Overflow";
    } catch (const Fault& fault) {
      EXPECT_STREQ(fault.what(), "Overflow") << c.name;
    }
  }
}

TEST(Solver, SingularSystemsNameTheFailingPivot) {
  // Each elimination meets a pivot column with no nonzero at or below the pivot:
  // the outcome holds the elimination's own numbers.
  struct Case {
    std::string name;
    Truss truss;
    bool withNumbers;
    int pivot, pivotRow;
  };
  const std::vector<Case> cases = {
      {"free end of a single bar", TrussOfBars({{0, 0, 2, 0}}, {Pin(0, 0)}), true, 2, 3},
      {"only the stiffless direction free",
       TrussOfBars({{0, 0, 2, 0}}, {Pin(0, 0), {2, 0, true, false}}), false, 1, 2},
      {"second node hangs on a bar end",
       TrussOfBars({{0, 0, 2, 0}, {2, 0, 2, 2}}, {Pin(0, 0), RollerY(2, 0)}), true, 2, 4},
  };
  for (const Case& c : cases) {
    const AnalysedTruss a = Analysed(c.truss);
    ASSERT_TRUE(a.singular) << c.name << ": expected a singular system";
    EXPECT_EQ(a.singular->withNumbers, c.withNumbers) << c.name;
    if (c.withNumbers) {
      EXPECT_EQ(a.singular->pivot, c.pivot) << c.name;
      EXPECT_EQ(a.singular->pivotRow, c.pivotRow) << c.name;
    }
  }
}

TEST(Solver, AssembledEntriesAreRoundedToSevenDecimals) {
  struct Case {
    float value, expected;
  };
  const std::vector<Case> cases = {
      {4E-8f, 0},
      {6E-8f, 1E-7f},
      {-6E-8f, -1E-7f},
      {-4E-8f, 0},
      {5E-8f, 1E-7f},
      {1.05E+11f, 1.05E+11f},
      {1.23456789f, 1.2345679f},
      {-2.5E-7f, -2E-7f},
      {3.4E+38f, 3.4E+38f},
      {-3.4E+38f, -3.4E+38f},
      {0.3f, 0.3f},
      {0, 0},
  };
  for (const Case& c : cases) {
    const float rounded = RoundTo7Decimals(c.value);
    EXPECT_EQ(rounded, c.expected) << "value " << c.value;
    if (c.expected == 0) {
      EXPECT_FALSE(std::signbit(rounded)) << "value " << c.value << " gives +0";
    }
  }
  // The same through the assembly: a bar whose one stiffness entry is the value.
  for (const Case& c : {Case{4E-8f, 0}, Case{6E-8f, 1E-7f}, Case{-6E-8f, -1E-7f}}) {
    const AnalysedTruss a =
        Assembled(TrussOfBars({{0, 0, 1, 0, c.value, 1}}, {Pin(0, 0), RollerY(1, 0)}));
    EXPECT_EQ(a.solver.matrix(1, 1), c.expected) << "E = " << c.value;
  }
}

TEST(Solver, RoundingAfterEveryAdditionNotOnceAtTheEnd) {
  // Two bars in line meet at the middle node, each adding 4E-8 to its x
  // stiffness: each term is rounded away on its own, so the sum stays 0 (rounding
  // the sum 8E-8 once would give 1E-7).
  const AnalysedTruss a = Assembled(TrussOfBars({{0, 0, 1, 0, 4E-8f, 1}, {1, 0, 2, 0, 4E-8f, 1}},
                                                {Pin(0, 0), RollerY(1, 0), Pin(2, 0)}));
  ASSERT_EQ(a.solver.dofCount, 1);
  EXPECT_EQ(a.solver.matrix(1, 1), 0.0f);
}

TEST(Solver, LoadsOnSupportedDirectionsHaveNoEffect) {
  const Truss loaded = TrussOfBars(
      {{0, 0, 2, 0}}, {{0, 0, true, true, 5000, -7000}, {2, 0, false, true, 1000, 123456}});
  const AnalysedTruss plain = Analysed(OneBar(false));
  const AnalysedTruss a = Analysed(loaded);
  ASSERT_TRUE(plain.Solved());
  ASSERT_TRUE(a.Solved());
  EXPECT_EQ(a.solver.barForce[1], plain.solver.barForce[1]);
  EXPECT_EQ(a.DisplacementAt(2, 0, 0), plain.DisplacementAt(2, 0, 0));
  EXPECT_EQ(a.DisplacementAt(2, 0, 1), 0.0f);
  EXPECT_EQ(a.DisplacementAt(0, 0, 0), 0.0f);
  EXPECT_EQ(a.DisplacementAt(0, 0, 1), 0.0f);
  EXPECT_EQ(a.solver.matrix(0, 2), 0.0f) << "row 0 of the load column is never written";
}

TEST(Solver, EveryDirectionSupportedGivesZeroResults) {
  const AnalysedTruss a =
      Analysed(TrussOfBars({{0, 0, 3, 4}, {3, 4, 6, 0}},
                           {{0, 0, true, true, 10, 10}, {3, 4, true, true, -500, 0}, Pin(6, 0)}));
  EXPECT_EQ(a.solver.dofCount, 0);
  ASSERT_TRUE(a.Solved());
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(a.solver.barForce[i], 0.0f) << "bar " << i;
    EXPECT_EQ(a.solver.axialU1[i], 0.0f) << "bar " << i;
    EXPECT_EQ(a.solver.axialU2[i], 0.0f) << "bar " << i;
  }
}

TEST(Solver, EquationsAreNumberedNodeByNodeXBeforeY) {
  const AnalysedTruss a = Assembled(TrussOfBars({{0, 0, 3, 4}, {3, 4, 6, 0}, {6, 0, 0, 0}},
                                                {{0, 0, true, false}, RollerY(6, 0)}));
  // Nodes: 1 (0,0), 2 (3,4), 3 (6,0).
  EXPECT_EQ(a.solver.dofCount, 4);
  EXPECT_EQ(a.solver.dofX, (std::vector<int>{0, 0, 2, 4}));
  EXPECT_EQ(a.solver.dofY, (std::vector<int>{0, 1, 3, 0}));
  EXPECT_EQ(a.solver.codeNumbers[2], (std::array<int, 5>{0, 2, 3, 4, 0}));
  EXPECT_EQ(a.solver.codeNumbers[3], (std::array<int, 5>{0, 4, 0, 0, 1}));
}

TEST(Solver, MatrixBeyondTheMachineIsOutOfMemory) {
  GlobalMatrix m;
  for (int dofCount : {2147483647, 2000000000, 1 << 30}) {
    try {
      m.Create(dofCount);
      ADD_FAILURE() << dofCount << " equations: expected Out of memory";
    } catch (const Fault& fault) {
      EXPECT_STREQ(fault.what(), "Out of memory") << dofCount << " equations";
    }
  }
  // A matrix far larger than what is written costs only what is written.
  m.Create(20000);
  m(20000, 20001) = 1;
  EXPECT_EQ(m(20000, 20001), 1.0f);
  EXPECT_EQ(m(10000, 10000), 0.0f);
}

}  // namespace
}  // namespace truss
