// Node numbering: the distinct bar end points become nodes in order of first
// appearance; the file's supports and loads are put on them and drawn; and the
// whole structure can be drawn again.
#pragma once

#include "draw/viewport.h"
#include "model/structure.h"
#include "nodes/node_table.h"
#include "shell/console.h"
#include "shell/program_state.h"

namespace truss {

// The distinct end points, found through a hash of places.
int CountNodes(const BarTable& bars);
void NumberNodes(const BarTable& bars, int nodeCount, NodeTable& nodes);
// The same two passes as plain scans over the earlier bars and nodes: the
// reference the hashed versions are checked against.
int CountNodesPlain(const BarTable& bars);
void NumberNodesPlain(const BarTable& bars, int nodeCount, NodeTable& nodes);

// Per-node supports and loads from the structure's lists; the structure-state
// flag becomes 2.  Draws the symbols when `console` is given.  A node number
// outside 1..nodeCount is dropped.
void ApplySupportsAndLoads(Structure& structure, NodeTable& nodes, Console* console,
                           const Viewport& view);

// The stage after the element matrices: CountNodes, NumberNodes,
// ApplySupportsAndLoads with drawing.
void NodeNumberingStage(ProgramState& state);

// Every bar Normal, then per node its load arrows and support symbols.
void RedrawScene(ProgramState& state);

}  // namespace truss
