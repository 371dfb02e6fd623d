// The process-wide state of one program run, owned by the run and passed to every
// stage: the Console, the Structure, the Viewport, the tables each later stage
// builds, and the active bar.  Nothing of it lives in globals.
#pragma once

#include "analysis/element_table.h"
#include "analysis/solver.h"
#include "draw/viewport.h"
#include "model/structure.h"
#include "nodes/node_table.h"
#include "shell/console.h"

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
