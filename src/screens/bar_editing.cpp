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
  WriteAt(console, 1, kEAHintColumn, kEAHint);

  for (;;) {
    const std::string key = console.PollKey();
    const int k = state.activeBar;
    if (key == keys.f8) {
      EnterSectionValue(state, kAColumn, bars.A[k], structure.defaultA);
    } else if (key == keys.f7) {
      EnterSectionValue(state, kEColumn, bars.E[k], structure.defaultE);
    } else if (key == keys.esc) {
      break;
    } else if (key == keys.up || key == keys.right) {
      StepSelection(state, +1);
    } else if (key == keys.down || key == keys.left) {
      StepSelection(state, -1);
    }
  }

  DrawActiveBar(state, Normal);
  state.activeBar = 0;
  BlankAt(console, 1, kEAHintColumn, static_cast<int>(kEAHint.size()));
  BlankAt(console, kCommandRow, kEscColumn, static_cast<int>(kEscHint.size()));
  ShowStatusAtRest(state);
}

}  // namespace truss
