#include "screens/results_viewer.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_at.h"
#include "draw/primitives.h"
#include "screens/scene.h"

namespace truss {

namespace {

// The key help ends at column 80; F6 works but is not listed.
constexpr std::string_view kHelpKey = "F12-konec";
constexpr int kHelpIndent = 71;

// Rows 3 to 6, 80 characters each.
constexpr std::array<std::string_view, 4> kLabelRows = {
    "Pocet prutu:      Aktivni prut:          F:                   u1:               ",
    "         x1:         y1:         x2:         y2:              u2:               ",
    "         u1:                     v1:                                            ",
    "         u2:                     v2:                                            ",
};
constexpr int kFirstLabelRow = 3;

struct Place {
  int row;
  int column;
};

constexpr Place kCountPlace{3, 13};
constexpr Place kActivePlace{3, 32};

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
constexpr std::array<Place, kFieldCount> kFieldPlaces = {{
    {3, 44},
    {3, 66},
    {4, 66},
    {4, 13},
    {4, 25},
    {4, 37},
    {4, 49},
    {5, 13},
    {5, 37},
    {6, 13},
    {6, 37},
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
    {kFieldPlaces[kForce], 13},
    {kFieldPlaces[kAxialU1], 13},
    {kFieldPlaces[kAxialU2], 13},
    {kFieldPlaces[kStartUx], 14},
    {kFieldPlaces[kStartUy], 14},
    {kFieldPlaces[kEndUx], 14},
    {kFieldPlaces[kEndUy], 14},
    {kFieldPlaces[kX1], 7},
    {kFieldPlaces[kY1], 7},
    {kFieldPlaces[kX2], 7},
    {kFieldPlaces[kY2], 7},
}};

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
        DrawActiveBar(Selected);
      } else if (key == keys.up || key == keys.right) {
        Step(+1);
      } else if (key == keys.down || key == keys.left) {
        Step(-1);
      }
    }
  }

 private:
  void SetUpScreen() {
    console_.ClearScreen();
    console_.SetTextColour(kHelpColour);
    state_.activeBar = 1;
    console_.WriteText(std::string(kHelpIndent, ' ') + std::string(kHelpKey), Sep::EndLine);
    console_.WriteText("", Sep::EndLine);

    console_.SetTextColour(kLabelColour);
    console_.MoveCursor(kFirstLabelRow, 1);
    for (const std::string_view row : kLabelRows) console_.WriteText(row, Sep::EndLine);

    console_.SetTextColour(kValueColour);
    PrintAt(kCountPlace, static_cast<float>(bars_.n));
    PrintAt(kActivePlace, static_cast<float>(state_.activeBar));
    PrintFields();

    RedrawScene(state_);
    DrawActiveBar(Selected);
  }

  // Up/Right (+1) or Down/Left (-1); the selection stays within 1..n and the bar
  // is highlighted and shown again even when it did not change.
  void Step(int step) {
    DrawActiveBar(Normal);
    state_.activeBar += step;
    if (state_.activeBar == bars_.n + 1) state_.activeBar = bars_.n;
    if (state_.activeBar == 0) state_.activeBar = 1;
    DrawActiveBar(Selected);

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
    for (std::size_t f = 0; f < kFieldCount; ++f) PrintAt(kFieldPlaces[f], values[f]);
  }

  void DrawActiveBar(int drawState) {
    const auto bar = static_cast<std::size_t>(state_.activeBar);
    DrawBar(console_, state_.viewport, bars_.x1[bar], bars_.y1[bar], bars_.x2[bar], bars_.y2[bar],
            drawState);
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
