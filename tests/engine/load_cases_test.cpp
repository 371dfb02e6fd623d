// Several load cases with one factorization: a restrained bar heated carries
// -E A alpha dT, a settlement moves a statically determinate truss without
// straining it and strains an indeterminate one as a dense solve with the
// prescribed displacement says, the nodal loads give the single double solve's
// answer, and a combination is the factored sum of cases solved one by one, a
// hundred cases costing one factorization.

#include "engine/load_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/analyse.h"
#include "support/reference_solution.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

std::size_t At(int i) {
  return static_cast<std::size_t>(i);
}

WrittenValues Values(const TrussTables& t) {
  return ValuesAsWritten(t.bars, t.nodes);
}

double Largest(const std::vector<double>& values) {
  double largest = 0;
  for (const double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

// Two bars in line between two pins, the middle node held in y: heated by dT
// both push on the pins with E A alpha dT and the middle node stays put.
TEST(LoadCases, ARestrainedBarHeatedCarriesMinusEAAlphaDeltaT) {
  const Truss truss = TrussOfBars({{0, 0, 2, 0, 2E+11f, 0.01f}, {2, 0, 4, 0, 2E+11f, 0.01f}},
                                  {Pin(0, 0), RollerY(2, 0), Pin(4, 0)});
  const TrussTables t = MakeTables(truss);
  CaseActions heated(t.nodes.nodeCount, t.bars.n);
  const double alpha = 1.2E-5, dT = 30;
  heated.AddStrain(1, alpha * dT);
  heated.AddStrain(2, alpha * dT);
  const CasesSolution s = SolveCases(t.bars, t.nodes, t.numbering, Values(t), {heated});
  ASSERT_TRUE(s.Solved());
  const double expected = -2E+11 * 0.01 * alpha * dT;
  for (int bar = 1; bar <= 2; ++bar) {
    EXPECT_NEAR(s.cases[0].force[At(bar)], expected, 1E-9 * std::abs(expected));
  }
  EXPECT_NEAR(s.cases[0].ux[2], 0, 1E-15);
  // The pins push back: the left one to the left, the right one to the right.
  EXPECT_NEAR(s.cases[0].rx[1], -expected, 1E-9 * std::abs(expected));
  EXPECT_NEAR(s.cases[0].rx[3], expected, 1E-9 * std::abs(expected));
}

// A triangle on a pin and a roller is statically determinate: a settlement of
// the roller tilts it without a force.  The three-bar system is not: the
// settlement of one of its pins strains it as the dense solve of the free
// directions with that displacement prescribed says.
TEST(LoadCases, ASettlementStrainsOnlyAnIndeterminateTruss) {
  const Truss triangle =
      TrussOfBars({{0, 0, 4, 0}, {0, 0, 2, 3}, {4, 0, 2, 3}}, {Pin(0, 0), RollerY(4, 0)});
  const TrussTables t = MakeTables(triangle);
  CaseActions settled(t.nodes.nodeCount, t.bars.n);
  settled.settleY[2] = -0.01;
  const CasesSolution s = SolveCases(t.bars, t.nodes, t.numbering, Values(t), {settled});
  ASSERT_TRUE(s.Solved());
  EXPECT_LT(Largest(s.cases[0].force), 1E-3);    // of forces of the order of E A 0.01 / L
  EXPECT_NEAR(s.cases[0].uy[3], -0.005, 1E-12);  // the apex, half way across, goes half as far
  EXPECT_EQ(s.cases[0].uy[2], -0.01);

  // The three-bar system: (0,4), (3,4), (6,4) pinned, joined to (3,0).
  const Truss threeBar =
      TrussOfBars({{0, 4, 3, 0}, {3, 4, 3, 0}, {6, 4, 3, 0}}, {Pin(0, 4), Pin(3, 4), Pin(6, 4)});
  const TrussTables u = MakeTables(threeBar);
  CaseActions moved(u.nodes.nodeCount, u.bars.n);
  const int pin = u.nodeOfPoint[2];  // (3, 4): settles by 1 cm
  moved.settleY[At(pin)] = -0.01;
  const CasesSolution m = SolveCases(u.bars, u.nodes, u.numbering, Values(u), {moved});
  ASSERT_TRUE(m.Solved());
  // K_ff u_f = -K_fs u_s, K from the dense stiffness of every direction.
  TrussTables all = u;
  for (int q = 1; q <= all.nodes.nodeCount; ++q)
    all.nodes.freeX[At(q)] = all.nodes.freeY[At(q)] = 1;
  all.numbering.dofCount = 2 * all.nodes.nodeCount;
  for (int q = 1; q <= all.nodes.nodeCount; ++q) {
    all.numbering.dofX[At(q)] = 2 * q - 1;
    all.numbering.dofY[At(q)] = 2 * q;
  }
  const std::vector<std::vector<double>> k = DenseStiffness(all, Numbers::AsWritten);
  const int free = u.nodeOfPoint[1];  // (3, 0)
  const std::vector<int> f = {2 * free - 2, 2 * free - 1};
  const int s2 = 2 * pin - 1;  // y of the settled pin, from 0
  std::vector<std::vector<double>> kff = {{k[At(f[0])][At(f[0])], k[At(f[0])][At(f[1])]},
                                          {k[At(f[1])][At(f[0])], k[At(f[1])][At(f[1])]}};
  const std::vector<double> rhs = {-k[At(f[0])][At(s2)] * -0.01, -k[At(f[1])][At(s2)] * -0.01};
  const std::vector<double> reference = DenseSolve(kff, rhs);
  ASSERT_EQ(reference.size(), 2u);
  EXPECT_NEAR(m.cases[0].ux[At(free)], reference[0], 1E-12 * Largest(reference));
  EXPECT_NEAR(m.cases[0].uy[At(free)], reference[1], 1E-12 * Largest(reference));
  EXPECT_GT(Largest(m.cases[0].force), 1E+3);
}

// Nodal loads alone give what the double-precision analysis gives.
TEST(LoadCases, NodalLoadsGiveTheDoubleSolve) {
  std::mt19937 random(7);
  const Truss truss = RandomRigidTruss(random, 12);
  const TrussTables t = MakeTables(truss);
  const WrittenValues values = Values(t);
  CaseActions loads(t.nodes.nodeCount, t.bars.n);
  loads.loadX = values.loadX;
  loads.loadY = values.loadY;
  const CasesSolution s = SolveCases(t.bars, t.nodes, t.numbering, values, {loads});
  ASSERT_TRUE(s.Solved());
  AnalysisOptions options;
  options.precision = Precision::Double;
  options.written = &values;
  const Analysis a = Analyse(t.bars, t.nodes, options);
  ASSERT_TRUE(a.Solved());
  const double largest = Largest(a.exact.barForce);
  for (int bar = 1; bar <= t.bars.n; ++bar) {
    EXPECT_NEAR(s.cases[0].force[At(bar)], a.exact.barForce[At(bar)], 1E-13 * largest);
  }
  EXPECT_LT(s.cases[0].residual, 1E-12);
}

// A hundred random cases with one factorization; a combination of some of them
// is the factored sum of the cases solved one at a time.
TEST(LoadCases, OneFactorizationForEveryCaseAndCombinationsAreFactoredSums) {
  const Truss truss = Lattice(12, 3);
  const TrussTables t = MakeTables(truss);
  const WrittenValues values = Values(t);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> load(-5000, 5000);
  std::vector<CaseActions> cases;
  for (int c = 0; c < 100; ++c) {
    CaseActions a(t.nodes.nodeCount, t.bars.n);
    for (int q = 1; q <= t.nodes.nodeCount; ++q) {
      a.loadX[At(q)] = load(random);
      a.loadY[At(q)] = load(random);
    }
    a.AddStrain(1 + c % t.bars.n, 1E-4);
    a.settleY[1] = c % 2 == 0 ? 0 : -0.001;
    cases.push_back(a);
  }
  const CasesSolution all = SolveCases(t.bars, t.nodes, t.numbering, values, cases);
  ASSERT_TRUE(all.Solved());
  ASSERT_EQ(all.cases.size(), 100u);
  EXPECT_EQ(all.factorizations, 1);

  const std::vector<std::pair<int, double>> factors = {{3, 1.35}, {10, 1.5}, {71, -0.9}};
  const CaseResult combined = CombinedResult(all.cases, factors);
  std::vector<double> expected(At(t.bars.n + 1), 0.0);
  for (const auto& [index, factor] : factors) {
    const CasesSolution alone =
        SolveCases(t.bars, t.nodes, t.numbering, values, {cases[At(index)]});
    ASSERT_TRUE(alone.Solved());
    for (int bar = 1; bar <= t.bars.n; ++bar)
      expected[At(bar)] += factor * alone.cases[0].force[At(bar)];
  }
  const double largest = Largest(expected);
  for (int bar = 1; bar <= t.bars.n; ++bar) {
    EXPECT_NEAR(combined.force[At(bar)], expected[At(bar)], 1E-12 * largest) << "bar " << bar;
  }
}

}  // namespace
}  // namespace truss::testing
