// The rigidity check: rigid trusses pass, trusses that can move are caught at the
// first equation that can move, and the equation named really moves: the test
// builds, independently, a motion of the truss that moves it and strains no bar.
// The check runs on the tables of the test truss; Analyse reports what it found.

#include "engine/rigidity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "engine/analyse.h"
#include "support/analysed_truss.h"
#include "support/reference_solution.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

// A motion that moves the named equation and strains no bar exists, and no earlier
// equation could have been named: the block of the equations before it is regular.
void ExpectEquationMoves(const TrussTables& t, int equation, const std::string& name) {
  const auto k = DenseStiffness(t);
  const std::vector<double> motion = MotionOfEquation(k, equation);
  ASSERT_FALSE(motion.empty()) << name << ": the equations before " << equation
                               << " can already move, so an earlier one should be named";
  EXPECT_LT(RelativeEnergy(k, motion), 1e-10)
      << name << ": moving equation " << equation << " strains the bars";
}

struct HandCase {
  const char* name;
  Truss truss;
  std::optional<int> expected;  // the first equation that can move
};

std::vector<HandCase> HandCases() {
  TrussPoint loaded = Free(4, 3);
  loaded.loadY = -1000;
  std::vector<HandCase> cases = {
      // Node 3 on its roller slides in x while node 2 turns about node 1: with
      // node 2's equations 1 and 2 and node 3's x as equation 3, that is equation 3.
      {"two bars on a pin and a roller", {{Pin(0, 0), loaded, RollerY(8, 0)}, {{0, 1}, {1, 2}}}, 3},
      {"two bars on two pins", {{Pin(0, 0), loaded, Pin(8, 0)}, {{0, 1}, {1, 2}}}, std::nullopt},
      // A bar along x holds its free end in x (equation 1) but not in y (equation 2).
      {"one bar, free end", {{Pin(0, 0), Free(2, 0)}, {{0, 1}}}, 2},
      {"one bar, end fixed in x only", {{Pin(0, 0), TrussPoint{2, 0, true, false}}, {{0, 1}}}, 1},
      // The middle of a straight line of two bars moves across it.
      {"three nodes in line", {{Pin(0, 0), Free(1, 0), Pin(2, 0)}, {{0, 1}, {1, 2}}}, 2},
      {"triangle on a pin and a roller",
       {{Pin(0, 0), RollerY(4, 0), Free(2, 3)}, {{0, 1}, {0, 2}, {1, 2}}},
       std::nullopt},
      // Nodes in order of appearance 1 (0,0), 2 (4,0), 3 (2,3), 4 (2,6); equations
      // 1 = node 2 x, 2 and 3 = node 3, 4 and 5 = node 4.  The triangle is rigid;
      // node 4 hangs on a vertical bar and swings in x: equation 4.
      {"bar hanging from a triangle",
       {{Pin(0, 0), RollerY(4, 0), Free(2, 3), Free(2, 6)}, {{0, 1}, {0, 2}, {1, 2}, {2, 3}}},
       4},
  };

  // The same rigid panel pair with the bars of one panel 10000 times thinner.
  Truss mixed = Lattice(2, 1);
  for (TrussMember& m : mixed.members) {
    const float x = std::max(mixed.points[static_cast<std::size_t>(m.a)].x,
                             mixed.points[static_cast<std::size_t>(m.b)].x);
    if (x > 1) m.A = 1E-4f;
  }
  cases.push_back({"areas 1 and 1E-4 side by side", mixed, std::nullopt});
  return cases;
}

TEST(FindMechanism, HandMadeTrusses) {
  for (const HandCase& c : HandCases()) {
    const TrussTables t = MakeTables(c.truss);
    const std::optional<int> found = FindMechanism(t.bars, t.nodes, t.numbering);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.name << ": reported equation " << found.value_or(0);
      continue;
    }
    ASSERT_TRUE(found) << c.name << ": not reported";
    EXPECT_EQ(*found, *c.expected) << c.name;
    ExpectEquationMoves(t, *found, c.name);
  }
}

// The driver tells a user what the check found, in either precision, and a
// mechanism is not solved.
TEST(FindMechanism, AnalyseReportsTheEquationTheCheckNames) {
  for (const HandCase& c : HandCases()) {
    for (const Precision precision : {Precision::Single, Precision::Double}) {
      const std::string name =
          std::string(c.name) + (precision == Precision::Single ? " (single)" : " (double)");
      AnalysisOptions options;
      options.precision = precision;
      const AnalysedTruss a = Analysed(c.truss, options);
      EXPECT_EQ(a.mechanism, c.expected) << name;
      EXPECT_EQ(a.Solved(), !c.expected) << name;
      if (c.expected) {
        EXPECT_EQ(a.FailedEquation(), *c.expected) << name;
      }
    }
  }
}

