// The fast Gauss-Jordan sweep behind SolveEquations: only the spans of the rows and
// columns that may hold a nonzero are updated, and the plain sweep's bits come out.
// Internal to the engine; it sees the GlobalMatrix and the row update, never OpenMP.
//
// Its stages, one source each: gauss_jordan.cpp drives the sweep and holds the
// single forward step and the backward sweep; pivot_search.cpp the search for a
// nonzero pivot and the row exchange; negative_zeros.cpp follows the -0 below the
// pivot; panel_sweep.cpp eliminates the pivots of a wide band in panels.  The
// plain sweep (plain_sweep.cpp) updates every entry from the pivot column to the
// load column, so that a banded model costs it dofCount^3 where the fast one
// takes about dofCount x band^2.
//
// Why the fast sweep gives the plain sweep's bits.  An update a <- a - b*f whose
// b or f is a zero (of either sign), and a division a <- a / v of a zero a, leave
// every nonzero a as it is and give a zero from a zero; only the sign of that
// zero depends on the signs of the zeros involved.  The updates that are done
// give the same nonzero results whatever the signs of the zeros (a zero a gives
// exactly -b*f; a result too small for a float takes the sign of the exact one).
// So skipping such updates keeps every nonzero value and every zero/nonzero
// pattern, hence every pivot test, row exchange, overflow and division of the
// plain sweep; what is left is the sign of the zeros, which the load column (the
// displacements) shows.
//
// A -0 arises only as a stored result: dividing a zero of the pivot row by a
// negative pivot, or a result too small for a float (round-off residue of the
// fill-in of a wide band times a small multiplier), or it stands in the given
// matrix.  The assembled matrix holds none (the 7-decimal rounding gives +0,
// untouched entries are +0, a zero load is not assigned).
// 1. Forward.  Every skipped update of a row below the pivot leaves a +0 as +0
//    (+0 - (+-0) = +0), whatever the signs of the pivot row's zeros.  A negative
//    pivot turns the zeros of its row to -0: inside the row's span they are
//    stored, beyond it the row keeps a mark (its zeros there are -0).  Pivot rows
//    are not changed again by the forward sweep.  The -0 below the pivot are few
//    and followed one by one: a skipped update a - b*f of a -0 gives +0 exactly
//    when b*f is -0 (b and f of different signs), which is applied to each at each
//    step, with the multipliers as they were before the step; a performed update
//    gives its own result, and a new -0 it stores is followed from then on.
// 2. Backward.  The step for pivot p reads f = (row i, column p) of the rows above
//    as the forward sweep left it (the step for p' changes only columns p'.. of
//    the rows above p') and changes, of what is read later, only the load entry
//    L of row i: L <- L - x_p * f with x_p the final displacement of p.  For a zero
//    f this changes L only when L = -0: it becomes +0 when x_p * f is -0, that is
//    when the signs of x_p and f differ.  Inside a row's span the fast sweep does
//    exactly that; the columns beyond the span come first in the plain order and
//    all hold the row's one zero sign, so their effect is settled in one test:
//    L stays -0 only when every x_p there has the sign of those zeros.
// 3. The plain sweep leaves columns 1..dofCount as the unit matrix with +0 zeros
//    (each eliminated entry becomes f - 1 * f = +0); the fast sweep writes them so.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "engine/row_update.h"
#include "engine/solver.h"

namespace truss {

// The fast sweep.  Per row the last column (of 1..dofCount) that may hold a
// nonzero, per column the last row that may; both follow the row exchanges and
// the fill-in.  The load column is always updated.
class GaussJordan {
 public:
  GaussJordan(GlobalMatrix& m, const Heartbeat& heartbeat, const SweepTuning& tuning)
      : m_(m),
        n_(m.DofCount()),
        rowEnd_(m.rowLast_),
        columnEnd_(m.columnLast_),
        heartbeat_(heartbeat),
        tuning_(tuning) {}

  void Solve();

 private:
  struct RowResult {
    bool updated = false;  // the row had an update (a nonzero multiplier)
    RowUpdate update;      // what its results met
  };

  float* Row(int r) { return m_.RowData(r); }
  int& RowEnd(int r) { return rowEnd_[static_cast<std::size_t>(r)]; }
  int& ColumnEnd(int c) { return columnEnd_[static_cast<std::size_t>(c)]; }
  void Beat() const {
    if (heartbeat_) heartbeat_();
  }
  float& Multiplier(int row, int step) {
    return multipliers_[static_cast<std::size_t>(row - panelFirst_) *
                            static_cast<std::size_t>(tuning_.panel) +
                        static_cast<std::size_t>(step)];
  }
  int Threads() const;

  // The stages by source.  The inline ones are defined in the one source that
  // calls them, from its hot loops.

  // negative_zeros.cpp
  void TrackNegativeZeros(int r, int from, int to);
  void SettleNegativeZeros(int p);

  // pivot_search.cpp
  void Exchange(int p, bool firstPivot);

  // gauss_jordan.cpp
  void ForwardStep(int p);
  inline RowUpdate EliminateRow(float* R, const float* P, float f, int from, int to) const;
  void Backward();

  // panel_sweep.cpp
  int PanelSize(int p);
  inline RowUpdate UpdateRest(int i, int steps, int from, int end);
  void UpdateRows(int first, int last, int steps, int end);
  void FaultInPages(int firstRow, int lastRow, int from, int to);
  void Panel(int p, int k);

  GlobalMatrix& m_;
  const int n_;
  std::vector<int>& rowEnd_;
  std::vector<int>& columnEnd_;
  const Heartbeat& heartbeat_;
  const SweepTuning& tuning_;
  std::vector<float> swapRow_;
  // The panel under way: its first pivot, its rows p..L (0: none), and each
  // row's multipliers of its steps.
  int panelFirst_ = 0;
  int panelRows_ = 0;
  std::vector<float> multipliers_;
  std::vector<char> restHeldNegativeZero_;  // per panel row: a -0 right of the panel
  // Per pivot row: its pivot was negative, so its zeros beyond its span are -0.
  std::vector<bool> negativeTail_;
  // The -0 entries below the pivot as (row, column), the load column n + 1.
  std::vector<std::pair<int, int>> negativeZeros_;
  std::vector<std::pair<int, int>> becomePositive_;  // scratch of SettleNegativeZeros
  std::vector<char> negativeZeroRow_;  // per row: the forward step just stored a -0 in it
};

}  // namespace truss
