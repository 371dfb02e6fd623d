/*
 * Subtracts a multiple of one float row from another in place and reports whether a stored entry
 * overflowed or became -0. EliminateSpan hands the span to the four-lane loop or to the scalar
 * one. Both compute in double, inspect the bits of each result, and pass the doubtful entries to
 * ExtendedEntry, which alone makes up the reference loop. An entry must still hold its old value
 * when it is recomputed, so the tests come before the store.
 */
#include "engine/row_update.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/bit_cast.h"
#include "base/real.h"

namespace truss {

namespace {

// Works on bits because -0 == 0 as floats. With the sign masked off, 0x7f800000 and above is inf
// or NaN. The flags are or-ed in, so one entry's finding survives the rest of the span.
inline float ExtendedEntry(float a, float b, Extended f, RowUpdate& update) {
  const float r = static_cast<float>(static_cast<Extended>(a) - static_cast<Extended>(b) * f);
  const auto bits = BitCast<std::uint32_t>(r);
  update.overflow |= (bits & 0x7fffffffu) >= 0x7f800000u;
  update.negativeZero |= bits == 0x80000000u;
  return r;
}

// The bits of a double that decide whether it rounds to float as the extended
// result does (see the header).
constexpr std::uint64_t kBelowFloat = 0x1fffffff;  // below a float's significand
// For example, 1 + 2^-24 lies halfway between the floats 1 and 1 + 2^-23, and its low 29 bits are
// exactly 0x10000000.
constexpr std::uint64_t kHalf = 0x10000000;        // a midpoint's bits there
constexpr std::uint64_t kMagnitudeBits = 0x7fffffffffffffff;
constexpr std::uint64_t kSmallestNormal = BitCast<std::uint64_t>(0x1p-126);
// Inf and NaN patterns also exceed this bound, so ExtendedEntry alone decides on overflow and the
// fast paths never set that flag.
constexpr std::uint64_t kLargestFloat =
    BitCast<std::uint64_t>(static_cast<double>(0x1.fffffep127f));
constexpr std::uint64_t kNegativeZero = BitCast<std::uint64_t>(-0.0);

#if defined(__x86_64__)

// Four entries at a time in double (see the header for why the bits are the
// extended form's).
__attribute__((target("avx2,fma"))) RowUpdate EliminateAvx2(float* row, const float* pivot, float f,
                                                            int from, int to) {
  RowUpdate update;
  const Extended fe = f;
  const __m256d multiplier = _mm256_set1_pd(f);
  const __m256i below = _mm256_set1_epi64x(static_cast<std::int64_t>(kBelowFloat));
  const __m256i half = _mm256_set1_epi64x(static_cast<std::int64_t>(kHalf));
  const __m256i magnitudeBits = _mm256_set1_epi64x(static_cast<std::int64_t>(kMagnitudeBits));
  const __m256i smallestNormal = _mm256_set1_epi64x(static_cast<std::int64_t>(kSmallestNormal));
  const __m256i largestFloat = _mm256_set1_epi64x(static_cast<std::int64_t>(kLargestFloat));
  const __m256i negativeZero = _mm256_set1_epi64x(static_cast<std::int64_t>(kNegativeZero));
  const __m256i zero = _mm256_setzero_si256();
  __m256i negativeZeros = zero;
  int j = from;
  // `to` is inclusive: for 1..10 the blocks are 1-4 and 5-8, and the scalar loop below takes 9 and
  // 10.
  for (; j + 3 <= to; j += 4) {
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(row + j));
    const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(pivot + j));
    const __m256d d = _mm256_fnmadd_pd(b, multiplier, a);
    const __m256i bits = _mm256_castpd_si256(d);
    const __m256i magnitude = _mm256_and_si256(bits, magnitudeBits);
    // The magnitudes are below 2^63, so signed comparisons order them.
    const __m256i midpoint = _mm256_cmpeq_epi64(_mm256_and_si256(bits, below), half);
    // An exact zero is below the smallest normal too, but converts exactly, so it is kept out of
    // the recomputation.
    const __m256i subnormal = _mm256_andnot_si256(_mm256_cmpeq_epi64(magnitude, zero),
                                                  _mm256_cmpgt_epi64(smallestNormal, magnitude));
    const __m256i beyond = _mm256_cmpgt_epi64(magnitude, largestFloat);
    const __m256i redo = _mm256_or_si256(midpoint, _mm256_or_si256(subnormal, beyond));
    if (!_mm256_testz_si256(redo, redo)) {
      // One doubtful lane redoes all four, which leaves the other lanes' bits unchanged.
      // ExtendedEntry notes any -0 itself, hence the skip.
      for (int k = j; k < j + 4; ++k) row[k] = ExtendedEntry(row[k], pivot[k], fe, update);
      continue;
    }
    _mm_storeu_ps(row + j, _mm256_cvtpd_ps(d));
    // Nonzero results too small for a normal float were redone above, so only a double -0 can
    // store a float -0 here.
    negativeZeros = _mm256_or_si256(negativeZeros, _mm256_cmpeq_epi64(bits, negativeZero));
  }
  for (; j <= to; ++j) row[j] = ExtendedEntry(row[j], pivot[j], fe, update);
  if (!_mm256_testz_si256(negativeZeros, negativeZeros)) update.negativeZero = true;
  return update;
}

// Both features are needed, as EliminateAvx2 is compiled for both.
bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#endif

}  // namespace

RowUpdate EliminateSpanExtended(float* row, const float* pivot, float f, int from, int to) {
  RowUpdate update;
  const Extended fe = f;
  for (int j = from; j <= to; ++j) row[j] = ExtendedEntry(row[j], pivot[j], fe, update);
  return update;
}

RowUpdate EliminateSpanDouble(float* row, const float* pivot, float f, int from, int to) {
  RowUpdate update;
  const Extended fe = f;
  const double fd = f;
  for (int j = from; j <= to; ++j) {
    // b * f is exact in double, so d is a - b * f rounded once.
    const double d = static_cast<double>(row[j]) - static_cast<double>(pivot[j]) * fd;
    const auto bits = BitCast<std::uint64_t>(d);
    const std::uint64_t magnitude = bits & kMagnitudeBits;
    // The same three tests as the vector loop; changing one alone could make results depend on the
    // processor.
    if ((bits & kBelowFloat) == kHalf || (magnitude != 0 && magnitude < kSmallestNormal) ||
        magnitude > kLargestFloat) {
      row[j] = ExtendedEntry(row[j], pivot[j], fe, update);
      continue;
    }
    update.negativeZero |= bits == kNegativeZero;
    row[j] = static_cast<float>(d);
  }
  return update;
}

RowUpdate EliminateSpan(float* row, const float* pivot, float f, int from, int to) {
#if defined(__x86_64__)
  // What the processor can do does not change while the program runs.
  static const bool avx2 = HasAvx2();
  if (avx2) return EliminateAvx2(row, pivot, f, from, to);
#endif
  return EliminateSpanDouble(row, pivot, f, from, to);
}

}  // namespace truss
