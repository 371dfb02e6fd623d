#include "model/key_sort.h"

#include <algorithm>

#include "base/bit_cast.h"
#include "base/threads.h"

namespace truss {

void SortByKey(std::vector<KeyedNumber>& pairs) {
  constexpr std::size_t kSmall = 2048;  // below this a comparison sort is quicker
  if (pairs.size() < kSmall) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const KeyedNumber& a, const KeyedNumber& b) { return a.first < b.first; });
    return;
  }
  // Least significant digit first, 11 bits at a time.  Each thread counts and
  // then moves the pairs of its own block; the blocks' pairs of one digit go
  // in the order of the blocks, so the sort stays stable.
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  constexpr std::uint64_t kDigitMask = kDigits - 1;
  const std::size_t size = pairs.size();
  const auto blocks =
      static_cast<std::size_t>(ThreadsFor(static_cast<long long>(size), kLeastSortedKeys));
  const std::size_t blockSize = (size + blocks - 1) / blocks;
  std::vector<KeyedNumber> sorted(size);
  std::vector<std::size_t> start(blocks *
                                 kDigits);  // block b's place for digit d at b * kDigits + d
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    auto digit = [&](const KeyedNumber& pair) {
      return static_cast<std::size_t>((pair.first >> shift) & kDigitMask);
    };
    const auto blockCount = static_cast<std::ptrdiff_t>(blocks);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (blocks > 1)
#endif
    for (std::ptrdiff_t b = 0; b < blockCount; ++b) {
      std::size_t* counts = &start[static_cast<std::size_t>(b) * kDigits];
      std::fill(counts, counts + kDigits, 0);
      const std::size_t from = static_cast<std::size_t>(b) * blockSize;
      const std::size_t to = std::min(size, from + blockSize);
      for (std::size_t k = from; k < to; ++k) ++counts[digit(pairs[k])];
    }
    std::size_t likeTheFirst = 0;
    for (std::size_t b = 0; b < blocks; ++b)
      likeTheFirst += start[b * kDigits + digit(pairs.front())];
    if (likeTheFirst == size) continue;  // one digit for all: nothing moves
    std::size_t next = 0;
    for (std::size_t d = 0; d < kDigits; ++d) {
      for (std::size_t b = 0; b < blocks; ++b) next += std::exchange(start[b * kDigits + d], next);
    }
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (blocks > 1)
#endif
    for (std::ptrdiff_t b = 0; b < blockCount; ++b) {
      std::size_t* place = &start[static_cast<std::size_t>(b) * kDigits];
      const std::size_t from = static_cast<std::size_t>(b) * blockSize;
      const std::size_t to = std::min(size, from + blockSize);
      for (std::size_t k = from; k < to; ++k) sorted[place[digit(pairs[k])]++] = pairs[k];
    }
    pairs.swap(sorted);
  }
}

std::uint32_t OrderedKey(float value) {
  if (value == 0) value = 0;  // -0 as +0
  const auto bits = BitCast<std::uint32_t>(value);
  // Negative numbers in the reverse order of their bits, below the positive ones.
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

}  // namespace truss
