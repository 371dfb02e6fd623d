// What the bar editor and its three commands share on screen: their own colours
// and hints, the status row's value fields and stepping the selection through
// the bars.  Uses only the Console, the bar table and the drawing primitives.
#pragma once

#include <string_view>

#include "console/text_at.h"
#include "screens/program_state.h"
#include "screens/scene.h"
#include "screens/status_row.h"

namespace truss {

// Colours of the editor's own, beside the shared ones of status_row.h (help 9
// also for the draft's "*", values 12 also for the editor's messages, 13 also
// for the selected bar's number).
inline constexpr int kHintColour = 3;      // a command's extra key hints
inline constexpr int kEscHintColour = 11;  // "ESC - navrat" of editing and deletion
inline constexpr int kDraftLabelColour = 14;
inline constexpr int kDraftValueColour = 1;

// Status row 3 shows the defaults, or the E and A of the bar a command works on.
inline constexpr int kEColumn = kLeftValueColumn;
inline constexpr int kAColumn = kRightValueColumn;
// Row 4 belongs to the running command; "ESC - navrat" stands at its column 68.
inline constexpr int kCommandRow = kSecondStatusRow;
inline constexpr Placed kEscHint{68, "ESC - navrat"};
// Row 1's gap at column 43 takes the E/A hint while a command runs.
inline constexpr Placed kEAHint{43, "F7-E  F8-A"};

// The status row once a command ends: n at column 13, activeBar (0 by now) at 32,
// the E and A fields blanked and showing defaultE and defaultA, all in colour 12.
// The 0 is written over the last bar number without a filler.
void ShowStatusAtRest(ProgramState& state);
// The E and A fields blanked (12 blanks each, in the colour in force) and then
// showing `E` and `A` in colour 12, each followed by `trailingBlanks` blanks.
void ShowEAFields(ProgramState& state, float E, float A, int trailingBlanks);
// The same with the E and A of the selected bar (activeBar).
void ShowActiveBarValues(ProgramState& state, int trailingBlanks);
// Blanks written right after E and A when the selection moves on: they wipe what
// a longer value of the previous bar left.
inline constexpr int kAfterValueBlanks = 8;

// Insertion and editing: F7/F8 on the status row.  A filler of 15 blanks at the
// field, the entry typed there in colour 13; an entry not greater than 0 gives
// `fallback`; the value shown over the entry in colour 13, then colour 9.
void EnterSectionValue(ProgramState& state, int column, float& value, float fallback);

// The selected bar (activeBar) on the status row: its number in colour 13 with
// `afterNumber` written right after it, then its E and A in colour 12 as
// ShowActiveBarValues shows them.
void ShowSelectedBar(ProgramState& state, std::string_view afterNumber, int trailingBlanks);

// How editing and deletion open: "ESC - navrat" at (4, 68) in colour 11, then
// the last bar selected, drawn Selected and shown with ShowSelectedBar.
void OpenBarSelection(ProgramState& state);

// Up/Right (step +1) or Down/Left (step -1) in editing and deletion: the old bar
// drawn Normal, the selection moved by SteppedSelection (it stops at 1 and n),
// the new bar drawn Selected and shown on the status row.
void StepSelection(ProgramState& state, int step);

}  // namespace truss
