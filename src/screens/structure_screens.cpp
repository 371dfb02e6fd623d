#include "screens/structure_screens.h"

#include <filesystem>
#include <string>

#include "base/fault.h"
#include "draw/primitives.h"
#include "draw/viewport.h"
#include "model/structure_file.h"
#include "model/whole_file.h"

namespace truss {

namespace {

// Files live in the program's folder only: a typed name that would reach another
// folder, or that the system cannot take as a name, is refused.
std::filesystem::path StructurePath(const Console& console, const std::string& typed) {
  if (typed.find('/') != std::string::npos || typed.find('\0') != std::string::npos) {
    throw Fault("Bad file name");
  }
  return console.FilePath(StructureFileName(typed));
}

const std::string kRowFiller(80, ' ');
constexpr int kPromptColour = 3;

}  // namespace

void LoadStructure(ProgramState& state) {
  Console& console = state.console;
  console.MoveCursor(3, 1);
  const std::string typed = console.InputText("zadej jmeno souboru (bez pripony):");
  state.structure = ReadStructure(ReadWholeFile(StructurePath(console, typed)));

  float largestX = 0, largestY = 0;
  StructureExtent(state.structure.bars, largestX, largestY);
  state.viewport = ComputeViewport(largestX, largestY);

  console.ClearScreen();
  const BarTable& bars = state.structure.bars;
  for (int i = 1; i <= bars.n; ++i) {
    DrawBar(console, state.viewport, bars.x1[i], bars.y1[i], bars.x2[i], bars.y2[i], Normal);
  }
}

void SaveStructure(ProgramState& state) {
  Console& console = state.console;
  console.MoveCursor(5, 1);
  console.SetTextColour(kPromptColour);
  const std::string typed = console.InputText("Zadej jmeno souboru (bez pripony):");
  console.MoveCursor(5, 1);
  console.WriteText(kRowFiller, Sep::EndLine);

  try {
    const std::filesystem::path path = StructurePath(console, typed);
    WriteFileSafely(path, StructureFileText(state.structure, state.nodes));
  } catch (const Fault& fault) {
    // A failed save is told on row 5 and costs nothing: the structure stays in
    // memory and an old file of that name stays as it was.
    console.MoveCursor(5, 1);
    console.WriteText(fault.what(), Sep::Join);
    console.WaitKey();
    console.MoveCursor(5, 1);
    console.WriteText(kRowFiller, Sep::EndLine);
    return;
  }
  console.MoveCursor(4, 72);
  console.WriteText("*", Sep::EndLine);
}

}  // namespace truss
