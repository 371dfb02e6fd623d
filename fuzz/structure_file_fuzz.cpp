// A structure file through everything the program does with it before the results
// screen: reading, the Viewport and the drawing of the bars, node numbering
// (checked against the plain scans), supports and loads with their symbols,
// writing the file back in every state (it must read back to the same bars,
// supports and loads), element matrices, equation numbers, assembly, the rigidity
// check, the solve and the bar forces.  The program's own faults and a singular
// system are expected outcomes.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/script_front_end.h"
#include "draw/primitives.h"
#include "draw/viewport.h"
#include "engine/analyse.h"
#include "model/node_numbering.h"
#include "model/structure_file.h"
#include "screens/scene.h"

namespace {

using namespace truss;

// A value written in the number text form reads back within its 7 digits.
bool SameWithin7Digits(float a, float b) {
  return a == b ||
         std::fabs(static_cast<double>(a) - b) <= 1E-6 * std::fabs(static_cast<double>(a));
}

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSameBars(const BarTable& a, const BarTable& b) {
  Check(a.n == b.n);
  for (int i = 1; i <= a.n; ++i) {
    Check(SameWithin7Digits(a.x1[i], b.x1[i]) && SameWithin7Digits(a.y1[i], b.y1[i]));
    Check(SameWithin7Digits(a.x2[i], b.x2[i]) && SameWithin7Digits(a.y2[i], b.y2[i]));
    Check(SameWithin7Digits(a.E[i], b.E[i]) && SameWithin7Digits(a.A[i], b.A[i]));
  }
}

// The file the program writes for a structure must read back; a Fault here is
// the writer's fault, not the file's.
Structure ReadBack(const Structure& structure, const NodeTable& nodes) {
  try {
    return ReadStructure(StructureFileText(structure, nodes));
  } catch (const Fault&) {
    std::abort();
  }
}

void CheckNumbering(const BarTable& bars, const NodeTable& nodes) {
  Check(CountNodesPlain(bars) == nodes.nodeCount);
  NodeTable plain;
  NumberNodesPlain(bars, nodes.nodeCount, plain);
  Check(plain.nodeX == nodes.nodeX && plain.nodeY == nodes.nodeY);
  Check(plain.startNode == nodes.startNode && plain.endNode == nodes.endNode);
}

NodeTable Numbered(Structure& structure, std::vector<AppliedSymbol>* applied = nullptr) {
  NodeTable nodes;
  NumberNodes(structure.bars, CountNodes(structure.bars), nodes);
  std::vector<AppliedSymbol> symbols = ApplySupportsAndLoads(structure, nodes);
  if (applied != nullptr) *applied = std::move(symbols);
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  Structure structure;
  try {
    structure = ReadStructure(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const Fault&) {
    return 0;
  }
  if (structure.bars.n > 400) return 0;

  // Saved from the bar editor as read.
  const Structure asRead = ReadBack(structure, NodeTable{});
  CheckSameBars(structure.bars, asRead.bars);

  ScriptFrontEnd frontEnd(std::vector<std::string>{});
  Console console(frontEnd);
  Viewport view;
  bool drawn = false;
  try {
    float largestX = 0, largestY = 0;
    StructureExtent(structure.bars, largestX, largestY);
    view = ComputeViewport(largestX, largestY);
    const BarTable& bars = structure.bars;
    for (int i = 1; i <= bars.n; ++i) {
      DrawBar(console, view, bars.x1[i], bars.y1[i], bars.x2[i], bars.y2[i], Normal);
    }
    drawn = true;
  } catch (const Fault&) {
  }
  if (structure.bars.n < 1) return 0;

  try {
    std::vector<AppliedSymbol> applied;
    NodeTable nodes = Numbered(structure, &applied);
    if (drawn) {
      ProgramState state(console);
      state.viewport = view;
      state.nodes = nodes;
      DrawApplied(state, applied);
    }
    CheckNumbering(structure.bars, nodes);

    // Saved from the node editor: the same supports and loads after numbering.
    Structure back = ReadBack(structure, nodes);
    CheckSameBars(structure.bars, back.bars);
    const NodeTable again = Numbered(back);
    if (again.nodeCount == nodes.nodeCount && back.bars.x1 == structure.bars.x1 &&
        back.bars.y1 == structure.bars.y1 && back.bars.x2 == structure.bars.x2 &&
        back.bars.y2 == structure.bars.y2) {
      Check(again.freeX == nodes.freeX && again.freeY == nodes.freeY);
      for (int k = 1; k <= nodes.nodeCount; ++k) {
        Check(SameWithin7Digits(nodes.loadX[k], again.loadX[k]));
        Check(SameWithin7Digits(nodes.loadY[k], again.loadY[k]));
      }
    }

    for (const Precision precision : {Precision::Single, Precision::Double}) {
      AnalysisOptions options;
      options.precision = precision;
      const Analysis analysis = Analyse(structure.bars, nodes, options);
      const int moving = analysis.FailedEquation();
      Check(moving >= 0 && moving <= analysis.solver.dofCount);
    }
  } catch (const Fault&) {
  }
  return 0;
}
