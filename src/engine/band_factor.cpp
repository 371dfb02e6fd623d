#include "engine/band_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// One pivot's updates of the band: each row s = 1..reach below the pivot row
// `own` (rows `width` apart) less own[s] times l[s..reach], l being the pivot
// row over its pivot.  In the widest vectors the processor has.
void EliminateBandPivotSse(double* own, std::size_t width, const double* l, int reach) {
  for (int s = 1; s <= reach; ++s) {
    const double f = own[s];
    if (f == 0) continue;
    const int count = reach - s + 1;
    Eigen::Map<Eigen::VectorXd>(own + static_cast<std::size_t>(s) * width, count).noalias() -=
        f * Eigen::Map<const Eigen::VectorXd>(l + s, count);
  }
}

#if defined(__x86_64__)
// row[0..count) -= f * from[0..count), the first whole fours in vectors.
__attribute__((target("avx2,fma"))) void SubtractAvx2(double* row, const double* from, double f,
                                                      int count) {
  const __m256d multiplier = _mm256_set1_pd(f);
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    _mm256_storeu_pd(
        row + t, _mm256_fnmadd_pd(multiplier, _mm256_loadu_pd(from + t), _mm256_loadu_pd(row + t)));
  }
  for (; t < count; ++t) row[t] -= f * from[t];
}

// over[0..count) = from[0..count) / d, four at a time (each quotient rounded
// as alone).
__attribute__((target("avx2,fma"))) void DivideAvx2(const double* from, double d, double* over,
                                                    int count) {
  const __m256d divisor = _mm256_set1_pd(d);
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    _mm256_storeu_pd(over + t, _mm256_div_pd(_mm256_loadu_pd(from + t), divisor));
  }
  for (; t < count; ++t) over[t] = from[t] / d;
}

// The updates of two pivots in a row, own and own + width (whose row has taken
// the first pivot's update), on the rows after them: l and m are their rows
// over their pivots, reaching `reach` and `nextReach` entries beyond them.  A
// row takes both in one pass, each entry the first pivot's update, then the
// second's, each as SubtractAvx2 makes it: the same bits as the two pivots one
// after the other, with half the rows' loads and stores.
__attribute__((target("avx2,fma"))) void EliminateBandPairAvx2(double* own, std::size_t width,
                                                               const double* l, int reach,
                                                               const double* m, int nextReach) {
  const double* next = own + width;
  for (int s = 2; s <= nextReach + 1; ++s) {
    double* row = own + static_cast<std::size_t>(s) * width;
    const double f = s <= reach ? own[s] : 0;
    const double g = next[s - 1];
    const int firstCount = s <= reach ? reach - s + 1 : 0;
    const int secondCount = nextReach - s + 2;  // never fewer than firstCount
    const double* first = l + s;
    const double* second = m + (s - 1);
    if (f == 0 || g == 0) {
      if (f != 0) SubtractAvx2(row, first, f, firstCount);
      if (g != 0) SubtractAvx2(row, second, g, secondCount);
      continue;
    }
    const __m256d fs = _mm256_set1_pd(f), gs = _mm256_set1_pd(g);
    int t = 0;
    for (; t + 4 <= firstCount; t += 4) {
      __m256d x = _mm256_loadu_pd(row + t);
      x = _mm256_fnmadd_pd(fs, _mm256_loadu_pd(first + t), x);
      x = _mm256_fnmadd_pd(gs, _mm256_loadu_pd(second + t), x);
      _mm256_storeu_pd(row + t, x);
    }
    // The first pivot's last entries, then the second's from here on, in the
    // fours and the single entries the second's own pass would make.
    for (int u = t; u < firstCount; ++u) row[u] -= f * first[u];
    SubtractAvx2(row + t, second + t, g, secondCount - t);
  }
}
#endif

// What the processor can do does not change while the program runs.
bool HasAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2;
#else
  return false;
#endif
}

