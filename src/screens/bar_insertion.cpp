#include "screens/bar_insertion.h"

#include <array>
#include <string_view>

#include "draw/primitives.h"
#include "screens/bar_screen.h"
#include "screens/selection_step.h"

namespace truss {

namespace {

constexpr Placed kConfirmHint{19, "F4-potvrd"};
constexpr std::string_view kDraftLabels = "        X1:         Y1:         X2:         Y2:";
constexpr int kFieldCount = 4;
constexpr int kEntryFiller = 6;

// Field f (1 X1, 2 Y1, 3 X2, 4 Y2) has its marker at column 12 f and its entry one
// column to the right.
int MarkerColumn(int field) {
  return 12 * field;
}
int EntryColumn(int field) {
  return 12 * field + 1;
}

// The draft's four coordinates, slot 0 unused so that field f is draft[f].
using BarDraft = std::array<float, kFieldCount + 1>;

void ShowMarker(Console& console, int markedField) {
  for (int f = 1; f <= kFieldCount; ++f) WriteAt(console, kCommandRow, MarkerColumn(f), " ");
  WriteAt(console, kCommandRow, MarkerColumn(markedField), "*");
}

// Enter on field f: asked again, without a message, until the typed value lies
// within the drawing area in that field's direction.
void EditField(ProgramState& state, BarDraft& draft, int f) {
  Console& console = state.console;
  const bool isX = f == 1 || f == 3;
  const float extent = isX ? state.viewport.extentX : state.viewport.extentY;
  do {
    BlankAt(console, kCommandRow, EntryColumn(f), kEntryFiller);
    console.MoveCursor(kCommandRow, EntryColumn(f));
    draft[f] = console.InputNumber("");
  } while (!(draft[f] >= 0 && draft[f] <= extent));
  BlankAt(console, kCommandRow, EntryColumn(f), kEntryFiller);
  WriteNumberAt(console, kCommandRow, EntryColumn(f), draft[f]);
}

// A draft without length, or one that repeats a bar in either direction, is not
// a new bar.  Comparisons are exact.
bool IsNewBar(const BarTable& bars, const BarDraft& d) {
  if (d[1] == d[3] && d[2] == d[4]) return false;
  for (int i = 1; i <= bars.n; ++i) {
    const bool same =
        bars.x1[i] == d[1] && bars.x2[i] == d[3] && bars.y1[i] == d[2] && bars.y2[i] == d[4];
    const bool reversed =
        bars.x1[i] == d[3] && bars.x2[i] == d[1] && bars.y1[i] == d[4] && bars.y2[i] == d[2];
    if (same || reversed) return false;
  }
  return true;
}

}  // namespace

bool InsertBar(ProgramState& state) {
  Console& console = state.console;
  const KeyTable& keys = console.Keys();
  Structure& structure = state.structure;
  BarTable& bars = structure.bars;
  // The new bar's slot n + 1 must exist: it takes E and A before the bar is stored.
  if (bars.n < 0 || bars.n >= bars.capacity || bars.n + 1 >= static_cast<int>(bars.x1.size())) {
    return false;
  }
  const int slot = bars.n + 1;

  state.activeBar = slot;
  console.SetTextColour(kValueColour);
  WriteNumberAt(console, kStatusRow, kActiveColumn, static_cast<float>(state.activeBar));
  console.SetTextColour(kHintColour);
  WriteAt(console, kHelpRow, kConfirmHint);
  WriteAt(console, kHelpRow, kEAHint);
  WriteAt(console, kCommandRow, kEscHint);
  int markedField = 1;

  // The proposal goes on from the last bar's second end point (0, 0 with no bars)
  // to the end point the first unused slot holds: a new structure's slot 1 holds
  // the far corner of the drawing area, every other unused slot (0, 0).
  BarDraft draft = {0, bars.x2[bars.n], bars.y2[bars.n], bars.x2[slot], bars.y2[slot]};
  bars.E[slot] = structure.defaultE;
  bars.A[slot] = structure.defaultA;

  console.SetTextColour(kDraftLabelColour);
  WriteAt(console, kCommandRow, 1, kDraftLabels);
  console.SetTextColour(kDraftValueColour);
  for (int f = 1; f <= kFieldCount; ++f) {
    WriteNumberAt(console, kCommandRow, MarkerColumn(f), draft[f]);
  }
  console.SetTextColour(kHelpColour);
  WriteAt(console, kCommandRow, MarkerColumn(markedField), "*");

  bool cancelled = false;
  for (;;) {
    const std::string key = console.PollKey();
    if (key == keys.esc) {
      cancelled = true;
      break;
    }
    if (key == keys.f4) break;
    if (key == keys.f8) {
      EnterSectionValue(state, kAColumn, bars.A[slot], structure.defaultA);
    } else if (key == keys.f7) {
      EnterSectionValue(state, kEColumn, bars.E[slot], structure.defaultE);
    } else if (key == keys.left || key == keys.right) {
      markedField = SteppedSelection(kFieldCount, markedField, key == keys.left ? -1 : +1);
      ShowMarker(console, markedField);
    } else if (key == keys.enter) {
      EditField(state, draft, markedField);
    }
  }

  if (!cancelled && IsNewBar(bars, draft)) {
    bars.x1[slot] = draft[1];
    bars.y1[slot] = draft[2];
    bars.x2[slot] = draft[3];
    bars.y2[slot] = draft[4];
    DrawBar(console, state.viewport, draft[1], draft[2], draft[3], draft[4], Normal);
    bars.n = slot;
  }
  // A dropped draft leaves its E and A in the unused slot; the next insertion
  // sets them afresh.
  state.activeBar = 0;

  BlankAt(console, kCommandRow, 1, Screen::kColumns);
  BlankAt(console, kHelpRow, kConfirmHint);
  BlankAt(console, kHelpRow, kEAHint);
  BlankAt(console, kCommandRow, kEscHint);
  ShowStatusAtRest(state);
  return true;
}

}  // namespace truss
