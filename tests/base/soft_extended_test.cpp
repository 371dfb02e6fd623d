// SoftExtended against the x87 arithmetic it reproduces: on x86 every result is
// compared bit for bit with the hardware's long double (all 80 bits, and the
// float and double each converts to), on random operands of every magnitude, on
// chains of results, and on built cases at the edges of rounding.
#include "base/soft_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace truss {
namespace {

std::string Hex(SoftExtended x) {
  std::ostringstream text;
  text << std::hex << "0x" << x.SignAndExponent() << ":0x" << x.Significand();
  return text.str();
}

template <class To, class From>
To BitsOf(From value) {
  static_assert(sizeof(To) == sizeof(From));
  To bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Results fixed by the arithmetic itself, checked on any machine.
TEST(SoftExtendedTest, KnownResults) {
  const SoftExtended one = 1, two = 2.0, three = 3.0f, ten = 10;
  const struct {
    const char* name;
    SoftExtended result;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
  } cases[] = {
      {"1 / 3", one / three, 0x3FFD, 0xAAAAAAAAAAAAAAABu},
      {"2 / 3", two / three, 0x3FFE, 0xAAAAAAAAAAAAAAABu},
      {"1 / 7", one / SoftExtended(7), 0x3FFC, 0x9249249249249249u},
      {"sqrt 2", SquareRoot(two), 0x3FFF, 0xB504F333F9DE6484u},
      {"0.1f * 10", SoftExtended(0.1f) * ten, 0x3FFF, 0x8000002000000000u},
      {"0.1 * 1E7", SoftExtended(0.1) * 1E7, 0x4012, 0xF4240000000003D1u},
      {"0.1f + 1E-10", SoftExtended(0.1f) + 1E-10, 0x3FFB, 0xCCCCCD036F9BFB3Bu},
      {"(+0) + (-0)", SoftExtended(0.0) + SoftExtended(-0.0), 0x0000, 0},
      {"(-0) - (+0)", SoftExtended(-0.0) - SoftExtended(0.0), 0x8000, 0},
      {"3 - 3", three - three, 0x0000, 0},
      {"-0 * 5", SoftExtended(-0.0f) * 5, 0x8000, 0},
      {"0 / -3", SoftExtended(0) / -3, 0x8000, 0},
      {"floor(-0.25)", Floor(SoftExtended(-0.25)), 0xBFFF, 0x8000000000000000u},
      {"floor(-0)", Floor(SoftExtended(-0.0)), 0x8000, 0},
      {"sqrt(-0)", SquareRoot(SoftExtended(-0.0)), 0x8000, 0},
      {"0 / 0", SoftExtended(0) / 0, 0xFFFF, 0xC000000000000000u},
      {"1 / -0", one / SoftExtended(-0.0), 0xFFFF, 0x8000000000000000u},
      {"INT64_MIN", SoftExtended(std::numeric_limits<std::int64_t>::min()), 0xC03E,
       0x8000000000000000u},
      {"UINT64_MAX", SoftExtended(std::numeric_limits<std::uint64_t>::max()), 0x403E,
       0xFFFFFFFFFFFFFFFFu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result.SignAndExponent(), c.signAndExponent) << c.name << ": " << Hex(c.result);
    EXPECT_EQ(c.result.Significand(), c.significand) << c.name << ": " << Hex(c.result);
  }
  // One rounding from 80 bits, where rounding through double would differ:
  // 1 + 2^-24 + 2^-60 is above the halfway point between 1 and the next float.
  const SoftExtended aboveHalf = SoftExtended(1) + std::ldexp(1.0, -24) + std::ldexp(1.0, -60);
  EXPECT_EQ(static_cast<float>(aboveHalf), 1.0f + FLT_EPSILON);
  EXPECT_EQ(static_cast<float>(static_cast<double>(aboveHalf)), 1.0f);
  EXPECT_TRUE(IsInf(static_cast<float>(SoftExtended(FLT_MAX) * 2)));
  EXPECT_TRUE(IsNan(SoftExtended(INFINITY) - SoftExtended(INFINITY)));
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))

// A value the compiler cannot know, so that the hardware computes at run time.
template <class T>
T Opaque(T value) {
  volatile T copy = value;
  return copy;
}

long double Hard(SoftExtended x) {
  return x.ToLongDouble();
}
SoftExtended Soft(long double x) {
  return SoftExtended::FromLongDouble(x);
}

// All 80 bits equal, and the float and double each converts to.
::testing::AssertionResult SameBits(SoftExtended soft, long double hard) {
  const SoftExtended expected = Soft(hard);
  const auto softFloat = BitsOf<std::uint32_t>(static_cast<float>(soft));
  const auto hardFloat = BitsOf<std::uint32_t>(static_cast<float>(Opaque(hard)));
  const auto softDouble = BitsOf<std::uint64_t>(static_cast<double>(soft));
  const auto hardDouble = BitsOf<std::uint64_t>(static_cast<double>(Opaque(hard)));
  if (soft.SignAndExponent() == expected.SignAndExponent() &&
      soft.Significand() == expected.Significand() && softFloat == hardFloat &&
      softDouble == hardDouble) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "soft " << Hex(soft) << " float 0x" << std::hex << softFloat << " double 0x"
         << softDouble << ", hardware " << Hex(expected) << " float 0x" << hardFloat << " double 0x"
         << hardDouble;
}

// Operands of every kind: any float or double bit pattern (subnormals, zeros,
// infinities, NaNs), values near 1 and at the ends of float, small integers,
// 80-bit values across the whole exponent range (its own subnormals included),
// and results of earlier operations.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  long double Next() {
    switch (random_() % 8) {
      case 0:
        return Opaque(BitsOf<float>(static_cast<std::uint32_t>(random_())));
      case 1:
        return Opaque(BitsOf<double>(random_()));
      case 2:  // within a few float ulps of 1, 2, 0.5 or the ends of float
        return Opaque(NearFloat());
      case 3:
        return static_cast<long double>(static_cast<int>(random_() % 2001) - 1000);
      case 4:
        return Wide80();
      default:
        if (kept_.empty()) return Wide80();
        return kept_[random_() % kept_.size()];
    }
  }

  // A finite nonzero result for later operands.
  void Keep(long double x) {
    if (!std::isfinite(x) || x == 0) return;
    if (kept_.size() < 64) {
      kept_.push_back(x);
    } else {
      kept_[random_() % kept_.size()] = x;
    }
  }

  std::mt19937_64& Random() { return random_; }

 private:
  float NearFloat() {
    static const float bases[] = {1, 2, 0.5f, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 0};
    float x = bases[random_() % std::size(bases)];
    const auto steps = static_cast<int>(random_() % 9) - 4;
    for (int i = 0; i < steps; ++i) x = std::nextafter(x, INFINITY);
    for (int i = 0; i > steps; --i) x = std::nextafter(x, -INFINITY);
    return random_() % 2 != 0 ? -x : x;
  }

  // Random 80 bits: the exponent anywhere, or near either end of the range.
  long double Wide80() {
    int biased = 0;
    switch (random_() % 4) {
      case 0:
        biased = static_cast<int>(random_() % 70);
        break;
      case 1:
        biased = 0x7FFE - static_cast<int>(random_() % 70);
        break;
      default:
        biased = static_cast<int>(random_() % 0x7FFF);
    }
    std::uint64_t significand = random_();
    if (random_() % 4 == 0) significand &= ~std::uint64_t{0} << (random_() % 64);  // short
    significand = biased == 0 ? significand >> 1 : significand | (std::uint64_t{1} << 63);
    const auto sign = static_cast<std::uint16_t>(random_() % 2 != 0 ? 0x8000 : 0);
    return Hard(SoftExtended::FromBits(static_cast<std::uint16_t>(sign | biased), significand));
  }

  std::mt19937_64 random_;
  std::vector<long double> kept_;
};