// The forward and back substitution of `columns` columns of `data` (a row of
// `stride` entries per equation), row by row; each column's entries take the
// operations of a solve of it alone, in the same order and rounding (no fused
// multiply-add), in the widest vectors the processor has.  `Count` the columns
// when the compiler knows them (a row's entries then stay in registers), else 0.
template <int Count>
[[gnu::always_inline]] inline void SolveColumns(const double* rows, std::size_t width, int band,
                                                int size, const double* pivot, double* data,
                                                std::ptrdiff_t stride, std::ptrdiff_t columns) {
  const std::ptrdiff_t n = Count > 0 ? Count : columns;
  auto row = [&](int k) { return data + static_cast<std::ptrdiff_t>(k) * stride; };
  constexpr int kHeld = Count > 0 ? Count : 1;
  for (int k = 0; k < size; ++k) {
    const double* own = rows + At(k) * width;
    const int reach = std::min(band, size - 1 - k);
    const double* xk = row(k);
    double held[kHeld];
    if constexpr (Count > 0) {
      for (int c = 0; c < Count; ++c) held[c] = xk[c];
    }
    for (int t = 1; t <= reach; ++t) {
      double* target = row(k + t);
      const double f = own[t];
      if constexpr (Count > 0) {
        for (int c = 0; c < Count; ++c) target[c] -= f * held[c];
      } else {
        for (std::ptrdiff_t c = 0; c < n; ++c) target[c] -= f * xk[c];
      }
    }
  }
  for (int k = 0; k < size; ++k) {
    double* xk = row(k);
    for (std::ptrdiff_t c = 0; c < n; ++c) xk[c] /= pivot[k];
  }
  for (int k = size - 1; k >= 0; --k) {
    const double* own = rows + At(k) * width;
    const int reach = std::min(band, size - 1 - k);
    double* xk = row(k);
    if constexpr (Count > 0) {
      double sum[Count];
      for (int c = 0; c < Count; ++c) sum[c] = xk[c];
      for (int t = 1; t <= reach; ++t) {
        const double* later = row(k + t);
        const double f = own[t];
        for (int c = 0; c < Count; ++c) sum[c] -= f * later[c];
      }
      for (int c = 0; c < Count; ++c) xk[c] = sum[c];
    } else {
      for (int t = 1; t <= reach; ++t) {
        const double* later = row(k + t);
        const double f = own[t];
        for (std::ptrdiff_t c = 0; c < n; ++c) xk[c] -= f * later[c];
      }
    }
  }
}

// Four columns at once where there are, then the rest.
[[gnu::always_inline]] inline void SolveBlock(const double* rows, std::size_t width, int band,
                                              int size, const double* pivot, BandFactor::Block& x) {
  const std::ptrdiff_t columns = x.cols();
  std::ptrdiff_t c = 0;
  for (; c + 4 <= columns; c += 4) {
    SolveColumns<4>(rows, width, band, size, pivot, x.data() + c, columns, 4);
  }
  if (c < columns) {
    SolveColumns<0>(rows, width, band, size, pivot, x.data() + c, columns, columns - c);
  }
}

void SolveColumnsSse(const double* rows, std::size_t width, int band, int size, const double* pivot,
                     BandFactor::Block& x) {
  SolveBlock(rows, width, band, size, pivot, x);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void SolveColumnsAvx2(const double* rows, std::size_t width,
                                                      int band, int size, const double* pivot,
                                                      BandFactor::Block& x) {
  SolveBlock(rows, width, band, size, pivot, x);
}
#else
void SolveColumnsAvx2(const double* rows, std::size_t width, int band, int size,
                      const double* pivot, BandFactor::Block& x) {
  SolveBlock(rows, width, band, size, pivot, x);
}
#endif

}  // namespace

Factorization BandFactor::Factorize(const SparseStiffness& matrix, double pivotFraction,
                                    const Heartbeat& heartbeat) {
  size_ = matrix.Size();
  band_ = matrix.band;
  const auto width = At(band_ + 1);
  // Zeroed by all threads at once: the first touch of a large band's pages
  // costs as much as its factorization.
  const std::size_t count = At(size_) * width;
  rows_.reset(new double[count]);
  constexpr std::size_t kZeroed = std::size_t{1} << 16;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) \
    num_threads(ThreadsFor(static_cast <long long>(count), kLeastZeroedBand))
