// The structure drawing of the screens: node numbering as the program runs it
// (the nodes numbered, the file's supports and loads put on them and drawn), the
// whole structure drawn again, and the active bar drawn on its own.  Draws with
// the drawing primitives only.
#pragma once

#include <vector>

#include "model/node_numbering.h"
#include "screens/program_state.h"

namespace truss {

// The supports and loads a numbering applied, drawn in that order onto the
// picture as it stands.
void DrawApplied(ProgramState& state, const std::vector<AppliedSymbol>& applied);

// The stage after the element matrices: CountNodes, NumberNodes,
// ApplySupportsAndLoads, and the symbols drawn.
void NodeNumberingStage(ProgramState& state);

// Every bar Normal, then per node its load arrows and support symbols.
void RedrawScene(ProgramState& state);

// The active bar (activeBar) drawn in `drawState`: Selected to highlight it,
// Normal to put it back, Erase to wipe it; the bar editor's commands and the
// results both draw it so.
void DrawActiveBar(ProgramState& state, int drawState);

}  // namespace truss
