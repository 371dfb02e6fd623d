// Gauss-Jordan elimination of the augmented global matrix with a row exchange
// whenever a pivot is exactly zero.  Two sweeps give the same bits: the plain one
// updates every entry from the pivot column to the load column; the fast one skips
// the updates that cannot change a bit, so that a banded model costs about
// dofCount x band^2 instead of dofCount^3.
//
// Why a skipped update changes no bit.  An update a <- a - b*f with b = 0 or f = 0
// computes a - (+-0): a nonzero a stays a, +0 stays +0, and only a = -0 can change
// (-0 - (-0) = +0).  The assembled matrix holds no -0 (the 7-decimal rounding gives
// +0 for every zero, untouched entries are +0, a zero load is not assigned), and
// while the matrix holds no -0 every plain update of a zero gives +0 again; a -0
// can only appear as a stored result (an underflow, or a zero divided by a
// negative pivot).  So the fast sweep checks every result it stores and every
// pivot's sign; from the step where a -0 would appear on it goes on with the plain
// sweep, from a matrix that is at that moment bit for bit the plain one's.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/solver.h"
#include "model/real.h"

namespace truss {

namespace {

using Extended = long double;

inline float Eliminated(float a, float b, float f) {
  return Store(static_cast<Extended>(a) - static_cast<Extended>(b) * f);
}

inline float Normalised(float a, float v) {
  return Store(Quotient(a, v));
}

inline bool IsNegativeZero(float x) {
  return x == 0 && std::signbit(x);
}

// ---- the plain sweep, exactly as the algorithm reads ----

// Exchanges row p with the rows below it, one after the other, until its pivot is
// nonzero.
void PlainExchange(GlobalMatrix& m, int n, int p, bool firstPivot) {
  int pivotRow = p;
  float* P = m.RowData(p);
  while (P[p] == 0) {
    ++pivotRow;
    if (pivotRow > n) throw SingularSystem{!firstPivot, p, pivotRow};
    float* R = m.RowData(pivotRow);
    for (int j = 1; j <= n + 1; ++j) std::swap(P[j], R[j]);
  }
}

void PlainForward(GlobalMatrix& m, int n, int from) {
  for (int p = from; p <= n; ++p) {
    PlainExchange(m, n, p, false);
    float* P = m.RowData(p);
    const float v = P[p];
    for (int j = p; j <= n + 1; ++j) P[j] = Normalised(P[j], v);
    for (int i = p + 1; i <= n; ++i) {
      float* R = m.RowData(i);
      const float f = R[p];
      for (int j = p; j <= n + 1; ++j) R[j] = Eliminated(R[j], P[j], f);
    }
  }
}

void PlainBackward(GlobalMatrix& m, int n, int from) {
  for (int p = from; p >= 1; --p) {
    const float* P = m.RowData(p);
    for (int i = p - 1; i >= 1; --i) {
      float* R = m.RowData(i);
      const float f = R[p];
      for (int j = p; j <= n + 1; ++j) R[j] = Eliminated(R[j], P[j], f);
    }
  }
}

}  // namespace

// The fast sweep.  Per row the last column (of 1..dofCount) that may hold a
// nonzero, per column the last row that may; both follow the row exchanges and
// the fill-in.  The load column is always updated.
class GaussJordan {
 public:
  explicit GaussJordan(GlobalMatrix& m)
      : m_(m), n_(m.DofCount()), rowEnd_(m.rowLast_), columnEnd_(m.columnLast_) {}

  void Solve() {
    if (n_ == 0) return;
    if (HoldsNegativeZero()) {
      Plain(1);
      return;
    }
    Exchange(1, true);
    for (int p = 1; p <= n_; ++p) {
      Exchange(p, false);
      if (m_.RowData(p)[p] < 0) {
        // Dividing this row's zeros would make them -0.
        FinishPlain(p);
        return;
      }
      ForwardStep(p);
      if (negativeZero_) {
        FinishPlain(p + 1);
        return;
      }
    }
    Backward();
  }

 private:
  float* Row(int r) { return m_.RowData(r); }
  int& RowEnd(int r) { return rowEnd_[static_cast<std::size_t>(r)]; }
  int& ColumnEnd(int c) { return columnEnd_[static_cast<std::size_t>(c)]; }

  void Check(float x) {
    if (IsNegativeZero(x)) negativeZero_ = true;
  }

  bool HoldsNegativeZero() {
    for (int r = 1; r <= n_; ++r) {
      const float* R = Row(r);
      if (IsNegativeZero(R[n_ + 1])) return true;
      for (int j = m_.RowFirst(r); j <= RowEnd(r); ++j) {
        if (IsNegativeZero(R[j])) return true;
      }
    }
    return false;
  }

  void Plain(int from) {
    if (from == 1) PlainExchange(m_, n_, 1, true);
    FinishPlain(from);
  }

  void FinishPlain(int from) {
    PlainForward(m_, n_, from);
    PlainBackward(m_, n_, n_);
    NoteAll();
  }

