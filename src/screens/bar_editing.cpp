/*
 * Runs the key loop that changes E and A of bars already in the table, starting at the last bar.
 * Entries go by reference straight into the table, so ESC ends the loop but takes nothing back.
 */
#include "screens/bar_editing.h"

#include "draw/primitives.h"
#include "screens/bar_screen.h"

namespace truss {

void EditBars(ProgramState& state) {
  Console& console = state.console;
  const KeyTable& keys = console.Keys();
  const Structure& structure = state.structure;
  BarTable& bars = state.structure.bars;
  if (bars.n <= 0) return;

  OpenBarSelection(state);
  console.SetTextColour(kHintColour);
  WriteAt(console, kHelpRow, kEAHint);

  for (;;) {
    const std::string key = console.PollKey();
    const int k = state.activeBar;
    if (key == keys.f8) {
      EnterSectionValue(state, kAColumn, bars.A[k], structure.defaultA);
    } else if (key == keys.f7) {
      EnterSectionValue(state, kEColumn, bars.E[k], structure.defaultE);
    } else if (key == keys.esc) {
      break;
    } else if (const int step = ArrowStep(keys, key); step != 0) {
      StepSelection(state, step);
    }
  }

  // Drawn while activeBar still names the bar; the 0 set next is what ShowStatusAtRest prints.
  DrawActiveBar(state, Normal);
  state.activeBar = 0;
  BlankAt(console, kHelpRow, kEAHint);
  BlankAt(console, kCommandRow, kEscHint);
  ShowStatusAtRest(state);
}

}  // namespace truss
