/*
 * Shows the bar editor's rows and hands each command key to the function that runs it. Insertion,
 * editing and deletion keep their own key loops and come back here with the status row at rest, so
 * this loop sees no keys while one of them runs. What they share is the ProgramState: its bar
 * table and activeBar, which is 0 between commands.
 */
#include "screens/bar_editor.h"

#include <string_view>

#include "screens/bar_deletion.h"
#include "screens/bar_editing.h"
#include "screens/bar_insertion.h"
#include "screens/bar_screen.h"
#include "screens/structure_screens.h"

namespace truss {

namespace {

constexpr Placed kHelpKeys[] = {
    {1, "F2-vloz"}, {10, "F3-edit"}, {30, "F5-maz prut"}, kGoOnKey, kEndKey,
};
// The status labels take 79 cells: column 80 of row 3 stays unwritten.
constexpr Placed kStatusLabels[] = {kBarCountLabel, kActiveBarLabel, LabelOf(kEColumn, "E:"),
                                    LabelOf(kAColumn, "A:")};
constexpr int kStatusWidth = 79;

// The editor's own refusals, on row 4 until the next key.
constexpr std::string_view kTableFull = "Tabulka prutu je plna";
constexpr std::string_view kNoBars = "Konstrukce nema zadny prut";

// Prints activeBar, so the caller sets it to 0 first. E and A show the defaults, as no bar is
// selected yet.
void SetUpScreen(ProgramState& state) {
  Console& console = state.console;
  console.SetTextColour(kHelpColour);
  console.MoveCursor(kHelpRow, 1);
  console.WriteText(LaidOutRow(kHelpKeys, Screen::kColumns), Sep::EndLine);
  console.WriteText("", Sep::EndLine);
  console.SetTextColour(kLabelColour);
  WriteAt(console, kStatusRow, 1, LaidOutRow(kStatusLabels, kStatusWidth));
  console.SetTextColour(kValueColour);
  WriteNumberAt(console, kStatusRow, kFirstValueColumn, static_cast<float>(state.structure.bars.n));
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  WriteNumberAt(console, kStatusRow, kEColumn, state.structure.defaultE);
  WriteNumberAt(console, kStatusRow, kAColumn, state.structure.defaultA);
}

}  // namespace

void BarEditor(ProgramState& state) {
  Console& console = state.console;
  const KeyTable& keys = console.Keys();
  state.activeBar = 0;
  SetUpScreen(state);

  // Length of a refusal standing on row 4, 0 when none: the next key wipes it.
  int messageLength = 0;
  // Keeps the message's length so that the next key blanks just those cells of row 4.
  auto refuse = [&](std::string_view message) {
    console.SetTextColour(kValueColour);
    WriteAt(console, kCommandRow, 1, message);
    messageLength = static_cast<int>(message.size());
  };

  for (;;) {
    const std::string key = console.PollKey();
    // An empty poll is no key: it must not reach the wipe below, or a refusal would vanish at
    // once.
    if (key.empty()) continue;
    // Wiped before the key is acted on, since the commands write their own text on row 4.
    if (messageLength > 0) {
      console.SetTextColour(kValueColour);
      BlankAt(console, kCommandRow, 1, messageLength);
      messageLength = 0;
    }
    const int n = state.structure.bars.n;
    if (key == keys.f2) {
      // False means a full table only; a cancelled or repeated draft returns true and brings no
      // message.
      if (!InsertBar(state)) refuse(kTableFull);
    } else if (key == keys.f3) {
      EditBars(state);
    } else if (key == keys.f5) {
      DeleteBars(state);
    } else if (key == keys.f10) {
      // Node numbering and the later stages need at least one bar.
      if (n > 0) return;
      refuse(kNoBars);
    } else if (key == keys.f12) {
      console.EndProgram();
    } else if (key == keys.ctrlS) {
      SaveStructure(state);
    }
  }
}

}  // namespace truss
