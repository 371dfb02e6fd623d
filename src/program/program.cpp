#include "program/program.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/element_matrices.h"
#include "screens/bar_editor.h"
#include "screens/node_editor.h"
#include "screens/results_viewer.h"
#include "screens/scene.h"
#include "screens/solution_stage.h"
#include "screens/start_menu.h"
#include "screens/structure_screens.h"

namespace truss {

namespace {

// The stages in their fixed order, each once; none leads back.
void RunStages(ProgramState& state) {
  StartUp(state);
  if (StartMenu(state) == StartChoice::NewStructure) {
    NewStructureDialog(state);
  } else {
    LoadStructure(state);
  }
  BarEditor(state);
  BuildElementMatrices(state.structure.bars, state.elements);
  NodeNumberingStage(state);
  NodeEditor(state);
  SolutionStage(state);
  ResultsViewer(state);
}

}  // namespace

ProgramEnd RunProgram(Console& console) {
  // The state can be large (the global matrix): keep it off the stack.
  auto state = std::make_unique<ProgramState>(console);
  try {
    try {
      RunStages(*state);
    } catch (const Fault& fault) {
      console.FatalStop(fault.what());
    } catch (const std::bad_alloc&) {
      console.FatalStop("Out of memory");
    } catch (const std::length_error&) {
      console.FatalStop("Out of memory");
    } catch (const std::exception& failure) {
      // Nothing of the program throws anything else; should a library, the run
      // still ends through the fatal stop and says why.
      console.FatalStop(failure.what());
    }
  } catch (const ProgramEnd& end) {
    return end;
  }
  // The results viewer never returns; reaching here is an end all the same.
  return ProgramEnd{};
}

}  // namespace truss
