// The drawing primitives: bars, the active node's mark, support symbols and load
// arrows, drawn through the Viewport in their colours and removed by drawing them
// again in colour 0.  They remember nothing.
#pragma once

#include "console/console.h"
#include "draw/viewport.h"

namespace truss {

// DrawBar's state: any value other than Selected and Erase draws like Normal.
enum BarDrawState : int { Normal = 0, Selected = 1, Erase = 2 };

// A line from (x1, y1) to (x2, y2) in the line colour, then the first and the
// second end pixel in the point colour: Normal 3/12, Selected 12/12, Erase 0/0.
void DrawBar(Console& console, const Viewport& view, float x1, float y1, float x2, float y2,
             int state);

// A circle of radius 3 around the node: colour 14 when state = 1, else 0.
void DrawNodeMark(Console& console, const Viewport& view, float x, float y, int state);

// Support symbols: colour 15 when `free` = 0 (fixed), else 0 (removed).  The
// x symbol stands left of a node at x = 0 exactly, right of every other node; the
// y symbol below a node at y = 0 exactly, above every other node.
void DrawSupportX(Console& console, const Viewport& view, float x, float y, float free);
void DrawSupportY(Console& console, const Viewport& view, float x, float y, float free);

// Load arrows, always pointing in +x / up the screen: colour 10 when value != 0,
// else 0 (removed).
void DrawLoadX(Console& console, const Viewport& view, float x, float y, float value);
void DrawLoadY(Console& console, const Viewport& view, float x, float y, float value);

}  // namespace truss
