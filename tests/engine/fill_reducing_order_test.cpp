// The fill-reducing order of the stiffness's equations: how much the minimum
// degree order spares the factor, that it follows the nodes' places and not the
// order of the bars, and the choice between it and the band by their work.

#include "engine/fill_reducing_order.h"

#include <gtest/gtest.h>

#include <Eigen/SparseCholesky>
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/sparse_stiffness.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

using Index = SparseStiffness::Index;

// The entries of L below its diagonal when the matrix is factorized in the
// order it is held in.
Index EntriesOfL(const SparseStiffness::Matrix& upper) {
  Eigen::SimplicialLDLT<SparseStiffness::Matrix, Eigen::Upper, Eigen::NaturalOrdering<Index>> ldlt(
      upper);
  EXPECT_EQ(ldlt.info(), Eigen::Success);
  return ldlt.matrixL().nestedExpression().nonZeros();
}

// A square lattice in the minimum degree order: its factor has fewer than half
// the entries it has in the order of the nodes' places (a band as wide as a column
// of the lattice), which is how the lattice numbers its equations.
TEST(FillReducingOrder, SparesASquareLatticeMostOfTheBandsFill) {
  const TrussTables t = MakeTables(Lattice(60, 60));
  const SparseStiffness k =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
  ASSERT_EQ(k.band, -1);
  // The same matrix with its equations in the order of their numbers.
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, Index> byNumber(k.Size());
  for (int p = 0; p < k.Size(); ++p) {
    byNumber.indices()[p] = k.equation[static_cast<std::size_t>(p)] - 1;
  }
  SparseStiffness::Matrix numbered(k.Size(), k.Size());
  numbered.selfadjointView<Eigen::Upper>() =
      k.upper.selfadjointView<Eigen::Upper>().twistedBy(byNumber);
  const Index placed = EntriesOfL(k.upper), banded = EntriesOfL(numbered);
  EXPECT_LT(2 * placed, banded) << placed << " entries against " << banded;
}

// The order is one of the nodes' places: with its bars shuffled and turned, a
// lattice's equations stand at the same places, node by node.
TEST(FillReducingOrder, FollowsTheNodesPlacesNotTheBarOrder) {
  for (const auto& [columns, rows] : {std::pair{30, 30}, std::pair{7, 40}, std::pair{200, 130}}) {
    const std::string name = std::to_string(columns) + " x " + std::to_string(rows);
    Truss lattice = Lattice(columns, rows);
    // The place and direction of each row and column of the matrix.
    auto places = [](const Truss& truss) {
      const TrussTables t = MakeTables(truss);
      const SparseStiffness k =
          AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
      std::vector<std::tuple<float, float, int>> placeOf(static_cast<std::size_t>(k.Size()));
      for (int node = 1; node <= t.nodes.nodeCount; ++node) {
        const int own[2] = {t.numbering.dofX[static_cast<std::size_t>(node)],
                            t.numbering.dofY[static_cast<std::size_t>(node)]};
        for (int d = 0; d < 2; ++d) {
          if (own[d] == 0) continue;
          placeOf[static_cast<std::size_t>(k.position[static_cast<std::size_t>(own[d])])] = {
              t.nodes.nodeX[static_cast<std::size_t>(node)],
              t.nodes.nodeY[static_cast<std::size_t>(node)], d};
        }
      }
      return placeOf;
    };
    const auto before = places(lattice);
    std::mt19937 random(3);
    std::shuffle(lattice.members.begin(), lattice.members.end(), random);
    for (std::size_t m = 0; m < lattice.members.size(); m += 2) {
      std::swap(lattice.members[m].a, lattice.members[m].b);
    }
    EXPECT_TRUE(places(lattice) == before) << name;
  }
}

// Of many equations, a lattice keeps the band of its places when the band's
// work is the smaller, and takes the minimum degree order otherwise: a long
// strip, narrow or a little wider, as a band; a square as a sparse factor.
TEST(FillReducingOrder, ChoosesTheBandByItsWork) {
  struct Case {
    int columns, rows;
    bool banded;
  };
  for (const Case& c :
       {Case{2000, 12, true}, Case{600, 70, true}, Case{70, 600, true}, Case{160, 160, false}}) {
    const std::string name = std::to_string(c.columns) + " x " + std::to_string(c.rows);
    const TrussTables t = MakeTables(Lattice(c.columns, c.rows));
    const SparseStiffness k =
        AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Magnitude);
    ASSERT_GE(k.Size(), 50000) << name;
    EXPECT_EQ(k.band >= 0, c.banded) << name << ": band " << k.band;
  }
}

}  // namespace
}  // namespace truss::testing
