// A structure file through everything the program does with it before the results
// screen: reading, element matrices, node numbering, supports and loads, equation
// numbers, assembly, the rigidity check, the solve and the bar forces.  The
// program's own faults and a singular system are expected outcomes.

#include <cstdint>
#include <string>

#include "analysis/element_matrices.h"
#include "analysis/rigidity.h"
#include "analysis/solver.h"
#include "model/structure_file.h"
#include "nodes/node_numbering.h"
#include "shell/fault.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace truss;
  if (size > 64 * 1024) return 0;
  try {
    Structure structure = ReadStructure(std::string(reinterpret_cast<const char*>(data), size));
    if (structure.bars.n < 1 || structure.bars.n > 400) return 0;
    ElementTable elements;
    BuildElementMatrices(structure.bars, elements);
    NodeTable nodes;
    NumberNodes(structure.bars, CountNodes(structure.bars), nodes);
    ApplySupportsAndLoads(structure, nodes, nullptr, Viewport{});
    SolverTables solver;
    NumberDofs(structure.bars, nodes, solver);
    AssembleGlobalMatrix(structure.bars, elements, solver);
    ApplyLoads(nodes, solver);
    if (FindMechanism(structure.bars, nodes, solver)) return 0;
    SolveEquations(solver);
    ComputeBarForces(structure.bars, nodes, elements, solver);
  } catch (const Fault&) {
  } catch (const SingularSystem&) {
  }
  return 0;
}
