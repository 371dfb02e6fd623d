#include "screens/bar_deletion.h"

#include "draw/primitives.h"
#include "screens/bar_screen.h"

namespace truss {

void RemoveBar(BarTable& bars, int k) {
  const int last = static_cast<int>(bars.x1.size()) - 1;  // the table's last slot
  for (int i = k; i <= bars.n; ++i) {
    if (i + 1 <= last) {
      bars.x1[i] = bars.x1[i + 1];
      bars.x2[i] = bars.x2[i + 1];
      bars.y1[i] = bars.y1[i + 1];
      bars.y2[i] = bars.y2[i + 1];
      bars.E[i] = bars.E[i + 1];
      bars.A[i] = bars.A[i + 1];
    } else {
      // A full table has no slot above its last bar: the freed slot is cleared.
      bars.x1[i] = bars.x2[i] = bars.y1[i] = bars.y2[i] = bars.E[i] = bars.A[i] = 0;
    }
  }
  --bars.n;
}

void DeleteBars(ProgramState& state) {
  Console& console = state.console;
  const KeyTable& keys = console.Keys();
  BarTable& bars = state.structure.bars;
  if (bars.n <= 0) return;

  OpenBarSelection(state);

  for (;;) {
    const std::string key = console.PollKey();
    if (key == keys.enter) {
      // Bars that shared pixels with the deleted one lose them until the scene is
      // drawn again; their data stays.
      DrawActiveBar(state, Erase);
      RemoveBar(bars, state.activeBar);
      if (bars.n == 0) break;
      if (state.activeBar > bars.n) state.activeBar = bars.n;
      DrawActiveBar(state, Selected);
      console.SetTextColour(kValueColour);
      WriteNumberAt(console, kStatusRow, kFirstValueColumn, static_cast<float>(bars.n));
      ShowSelectedBar(state, "", kAfterValueBlanks);
    } else if (key == keys.esc) {
      DrawActiveBar(state, Normal);
      break;
    } else if (const int step = ArrowStep(keys, key); step != 0) {
      StepSelection(state, step);
    }
  }

  state.activeBar = 0;
  console.SetTextColour(kValueColour);
  BlankAt(console, kCommandRow, kEscHint);
  ShowStatusAtRest(state);
}

}  // namespace truss
