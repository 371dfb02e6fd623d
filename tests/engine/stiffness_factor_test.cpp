// The two factorizations of a sparse stiffness, column by column (LDL^T) and as
// supernodes (LL^T): the same pivot fails first in both, so that they name the
// same equation, and a rigid structure's displacements agree to round-off.  The
// supernodes are taken from 0 equations on, the columns from none.

#include "engine/stiffness_factor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/truss_models.h"

namespace truss::testing {
namespace {

constexpr int kAlwaysSupernodal = 0;
constexpr int kNeverSupernodal = INT_MAX;

struct Case {
  std::string name;
  Truss truss;
};

// Rigid random trusses, each also without one bar (a mechanism whose pivot is
// round-off, of either sign) and without a support, and a square lattice wide
// enough to be factorized sparse rather than as a band, also without a support.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::mt19937 random(20270103);
  for (int trial = 0; trial < 40; ++trial) {
    const int points = 3 + trial % 25;
    const Truss rigid = RandomRigidTruss(random, points);
    const std::string name = "trial " + std::to_string(trial);
    cases.push_back({name, rigid});
    Truss withoutBar = rigid;
    withoutBar.members.erase(withoutBar.members.begin() +
                             static_cast<std::ptrdiff_t>(random() % rigid.members.size()));
    cases.push_back({name + " without a bar", withoutBar});
    Truss loose = rigid;
    for (TrussPoint& p : loose.points) {
      if (p.fixedY && !p.fixedX) p.fixedY = false;
    }
    cases.push_back({name + " without its roller", loose});
  }
  Truss lattice = Lattice(90, 90);
  cases.push_back({"lattice 90 x 90", lattice});
  // On its lowest pin alone it turns about it.
  for (TrussPoint& p : lattice.points) {
    if (p.y > 0.5f) p.fixedX = p.fixedY = false;
  }
  cases.push_back({"lattice 90 x 90 on one pin", lattice});
  return cases;
}

const char* StatusName(Factorization::Status status) {
  switch (status) {
    case Factorization::Status::Rigid:
      return "rigid";
    case Factorization::Status::Mechanism:
      return "mechanism";
    case Factorization::Status::NotFinite:
      return "not finite";
    case Factorization::Status::Singular:
      return "singular";
  }
  return "?";
}

// Every case's sparse stiffness (a band's too, factorized sparse here) fails at
// the same pivot both ways, for the pivot fractions of both solves and for
// fractions large enough that positive pivots fail; a rigid one's solutions agree.
TEST(Supernodes, SupernodesFailTheSamePivotAndSolveTheSame) {
  for (const Case& c : Cases()) {
    const TrussTables t = MakeTables(c.truss);
    SparseStiffness matrix =
        AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
    matrix.band = -1;
    for (const double fraction : {kPivotFraction, kDoublePivotFraction, 0.2, 0.5}) {
      const std::string name = c.name + ", pivot fraction " + std::to_string(fraction);
      StiffnessFactor columns(kNeverSupernodal);
      StiffnessFactor supernodes(kAlwaysSupernodal);
      const Factorization expected = columns.Factorize(matrix, fraction);
      const Factorization found = supernodes.Factorize(matrix, fraction);
      ASSERT_EQ(StatusName(found.status), StatusName(expected.status)) << name;
      EXPECT_EQ(found.equation, expected.equation) << name;
      if (expected.status != Factorization::Status::Rigid) continue;

      std::vector<double> rhs(static_cast<std::size_t>(matrix.Size()) + 1);
      for (std::size_t e = 1; e < rhs.size(); ++e) rhs[e] = std::sin(static_cast<double>(e));
      std::vector<double> x = rhs, y = rhs;
      columns.Solve(x);
      supernodes.Solve(y);
      double largest = 0, difference = 0;
      for (std::size_t e = 1; e < rhs.size(); ++e) {
        largest = std::max(largest, std::abs(x[e]));
        difference = std::max(difference, std::abs(x[e] - y[e]));
      }
      EXPECT_LE(difference, 1e-9 * largest) << name;
    }
  }
}

// The rigidity check names the same first moving equation either way.
TEST(Supernodes, RigidityCheckNamesTheSameEquation) {
  for (const Case& c : Cases()) {
    const TrussTables t = MakeTables(c.truss);
    for (const double fraction : {kPivotFraction, kDoublePivotFraction}) {
      const RigidityResult expected =
          CheckRigidity(t.bars, t.nodes, t.numbering, fraction, {}, nullptr, kNeverSupernodal);
      const RigidityResult found =
          CheckRigidity(t.bars, t.nodes, t.numbering, fraction, {}, nullptr, kAlwaysSupernodal);
      ASSERT_EQ(StatusName(found.factorization.status), StatusName(expected.factorization.status))
          << c.name;
      EXPECT_EQ(found.factorization.equation, expected.factorization.equation) << c.name;
    }
  }
}

// Right-hand sides solved together: a band's (in groups of four and the rest)
// and the column by column factor's give each side the bits of its solve alone;
// the supernodes' dense kernels agree to round-off.
TEST(StiffnessFactor, SidesSolvedTogetherAreSolvedAsAlone) {
  const TrussTables t = MakeTables(Lattice(2000, 12));
  const SparseStiffness banded =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
  ASSERT_GE(banded.band, 1) << "not placed as a band";
  SparseStiffness general = banded;
  general.band = -1;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> force(-1000, 1000);
  std::vector<std::vector<double>> sides(9, std::vector<double>(banded.Size() + 1));
  for (std::vector<double>& side : sides) {
    for (std::size_t e = 1; e < side.size(); ++e) side[e] = force(random);
  }
  struct Kind {
    const char* name;
    const SparseStiffness& matrix;
    int supernodalFrom;
    bool sameBits;
  };
  for (const Kind& kind : {Kind{"band", banded, kNeverSupernodal, true},
                           Kind{"columns", general, kNeverSupernodal, true},
                           Kind{"supernodes", general, kAlwaysSupernodal, false}}) {
    StiffnessFactor factor(kind.supernodalFrom);
    ASSERT_EQ(factor.Factorize(kind.matrix, kDoublePivotFraction).status,
              Factorization::Status::Rigid)
        << kind.name;
    std::vector<std::vector<double>> together = sides;
    factor.Solve(together);
    for (std::size_t k = 0; k < sides.size(); ++k) {
      std::vector<double> alone = sides[k];
      factor.Solve(alone);
      double largest = 0, difference = 0;
      for (std::size_t e = 1; e < alone.size(); ++e) {
        largest = std::max(largest, std::abs(alone[e]));
        difference = std::max(difference, std::abs(alone[e] - together[k][e]));
      }
      if (kind.sameBits) {
        EXPECT_EQ(difference, 0) << kind.name << ", side " << k;
      } else {
        EXPECT_LE(difference, 1e-12 * largest) << kind.name << ", side " << k;
      }
      EXPECT_GT(largest, 0) << kind.name << ", side " << k;
    }
  }
}

}  // namespace
}  // namespace truss::testing
