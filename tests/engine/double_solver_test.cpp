// The double-precision solve, through Analyse: against a dense reference solution
// on random rigid trusses and against hand-solved trusses; the sparse stiffness
// and its factorization.

#include "engine/double_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "base/fault.h"
#include "engine/analyse.h"
#include "engine/double_bar.h"
#include "engine/sparse_stiffness.h"
#include "engine/stiffness_factor.h"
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

double Largest(const std::vector<double>& values) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

TEST(SolveDouble, AgreesWithDenseEliminationOnRandomTrusses) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 120; ++trial) {
    const int points = 3 + trial % 40;
    const Truss truss = RandomRigidTruss(random, points);
    const TrussTables t = MakeTables(truss);
    const std::string name = "trial " + std::to_string(trial);
    const ReferenceSolution reference = ReferenceSolve(t);
    ASSERT_EQ(reference.force.size(), static_cast<std::size_t>(t.bars.n + 1)) << name;
    const AnalysedTruss a = AnalysedInDouble(truss);
    const DoubleSolution& solution = a.exact;
    ASSERT_TRUE(solution.Solved()) << name;
    ASSERT_TRUE(a.Solved()) << name;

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
  EXPECT_EQ(solution.axialU1[1], 0);
  EXPECT_NEAR(solution.axialU2[1], 2000 / static_cast<double>(2.1E+11f), 1e-20);
  EXPECT_DOUBLE_EQ(solution.barLength[1], 2);
}

TEST(SolveDouble, MechanismLeavesNoResults) {
  const AnalysedTruss a =
      AnalysedInDouble({{Pin(0, 0), Free(4, 3), RollerY(8, 0)}, {{0, 1}, {1, 2}}});
  const DoubleSolution& solution = a.exact;
  EXPECT_EQ(solution.factorization.status, Factorization::Status::Mechanism);
  EXPECT_EQ(solution.factorization.equation, 3);
  EXPECT_TRUE(solution.barForce.empty());
  EXPECT_EQ(a.mechanism, std::optional<int>(3));
  EXPECT_FALSE(a.Solved());
}

TEST(SolveDouble, ZeroLengthBarIsDivisionByZero) {
  try {
    AnalysedInDouble({{Pin(0, 0), Free(1, 1), Free(1, 1)}, {{0, 1}, {1, 2}}});
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_STREQ(fault.what(), "Division by zero");
  }
}

// A SparseStiffness of equations 1..size from a dense symmetric matrix, each
// equation at its own place.
SparseStiffness FromDense(const std::vector<std::vector<double>>& dense) {
  SparseStiffness m;
  const int size = static_cast<int>(dense.size());
  m.upper.resize(size, size);
  m.position.push_back(-1);
  for (int j = 0; j < size; ++j) {
    m.position.push_back(j);
    m.equation.push_back(j + 1);
    for (int i = 0; i <= j; ++i) {
      const double v = dense[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (v != 0 || i == j) m.upper.insert(i, j) = v;
    }
  }
  m.upper.makeCompressed();
  return m;
}

// The sparse matrix holds exactly the dense stiffness, a few entries per
// equation, and the same matrix whatever the order of the bars.
TEST(SparseStiffness, HoldsTheStiffnessWhateverTheBarOrder) {
  Truss lattice = Lattice(12, 3);
  const TrussTables t = MakeTables(lattice);
  std::mt19937 random(7);
  std::shuffle(lattice.members.begin(), lattice.members.end(), random);
  const TrussTables shuffled = MakeTables(lattice);
  ASSERT_EQ(t.numbering.dofCount, shuffled.numbering.dofCount);
  const SparseStiffness k =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Signed);
  const SparseStiffness ks = AssembleSparseStiffness(shuffled.bars, shuffled.nodes,
                                                     shuffled.numbering, BarStiffness::Signed);
  const auto n = static_cast<std::size_t>(t.numbering.dofCount);
  ASSERT_EQ(static_cast<std::size_t>(k.Size()), n);
  EXPECT_LT(static_cast<std::size_t>(k.upper.nonZeros()), 10 * n);
  EXPECT_EQ(k.upper.nonZeros(), ks.upper.nonZeros());

  const auto dense = DenseStiffness(t);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      const int pi = k.position[i + 1], pj = k.position[j + 1];
      const double held = k.upper.coeff(std::min(pi, pj), std::max(pi, pj));
      EXPECT_NEAR(held, dense[i][j], 1e-12 * std::abs(dense[i][i]))
          << "entry " << i + 1 << ", " << j + 1;
    }
  }
  // The places follow the nodes' places, so both orders of the bars give the
  // same matrix (up to the order of the sums).
  for (int column = 0; column < k.Size(); ++column) {
    SparseStiffness::Matrix::InnerIterator a(k.upper, column), b(ks.upper, column);
    for (; a && b; ++a, ++b) {
      ASSERT_EQ(a.row(), b.row()) << "column " << column;
      EXPECT_NEAR(a.value(), b.value(), 1e-12 * std::abs(k.upper.coeff(column, column)));
    }
    EXPECT_FALSE(a || b) << "column " << column;
  }
}

