#include "screens/start_menu.h"

#include <string_view>

#include "draw/viewport.h"
#include "screens/status_row.h"

namespace truss {

namespace {

// The extent a new structure gets when an entry is not greater than 0.
constexpr float kDefaultLength = 15;
constexpr float kDefaultHeight = 8;

// One modulus or area row: the label, the value in force and the prompt at the
// next print zone, again on a new row as long as the entry is negative.  A zero
// (or empty) entry keeps the value in force.
void DefaultRow(Console& console, std::string_view label, float& value) {
  float entry;
  do {
    console.WriteText(label, Sep::Join);
    console.WriteNumber(value, Sep::Join);
    console.WriteText("  ", Sep::Zone);
    entry = console.InputNumber(label);
  } while (entry < 0);
  if (entry != 0) value = entry;
}

}  // namespace

void StartUp(ProgramState& state) {
  Console& console = state.console;
  console.OpenScreen();
  console.ClearScreen();
  console.SetTextColour(kHelpColour);
  console.WriteText("F3-nova kce   F4-nacti kci   F12-konec", Sep::EndLine);
  console.WriteText("", Sep::EndLine);
}

StartChoice StartMenu(ProgramState& state) {
  Console& console = state.console;
  const KeyTable& keys = console.Keys();
  for (;;) {
    const std::string key = console.PollKey();
    if (key == keys.f3) return StartChoice::NewStructure;
    if (key == keys.f4) return StartChoice::LoadFile;
    if (key == keys.f12) console.EndProgram();
  }
}

void NewStructureDialog(ProgramState& state) {
  Console& console = state.console;
  Structure& structure = state.structure;
  console.SetTextColour(kHelpColour);
  structure.bars.Create(kNewStructureCapacity);
  console.WriteText("", Sep::EndLine);

  float length = console.InputNumber("Zadej celkovou delku konstrukce v m (15): ");
  float height = console.InputNumber("Zadej celkovou vysku konstrukce v m  (8): ");
  if (!(length > 0)) length = kDefaultLength;
  if (!(height > 0)) height = kDefaultHeight;
  console.WriteText("", Sep::EndLine);

  state.viewport = ComputeViewport(length, height);
  // The proposal for the first bar: the diagonal of the whole drawing area.
  BarTable& bars = structure.bars;
  bars.x1[1] = 0;
  bars.y1[1] = 0;
  bars.x2[1] = state.viewport.extentX;
  bars.y2[1] = state.viewport.extentY;

  DefaultRow(console, "E:", structure.defaultE);
  DefaultRow(console, "A:", structure.defaultA);
  console.ClearScreen();
}

}  // namespace truss
