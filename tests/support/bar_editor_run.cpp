/*
 * Sets up a program state without the dialogs, feeds key strings to the bar editor and reports how
 * it stopped. NewStructure or Loaded fills the bar table and viewport, then Run may be called
 * repeatedly on the same state, each time with a fresh batch of keys. Running out of keys is
 * signalled by an exception, which Run turns into a result.
 */
#include "support/bar_editor_run.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "console/key_table.h"
#include "console/script_front_end.h"
#include "draw/primitives.h"
#include "draw/viewport.h"
#include "screens/bar_editor.h"

namespace truss::testing {

// Replaces the batch, so keys the last run left unread are dropped.
void QueuedFrontEnd::Feed(std::vector<std::string> keyStrings) {
  keys_ = std::move(keyStrings);
  next_ = 0;
}

std::string QueuedFrontEnd::PollKey() {
  if (next_ == keys_.size()) throw ProgramEnd{ProgramEnd::Reason::KeysUsedUp, {}};
  return keys_[next_++];
}

// Each object is built on the one before, so the order is fixed. Being on the heap, they keep
// their addresses when an EditorRun is moved.
EditorRun::EditorRun() : frontEnd_(std::make_unique<QueuedFrontEnd>()) {
  console_ = std::make_unique<Console>(*frontEnd_);
  state_ = std::make_unique<ProgramState>(*console_);
  console_->OpenScreen();
}

EditorRun EditorRun::NewStructure(float length, float height) {
  EditorRun run;
  ProgramState& state = *run.state_;
  state.structure.bars.Create(kNewStructureCapacity);
  state.viewport = ComputeViewport(length, height);
  BarTable& bars = state.structure.bars;
  bars.x2[1] = state.viewport.extentX;
  bars.y2[1] = state.viewport.extentY;
  return run;
}

EditorRun EditorRun::Loaded(const std::vector<BarValues>& bars, int capacity) {
  EditorRun run;
  ProgramState& state = *run.state_;
  BarTable& table = state.structure.bars;
  table.n = static_cast<int>(bars.size());
  // A negative capacity means not given: 3 bars then get 13.
  table.Create(capacity < 0 ? table.n + 10 : capacity);
  // Starting from 0 keeps the extents from going negative.
  float largestX = 0, largestY = 0;
  for (int i = 1; i <= table.n; ++i) {
    const BarValues& b = bars[i - 1];
    table.x1[i] = b.x1;
    table.y1[i] = b.y1;
    table.x2[i] = b.x2;
    table.y2[i] = b.y2;
    table.E[i] = b.E;
    table.A[i] = b.A;
    largestX = std::max({largestX, b.x1, b.x2});
    largestY = std::max({largestY, b.y1, b.y2});
  }
  // Needs the largest coordinates of the whole table, so drawing waits for a second loop.
  state.viewport = ComputeViewport(largestX, largestY);
  for (int i = 1; i <= table.n; ++i) {
    DrawBar(*run.console_, state.viewport, table.x1[i], table.y1[i], table.x2[i], table.y2[i],
            Normal);
  }
  return run;
}

EditorEnd EditorRun::Run(std::string_view tokens) {
  frontEnd_->Feed(KeyStringsFromTokens(TokensFromText(tokens), BuildKeyTable()));
  try {
    BarEditor(*state_);
  } catch (const ProgramEnd& end) {
    return end.reason == ProgramEnd::Reason::KeysUsedUp ? EditorEnd::KeysUsedUp : EditorEnd::Ended;
  }
  return EditorEnd::Returned;
}

std::string RowWith(std::string base, const std::vector<std::pair<int, std::string>>& writes) {
  base.resize(80, ' ');
  // A text that runs past column 80 makes the row longer instead of being cut.
  for (const auto& [column, text] : writes) base.replace(column - 1, text.size(), text);
  return base;
}

std::string ColourRowWith(char base, const std::vector<ColourRun>& runs) {
  std::string row(80, base);
  for (const ColourRun& run : runs) {
    // The colour picks its digit, 12 giving c; a later run overwrites an earlier one.
    row.replace(run.column - 1, run.length, run.length, "0123456789abcdef"[run.colour]);
  }
  return row;
}

void ExpectBars(const BarTable& bars, const std::vector<BarValues>& expected,
                const std::string& name) {
  // Stops before the loop could index past `expected`.
  ASSERT_EQ(bars.n, static_cast<int>(expected.size())) << name;
  for (int i = 1; i <= bars.n; ++i) {
    const BarValues& b = expected[i - 1];
    EXPECT_EQ(bars.x1[i], b.x1) << name << ", bar " << i;
    EXPECT_EQ(bars.y1[i], b.y1) << name << ", bar " << i;
    EXPECT_EQ(bars.x2[i], b.x2) << name << ", bar " << i;
    EXPECT_EQ(bars.y2[i], b.y2) << name << ", bar " << i;
    EXPECT_EQ(bars.E[i], b.E) << name << ", bar " << i;
    EXPECT_EQ(bars.A[i], b.A) << name << ", bar " << i;
  }
}

}  // namespace truss::testing