using Wide = unsigned __int128;

// Rounding cases that only the sticky bit decides: the exact result lies just
// beyond (or just short of) the halfway point between two 64-bit significands,
// closer to it than the guard bits the operation keeps.

// b near half an ulp of a (a's leading bit at 2^e, b's at 2^(e - 64 - shift)),
// with a significand of one bit, that bit and the lowest, all ones, or any.
long double NearHalfUlp(long double a, std::mt19937_64& random) {
  if (!std::isfinite(a) || a == 0) return a;
  static const std::uint64_t patterns[] = {std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + 1,
                                           ~std::uint64_t{0}, 0};
  std::uint64_t significand = patterns[random() % std::size(patterns)];
  if (significand == 0) significand = random() | (std::uint64_t{1} << 63);
  const int shift = static_cast<int>(random() % 72) - 2;
  const long double b =
      std::ldexp(static_cast<long double>(significand), std::ilogb(a) - 127 - shift);
  return random() % 2 != 0 ? -b : b;
}

// a / b = (K + 1/2 + 1/(2B)) * 2^-64 or (K + 1/2 - 1/(2B)) * 2^-64 for an odd
// 64-bit B and a 64-bit K: with t = 2K + 1 and B * t = -1 or +1 modulo 2^65,
// a = (B * t + 1) / 2^65 or (B * t - 1) / 2^65 is an integer.
std::pair<long double, long double> QuotientNearHalfway(std::mt19937_64& random) {
  const Wide mask = (Wide{1} << 65) - 1;
  for (;;) {
    const std::uint64_t divisor = random() | (std::uint64_t{1} << 63) | 1;
    Wide inverse = divisor;  // Newton's iteration for 1 / divisor modulo 2^128
    for (int i = 0; i < 7; ++i) inverse *= 2 - divisor * inverse;
    const bool above = random() % 2 != 0;
    const Wide t = (above ? Wide{0} - inverse : inverse) & mask;
    if (t >> 64 == 0) continue;  // K below 2^63
    // B * t = B * 2^64 + B * u with t = 2^64 + u, and B * 2^64 = (B >> 1) * 2^65 + 2^64.
    const Wide product = Wide{divisor} * static_cast<std::uint64_t>(t);
    const Wide rest = above ? product + 1 : product - 1;
    const auto dividend =
        static_cast<std::uint64_t>((divisor >> 1) + (((Wide{1} << 64) + rest) >> 65));
    const int scale = static_cast<int>(random() % 200) - 100;
    return {std::ldexp(static_cast<long double>(dividend), scale),
            std::ldexp(static_cast<long double>(divisor), scale - static_cast<int>(random() % 3))};
  }
}