  // The candidates for pivot p in the order of the rows below it.  The rows that
  // an exchange passes over have a zero in column p; the exchanges that bring row
  // r to position p move the rows p..r-1 down one place each.  Below the column's
  // last possible nonzero no candidate can succeed.
  void Exchange(int p, bool firstPivot) {
    if (Row(p)[p] != 0) return;
    int r = p + 1;
    const int last = ColumnEnd(p);
    while (r <= last && Row(r)[p] == 0) ++r;
    if (r > last) throw SingularSystem{!firstPivot, p, n_ + 1};

    // Columns left of p are zero in every row at or below p.
    int end = p;
    for (int k = p; k <= r; ++k) end = std::max(end, RowEnd(k));
    const int width = end - p + 1;
    swapRow_.resize(static_cast<std::size_t>(width) + 1);
    const float* source = Row(r);
    std::copy(source + p, source + end + 1, swapRow_.begin());
    swapRow_[static_cast<std::size_t>(width)] = source[n_ + 1];
    const int endOfR = RowEnd(r);
    for (int k = r - 1; k >= p; --k) {
      const float* from = Row(k);
      float* to = Row(k + 1);
      std::copy(from + p, from + end + 1, to + p);
      to[n_ + 1] = from[n_ + 1];
      RowEnd(k + 1) = RowEnd(k);
    }
    float* target = Row(p);
    std::copy(swapRow_.begin(), swapRow_.begin() + width, target + p);
    target[n_ + 1] = swapRow_[static_cast<std::size_t>(width)];
    RowEnd(p) = endOfR;
    for (int c = p; c <= end; ++c) {
      if (ColumnEnd(c) >= p) ColumnEnd(c) = std::max(ColumnEnd(c), r);
    }
  }

  void ForwardStep(int p) {
    float* P = Row(p);
    const int load = n_ + 1;
    const int end = RowEnd(p);
    const float v = P[p];
    for (int j = p; j <= end; ++j) Check(P[j] = Normalised(P[j], v));
    Check(P[load] = Normalised(P[load], v));
    const int last = ColumnEnd(p);
    for (int i = p + 1; i <= last; ++i) {
      float* R = Row(i);
      const float f = R[p];
      if (f == 0) continue;
      for (int j = p; j <= end; ++j) {
        Check(R[j] = Eliminated(R[j], P[j], f));
        if (ColumnEnd(j) < i) ColumnEnd(j) = i;
      }
      Check(R[load] = Eliminated(R[load], P[load], f));
      if (RowEnd(i) < end) RowEnd(i) = end;
    }
  }

  // After the forward sweep row i is zero left of column i, so column p can be
  // nonzero only in the rows whose span reaches p; and row p is the unit row but
  // for its load entry.
  void Backward() {
    std::vector<int> firstRow(static_cast<std::size_t>(n_) + 2, n_ + 1);
    for (int i = 1; i <= n_; ++i) {
      const int e = RowEnd(i);
      if (e >= 1) {
        auto& first = firstRow[static_cast<std::size_t>(e)];
        first = std::min(first, i);
      }
    }
    for (int c = n_ - 1; c >= 1; --c) {
      firstRow[static_cast<std::size_t>(c)] = std::min(firstRow[static_cast<std::size_t>(c)],
                                                       firstRow[static_cast<std::size_t>(c) + 1]);
    }
    const int load = n_ + 1;
    for (int p = n_; p >= 1; --p) {
      const float* P = Row(p);
      for (int i = p - 1; i >= firstRow[static_cast<std::size_t>(p)]; --i) {
        float* R = Row(i);
        const float f = R[p];
        if (f == 0) continue;
        Check(R[p] = Eliminated(R[p], P[p], f));
        Check(R[load] = Eliminated(R[load], P[load], f));
      }
      if (negativeZero_) {
        PlainBackward(m_, n_, p - 1);
        NoteAll();
        return;
      }
    }
    // Columns 1..dofCount are now the unit matrix, its zeros all +0.
    for (int r = 1; r <= n_; ++r) {
      m_.rowFirst_[static_cast<std::size_t>(r)] = r;
      RowEnd(r) = r;
      ColumnEnd(r) = r;
    }
  }

  // After the plain sweep zeros of either sign may stand anywhere.
  void NoteAll() {
    for (int r = 1; r <= n_; ++r) {
      m_.rowFirst_[static_cast<std::size_t>(r)] = 1;
      RowEnd(r) = n_;
      ColumnEnd(r) = n_;
    }
  }

  GlobalMatrix& m_;
  const int n_;
  std::vector<int>& rowEnd_;
  std::vector<int>& columnEnd_;
  std::vector<float> swapRow_;
  bool negativeZero_ = false;
};

void SolveEquations(SolverTables& solver) {
  GaussJordan(solver.matrix).Solve();
}

void SolveEquationsPlain(SolverTables& solver) {
  GlobalMatrix& m = solver.matrix;
  const int n = m.DofCount();
  if (n == 0) return;
  PlainExchange(m, n, 1, true);
  PlainForward(m, n, 1);
  PlainBackward(m, n, n);
}

}  // namespace truss