// A structure large enough to be assembled on several threads, its bars
// shuffled: the matrix times a vector equals the bars' element stiffnesses
// times it, bar by bar.
TEST(SparseStiffness, HoldsEveryBarOfALargeStructure) {
  Truss lattice = Lattice(1500, 3);
  std::mt19937 random(11);
  std::shuffle(lattice.members.begin(), lattice.members.end(), random);
  const TrussTables t = MakeTables(lattice);
  ASSERT_GT(t.nodes.nodeCount, 5000);
  const SparseStiffness k =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Signed);
  const int n = t.numbering.dofCount;
  ASSERT_EQ(k.Size(), n);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> v(static_cast<std::size_t>(n + 1), 0.0);  // per equation
  for (int e = 1; e <= n; ++e) v[static_cast<std::size_t>(e)] = unit(random);

  std::vector<double> byBars(v.size(), 0.0);
  for (int bar = 1; bar <= t.bars.n; ++bar) {
    const DoubleBar element = MakeDoubleBar(t.bars, t.nodes, t.numbering, bar);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        const auto ea = static_cast<std::size_t>(element.code[a]);
        const auto eb = static_cast<std::size_t>(element.code[b]);
        if (ea != 0 && eb != 0) byBars[ea] += ElementStiffness(element, a, b) * v[eb];
      }
    }
  }
  // The upper triangle and its mirror, in the matrix's own places.
  std::vector<double> placed(static_cast<std::size_t>(n), 0.0), product(placed.size(), 0.0);
  for (int e = 1; e <= n; ++e) {
    placed[static_cast<std::size_t>(k.position[static_cast<std::size_t>(e)])] =
        v[static_cast<std::size_t>(e)];
  }
  for (int column = 0; column < n; ++column) {
    for (SparseStiffness::Matrix::InnerIterator it(k.upper, column); it; ++it) {
      const auto row = static_cast<std::size_t>(it.row()), col = static_cast<std::size_t>(column);
      ASSERT_LE(row, col);
      product[row] += it.value() * placed[col];
      if (row != col) product[col] += it.value() * placed[row];
    }
  }
  const double scale = Largest(byBars);
  ASSERT_GT(scale, 0);
  for (int e = 1; e <= n; ++e) {
    ASSERT_NEAR(product[static_cast<std::size_t>(k.position[static_cast<std::size_t>(e)])],
                byBars[static_cast<std::size_t>(e)], 1e-12 * scale)
        << "equation " << e;
  }
}

// The order of the equations and of each entry's sums follows the structure,
// not its file: the same truss with its bars shuffled and turned end for end
// gives the same displacements, node by node, to the bit.
TEST(DoubleSolve, SameBitsWhateverTheOrderOfTheBars) {
  Truss lattice = Lattice(30, 4);
  lattice.points.back().loadX = 700;
  AnalysisOptions options;
  options.precision = Precision::Double;
  const AnalysedTruss natural = Analysed(lattice, options);
  std::mt19937 random(3);
  std::shuffle(lattice.members.begin(), lattice.members.end(), random);
  for (TrussMember& m : lattice.members) {
    if (random() % 2 == 0) std::swap(m.a, m.b);
  }
  const AnalysedTruss shuffled = Analysed(lattice, options);
  ASSERT_TRUE(natural.Solved() && shuffled.Solved());
  ASSERT_NE(natural.nodes.startNode, shuffled.nodes.startNode) << "the shuffle changed nothing";
  for (int q = 1; q <= natural.nodes.nodeCount; ++q) {
    const std::size_t i = static_cast<std::size_t>(q);
    const int other = shuffled.NodeAt(natural.nodes.nodeX[i], natural.nodes.nodeY[i]);
    ASSERT_GT(other, 0);
    const auto o = static_cast<std::size_t>(other);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(natural.exact.Displacement(natural.solver.dofX[i])),
              std::bit_cast<std::uint64_t>(shuffled.exact.Displacement(shuffled.solver.dofX[o])))
        << "node at " << natural.nodes.nodeX[i] << ", " << natural.nodes.nodeY[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(natural.exact.Displacement(natural.solver.dofY[i])),
              std::bit_cast<std::uint64_t>(shuffled.exact.Displacement(shuffled.solver.dofY[o])))
        << "node at " << natural.nodes.nodeX[i] << ", " << natural.nodes.nodeY[i];
  }
}

