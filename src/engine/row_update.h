// The elimination's hot loop: a row minus a multiple of the pivot row, every
// entry computed in extended precision and rounded to float as it is stored.
//
// The vector form (and its one-entry-at-a-time twin) gives the same bits at the
// speed of the processor's vector unit.  For floats a, b, f let x = a - b * f exactly.  The product
// b * f of two 24-bit significands fits a double's 53 bits, so d = fma(-b, f, a) in double is x
// rounded once to 53 bits; the extended form rounds x once to 64 bits (e) and then to float.  Let
// F1 < F2 be the neighbouring floats around x and M their midpoint: M has at most 25 significant
// bits (a float's 24 and one more), so M is a double and an extended number.  Rounding to nearest
// is monotonic and keeps the numbers it can hold, so if x < M then d <= M and e <= M; and e = M
// would mean |x - M| <= half an extended unit of M, less than half a double unit, which makes d = M
// as well.  So when d != M both d and e lie strictly on x's side of M and round to the same float;
// the same holds above M, and for x = M, d = M. Only a d that is exactly a midpoint is recomputed
// in extended precision.  A midpoint of two normal floats is a double whose 29 bits below a float's
// significand are 1 followed by zeros; below the smallest normal float (where the
// spacing no longer follows the significand) and beyond the largest the entries
// are recomputed too.  A zero or an overflow gives the same result either way
// (x - y is x + (-y) in both), and a sum that cancels exactly is +0 in both.
#pragma once

namespace truss {

// What a row update met: a result beyond a float (inf; NaN cannot arise from
// finite floats), and a stored -0.
struct RowUpdate {
  bool overflow = false;
  bool negativeZero = false;

  RowUpdate& operator|=(const RowUpdate& other) {
    overflow |= other.overflow;
    negativeZero |= other.negativeZero;
    return *this;
  }
};

// row[j] <- row[j] - pivot[j] * f for j = from..to, each as
// float(Extended(row[j]) - Extended(pivot[j]) * f); the overflow is noted,
// not thrown, so that rows may be updated on several threads.
RowUpdate EliminateSpan(float* row, const float* pivot, float f, int from, int to);

// The same check one entry at a time in double, for a machine without the
// vector unit (the browser's): the same bits, without computing in Extended but
// for the rare recomputed entry.
RowUpdate EliminateSpanDouble(float* row, const float* pivot, float f, int from, int to);

// The same, entry by entry in extended precision: the reference.
RowUpdate EliminateSpanExtended(float* row, const float* pivot, float f, int from, int to);

}  // namespace truss