// x with sqrt(x * 2^66) = sqrt(R^2 + c) = R + c / (2R) + ..., R = 2K + 1 odd and
// 65 bits long, c = 8j + 7 (a square modulo 2^66 needs c = -R^2 = 7 modulo 8):
// the root is K + 1/2 + about c / 2^67 in units of its last kept bit.
long double RootNearHalfway(std::mt19937_64& random) {
  const Wide mask = (Wide{1} << 66) - 1;
  const Wide c = Wide{random() % (std::uint64_t{1} << 30)} * 8 + 7;
  const Wide target = (Wide{0} - c) & mask;
  Wide root = 1;  // Hensel's lifting of root^2 = target, one bit at a time
  for (int bit = 3; bit < 66; ++bit) {
    const Wide modulus = (Wide{1} << (bit + 1)) - 1;
    if (((root * root) & modulus) != (target & modulus)) root += Wide{1} << (bit - 1);
  }
  root &= (Wide{1} << 65) - 1;  // -root is a root too
  if (root >> 64 == 0) root = (Wide{1} << 65) - root;
  // (R^2 + c) / 4 with R = 2^64 + L: 2^126 + L * 2^63 + (L^2 + c) / 4.
  const auto low = static_cast<std::uint64_t>(root);
  const Wide square = Wide{low} * low;
  const Wide quarter =
      (Wide{1} << 126) + (Wide{low} << 63) + (square >> 2) + (((square & 3) + c) >> 2);
  const auto x = static_cast<std::uint64_t>(quarter >> 64);
  return std::ldexp(static_cast<long double>(x), 2 * (static_cast<int>(random() % 200) - 100));
}

constexpr int kArithmeticPairs = 400000;