// Not reported, and solved: the program's single-precision forces of the panels
// with areas 1 and 1E-4 side by side agree with the dense reference solve.
TEST(FindMechanism, StronglyDifferentAreasAreSolved) {
  const HandCase c = HandCases().back();
  ASSERT_EQ(std::string(c.name), "areas 1 and 1E-4 side by side");
  const TrussTables t = MakeTables(c.truss);
  const ReferenceSolution reference = ReferenceSolve(t);
  const AnalysedTruss solved = Analysed(c.truss);
  ASSERT_TRUE(solved.Solved()) << "refused at equation " << solved.FailedEquation();
  ASSERT_EQ(solved.solver.barForce.size(), static_cast<std::size_t>(t.bars.n + 1));
  double largest = 0;
  for (int i = 1; i <= t.bars.n; ++i) largest = std::max(largest, std::abs(reference.force[i]));
  ASSERT_GT(largest, 0);
  for (int i = 1; i <= t.bars.n; ++i) {
    EXPECT_NEAR(solved.solver.barForce[static_cast<std::size_t>(i)], reference.force[i],
                1E-4 * largest)
        << "bar " << i;
  }
}

TEST(FindMechanism, TheTwoBarRollerMovesNode3InX) {
  const HandCase c = HandCases()[0];
  const TrussTables t = MakeTables(c.truss);
  ASSERT_EQ(t.numbering.dofX[3], 3);
  // The motion: node 3 moves 1 in x; node 2 keeps both bar lengths.
  const auto k = DenseStiffness(t);
  const std::vector<double> motion = MotionOfEquation(k, 3);
  ASSERT_EQ(motion.size(), 3u);
  // Both bars keep their length: (4, 3).(u2) = 0 and (4, -3).((1, 0) - u2) = 0,
  // so u2 = (1/2, -2/3).
  EXPECT_NEAR(motion[0], 0.5, 1e-12);
  EXPECT_NEAR(motion[1], -2.0 / 3, 1e-12);
}

struct Variant {
  std::string name;
  Truss truss;
};

// Random rigid trusses, and the same ones without one bar or one support, which
// every one of them needs.
TEST(FindMechanism, RandomTrussesRigidAndWithOnePartMissing) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 150; ++trial) {
    const int points = 3 + trial % 28;
    const Truss rigid = RandomRigidTruss(random, points);
    const std::string name =
        "trial " + std::to_string(trial) + " (" + std::to_string(points) + " points)";
    {
      const TrussTables t = MakeTables(rigid);
      const std::optional<int> found = FindMechanism(t.bars, t.nodes, t.numbering);
      EXPECT_FALSE(found) << name << ": rigid truss reported at equation " << found.value_or(0);
    }

    std::vector<Variant> variants;
    Truss withoutBar = rigid;
    const std::size_t bar = random() % rigid.members.size();
    withoutBar.members.erase(withoutBar.members.begin() + static_cast<std::ptrdiff_t>(bar));
    variants.push_back({name + " without bar " + std::to_string(bar + 1), withoutBar});
    for (std::size_t p = 0; p < rigid.points.size(); ++p) {
      Truss loose = rigid;
      TrussPoint& point = loose.points[p];
      if (point.fixedX) {
        point.fixedX = false;
        variants.push_back({name + " without the x support of point " + std::to_string(p), loose});
        point.fixedX = true;
      }
      if (point.fixedY) {
        point.fixedY = false;
        variants.push_back({name + " without the y support of point " + std::to_string(p), loose});
      }
    }
    for (const Variant& v : variants) {
      const TrussTables t = MakeTables(v.truss);
      const std::optional<int> found = FindMechanism(t.bars, t.nodes, t.numbering);
      ASSERT_TRUE(found) << v.name << ": not reported";
      ASSERT_GE(*found, 1);
      ASSERT_LE(*found, t.numbering.dofCount);
      ExpectEquationMoves(t, *found, v.name);
    }
  }
}

TEST(FindMechanism, NoEquationsIsRigid) {
  Truss fixed{{Pin(0, 0), Pin(3, 4)}, {{0, 1}}};
  const TrussTables t = MakeTables(fixed);
  ASSERT_EQ(t.numbering.dofCount, 0);
  EXPECT_FALSE(FindMechanism(t.bars, t.nodes, t.numbering));
}

}  // namespace
}  // namespace truss::testing
