/*
 * Draws the structure from the bar and node tables of the program state. Nodes are numbered first,
 * since supports and loads are put on numbered nodes, and the symbols this yields are drawn once.
 * A redraw needs no such list: it reads loads and freedoms back from the node table.
 */
#include "screens/scene.h"

#include "draw/primitives.h"

namespace truss {

namespace {

std::size_t Slot(int i) {
  return static_cast<std::size_t>(i);
}

}  // namespace

void DrawApplied(ProgramState& state, const std::vector<AppliedSymbol>& applied) {
  Console& console = state.console;
  const Viewport& view = state.viewport;
  const NodeTable& nodes = state.nodes;
  for (const AppliedSymbol& symbol : applied) {
    const float x = nodes.nodeX[Slot(symbol.node)], y = nodes.nodeY[Slot(symbol.node)];
    switch (symbol.kind) {
      case AppliedSymbol::SupportX:
        DrawSupportX(console, view, x, y, 0);
        break;
      case AppliedSymbol::SupportY:
        DrawSupportY(console, view, x, y, 0);
        break;
      case AppliedSymbol::LoadX:
        DrawLoadX(console, view, x, y, 1);
        break;
      case AppliedSymbol::LoadY:
        DrawLoadY(console, view, x, y, 1);
        break;
    }
  }
}

void NodeNumberingStage(ProgramState& state) {
  const BarTable& bars = state.structure.bars;
  NumberNodes(bars, state.nodes);
  DrawApplied(state, ApplySupportsAndLoads(state.structure, state.nodes));
}

void RedrawScene(ProgramState& state) {
  const BarTable& bars = state.structure.bars;
  const NodeTable& nodes = state.nodes;
  Console& console = state.console;
  const Viewport& view = state.viewport;
  // Bars go first, so the symbols drawn afterwards lie on top of them.
  for (int i = 1; i <= bars.n; ++i) {
    const std::size_t s = Slot(i);
    DrawBar(console, view, bars.x1[s], bars.y1[s], bars.x2[s], bars.y2[s], Normal);
  }
  for (int j = 1; j <= nodes.nodeCount; ++j) {
    const std::size_t s = Slot(j);
    const float x = nodes.nodeX[s], y = nodes.nodeY[s];
    if (nodes.loadX[s] != 0) DrawLoadX(console, view, x, y, 1);
    if (nodes.loadY[s] != 0) DrawLoadY(console, view, x, y, 1);
    // 0 marks a held direction: a node with freeX 0 and freeY 1 gets the x support alone.
    if (nodes.freeX[s] == 0) DrawSupportX(console, view, x, y, 0);
    if (nodes.freeY[s] == 0) DrawSupportY(console, view, x, y, 0);
  }
}

// Reads activeBar at the call: to move the highlight, draw Normal before changing it and Selected
// after, or the old bar stays highlighted.
void DrawActiveBar(ProgramState& state, int drawState) {
  const BarTable& bars = state.structure.bars;
  const std::size_t k = Slot(state.activeBar);
  DrawBar(state.console, state.viewport, bars.x1[k], bars.y1[k], bars.x2[k], bars.y2[k], drawState);
}

}  // namespace truss