TEST(SoftExtendedTest, ConstructionIsExact) {
  const float floats[] = {0.0f,
                          -0.0f,
                          1,
                          -1,
                          FLT_MIN,
                          -FLT_TRUE_MIN,
                          FLT_MAX,
                          -FLT_MAX,
                          INFINITY,
                          -INFINITY,
                          BitsOf<float>(0x7F800001u),
                          BitsOf<float>(0xFFC12345u),
                          0.1f,
                          1E-40f};
  for (const float x : floats) {
    EXPECT_TRUE(SameBits(x, Opaque(x))) << x;
  }
  const double doubles[] = {0.0,
                            -0.0,
                            DBL_MIN,
                            -DBL_TRUE_MIN,
                            DBL_MAX,
                            -DBL_MAX,
                            1E7,
                            0.5,
                            BitsOf<double>(0x7FF0000000000001u),
                            BitsOf<double>(0xFFF8000000ABCDEFu),
                            1E-310,
                            -INFINITY};
  for (const double x : doubles) {
    EXPECT_TRUE(SameBits(x, Opaque(x))) << x;
  }
  const long long integers[] = {0,
                                1,
                                -1,
                                1000,
                                -65537,
                                std::numeric_limits<int>::min(),
                                std::numeric_limits<long long>::min(),
                                std::numeric_limits<long long>::max()};
  for (const long long n : integers) {
    EXPECT_TRUE(SameBits(n, static_cast<long double>(Opaque(n)))) << n;
    EXPECT_TRUE(
        SameBits(static_cast<int>(n), static_cast<long double>(Opaque(static_cast<int>(n)))))
        << n;
  }
  EXPECT_TRUE(
      SameBits(std::numeric_limits<unsigned long long>::max(),
               static_cast<long double>(Opaque(std::numeric_limits<unsigned long long>::max()))));
  EXPECT_TRUE(SameBits(4000000000u, static_cast<long double>(Opaque(4000000000u))));
  std::mt19937_64 random(1);
  for (int i = 0; i < 100000; ++i) {
    const auto f = BitsOf<float>(static_cast<std::uint32_t>(random()));
    const auto d = BitsOf<double>(random());
    ASSERT_TRUE(SameBits(f, Opaque(f))) << std::hex << BitsOf<std::uint32_t>(f);
    ASSERT_TRUE(SameBits(d, Opaque(d))) << std::hex << BitsOf<std::uint64_t>(d);
  }
}

TEST(SoftExtendedTest, ArithmeticMatchesHardware) {
  Operands operands(2);
  for (int i = 0; i < kArithmeticPairs; ++i) {
    long double a = operands.Next(), b = operands.Next();
    switch (operands.Random()() % 8) {
      case 0:
      case 1:
        b = NearHalfUlp(a, operands.Random());
        break;
      case 2:
        std::tie(a, b) = QuotientNearHalfway(operands.Random());
        break;
    }
    const SoftExtended sa = Soft(a), sb = Soft(b);
    const struct {
      const char* op;
      SoftExtended soft;
      long double hard;
    } results[] = {
        {"+", sa + sb, Opaque(a) + Opaque(b)},
        {"-", sa - sb, Opaque(a) - Opaque(b)},
        {"*", sa * sb, Opaque(a) * Opaque(b)},
        {"/", sa / sb, Opaque(a) / Opaque(b)},
        {"neg", -sa, -Opaque(a)},
    };
    for (const auto& r : results) {
      ASSERT_TRUE(SameBits(r.soft, r.hard)) << Hex(sa) << " " << r.op << " " << Hex(sb);
      operands.Keep(r.hard);
    }
  }
}

TEST(SoftExtendedTest, ComparisonsMatchHardware) {
  Operands operands(3);
  for (int i = 0; i < kArithmeticPairs; ++i) {
    const long double a = operands.Next();
    // Another operand, itself, its negation or a zero of either sign.
    long double b = operands.Next();
    switch (operands.Random()() % 6) {
      case 0:
        b = a;
        break;
      case 1:
        b = -a;
        break;
      case 2:
        b = operands.Random()() % 2 != 0 ? 0.0L : -0.0L;
        break;
    }
    operands.Keep(a);
    const SoftExtended sa = Soft(a), sb = Soft(b);
    const long double ha = Opaque(a), hb = Opaque(b);
    const bool soft[] = {sa == sb, sa != sb,  sa<sb, sa <= sb, sa> sb,
                         sa >= sb, IsNan(sa), IsInf(sa)};
    const bool hard[] = {ha == hb, ha != hb,       ha<hb, ha <= hb, ha> hb,
                         ha >= hb, std::isnan(ha), std::isinf(ha)};
    for (std::size_t k = 0; k < std::size(soft); ++k) {
      ASSERT_EQ(soft[k], hard[k]) << "comparison " << k << " of " << Hex(sa) << ", " << Hex(sb);
    }
  }
  // Against plain numbers, either side.
  const SoftExtended minusZero = -0.0, half = 0.5f;
  EXPECT_TRUE(minusZero == 0);
  EXPECT_FALSE(minusZero < 0.0f);
  EXPECT_TRUE(0 <= minusZero);
  EXPECT_TRUE(half > 0 && half < 1.0 && 0.25 < half && half != 1);
}

