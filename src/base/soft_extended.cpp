// The x87 80-bit arithmetic in integers; the reasoning is in soft_extended.h.
#include "base/soft_extended.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace truss {

namespace {

using Wide = unsigned __int128;

constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint16_t kTopExponent = 0x7FFF;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
// The weight of a significand's lowest bit at biased exponent e is
// 2^(max(e, 1) - kLowBitOffset).
constexpr int kLowBitOffset = 16383 + 63;

// A binary format: the bits of its significand and the exponents of the leading
// bit of its smallest and largest normal numbers.
struct Format {
  int precision;
  int minExponent;
  int maxExponent;
};
constexpr Format kExtendedFormat{64, -16382, 16383};
constexpr Format kDoubleFormat{53, -1022, 1023};
constexpr Format kFloatFormat{24, -126, 127};

// A value rounded to a format: significand * 2^exponent, the significand below
// 2^(precision - 1) only for zero and subnormal values.
struct Rounded {
  bool overflow = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

int BitLength(std::uint64_t v) {
  return static_cast<int>(std::bit_width(v));
}

int BitLength(Wide v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + BitLength(high) : BitLength(static_cast<std::uint64_t>(v));
}

// v / 2^count, any bit shifted out OR-ed into the lowest bit.
Wide ShiftRightSticky(Wide v, int count) {
  if (count == 0) return v;
  if (count >= 128) return v != 0 ? 1 : 0;
  return (v >> count) | ((v << (128 - count)) != 0 ? 1 : 0);
}

// m * 2^exponent rounded to nearest (ties to even) in `format`: the kept bits are
// `precision` bits from the leading one, or fewer where the leading bit is below
// the smallest normal exponent (the subnormal grid).  m must carry any inexact
// rest as a sticky lowest bit at least two bits below the kept ones.
Rounded RoundToFormat(Wide m, int exponent, const Format& format) {
  Rounded result;
  if (m == 0) return result;
  const int leading = exponent + BitLength(m) - 1;
  const int low = std::max(leading, format.minExponent) - (format.precision - 1);
  const int shift = low - exponent;
  Wide kept = 0;
  if (shift <= 0) {
    kept = m << -shift;  // exact: fewer than `precision` bits move up
  } else if (shift <= 128) {
    kept = shift == 128 ? 0 : m >> shift;
    const Wide rest = shift == 128 ? m : m - (kept << shift);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }  // else the value is below half the grid's step: zero
  result.exponent = low;
  if (BitLength(kept) > format.precision) {  // rounded up to the next power of two
    kept >>= 1;
    ++result.exponent;
  }
  result.significand = static_cast<std::uint64_t>(kept);
  result.overflow =
      kept != 0 && result.exponent + BitLength(result.significand) - 1 > format.maxExponent;
  return result;
}

// A finite extended value: significand * 2^exponent.
struct Parts {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

enum class Kind { Zero, Finite, Infinite, Nan, Invalid };

Kind KindOf(SoftExtended x) {
  const int exponent = x.SignAndExponent() & kTopExponent;
  const std::uint64_t significand = x.Significand();
  if (exponent == kTopExponent) {
    if ((significand & kIntegerBit) == 0) return Kind::Invalid;  // pseudo-infinity or -NaN
    return significand == kIntegerBit ? Kind::Infinite : Kind::Nan;
  }
  if (exponent == 0) return significand == 0 ? Kind::Zero : Kind::Finite;
  return (significand & kIntegerBit) != 0 ? Kind::Finite : Kind::Invalid;  // unnormal
}

bool IsNegative(SoftExtended x) {
  return (x.SignAndExponent() & kSignBit) != 0;
}

Parts PartsOf(SoftExtended x) {
  const int biased = x.SignAndExponent() & kTopExponent;
  return {IsNegative(x), std::max(biased, 1) - kLowBitOffset, x.Significand()};
}

// The leading bit moved to bit 63.
Parts Normalized(Parts p) {
  const int shift = std::countl_zero(p.significand);
  p.significand <<= shift;
  p.exponent -= shift;
  return p;
}

std::uint16_t Signed(bool negative, int biasedExponent) {
  return static_cast<std::uint16_t>((negative ? kSignBit : 0) | biasedExponent);
}

SoftExtended Zero(bool negative) {
  return SoftExtended::FromBits(Signed(negative, 0), 0);
}
SoftExtended Infinity(bool negative) {
  return SoftExtended::FromBits(Signed(negative, kTopExponent), kIntegerBit);
}
SoftExtended Indefinite() {
  return SoftExtended::FromBits(Signed(true, kTopExponent), kIntegerBit | kQuietBit);
}
SoftExtended Quieted(SoftExtended nan) {
  return SoftExtended::FromBits(nan.SignAndExponent(), nan.Significand() | kQuietBit);
}

// m * 2^exponent with the sign, rounded to the extended format.
SoftExtended Pack(bool negative, Wide m, int exponent) {
  const Rounded r = RoundToFormat(m, exponent, kExtendedFormat);
  if (r.overflow) return Infinity(negative);
  if (r.significand < kIntegerBit)
    return SoftExtended::FromBits(Signed(negative, 0), r.significand);
  return SoftExtended::FromBits(Signed(negative, r.exponent + kLowBitOffset), r.significand);
}

bool IsNanOrInvalid(Kind k) {
  return k == Kind::Nan || k == Kind::Invalid;
}

// The result of an operation with a NaN or invalid operand.
SoftExtended NanResult(SoftExtended a, Kind ka, SoftExtended b, Kind kb) {
  if (ka == Kind::Invalid || kb == Kind::Invalid) return Indefinite();
  if (ka != Kind::Nan) return Quieted(b);
  if (kb != Kind::Nan) return Quieted(a);
  // The larger significand, which prefers a quiet NaN to a signalling one.
  if (a.Significand() != b.Significand()) {
    return Quieted(a.Significand() > b.Significand() ? a : b);
  }
  return Quieted(IsNegative(a) ? b : a);
}

// a + b, with b's sign flipped for a subtraction (a NaN b keeps its own sign).
SoftExtended Sum(SoftExtended a, SoftExtended b, bool subtract) {
  const Kind ka = KindOf(a), kb = KindOf(b);
  if (IsNanOrInvalid(ka) || IsNanOrInvalid(kb)) return NanResult(a, ka, b, kb);
  Parts pa = PartsOf(a), pb = PartsOf(b);
  pb.negative = pb.negative != subtract;
  if (ka == Kind::Infinite) {
    return kb == Kind::Infinite && pa.negative != pb.negative ? Indefinite()
                                                              : Infinity(pa.negative);
  }
  if (kb == Kind::Infinite) return Infinity(pb.negative);
  // pa the larger magnitude: a larger exponent means a normal significand above
  // anything the other can hold at its lower exponent.
  if (pa.exponent < pb.exponent ||
      (pa.exponent == pb.exponent && pa.significand < pb.significand)) {
    std::swap(pa, pb);
  }
  const Wide larger = Wide{pa.significand} << 62;
  const Wide smaller = ShiftRightSticky(Wide{pb.significand} << 62, pa.exponent - pb.exponent);
  const bool same = pa.negative == pb.negative;
  const Wide m = same ? larger + smaller : larger - smaller;
  if (m == 0) return Zero(same && pa.negative);  // -0 only for (-0) + (-0)
  return Pack(pa.negative, m, pa.exponent - 62);
}

}  // namespace

SoftExtended::SoftExtended(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    *this = fraction == 0 ? Infinity(negative)
                          : FromBits(Signed(negative, kTopExponent),
                                     kIntegerBit | kQuietBit | (fraction << 40));
    return;
  }
  *this = biased == 0 ? Pack(negative, fraction, -149)
                      : Pack(negative, fraction | (1u << 23), biased - 150);
}

SoftExtended::SoftExtended(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    *this = fraction == 0 ? Infinity(negative)
                          : FromBits(Signed(negative, kTopExponent),
                                     kIntegerBit | kQuietBit | (fraction << 11));
    return;
  }
  *this = biased == 0 ? Pack(negative, fraction, -1074)
                      : Pack(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
}

SoftExtended SoftExtended::FromInteger(bool negative, std::uint64_t magnitude) {
  return Pack(negative, magnitude, 0);
}

SoftExtended SoftExtended::FromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
  SoftExtended x;
  x.signExponent_ = signAndExponent;
  x.significand_ = significand;
  return x;
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
SoftExtended SoftExtended::FromLongDouble(long double value) {
  SoftExtended x;
  std::memcpy(&x.significand_, &value, sizeof x.significand_);
  std::memcpy(&x.signExponent_, reinterpret_cast<const char*>(&value) + sizeof x.significand_,
              sizeof x.signExponent_);
  return x;
}

long double SoftExtended::ToLongDouble() const {
  long double value = 0;
  std::memcpy(&value, &significand_, sizeof significand_);
  std::memcpy(reinterpret_cast<char*>(&value) + sizeof significand_, &signExponent_,
              sizeof signExponent_);
  return value;
}
#endif

SoftExtended::operator float() const {
  const bool negative = IsNegative(*this);
  const std::uint32_t sign = negative ? 0x80000000u : 0;
  std::uint32_t bits = 0;
  switch (KindOf(*this)) {
    case Kind::Invalid:
      bits = 0xFFC00000u;
      break;
    case Kind::Nan:
      bits = sign | 0x7FC00000u | static_cast<std::uint32_t>((significand_ >> 40) & 0x7FFFFF);
      break;
    case Kind::Infinite:
      bits = sign | 0x7F800000u;
      break;
    case Kind::Zero:
      bits = sign;
      break;
    case Kind::Finite: {
      const Parts p = PartsOf(*this);
      const Rounded r = RoundToFormat(p.significand, p.exponent, kFloatFormat);
      const auto significand = static_cast<std::uint32_t>(r.significand);
      if (r.overflow) {
        bits = sign | 0x7F800000u;
      } else if (significand < (1u << 23)) {
        bits = sign | significand;
      } else {
        const auto biased = static_cast<std::uint32_t>(r.exponent + 150);
        bits = sign | (biased << 23) | (significand & 0x7FFFFF);
      }
      break;
    }
  }
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

SoftExtended::operator double() const {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const bool negative = IsNegative(*this);
  const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
  const std::uint64_t infinity = std::uint64_t{0x7FF} << 52;
  std::uint64_t bits = 0;
  switch (KindOf(*this)) {
    case Kind::Invalid:
      bits = std::uint64_t{0xFFF8} << 48;
      break;
    case Kind::Nan:
      bits = sign | infinity | (std::uint64_t{1} << 51) | ((significand_ >> 11) & kFraction);
      break;
    case Kind::Infinite:
      bits = sign | infinity;
      break;
    case Kind::Zero:
      bits = sign;
      break;
    case Kind::Finite: {
      const Parts p = PartsOf(*this);
      const Rounded r = RoundToFormat(p.significand, p.exponent, kDoubleFormat);
      if (r.overflow) {
        bits = sign | infinity;
      } else if (r.significand <= kFraction) {
        bits = sign | r.significand;
      } else {
        const auto biased = static_cast<std::uint64_t>(r.exponent + 1075);
        bits = sign | (biased << 52) | (r.significand & kFraction);
      }
      break;
    }
  }
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  return Sum(a, b, false);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) {
  return Sum(a, b, true);
}

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const Kind ka = KindOf(a), kb = KindOf(b);
  if (IsNanOrInvalid(ka) || IsNanOrInvalid(kb)) return NanResult(a, ka, b, kb);
  const bool negative = IsNegative(a) != IsNegative(b);
  if (ka == Kind::Infinite || kb == Kind::Infinite) {
    return ka == Kind::Zero || kb == Kind::Zero ? Indefinite() : Infinity(negative);
  }
  if (ka == Kind::Zero || kb == Kind::Zero) return Zero(negative);
  const Parts pa = PartsOf(a), pb = PartsOf(b);
  return Pack(negative, Wide{pa.significand} * pb.significand, pa.exponent + pb.exponent);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const Kind ka = KindOf(a), kb = KindOf(b);
  if (IsNanOrInvalid(ka) || IsNanOrInvalid(kb)) return NanResult(a, ka, b, kb);
  const bool negative = IsNegative(a) != IsNegative(b);
  if (ka == Kind::Infinite) return kb == Kind::Infinite ? Indefinite() : Infinity(negative);
  if (kb == Kind::Infinite) return Zero(negative);
  if (kb == Kind::Zero) return ka == Kind::Zero ? Indefinite() : Infinity(negative);
  if (ka == Kind::Zero) return Zero(negative);
  // Both significands in [2^63, 2^64): the first quotient is below 2^64, the
  // second adds 63 more bits from the remainder, which stays below the divisor.
  const Parts pa = Normalized(PartsOf(a)), pb = Normalized(PartsOf(b));
  const Wide dividend = Wide{pa.significand} << 63;
  const Wide high = dividend / pb.significand;
  const Wide rest = (dividend % pb.significand) << 63;
  const Wide low = rest / pb.significand;
  const bool inexact = rest % pb.significand != 0;
  const Wide quotient = (high << 63) | low | (inexact ? 1 : 0);
  return Pack(negative, quotient, pa.exponent - pb.exponent - 126);
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  const Kind ka = KindOf(a), kb = KindOf(b);
  if (IsNanOrInvalid(ka) || IsNanOrInvalid(kb)) return std::partial_ordering::unordered;
  if (ka == Kind::Zero && kb == Kind::Zero) return std::partial_ordering::equivalent;
  const bool negativeA = IsNegative(a), negativeB = IsNegative(b);
  if (negativeA != negativeB) {
    return negativeA ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  // The magnitudes as (exponent of the leading bit, normalized significand);
  // zero below everything, infinity above.
  const auto key = [](SoftExtended x, Kind k) {
    if (k == Kind::Zero) return std::pair{std::numeric_limits<int>::min(), std::uint64_t{0}};
    if (k == Kind::Infinite) return std::pair{std::numeric_limits<int>::max(), std::uint64_t{0}};
    const Parts p = Normalized(PartsOf(x));
    return std::pair{p.exponent, p.significand};
  };
  const auto keyA = key(a, ka), keyB = key(b, kb);
  if (keyA == keyB) return std::partial_ordering::equivalent;
  return (keyA < keyB) != negativeA ? std::partial_ordering::less : std::partial_ordering::greater;
}

SoftExtended SquareRoot(SoftExtended x) {
  const Kind kind = KindOf(x);
  if (kind == Kind::Invalid) return Indefinite();
  if (kind == Kind::Nan) return Quieted(x);
  if (kind == Kind::Zero) return x;
  if (IsNegative(x)) return Indefinite();
  if (kind == Kind::Infinite) return x;
  // x = radicand * 2^(exponent - shift) with an even power of two and the
  // radicand's leading bit at 127 or 126; its root has 64 bits, and 32 more pairs
  // of zero bits give 96.
  const Parts p = Normalized(PartsOf(x));
  const int shift = (p.exponent & 1) == 0 ? 64 : 63;
  const Wide radicand = Wide{p.significand} << shift;
  Wide root = 0, remainder = 0;
  for (int pair = 63; pair >= -32; --pair) {
    const Wide bits = pair >= 0 ? (radicand >> (2 * pair)) & 3 : 0;
    remainder = (remainder << 2) | bits;
    const Wide trial = (root << 2) | 1;
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  return Pack(false, root | (remainder != 0 ? 1 : 0), (p.exponent - shift) / 2 - 32);
}

SoftExtended Floor(SoftExtended x) {
  const Kind kind = KindOf(x);
  if (kind == Kind::Invalid) return Indefinite();
  if (kind == Kind::Nan) return Quieted(x);
  if (kind != Kind::Finite) return x;
  const Parts p = PartsOf(x);
  if (p.exponent >= 0) return x;                     // already an integer
  if (p.exponent + BitLength(p.significand) <= 0) {  // |x| < 1
    return p.negative ? SoftExtended(-1) : Zero(false);
  }
  const int fractionBits = -p.exponent;  // 1 to 63 here
  const std::uint64_t fractionMask = (std::uint64_t{1} << fractionBits) - 1;
  Wide whole = p.significand & ~fractionMask;
  if (p.negative && (p.significand & fractionMask) != 0) whole += Wide{1} << fractionBits;
  return Pack(p.negative, whole, p.exponent);
}

bool IsNan(SoftExtended x) {
  return IsNanOrInvalid(KindOf(x));
}

bool IsInf(SoftExtended x) {
  return KindOf(x) == Kind::Infinite;
}

}  // namespace truss
