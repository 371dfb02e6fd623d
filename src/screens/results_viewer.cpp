#include "screens/results_viewer.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_at.h"
#include "draw/primitives.h"
#include "screens/scene.h"
#include "screens/selection_step.h"
#include "screens/status_row.h"

namespace truss {

namespace {

// F6 works but is not listed.
constexpr Placed kHelpKeys[] = {kEndKey};

struct Place {
  int row;
  int column;
};

constexpr Place kCountPlace{kStatusRow, kFirstValueColumn};
constexpr Place kActivePlace{kStatusRow, kActiveColumn};

// The end points' coordinates on row 4; the displacements of rows 5 and 6 stand
// under x1 and x2.
constexpr int kX1Column = kFirstValueColumn;
constexpr int kY1Column = 25;
constexpr int kX2Column = 37;
constexpr int kY2Column = 49;
constexpr int kFirstLabelRow = kStatusRow;
constexpr int kLastLabelRow = 6;

// The active bar's values in the order they are printed: the force and the two
// axial displacements (the bar's left end first), the end coordinates as the bar
// was entered, then the x and y displacements of its start and its end node.
enum Field : std::size_t {
  kForce,
  kAxialU1,
  kAxialU2,
  kX1,
  kY1,
  kX2,
  kY2,
  kStartUx,
  kStartUy,
  kEndUx,
  kEndUy,
  kFieldCount,
};
// Each value's place and its label, which ends right before the value.
struct Labelled {
  Place place;
  std::string_view label;
};
constexpr std::array<Labelled, kFieldCount> kFields = {{
    {{kStatusRow, kLeftValueColumn}, "F:"},
    {{kStatusRow, kRightValueColumn}, "u1:"},
    {{kSecondStatusRow, kRightValueColumn}, "u2:"},
    {{kSecondStatusRow, kX1Column}, "x1:"},
    {{kSecondStatusRow, kY1Column}, "y1:"},
    {{kSecondStatusRow, kX2Column}, "x2:"},
    {{kSecondStatusRow, kY2Column}, "y2:"},
    {{5, kX1Column}, "u1:"},
    {{5, kX2Column}, "v1:"},
    {{6, kX1Column}, "u2:"},
    {{6, kX2Column}, "v2:"},
}};

// Fillers printed over the fields before a new bar is shown, in this order.  The
// coordinate fields get only 7 blanks: a longer coordinate leaves its tail until
// a new text covers it.
struct Filler {
  Place place;
  int blanks;
};
constexpr std::array<Filler, 12> kFillers = {{
    {kActivePlace, 5},
    {kFields[kForce].place, 13},
    {kFields[kAxialU1].place, 13},
    {kFields[kAxialU2].place, 13},
    {kFields[kStartUx].place, 14},
    {kFields[kStartUy].place, 14},
    {kFields[kEndUx].place, 14},
    {kFields[kEndUy].place, 14},
    {kFields[kX1].place, 7},
    {kFields[kY1].place, 7},
    {kFields[kX2].place, 7},
    {kFields[kY2].place, 7},
}};

// Label row `row` (3 to 6), 80 characters.
std::string LabelRow(int row) {
  std::vector<Placed> labels;
  if (row == kStatusRow) labels = {kBarCountLabel, kActiveBarLabel};
  for (const Labelled& field : kFields) {
    if (field.place.row == row) labels.push_back(LabelOf(field.place.column, field.label));
  }
  return LaidOutRow(labels, Screen::kColumns);
}

class Viewer {
 public:
  explicit Viewer(ProgramState& state)
      : state_(state), console_(state.console), bars_(state.structure.bars) {}

  [[noreturn]] void Run() {
    SetUpScreen();
    const KeyTable& keys = console_.Keys();
    for (;;) {
      const std::string key = console_.PollKey();
      if (key.empty()) continue;
      if (key == keys.f12) {
        console_.EndProgram();
      } else if (key == keys.f6) {
        RedrawScene(state_);
        DrawActiveBar(state_, Selected);
      } else if (const int step = ArrowStep(keys, key); step != 0) {
        Step(step);
      }
    }
  }

 private:
  void SetUpScreen() {
    console_.ClearScreen();
    console_.SetTextColour(kHelpColour);
    state_.activeBar = 1;
    console_.WriteText(LaidOutRow(kHelpKeys, Screen::kColumns), Sep::EndLine);
    console_.WriteText("", Sep::EndLine);

    console_.SetTextColour(kLabelColour);
    console_.MoveCursor(kFirstLabelRow, 1);
    for (int row = kFirstLabelRow; row <= kLastLabelRow; ++row) {
      console_.WriteText(LabelRow(row), Sep::EndLine);
    }

    console_.SetTextColour(kValueColour);
    PrintAt(kCountPlace, static_cast<float>(bars_.n));
    PrintAt(kActivePlace, static_cast<float>(state_.activeBar));
    PrintFields();

    RedrawScene(state_);
    DrawActiveBar(state_, Selected);
  }

  // Up/Right (+1) or Down/Left (-1); the selection stays within 1..n and the bar
  // is highlighted and shown again even when it did not change.
  void Step(int step) {
    DrawActiveBar(state_, Normal);
    state_.activeBar = SteppedSelection(bars_.n, state_.activeBar, step);
    DrawActiveBar(state_, Selected);

    for (const Filler& filler : kFillers) {
      console_.MoveCursor(filler.place.row, filler.place.column);
      console_.WriteText(std::string(static_cast<std::size_t>(filler.blanks), ' '), Sep::EndLine);
    }
    console_.SetTextColour(kChangedColour);
    PrintAt(kActivePlace, static_cast<float>(state_.activeBar));
    console_.SetTextColour(kValueColour);
    PrintFields();
  }

  void PrintAt(Place place, float value) {
    console_.MoveCursor(place.row, place.column);
    console_.WriteNumber(value, Sep::EndLine);
  }

  // The eleven values of the active bar in the colour in force.
  void PrintFields() {
    const auto bar = static_cast<std::size_t>(state_.activeBar);
    const SolverTables& solver = state_.solver;
    const NodeTable& nodes = state_.nodes;
    const auto start = static_cast<std::size_t>(nodes.startNode[bar]);
    const auto end = static_cast<std::size_t>(nodes.endNode[bar]);

    std::array<float, kFieldCount> values{};
    values[kForce] = solver.barForce[bar];
    values[kAxialU1] = solver.axialU1[bar];
    values[kAxialU2] = solver.axialU2[bar];
    values[kX1] = bars_.x1[bar];
    values[kY1] = bars_.y1[bar];
    values[kX2] = bars_.x2[bar];
    values[kY2] = bars_.y2[bar];
    // A supported direction has equation number 0, whose entry reads 0.
    values[kStartUx] = solver.Displacement(solver.dofX[start]);
    values[kStartUy] = solver.Displacement(solver.dofY[start]);
    values[kEndUx] = solver.Displacement(solver.dofX[end]);
    values[kEndUy] = solver.Displacement(solver.dofY[end]);
    for (std::size_t f = 0; f < kFieldCount; ++f) PrintAt(kFields[f].place, values[f]);
  }

  ProgramState& state_;
  Console& console_;
  const BarTable& bars_;
};

}  // namespace

void ResultsViewer(ProgramState& state) {
  Viewer(state).Run();
}

}  // namespace truss