TEST(SoftExtendedTest, SquareRootMatchesHardware) {
  Operands operands(4);
  std::mt19937_64& random = operands.Random();
  for (int i = 0; i < kArithmeticPairs; ++i) {
    long double x = operands.Next();
    switch (random() % 4) {
      case 0: {  // a perfect square, or one next to it
        const std::uint64_t root = random() >> (random() % 32 + 32);
        x = static_cast<long double>(root * root + (random() % 3) - 1);
        break;
      }
      case 1:
        x = std::fabs(x);
        break;
      case 2:
        x = RootNearHalfway(random);
        break;
    }
    const SoftExtended soft = SquareRoot(Soft(x));
    const long double hard = std::sqrt(Opaque(x));
    ASSERT_TRUE(SameBits(soft, hard)) << "sqrt " << Hex(Soft(x));
    operands.Keep(hard);
  }
}

TEST(SoftExtendedTest, FloorMatchesHardware) {
  std::vector<long double> values;
  const long double integers[] = {0,        1,         2,           3,          7,
                                  1E7L,     0x1p52L,   0x1p62L,     0x1p63L,    0x1p64L,
                                  0x1p100L, 123456789, 0x1p63L - 1, 0x1p64L - 1};
  for (const long double k : integers) {
    for (const long double x : {k, std::nextafter(k, 0x1p200L), std::nextafter(k, -0x1p200L),
                                k + 0.5L, k - 0.5L, k + 0.25L, k - 0.75L, k + 0x1p-40L}) {
      values.push_back(x);
      values.push_back(-x);
    }
  }
  Operands operands(5);
  for (int i = 0; i < kArithmeticPairs; ++i) values.push_back(operands.Next());
  for (const long double x : values) {
    ASSERT_TRUE(SameBits(Floor(Soft(x)), std::floor(Opaque(x)))) << "floor " << Hex(Soft(x));
  }
}

// Values at, just below and just above the halfway point between two neighbours
// of the target format, and on and next to a neighbour itself, with the leading
// bit anywhere from below the target's smallest subnormal to above its largest
// number; the results must be one rounding from the 80 bits.
template <class Target>
void CheckConversionNearHalfway(std::mt19937_64& random, int cases) {
  using Limits = std::numeric_limits<Target>;
  const int precision = Limits::digits;
  const int minExponent = Limits::min_exponent - 1;
  const int maxExponent = Limits::max_exponent - 1;
  for (int i = 0; i < cases; ++i) {
    const int span = maxExponent - minExponent + precision + 4;
    const int leading = minExponent - precision - 2 + static_cast<int>(random() % span);
    // The bits the target keeps of a 64-bit significand at that exponent.
    const int keptBits = std::min(precision, precision - (minExponent - leading));
    const int dropped = std::clamp(64 - keptBits, 1, 64);
    const std::uint64_t low = dropped == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << dropped) - 1;
    std::uint64_t kept = (random() | (std::uint64_t{1} << 63)) & ~low;
    if (random() % 8 == 0) kept = ~low;  // all ones: the rounding carries
    if (dropped == 64) kept = 0;
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    for (const std::uint64_t base : {kept | half, kept}) {
      for (const int delta : {-1, 0, 1}) {
        const std::uint64_t significand = base + static_cast<std::uint64_t>(delta);
        if (significand == 0) continue;
        const long double x = std::ldexp(static_cast<long double>(significand), leading - 63);
        ASSERT_TRUE(SameBits(Soft(x), x)) << "at 2^" << leading;
        ASSERT_TRUE(SameBits(Soft(-x), -x)) << "at 2^" << leading;
      }
    }
  }
}

