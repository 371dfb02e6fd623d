// The extended precision of the arithmetic rules, bit for bit, on any machine.
//
// Every real of the program is stored as float, but each operation is computed
// in the x87 80-bit extended format (64-bit significand, 15-bit exponent, round
// to nearest even, precision control at 64 bits) and only the stored result is
// rounded to float.  On x86 that format is the hardware's long double.  Where
// long double is another format (binary128 for WebAssembly, or plain double),
// computing in it would round differently in the rare cases where rounding twice
// (once to the wider format, once to float) is not rounding once; SoftExtended
// computes in the 80-bit format itself, so every machine gets the same floats.
//
// Representation: the 80-bit encoding exactly as x87 keeps it in memory, a
// 16-bit word holding the sign (bit 15) and the biased exponent (bits 0-14, bias
// 16383), and a 64-bit significand whose top bit is the explicit integer bit.
//   exponent 1..32766, integer bit 1: normal, significand * 2^(exponent - 16446)
//   exponent 0, integer bit 0:        zero or subnormal, significand * 2^-16445
//   exponent 32767:                   infinity (significand 2^63) or NaN
// The operations produce only those encodings, as x87 does.  The encodings x87
// itself never produces are taken as x87 takes them: a "pseudo-denormal"
// (exponent 0, integer bit 1) is read by its value, and an unnormal, pseudo-
// infinity or pseudo-NaN (integer bit 0 with a nonzero exponent) is an invalid
// operand whose every result is the indefinite NaN.
//
// Rounding: each operation forms its exact result as an integer m times 2^e in
// 128 bits, m carrying at least two bits below the last bit that is kept.  Where
// the exact result has bits beyond those 128 (the smaller addend shifted far
// right, the remainder of a quotient or square root), they are OR-ed into the
// lowest bit of m (the "sticky" bit).  The bits that decide the rounding are the
// first one below the kept significand (the guard, half an ulp) and whether any
// bit below it is set; with the sticky bit m is strictly between the same two
// neighbours of the rounding grid as the exact value, and is on a grid point or
// on a halfway point only when the exact value is, so rounding m to nearest
// (ties to even) is rounding the exact value once, as the hardware does.
//   + and -: the operands are aligned to the larger one's exponent with 62 spare
//     low bits; only an addend shifted by more than 62 places loses bits (into
//     the sticky bit), and then the difference loses at most one leading bit, so
//     the guard stays far above the sticky bit.  An exact zero sum is +0 unless
//     both addends are -0: x - x = +0, (-0) - (+0) = -0.
//   *: the product of two 64-bit significands is exact in 128 bits.
//   /: long division gives a quotient of 126 or 127 bits; the sticky bit is the
//     final remainder being nonzero.
//   SquareRoot: digit-by-digit integer square root to 96 bits; the sticky bit is
//     the final remainder being nonzero.
//   Floor: exact (the fraction bits cleared, one added to a negative magnitude
//     that had any).
// The one rounding step keeps the 64-bit significand, or fewer bits where the
// result is below the smallest normal number (the subnormal grid, as x87 with
// underflow masked), and gives infinity where the rounded result exceeds the
// largest finite number.  The conversions to float and double use the same step
// for their own formats, straight from the exact 80-bit value: one rounding,
// subnormal results and overflow to infinity included, as an x87 store.
//
// NaN results follow x87: an invalid operation (inf - inf, 0 * inf, 0 / 0,
// inf / inf, the square root of a negative number) gives the indefinite NaN
// (sign set, significand 0xC000000000000000); a NaN operand is returned quieted;
// of two NaN operands a quiet one is preferred to a signalling one, then the
// larger significand, then the positive sign.  Comparisons with a NaN are false
// (!= true); -0 == +0.
#pragma once

#include <cfloat>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace truss {

class SoftExtended {
 public:
  // +0.
  SoftExtended() = default;
  // The exact value of a float, a double or an integer (every integer up to 64
  // bits has an exact 64-bit significand); a signalling NaN becomes quiet.
  SoftExtended(float value);
  SoftExtended(double value);
  template <std::integral T>
  SoftExtended(T value) : SoftExtended(FromInteger(IsBelowZero(value), Magnitude(value))) {}
  // A long double is not converted silently: on x86 use FromLongDouble.
  SoftExtended(long double value) = delete;

  // The value rounded once to the nearest float or double (ties to even),
  // subnormal or infinite where it lies there.
  explicit operator float() const;
  explicit operator double() const;

  // The 80-bit encoding: sign and biased exponent, significand with its
  // integer bit.
  std::uint16_t SignAndExponent() const { return signExponent_; }
  std::uint64_t Significand() const { return significand_; }
  static SoftExtended FromBits(std::uint16_t signAndExponent, std::uint64_t significand);

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
  // The same 80 bits as the hardware's long double.
  static SoftExtended FromLongDouble(long double value);
  long double ToLongDouble() const;
#endif

  friend SoftExtended operator+(SoftExtended a, SoftExtended b);
  friend SoftExtended operator-(SoftExtended a, SoftExtended b);
  friend SoftExtended operator*(SoftExtended a, SoftExtended b);
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  // The sign flipped, NaN included (x87 fchs).
  friend SoftExtended operator-(SoftExtended a) {
    return FromBits(static_cast<std::uint16_t>(a.signExponent_ ^ 0x8000u), a.significand_);
  }
  SoftExtended& operator+=(SoftExtended b) {
    return *this = *this + b;
  }
  SoftExtended& operator-=(SoftExtended b) {
    return *this = *this - b;
  }
  SoftExtended& operator*=(SoftExtended b) {
    return *this = *this * b;
  }
  SoftExtended& operator/=(SoftExtended b) {
    return *this = *this / b;
  }

  friend bool operator==(SoftExtended a, SoftExtended b) {
    return (a <=> b) == 0;
  }
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);

 private:
  template <std::integral T>
  static bool IsBelowZero(T value) {
    if constexpr (std::is_signed_v<T>) {
      return value < 0;
    } else {
      return false;
    }
  }
  template <std::integral T>
  static std::uint64_t Magnitude(T value) {
    if constexpr (std::is_signed_v<T>) {
      const auto wide = static_cast<std::uint64_t>(static_cast<long long>(value));
      return value < 0 ? 0 - wide : wide;
    } else {
      return static_cast<std::uint64_t>(value);
    }
  }
  static SoftExtended FromInteger(bool negative, std::uint64_t magnitude);

  std::uint64_t significand_ = 0;
  std::uint16_t signExponent_ = 0;
};

// The square root rounded once (x87 fsqrt): SquareRoot(-0) = -0, a negative
// number gives the indefinite NaN.
SoftExtended SquareRoot(SoftExtended x);
// The largest integer not above x, exact; Floor(-0) = -0, Floor(-0.25) = -1.
SoftExtended Floor(SoftExtended x);
// NaN, invalid encodings included / either infinity.
bool IsNan(SoftExtended x);
bool IsInf(SoftExtended x);

// Extended precision as the arithmetic rules ask for it: the hardware's long
// double where it is the 64-bit-significand format, else SoftExtended.
#if LDBL_MANT_DIG == 64
using Extended = long double;
inline long double SquareRoot(long double x) {
  return std::sqrt(x);
}
inline long double Floor(long double x) {
  return std::floor(x);
}
inline bool IsNan(long double x) {
  return std::isnan(x);
}
inline bool IsInf(long double x) {
  return std::isinf(x);
}
#else
using Extended = SoftExtended;
#endif

}  // namespace truss