#endif
  for (std::size_t from = 0; from < count; from += kZeroed) {
    std::fill(rows_.get() + from, rows_.get() + std::min(count, from + kZeroed), 0.0);
  }
  pivot_.assign(At(size_), 0.0);
  const SparseStiffness::Matrix& upper = matrix.upper;
  for (SparseStiffness::Index column = 0; column < upper.outerSize(); ++column) {
    for (SparseStiffness::Matrix::InnerIterator it(upper, column); it; ++it) {
      rows_[At(static_cast<int>(it.row())) * width + At(static_cast<int>(column - it.row()))] =
          it.value();
    }
  }
  std::vector<double> diagonal(At(size_));
  for (int k = 0; k < size_; ++k) diagonal[At(k)] = rows_[At(k) * width];
  std::vector<double> l(width), m(width);
  [[maybe_unused]] const bool avx2 = HasAvx2();  // read only on x86-64
  // The same test as the minimum degree order's, pivot by pivot in order; then
  // the row over its pivot into `over`.
  auto take = [&](int k, std::vector<double>& over) -> std::optional<Factorization> {
    const double* own = &rows_[At(k) * width];
    const double d = own[0];
    const int equation = matrix.equation[At(k)];
    if (!std::isfinite(d)) return Factorization{Factorization::Status::NotFinite, equation};
    if (diagonal[At(k)] == 0 || d < 0 || d <= pivotFraction * diagonal[At(k)]) {
      return Factorization{Factorization::Status::Mechanism, equation};
    }
    pivot_[At(k)] = d;
    const int reach = std::min(band_, size_ - 1 - k);
#if defined(__x86_64__)
    if (avx2) {
      DivideAvx2(own + 1, d, &over[1], reach);
      return std::nullopt;
    }
#endif
    for (int t = 1; t <= reach; ++t) over[At(t)] = own[t] / d;
    return std::nullopt;
  };
  // A million equations take a fraction of a second: the heartbeat comes every
  // some thousand pivots, so that a caller stopping the solve need not wait.
  constexpr int kPivotsBetweenBeats = 4096;
  int nextBeat = 0;
  for (int k = 0; k < size_;) {
    if (k >= nextBeat) {
      if (heartbeat) heartbeat();
      nextBeat = k + kPivotsBetweenBeats;
    }
    double* own = &rows_[At(k) * width];
    if (const auto failed = take(k, l)) return *failed;
    const int reach = std::min(band_, size_ - 1 - k);
#if defined(__x86_64__)
    if (avx2 && k + 1 < size_) {
      // Two pivots at a time: the next row takes this pivot's update and
      // becomes the next pivot, and the rows after them take both.  (The last
      // pivot alone reaches no row.)
      double* next = own + width;
      if (own[1] != 0) SubtractAvx2(next, &l[1], own[1], reach);
      if (const auto failed = take(k + 1, m)) return *failed;
      const int nextReach = std::min(band_, size_ - 2 - k);
      EliminateBandPairAvx2(own, width, l.data(), reach, m.data(), nextReach);
      for (int t = 1; t <= reach; ++t) own[t] = l[At(t)];
      for (int t = 1; t <= nextReach; ++t) next[t] = m[At(t)];
      k += 2;
      continue;
    }
#endif
    EliminateBandPivotSse(own, width, l.data(), reach);
    for (int t = 1; t <= reach; ++t) own[t] = l[At(t)];
    ++k;
  }
  return {};
}

void BandFactor::Solve(Block& x) const {
  if (HasAvx2()) {
    SolveColumnsAvx2(rows_.get(), At(band_ + 1), band_, size_, pivot_.data(), x);
  } else {
    SolveColumnsSse(rows_.get(), At(band_ + 1), band_, size_, pivot_.data(), x);
  }
}

}  // namespace truss
