// The process-wide state of one program run, owned by the run and passed to every
// stage: the Console, the Structure, the Viewport, the tables each later stage
// builds, and the active bar.  Nothing of it lives in globals.
#pragma once

#include "console/console.h"
#include "draw/viewport.h"
#include "engine/element_table.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

struct ProgramState {
  explicit ProgramState(Console& c) : console(c) {}

  Console& console;
  Structure structure;
  Viewport viewport;
  ElementTable elements;
  NodeTable nodes;
  SolverTables solver;
  // The bar a bar-editor command or the results viewer works on; 0 when none.
  int activeBar = 0;
};

}  // namespace truss
