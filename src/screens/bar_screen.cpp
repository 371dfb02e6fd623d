#include "screens/bar_screen.h"

#include <string>

#include "draw/primitives.h"
#include "screens/selection_step.h"

namespace truss {

namespace {

constexpr int kEntryFiller = 15;

}  // namespace

void ShowEAFields(ProgramState& state, float E, float A, int trailingBlanks) {
  Console& console = state.console;
  BlankAt(console, kStatusRow, kEColumn, kFieldBlanks);
  BlankAt(console, kStatusRow, kAColumn, kFieldBlanks);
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
  WriteNumberAt(console, kStatusRow, kFirstValueColumn, static_cast<float>(state.structure.bars.n));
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

void ShowSelectedBar(ProgramState& state, std::string_view afterNumber, int trailingBlanks) {
  Console& console = state.console;
  console.SetTextColour(kChangedColour);
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  if (!afterNumber.empty()) console.WriteText(afterNumber, Sep::Join);
  ShowActiveBarValues(state, trailingBlanks);
}

void OpenBarSelection(ProgramState& state) {
  state.console.SetTextColour(kEscHintColour);
  WriteAt(state.console, kCommandRow, kEscHint);
  state.activeBar = state.structure.bars.n;
  DrawActiveBar(state, Selected);
  ShowSelectedBar(state, "", 0);
}

void StepSelection(ProgramState& state, int step) {
  DrawActiveBar(state, Normal);
  state.activeBar = SteppedSelection(state.structure.bars.n, state.activeBar, step);
  DrawActiveBar(state, Selected);
  // Stepping down can shorten the number by a digit: one blank wipes it.
  ShowSelectedBar(state, step < 0 ? " " : "", step > 0 ? kAfterValueBlanks : 0);
}

}  // namespace truss
