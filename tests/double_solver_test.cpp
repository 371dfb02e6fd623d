// The double-precision solve, through Analyse: against a dense reference solution
// on random rigid trusses and against hand-solved trusses; its skyline storage
// staying within the band of the equation numbers, and its factorization.

#include "engine/double_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "base/fault.h"
#include "engine/analyse.h"
#include "support/analysed_truss.h"
#include "support/reference_solution.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

AnalysedTruss AnalysedInDouble(const Truss& truss) {
  AnalysisOptions options;
  options.precision = Precision::Double;
  return Analysed(truss, options);
}

// Gives the scale for relative tolerances; an empty list gives 0.
double Largest(const std::vector<double>& values) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

TEST(SolveDouble, AgreesWithDenseEliminationOnRandomTrusses) {
  // The fixed seed gives the same trusses on each run, so a failing trial number can be looked up
  // again.
  std::mt19937 random(7);
  for (int trial = 0; trial < 120; ++trial) {
    // Sizes run from 3 to 42 points, each of them three times in the 120 trials.
    const int points = 3 + trial % 40;
    const Truss truss = RandomRigidTruss(random, points);
    const TrussTables t = MakeTables(truss);
    const std::string name = "trial " + std::to_string(trial);
    const ReferenceSolution reference = ReferenceSolve(t);
    // Bars count from 1 and slot 0 is unused, hence n + 1 entries.
    ASSERT_EQ(reference.force.size(), static_cast<std::size_t>(t.bars.n + 1)) << name;
    const AnalysedTruss a = AnalysedInDouble(truss);
    const DoubleSolution& solution = a.exact;
    ASSERT_TRUE(solution.Solved()) << name;
    ASSERT_TRUE(a.Solved()) << name;

    // The tolerance is relative to the largest displacement in either direction. Relative to each
    // single value it would be next to nothing at supports and wherever a node hardly moves.
    std::vector<double> all(reference.ux);
    all.insert(all.end(), reference.uy.begin(), reference.uy.end());
    const double uScale = Largest(all);
    for (int k = 1; k <= t.nodes.nodeCount; ++k) {
      const double ux = solution.Displacement(a.solver.dofX[k]);
      const double uy = solution.Displacement(a.solver.dofY[k]);
      EXPECT_NEAR(ux, reference.ux[k], 1e-9 * uScale) << name << " node " << k << " x";
      EXPECT_NEAR(uy, reference.uy[k], 1e-9 * uScale) << name << " node " << k << " y";
    }
    const double fScale = Largest(reference.force);
    for (int i = 1; i <= t.bars.n; ++i) {
      EXPECT_NEAR(solution.barForce[i], reference.force[i], 1e-9 * fScale) << name << " bar " << i;
    }
  }
}

struct HandCase {
  const char* name;
  Truss truss;
  // This list counts from 0, so bar i is compared with entry i - 1.
  std::vector<double> forces;  // bar 1..n
};

TEST(SolveDouble, HandSolvedTrusses) {
  TrussPoint top{4, 3};
  top.loadY = -1000;
  TrussPoint apex{2, 3};
  apex.loadY = -1000;
  TrussPoint pulled{2, 0, false, true};
  pulled.loadX = 1000;
  const TrussPoint pin{0, 0, true, true};
  const TrussPoint roller{4, 0, false, true};
  // Tension is positive and compression negative. In the triangle the sloping bars have length
  // sqrt(13) and carry about -600.9 each; the bottom bar balances their horizontal part, 600.9 * 2
  // / sqrt(13) = 333.3. The pulled bar must stay last, because the checks after the loop take it
  // with back().
  const std::vector<HandCase> cases = {
      // Each bar carries half the load along its sine of 3/5: 1000 / (2 * 0.6).
      {"two bars on two pins",
       {{pin, top, {8, 0, true, true}}, {{0, 1}, {1, 2}}},
       {-2500.0 / 3, -2500.0 / 3}},
      // Joint at the apex: 2 F 3/sqrt13 = -1000; bottom bar: F 2/sqrt13.
      {"triangle",
       {{pin, roller, apex}, {{0, 1}, {0, 2}, {1, 2}}},
       {1000.0 / 3, -500 * std::sqrt(13.0) / 3, -500 * std::sqrt(13.0) / 3}},
      {"triangle entered the other way round",
       {{pin, roller, apex}, {{1, 0}, {2, 0}, {2, 1}}},
       {1000.0 / 3, -500 * std::sqrt(13.0) / 3, -500 * std::sqrt(13.0) / 3}},
      {"one bar pulled, entered right to left", {{pulled, pin}, {{0, 1}}}, {1000}},
  };
  for (const HandCase& c : cases) {
    const AnalysedTruss a = AnalysedInDouble(c.truss);
    const DoubleSolution& solution = a.exact;
    ASSERT_TRUE(solution.Solved()) << c.name;
    for (int i = 1; i <= a.bars.n; ++i) {
      EXPECT_NEAR(solution.barForce[i], c.forces[static_cast<std::size_t>(i - 1)], 1e-9 * 1000)
          << c.name << " bar " << i;
    }
  }
  // The pulled bar: its left end (end 2, the pin) stays, its right end moves
  // F L / (E A) = 1000 * 2 / 2.1E+11 along the bar.
  const DoubleSolution solution = AnalysedInDouble(cases.back().truss).exact;
  // The bar is entered from right to left, yet axialU1 belongs to its left end, the pin.
  EXPECT_EQ(solution.axialU1[1], 0);
  // The modulus has to go through float first. The nearest float to 2.1E+11 is 3072 higher, which
  // changes the result by about 1.4E-16, far more than the tolerance.
  EXPECT_NEAR(solution.axialU2[1], 2000 / static_cast<double>(2.1E+11f), 1e-20);
  EXPECT_DOUBLE_EQ(solution.barLength[1], 2);
}

