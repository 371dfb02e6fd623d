#include "screens/bar_screen.h"

#include <algorithm>
#include <string>

#include "draw/primitives.h"

namespace truss {

namespace {

constexpr int kFieldFiller = 12;
constexpr int kEntryFiller = 15;

}  // namespace

void ShowEAFields(ProgramState& state, float E, float A, int trailingBlanks) {
  Console& console = state.console;
  BlankAt(console, kStatusRow, kEColumn, kFieldFiller);
  BlankAt(console, kStatusRow, kAColumn, kFieldFiller);
  console.SetTextColour(kValueColour);
  // The blanks after A run on into row 4 when A's text is long, as any text
  // written past column 80 does.
  WriteNumberAt(console, kStatusRow, kEColumn, E);
  console.WriteText(std::string(trailingBlanks, ' '), Sep::Join);
  WriteNumberAt(console, kStatusRow, kAColumn, A);
  console.WriteText(std::string(trailingBlanks, ' '), Sep::Join);
}

void ShowActiveBarValues(ProgramState& state, int trailingBlanks) {
  const BarTable& bars = state.structure.bars;
  ShowEAFields(state, bars.E[state.activeBar], bars.A[state.activeBar], trailingBlanks);
}

void ShowStatusAtRest(ProgramState& state) {
  Console& console = state.console;
  console.SetTextColour(kValueColour);
  WriteNumberAt(console, kStatusRow, kCountColumn, static_cast<float>(state.structure.bars.n));
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  ShowEAFields(state, state.structure.defaultE, state.structure.defaultA, 0);
}

void EnterSectionValue(ProgramState& state, int column, float& value, float fallback) {
  Console& console = state.console;
  BlankAt(console, kStatusRow, column, kEntryFiller);
  console.SetTextColour(kChangedColour);
  console.MoveCursor(kStatusRow, column);
  value = console.InputNumber("");
  if (!(value > 0)) value = fallback;
  // The value is written over the echoed entry without a filler: typed
  // characters beyond the number's text stay until the field is next blanked.
  WriteNumberAt(console, kStatusRow, column, value);
  console.SetTextColour(kHelpColour);
}

void ShowSelectedBarAtStart(ProgramState& state) {
  Console& console = state.console;
  DrawActiveBar(state, Selected);
  console.SetTextColour(kChangedColour);
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  ShowActiveBarValues(state, 0);
}

void OpenBarSelection(ProgramState& state) {
  state.console.SetTextColour(kEscHintColour);
  WriteAt(state.console, kCommandRow, kEscColumn, kEscHint);
  state.activeBar = state.structure.bars.n;
  ShowSelectedBarAtStart(state);
}

void StepSelection(ProgramState& state, int step) {
  Console& console = state.console;
  const BarTable& bars = state.structure.bars;
  DrawActiveBar(state, Normal);
  state.activeBar = std::clamp(state.activeBar + step, 1, bars.n);
  DrawActiveBar(state, Selected);

  console.SetTextColour(kChangedColour);
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  // Stepping down can shorten the number by a digit: one blank wipes it.
  if (step < 0) console.WriteText(" ", Sep::Join);
  ShowActiveBarValues(state, step > 0 ? kAfterValueBlanks : 0);
}

void DrawActiveBar(ProgramState& state, int drawState) {
  const BarTable& bars = state.structure.bars;
  const int k = state.activeBar;
  DrawBar(state.console, state.viewport, bars.x1[k], bars.y1[k], bars.x2[k], bars.y2[k], drawState);
}

}  // namespace truss
