// The one rule for stepping a selection through the numbers 1..n with the arrow
// keys: the active bar of the bar editor's commands and of the results, the
// active node, the marked field of a bar's draft.  Pure: plain numbers in and out.
#pragma once

namespace truss {

// `current` moved by `step` (+1 the next, -1 the previous) among 1..n.  The
// selection stops at the ends, it never wraps: a step that would leave 1..n
// keeps `current`.
constexpr int SteppedSelection(int n, int current, int step) {
  const int next = current + step;
  return next >= 1 && next <= n ? next : current;
}

}  // namespace truss