TEST(SoftExtendedTest, ConversionsRoundOnceNearHalfway) {
  std::mt19937_64 random(6);
  CheckConversionNearHalfway<float>(random, 100000);
  CheckConversionNearHalfway<double>(random, 100000);
  // Overflow to infinity at the top of each format, and underflow to zero.
  const long double edges[] = {FLT_MAX,
                               std::nextafter(static_cast<long double>(FLT_MAX), 1E300L),
                               FLT_MAX + 0x1p103L,
                               FLT_MAX + 0x1p103L - 0x1p70L,
                               DBL_MAX + 0x1p970L,
                               DBL_MAX + 0x1p970L - 0x1p920L,
                               0x1p-150L,
                               0x1p-150L + 0x1p-200L,
                               0x1p-1075L,
                               0x1p-1075L + 0x1p-1100L,
                               1E300L,
                               0x1p-16000L};
  for (const long double x : edges) {
    EXPECT_TRUE(SameBits(Soft(x), x)) << Hex(Soft(x));
    EXPECT_TRUE(SameBits(Soft(-x), -x)) << Hex(Soft(-x));
  }
  EXPECT_TRUE(IsInf(static_cast<float>(Soft(FLT_MAX + 0x1p103L))));
  EXPECT_EQ(static_cast<float>(Soft(FLT_MAX + 0x1p103L - 0x1p70L)), FLT_MAX);
}

// The program's own expressions, written once for both types: the hardware's
// long double and SoftExtended must give the same bits at every step, the
// stored floats fed back into the next step.
template <class T>
struct Expressions {
  static T Eliminated(float a, float b, float f) { return T(a) - T(b) * f; }
  static T Force(float u1, float u2, float E, float A, float L) {
    return (T(u2) - u1) * T(E) * A / L;
  }
  static T Rounded7(float x) { return Floor(T(x) * 1E7 + 0.5) / T(1E7); }
  static T Length(float x1, float y1, float x2, float y2) {
    const T dx = T(x1) - x2, dy = T(y1) - y2;
    return SquareRoot(dx * dx + dy * dy);
  }
  static T Accumulated(float entry, float k, float t) {
    T sum = entry;
    sum += T(k) * t;
    return sum * k + t;
  }
};

TEST(SoftExtendedTest, ProgramExpressionsMatchHardware) {
  std::mt19937_64 random(7);
  // Engineering magnitudes mostly, now and then any finite float.
  const auto value = [&random]() {
    if (random() % 16 == 0) {
      float x = BitsOf<float>(static_cast<std::uint32_t>(random()));
      return std::isfinite(x) ? x : 1.0f;
    }
    const double magnitude = std::pow(10.0, static_cast<double>(random() % 2000) / 100 - 8);
    const double scaled = magnitude * (1 + static_cast<double>(random() % 1000) / 1000);
    return static_cast<float>(random() % 2 != 0 ? -scaled : scaled);
  };
  using S = Expressions<SoftExtended>;
  using H = Expressions<long double>;
  float chained = value();
  for (int i = 0; i < kArithmeticPairs / 4; ++i) {
    const float a = value(), b = value(), c = value(), d = value(), e = value();
    const struct {
      const char* name;
      SoftExtended soft;
      long double hard;
    } results[] = {
        {"a - b * f", S::Eliminated(chained, a, b), H::Eliminated(Opaque(chained), a, b)},
        {"force", S::Force(a, b, c, d, e), H::Force(Opaque(a), b, c, d, e)},
        {"rounded", S::Rounded7(a), H::Rounded7(Opaque(a))},
        {"rounded chained", S::Rounded7(chained), H::Rounded7(Opaque(chained))},
        {"length", S::Length(a, b, c, d), H::Length(Opaque(a), b, c, d)},
        {"accumulated", S::Accumulated(chained, a, b), H::Accumulated(Opaque(chained), a, b)},
    };
    for (const auto& r : results) {
      ASSERT_TRUE(SameBits(r.soft, r.hard)) << r.name << " at " << chained << ", " << a << ", " << b
                                            << ", " << c << ", " << d << ", " << e;
    }
    const float next =
        static_cast<float>(results[static_cast<std::size_t>(i) % std::size(results)].soft);
    chained = std::isfinite(next) && next != 0 ? next : value();
  }
}