// A wheel's hub, joined to every rim node, is placed last: anywhere else its
// equations would fill every row after it.
TEST(SparseStiffness, AWheelsHubGoesLast) {
  Truss wheel;
  wheel.points.push_back(Free(0, 0));
  const int rim = 300;
  for (int k = 0; k < rim; ++k) {
    const double angle = 2 * 3.14159265358979 * k / rim;
    wheel.points.push_back(
        Free(static_cast<float>(10 * std::cos(angle)), static_cast<float>(10 * std::sin(angle))));
  }
  wheel.points[1] = Pin(wheel.points[1].x, wheel.points[1].y);
  wheel.points[1 + rim / 2].fixedY = true;
  for (int k = 1; k <= rim; ++k) wheel.members.push_back({0, k});
  for (int k = 1; k <= rim; ++k) wheel.members.push_back({k, k % rim + 1});
  const TrussTables t = MakeTables(wheel);
  const SparseStiffness k =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
  ASSERT_EQ(t.nodes.startNode[1], 1) << "the hub is node 1";
  EXPECT_EQ(k.position[static_cast<std::size_t>(t.numbering.dofX[1])], k.Size() - 2);
  EXPECT_EQ(k.position[static_cast<std::size_t>(t.numbering.dofY[1])], k.Size() - 1);
  StiffnessFactor factor;
  EXPECT_EQ(factor.Factorize(k).status, Factorization::Status::Rigid);
}

// The factorization solves symmetric positive definite systems, here random
// ones with random zero entries.
TEST(StiffnessFactor, SolvesRandomSystems) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> entry(-1, 1);
  for (int trial = 0; trial < 50; ++trial) {
    const auto size = static_cast<std::size_t>(1 + trial % 25);
    std::vector<std::vector<double>> dense(size, std::vector<double>(size));
    for (std::size_t j = 0; j < size; ++j) {
      for (std::size_t i = 0; i < j; ++i) {
        if (random() % 3 == 0) continue;
        dense[i][j] = dense[j][i] = entry(random);
      }
    }
    // Diagonal dominance makes the matrix positive definite.
    for (std::size_t j = 0; j < size; ++j) {
      double sum = 1;
      for (std::size_t i = 0; i < size; ++i) sum += std::abs(dense[i][j]);
      dense[j][j] = sum;
    }
    std::vector<double> rhs(size + 1);
    for (std::size_t j = 1; j <= size; ++j) rhs[j] = entry(random);
    const std::vector<double> expected =
        DenseSolve(dense, std::vector<double>(rhs.begin() + 1, rhs.end()));
    StiffnessFactor factor;
    ASSERT_EQ(factor.Factorize(FromDense(dense)).status, Factorization::Status::Rigid)
        << "trial " << trial;
    factor.Solve(rhs);
    for (std::size_t j = 1; j <= size; ++j) {
      EXPECT_NEAR(rhs[j], expected[j - 1], 1e-12) << "trial " << trial << " unknown " << j;
    }
  }
}

// A pivot fails at 1E-9 of its diagonal, and a negative pivot fails, whichever
// equation the fill-reducing order takes first.
TEST(StiffnessFactor, PivotLimit) {
  struct Limit {
    const char* name;
    double d;  // second diagonal
    bool fails;
  };
  // Pivots 1 and d - 1 against diagonals 1 and d, or d and 1 - 1/d.
  const std::vector<Limit> limits = {
      {"pivot 1E-6 of its diagonal", 1 + 1e-6, false},
      {"pivot 1E-8 of its diagonal", 1 + 1e-8, false},
      {"pivot 1E-10 of its diagonal", 1 + 1e-10, true},
      {"pivot 0", 1, true},
      {"negative pivot", 0.5, true},
  };
  for (const Limit& c : limits) {
    StiffnessFactor factor;
    const Factorization f = factor.Factorize(FromDense({{1, 1}, {1, c.d}}));
    EXPECT_EQ(f.status, c.fails ? Factorization::Status::Mechanism : Factorization::Status::Rigid)
        << c.name;
  }
  StiffnessFactor factor;
  const Factorization f = factor.Factorize(FromDense({{2, 0}, {0, 0}}));
  EXPECT_EQ(f.status, Factorization::Status::Mechanism) << "a zero diagonal";
  EXPECT_EQ(f.equation, 2) << "a zero diagonal";
}

