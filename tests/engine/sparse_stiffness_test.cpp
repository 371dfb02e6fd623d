// The assembly of the double-precision stiffness: its loops over the bars and
// over the nodes' columns make the same matrix, bit for bit, on one thread and
// on several, above the sizes from which they take more threads.

#include "engine/sparse_stiffness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/threads.h"
#include "model/written_values.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

TEST(SparseStiffness, IsTheSameBitsOnOneThreadAndOnSeveral) {
  // 2,121 x 31 nodes and 192,950 bars.
  const TrussTables t = MakeTables(Lattice(2120, 30));
  ASSERT_GE(t.nodes.nodeCount, kLeastAssembledNodes);
  ASSERT_GE(t.bars.n, kLeastGeometryBars);
  const WrittenValues values = ValuesAsWritten(t.bars, t.nodes);
  const int before = ThreadCount();
  UseThreads(1);
  const SparseStiffness one =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Signed, -1, &values);
  UseThreads(5);
  const SparseStiffness several =
      AssembleSparseStiffness(t.bars, t.nodes, t.numbering, BarStiffness::Signed, -1, &values);
  UseThreads(before);
  const SparseStiffness::Matrix& a = one.upper;
  const SparseStiffness::Matrix& b = several.upper;
  ASSERT_EQ(a.nonZeros(), b.nonZeros());
  ASSERT_EQ(one.band, several.band);
  const auto columns = static_cast<std::size_t>(a.outerSize()) + 1;
  const auto entries = static_cast<std::size_t>(a.nonZeros());
  EXPECT_EQ(std::memcmp(a.outerIndexPtr(), b.outerIndexPtr(), columns * sizeof(*a.outerIndexPtr())),
            0);
  EXPECT_EQ(std::memcmp(a.innerIndexPtr(), b.innerIndexPtr(), entries * sizeof(*a.innerIndexPtr())),
            0);
  EXPECT_EQ(std::memcmp(a.valuePtr(), b.valuePtr(), entries * sizeof(double)), 0);
  EXPECT_EQ(one.position, several.position);
}

}  // namespace
}  // namespace truss::testing