TEST(SoftExtendedTest, SpecialValuesMatchHardware) {
  const long double infinity = INFINITY, quietNan = NAN, huge = LDBL_MAX, tiny = LDBL_TRUE_MIN;
  const long double values[] = {
      0.0L,     -0.0L,     1,        -1,        3,
      infinity, -infinity, quietNan, -quietNan, huge,
      -huge,    tiny,      -tiny,    LDBL_MIN,  0x1p-16382L - 0x1p-16445L};
  for (const long double x : values) {
    for (const long double y : values) {
      const SoftExtended sx = Soft(x), sy = Soft(y);
      const long double hx = Opaque(x), hy = Opaque(y);
      EXPECT_TRUE(SameBits(sx + sy, hx + hy)) << Hex(sx) << " + " << Hex(sy);
      EXPECT_TRUE(SameBits(sx - sy, hx - hy)) << Hex(sx) << " - " << Hex(sy);
      EXPECT_TRUE(SameBits(sx * sy, hx * hy)) << Hex(sx) << " * " << Hex(sy);
      EXPECT_TRUE(SameBits(sx / sy, hx / hy)) << Hex(sx) << " / " << Hex(sy);
    }
    EXPECT_TRUE(SameBits(SquareRoot(Soft(x)), std::sqrt(Opaque(x)))) << Hex(Soft(x));
    EXPECT_TRUE(SameBits(Floor(Soft(x)), std::floor(Opaque(x)))) << Hex(Soft(x));
  }
  // Two NaNs: quiet before signalling, then the larger significand, then +.
  const SoftExtended quietSmall = SoftExtended::FromBits(0x7FFF, 0xC000000000000123u);
  const SoftExtended quietLargeNegative = SoftExtended::FromBits(0xFFFF, 0xC000000000000456u);
  const SoftExtended quietSmallNegative = SoftExtended::FromBits(0xFFFF, 0xC000000000000123u);
  const SoftExtended signallingLarge = SoftExtended::FromBits(0x7FFF, 0x8000000000000999u);
  const SoftExtended signallingSmall = SoftExtended::FromBits(0xFFFF, 0x8000000000000456u);
  // Encodings x87 never makes: an unnormal, a pseudo-infinity, a pseudo-NaN, a
  // pseudo-denormal.
  const SoftExtended unnormal = SoftExtended::FromBits(0x3FFF, 0x4000000000000000u);
  const SoftExtended pseudoInfinity = SoftExtended::FromBits(0x7FFF, 0);
  const SoftExtended pseudoNan = SoftExtended::FromBits(0x7FFF, 0x4000000000000001u);
  const SoftExtended pseudoDenormal = SoftExtended::FromBits(0, 0x8000000000000001u);
  const SoftExtended odd[] = {
      quietSmall, quietLargeNegative, quietSmallNegative, signallingLarge, signallingSmall,
      unnormal,   pseudoInfinity,     pseudoNan,          pseudoDenormal,  1};
  for (const SoftExtended x : odd) {
    for (const SoftExtended y : odd) {
      const long double hx = Opaque(Hard(x)), hy = Opaque(Hard(y));
      EXPECT_TRUE(SameBits(x + y, hx + hy)) << Hex(x) << " + " << Hex(y);
      EXPECT_TRUE(SameBits(x - y, hx - hy)) << Hex(x) << " - " << Hex(y);
      EXPECT_TRUE(SameBits(x * y, hx * hy)) << Hex(x) << " * " << Hex(y);
      EXPECT_TRUE(SameBits(x / y, hx / hy)) << Hex(x) << " / " << Hex(y);
      EXPECT_EQ(x < y, hx < hy) << Hex(x) << " < " << Hex(y);
      EXPECT_EQ(x == y, hx == hy) << Hex(x) << " == " << Hex(y);
    }
    EXPECT_TRUE(SameBits(SquareRoot(x), std::sqrt(Opaque(Hard(x))))) << Hex(x);
    EXPECT_TRUE(SameBits(Floor(x), std::floor(Opaque(Hard(x))))) << Hex(x);
    EXPECT_EQ(IsNan(x), std::isnan(Opaque(Hard(x)))) << Hex(x);
  }
}

#endif

}  // namespace
}  // namespace truss