TEST(SolveDouble, MechanismLeavesNoResults) {
  // Two bars cannot hold three free directions, two at the free point and one at the roller. The
  // first two equations still get sound pivots, and the third has nothing left.
  const AnalysedTruss a =
      AnalysedInDouble({{Pin(0, 0), Free(4, 3), RollerY(8, 0)}, {{0, 1}, {1, 2}}});
  const DoubleSolution& solution = a.exact;
  EXPECT_EQ(solution.factorization.status, Factorization::Status::Mechanism);
  EXPECT_EQ(solution.factorization.equation, 3);
  // Forces from a failed factorization would be meaningless, so the list stays empty.
  EXPECT_TRUE(solution.barForce.empty());
  EXPECT_EQ(a.mechanism, std::optional<int>(3));
  EXPECT_FALSE(a.Solved());
}

TEST(SolveDouble, ZeroLengthBarIsDivisionByZero) {
  try {
    // Points 1 and 2 coincide, so the second bar has length 0 and no direction.
    AnalysedInDouble({{Pin(0, 0), Free(1, 1), Free(1, 1)}, {{0, 1}, {1, 2}}});
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_STREQ(fault.what(), "Division by zero");
  }
}

// The skyline holds each column from its first coupled equation down: for a long
// lattice numbered along its length that is about n x b entries, not n^2.
TEST(SkylineMatrix, StorageStaysWithinTheBand) {
  const TrussTables t = MakeTables(Lattice(60, 2));
  // The band is the largest difference between two equation numbers that meet in one bar.
  int band = 0;
  for (int i = 1; i <= t.bars.n; ++i) {
    const int nodes[2] = {t.nodes.startNode[i], t.nodes.endNode[i]};
    std::vector<int> codes;
    for (int q : nodes) {
      for (int d : {t.numbering.dofX[q], t.numbering.dofY[q]}) {
        // Number 0 marks a supported direction without an equation. Counting it would stretch the
        // band up to the highest number of the bar.
        if (d != 0) codes.push_back(d);
      }
    }
    // A bar between two fully supported points has no numbers, and the largest element of an empty
    // list must not be read.
    if (!codes.empty()) {
      band = std::max(band, *std::max_element(codes.begin(), codes.end()) -
                                *std::min_element(codes.begin(), codes.end()));
    }
  }
  const SkylineMatrix k = AssembleDoubleStiffness(t.bars, t.nodes, t.numbering);
  const auto n = static_cast<std::size_t>(t.numbering.dofCount);
  // Column j reaches up to row j - band at most, so it holds no more than band + 1 entries. With
  // numbers 5 to 8 in a bar the band is 3 and the column has up to four.
  EXPECT_LE(k.StoredEntries(), n * static_cast<std::size_t>(band + 1));
  // The limit above would also hold for a wide band, so this one asks for less than a twentieth of
  // the full matrix.
  EXPECT_LT(k.StoredEntries(), n * n / 20) << "band " << band << ", equations " << n;

  // The skyline holds exactly the dense stiffness.
  const auto dense = DenseStiffness(t);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const double expected = dense[i][j];
      // All pairs are read, including those below the diagonal and those outside the skyline,
      // where the dense matrix has 0. The diagonal entry sets the scale, since a zero entry has
      // none of its own.
      EXPECT_NEAR(k.Get(static_cast<int>(i + 1), static_cast<int>(j + 1)), expected,
                  1e-12 * std::abs(dense[i][i]))
          << "entry " << i + 1 << ", " << j + 1;
    }
  }
}