// The band of a long lattice calls its heartbeat at least once every 10,000
// pivots: a caller stopping the solve does not wait for the whole band.
TEST(StiffnessFactor, TheBandBeatsWhileItIsFactorized) {
  const TrussTables t = MakeTables(Lattice(2000, 12));
  const SparseStiffness banded =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
  ASSERT_GE(banded.band, 1) << "not placed as a band";
  int beats = 0;
  StiffnessFactor factor;
  EXPECT_EQ(factor.Factorize(banded, kDoublePivotFraction, [&] { ++beats; }).status,
            Factorization::Status::Rigid);
  EXPECT_GE(beats, banded.Size() / 10000) << banded.Size() << " equations";
}

// A long lattice of more than 50,000 equations keeps its order along its
// length and is factorized as a band: its solution is that of the general
// sparse factorization of the same matrix, and so is a mechanism's first
// failing pivot (a panel without its diagonal).
TEST(StiffnessFactor, TheBandOfALongStructureSolvesAsTheSparseFactor) {
  Truss lattice = Lattice(2000, 12);
  const TrussTables t = MakeTables(lattice);
  const SparseStiffness banded =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Signed);
  ASSERT_GE(banded.Size(), 50000);
  ASSERT_GE(banded.band, 1) << "not placed as a band";
  EXPECT_LE(banded.band, 2 * (12 + 2) + 1);
  SparseStiffness general = banded;
  general.band = -1;

  std::vector<double> load(static_cast<std::size_t>(banded.Size()) + 1);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> force(-1000, 1000);
  for (std::size_t e = 1; e < load.size(); ++e) load[e] = force(random);
  std::vector<double> byBand = load, bySparse = load;
  StiffnessFactor bandFactor, sparseFactor;
  ASSERT_EQ(bandFactor.Factorize(banded, kDoublePivotFraction).status,
            Factorization::Status::Rigid);
  ASSERT_EQ(sparseFactor.Factorize(general, kDoublePivotFraction).status,
            Factorization::Status::Rigid);
  bandFactor.Solve(byBand);
  sparseFactor.Solve(bySparse);
  // The cantilever 2000 panels long is ill-conditioned (about 1E8): the two
  // solutions agree to its round-off, and both leave residuals as small.
  auto residual = [&](const std::vector<double>& u) {
    std::vector<double> r(static_cast<std::size_t>(banded.Size()), 0.0);
    for (int column = 0; column < banded.Size(); ++column) {
      for (SparseStiffness::Matrix::InnerIterator it(banded.upper, column); it; ++it) {
        const auto row = static_cast<std::size_t>(it.row()), col = static_cast<std::size_t>(column);
        const auto eRow = static_cast<std::size_t>(banded.equation[row]);
        const auto eCol = static_cast<std::size_t>(banded.equation[col]);
        r[row] += it.value() * u[eCol];
        if (row != col) r[col] += it.value() * u[eRow];
      }
    }
    double largestResidual = 0;
    for (std::size_t p = 0; p < r.size(); ++p) {
      largestResidual = std::max(
          largestResidual, std::abs(r[p] - load[static_cast<std::size_t>(banded.equation[p])]));
    }
    return largestResidual;
  };
  double largest = 0;
  for (const double u : bySparse) largest = std::max(largest, std::abs(u));
  for (std::size_t e = 1; e < load.size(); ++e) {
    ASSERT_NEAR(byBand[e], bySparse[e], 1e-5 * largest) << "equation " << e;
  }
  EXPECT_LT(residual(byBand), 1e-6 * 1000) << "the band's residual";
  EXPECT_LE(residual(byBand), 10 * residual(bySparse) + 1e-9);

  // Without the diagonals of a column of panels in the middle, the lattice
  // can shear there.
  Truss broken = lattice;
  std::erase_if(broken.members, [&](const TrussMember& m) {
    const TrussPoint &a = broken.points[static_cast<std::size_t>(m.a)],
                     &b = broken.points[static_cast<std::size_t>(m.b)];
    return a.x != b.x && a.y != b.y && std::min(a.x, b.x) == 1000;
  });
  ASSERT_EQ(broken.members.size(), lattice.members.size() - 12);
  const TrussTables bt = MakeTables(broken);
  const SparseStiffness brokenBand =
      AssembleSparseStiffness(bt.bars, bt.nodes, bt.numbering, BarStiffness::Magnitude);
  ASSERT_GE(brokenBand.band, 1);
  SparseStiffness brokenGeneral = brokenBand;
  brokenGeneral.band = -1;
  StiffnessFactor a, b;
  const Factorization fa = a.Factorize(brokenBand), fb = b.Factorize(brokenGeneral);
  EXPECT_EQ(fa.status, Factorization::Status::Mechanism);
  EXPECT_EQ(fa.status, fb.status);
  EXPECT_EQ(fa.equation, fb.equation);
}

}  // namespace
}  // namespace truss::testing
