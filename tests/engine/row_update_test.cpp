// The vector row update against the extended-precision reference, bit for bit:
// on operands made to land on a midpoint of two floats (where rounding the
// double result would differ), below the smallest normal float, at the end of
// the float range and on zeros of either sign, and on many random rows.

#include "engine/row_update.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace truss {
namespace {

std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// Updates copies of `row` both ways over all its entries and compares them.
void ExpectSameAsExtended(const std::vector<float>& row, const std::vector<float>& pivot, float f,
                          const std::string& name) {
  std::vector<float> reference = row;
  const int last = static_cast<int>(row.size()) - 1;
  const RowUpdate b = EliminateSpanExtended(reference.data(), pivot.data(), f, 0, last);
  for (const auto& [form, update] :
       {std::pair{"vector", &EliminateSpan}, std::pair{"scalar double", &EliminateSpanDouble}}) {
    std::vector<float> fast = row;
    const RowUpdate a = update(fast.data(), pivot.data(), f, 0, last);
    EXPECT_EQ(a.overflow, b.overflow) << name << " (" << form << ")";
    EXPECT_EQ(a.negativeZero, b.negativeZero) << name << " (" << form << ")";
    for (std::size_t j = 0; j < row.size(); ++j) {
      ASSERT_EQ(Bits(fast[j]), Bits(reference[j]))
          << name << " (" << form << "), entry " << j << ": " << row[j] << " - " << pivot[j]
          << " * " << f << " gave " << fast[j] << " instead of " << reference[j];
    }
  }
}

struct Operands {
  const char* name;
  float a, b, f;
  bool midpoint;  // the double result is a midpoint that rounds the other way
};

TEST(RowUpdate, MadeOperandsGiveTheExtendedBits) {
  // a - b f = 1 + 2^-24 + 2^-60: in double the midpoint of 1 and 1 + 2^-23 (which
  // rounds to even, 1), in extended just above it (1 + 2^-23).
  const float a = 1 + 0x1p-23f, b = 0x1p-24f * (1 - 0x1p-18f), f = 1 + 0x1p-18f;
  const std::vector<Operands> cases = {
      {"just above a midpoint", a, b, f, true},
      {"just below a midpoint", -a, -b, f, true},
      {"the same, scaled by 2^100", a * 0x1p100f, b * 0x1p100f, f, true},
      {"the same, scaled by 2^-100", a * 0x1p-100f, b * 0x1p-100f, f, true},
      {"the same, multiplier scaled", a, b * 0x1p-20f, f * 0x1p20f, true},
      {"a result below the smallest normal float", 0x1p-126f, 0x1p-126f * (1 + 0x1p-23f),
       1 - 0x1p-20f, false},
      {"a result that is a subnormal midpoint", 0x1p-149f * 3, 0x1p-100f, 0x1p-50f, false},
      {"a result just beyond the largest float", 0x1.fffffep127f, -0x1p103f, 1, false},
      {"an overflow", 3E+38f, -3E+38f, 1, false},
      {"an exact cancellation", 0.75f, 0.5f, 1.5f, false},
      {"-0 minus +0", -0.0f, 0.0f, 2, false},
      {"-0 minus -0", -0.0f, -0.0f, 2, false},
      {"+0 minus a -0 product", 0.0f, -0.0f, 2, false},
      {"a negative result too small for a float", 0x1p-140f, 0x1p-70f, 0x1p-70f * (1 + 0x1p-23f),
       false},
  };
  for (const Operands& c : cases) {
    if (c.midpoint) {
      // The case is one where rounding the double would go wrong.
      const double d = std::fma(-static_cast<double>(c.b), c.f, c.a);
      const float extended =
          static_cast<float>(static_cast<long double>(c.a) - static_cast<long double>(c.b) * c.f);
      ASSERT_NE(Bits(static_cast<float>(d)), Bits(extended)) << c.name;
    }
    // The made entry at every position of a row of 9, so that it meets each lane
    // of a vector and the entries left over after the last whole vector.
    for (std::size_t at = 0; at < 9; ++at) {
      std::vector<float> row(9, 1.5f), pivot(9, 0.25f);
      row[at] = c.a;
      pivot[at] = c.b;
      ExpectSameAsExtended(row, pivot, c.f, std::string(c.name) + " at " + std::to_string(at));
    }
  }
}

// Random rows: entries of random magnitude, entries that nearly cancel with
// their pivot entries (the results then have few significant bits left), zeros
// of either sign, at lengths that leave every remainder after whole vectors.
TEST(RowUpdate, RandomRowsGiveTheExtendedBits) {
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> exponent(-60, 60), kind(0, 5);
  std::uniform_real_distribution<float> significand(1, 2);
  auto any = [&] {
    const float v = std::ldexp(significand(random), exponent(random));
    return random() % 2 ? v : -v;
  };
  for (int trial = 0; trial < 20000; ++trial) {
    const auto length = static_cast<std::size_t>(1 + trial % 23);
    const float f = any();
    std::vector<float> row(length), pivot(length);
    for (std::size_t j = 0; j < length; ++j) {
      pivot[j] = any();
      const float product = static_cast<float>(static_cast<double>(pivot[j]) * f);
      switch (kind(random)) {
        case 0:
          row[j] = any();
          break;
        case 1:
        case 2:  // within a few units of the product
          row[j] = std::nextafter(product, random() % 2 ? INFINITY : -INFINITY);
          if (random() % 2) row[j] = std::nextafter(row[j], 0.0f);
          break;
        case 3:  // a product rounded to a float's half: a midpoint is near
          row[j] = product + std::ldexp(product, -24);
          break;
        case 4:
          row[j] = random() % 2 ? 0.0f : -0.0f;
          break;
        default:
          row[j] = product;
          pivot[j] = random() % 3 == 0 ? -0.0f : pivot[j];
      }
    }
    ExpectSameAsExtended(row, pivot, f, "trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace truss