// The factorization solves any symmetric positive definite system held in the
// skyline, here random ones with random column tops.
TEST(FactorizeLdlt, SolvesRandomSkylineSystems) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 50; ++trial) {
    const int size = 1 + trial % 25;
    std::vector<int> top(static_cast<std::size_t>(size + 1));
    for (int j = 1; j <= size; ++j) {
      // The remainder runs from 0 to j - 1, so the top lies between 1 and j; at j the column holds
      // only its diagonal.
      top[static_cast<std::size_t>(j)] = 1 + static_cast<int>(random() % static_cast<unsigned>(j));
    }
    SkylineMatrix m(top);
    std::uniform_real_distribution<double> entry(-1, 1);
    std::vector<std::vector<double>> dense(static_cast<std::size_t>(size),
                                           std::vector<double>(static_cast<std::size_t>(size)));
    for (int j = 1; j <= size; ++j) {
      // Writing starts at the column's top, because entries above it have no storage. The dense
      // copy keeps its zeros there.
      for (int i = m.Top(j); i < j; ++i) {
        m.At(i, j) = entry(random);
        dense[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = m.At(i, j);
        dense[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)] = m.At(i, j);
      }
    }
    // Diagonal dominance makes the matrix positive definite.
    for (int j = 1; j <= size; ++j) {
      // The dense diagonal is still 0 here, so the sum covers only the other entries of the
      // column. Starting at 1 makes the diagonal larger than that sum and never zero, even in a
      // system of one equation.
      double sum = 1;
      for (int i = 1; i <= size; ++i) {
        sum += std::abs(dense[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)]);
      }
      m.At(j, j) = sum;
      dense[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(j - 1)] = sum;
    }
    std::vector<double> rhs(static_cast<std::size_t>(size + 1));
    for (int j = 1; j <= size; ++j) rhs[static_cast<std::size_t>(j)] = entry(random);
    // Solved before the skyline, because SolveFactorized replaces the right-hand side with the
    // solution. The dense solver counts from 0, so slot 0 is left out.
    const std::vector<double> expected =
        DenseSolve(dense, std::vector<double>(rhs.begin() + 1, rhs.end()));
    // The factors replace the entries of m, which is why the matrix was also kept in dense form.
    ASSERT_EQ(FactorizeLdlt(m).status, Factorization::Status::Rigid) << "trial " << trial;
    SolveFactorized(m, rhs);
    for (int j = 1; j <= size; ++j) {
      EXPECT_NEAR(rhs[static_cast<std::size_t>(j)], expected[static_cast<std::size_t>(j - 1)],
                  1e-12)
          << "trial " << trial << " unknown " << j;
    }
  }
}

// A pivot fails at 1E-9 of its diagonal, and a negative pivot fails.
TEST(FactorizeLdlt, PivotLimit) {
  struct Limit {
    const char* name;
    double d;  // second diagonal
    bool fails;
  };
  // Second pivot d - 1 against diagonal d.
  const std::vector<Limit> limits = {
      {"pivot 1E-6 of its diagonal", 1 + 1e-6, false},
      {"pivot 1E-8 of its diagonal", 1 + 1e-8, false},
      {"pivot 1E-10 of its diagonal", 1 + 1e-10, true},
      {"pivot 0", 1, true},
      {"negative pivot", 0.5, true},
  };
  for (const Limit& c : limits) {
    // Both columns start at row 1. Eliminating the first equation takes 1 * 1 / 1 from the second
    // diagonal, which leaves d - 1: for d = 1 + 1E-8 that is above the limit, for 1 + 1E-10 below
    // it.
    SkylineMatrix m({0, 1, 1});
    m.At(1, 1) = 1;
    m.At(1, 2) = 1;
    m.At(2, 2) = c.d;
    const Factorization f = FactorizeLdlt(m);
    if (c.fails) {
      EXPECT_EQ(f.status, Factorization::Status::Mechanism) << c.name;
      EXPECT_EQ(f.equation, 2) << c.name;
    } else {
      EXPECT_EQ(f.status, Factorization::Status::Rigid) << c.name;
    }
  }
  // The single entry is never set and is 0. Pivot and limit are then both 0, so a test for "less
  // than" alone would let it through; it must fail as equation 1.
  SkylineMatrix zero({0, 1});
  const Factorization f = FactorizeLdlt(zero);
  EXPECT_EQ(f.status, Factorization::Status::Mechanism) << "a zero diagonal";
  EXPECT_EQ(f.equation, 1) << "a zero diagonal";
}

}  // namespace
}  // namespace truss::testing
