// The linear-time sort of keyed numbers, on one thread and on several, against
// the library's stable sort; and the keys of floats, in the order the floats
// compare.

#include "model/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/threads.h"

namespace truss {
namespace {

TEST(KeySort, SortsStablyAsTheLibrarySortDoes) {
  std::mt19937_64 random(5);
  // Sizes below and above the comparison sort's and the threads' thresholds;
  // keys of few distinct values (long runs of one key), of a few varying
  // digits (passes skipped), and of all 64 bits.
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{1500}, std::size_t{5000}, std::size_t{70001},
        std::size_t{400000}, static_cast<std::size_t>(kLeastSortedKeys) + 3}) {
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE("size " + std::to_string(size) + ", keys of kind " + std::to_string(kind));
      std::vector<KeyedNumber> pairs(size);
      for (std::size_t k = 0; k < size; ++k) {
        const std::uint64_t r = random();
        const std::uint64_t key = kind == 0   ? r % 7
                                  : kind == 1 ? (r & 0xF00000F000ull) | 0x4000000000000000ull
                                              : r;
        pairs[k] = {key, k};
      }
      std::vector<KeyedNumber> expected = pairs;
      std::stable_sort(
          expected.begin(), expected.end(),
          [](const KeyedNumber& a, const KeyedNumber& b) { return a.first < b.first; });
      SortByKey(pairs);
      ASSERT_EQ(pairs, expected);
    }
  }
}

TEST(KeySort, FloatKeysSortAsTheFloatsCompare) {
  const float rising[] = {-std::numeric_limits<float>::infinity(),
                          -FLT_MAX,
                          -1.5f,
                          -1,
                          -FLT_MIN,
                          -std::numeric_limits<float>::denorm_min(),
                          0,
                          std::numeric_limits<float>::denorm_min(),
                          FLT_MIN,
                          1,
                          1.5f,
                          FLT_MAX,
                          std::numeric_limits<float>::infinity()};
  for (std::size_t k = 1; k < std::size(rising); ++k) {
    EXPECT_LT(OrderedKey(rising[k - 1]), OrderedKey(rising[k]))
        << rising[k - 1] << " " << rising[k];
  }
  EXPECT_EQ(OrderedKey(-0.0f), OrderedKey(0.0f));
}

}  // namespace
}  // namespace truss
