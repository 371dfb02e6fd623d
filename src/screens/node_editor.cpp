#include "screens/node_editor.h"

#include <string>
#include <string_view>

#include "console/text_at.h"
#include "draw/primitives.h"
#include "screens/scene.h"
#include "screens/structure_screens.h"

namespace truss {

namespace {

constexpr std::string_view kHelpLine =
    "X,Y-podpoda ve smeru x,y    CTRL+X,Y-sila ve smeru x,y      F10-dalsi  F12-konec";
constexpr std::string_view kRow3Labels =
    "Pocet uzlu:      Aktivni uzel:          x:                   y:              ";
constexpr std::string_view kRow4Labels =
    "F6-refresh                             Fx:                  Fy:              ";

// Where the values stand: the node count and the active node on row 3, the free
// flags on row 3 and the loads on row 4, x at column 44 and y at column 66.
constexpr int kFlagRow = 3;
constexpr int kLoadRow = 4;
constexpr int kCountColumn = 13;
constexpr int kActiveColumn = 32;
constexpr int kXColumn = 44;
constexpr int kYColumn = 66;
constexpr int kFiller = 12;

// One direction of a node: its flag and load arrays, its column and its symbols.
struct Direction {
  std::vector<int>& free;
  std::vector<float>& load;
  int column;
  void (*drawSupport)(Console&, const Viewport&, float, float, float);
  void (*drawLoad)(Console&, const Viewport&, float, float, float);
};

class Editor {
 public:
  explicit Editor(ProgramState& state)
      : state_(state),
        console_(state.console),
        nodes_(state.nodes),
        x_{nodes_.freeX, nodes_.loadX, kXColumn, DrawSupportX, DrawLoadX},
        y_{nodes_.freeY, nodes_.loadY, kYColumn, DrawSupportY, DrawLoadY} {}

  void Run() {
    SetUpScreen();
    const KeyTable& keys = console_.Keys();
    for (;;) {
      const std::string key = console_.PollKey();
      if (key.empty()) continue;
      if (key == keys.up || key == keys.right) {
        Step(+1);
      } else if (key == keys.down || key == keys.left) {
        Step(-1);
      } else if (key == "x" || key == "X") {
        ToggleSupport(x_);
      } else if (key == "y" || key == "Y") {
        ToggleSupport(y_);
      } else if (key == keys.ctrlX) {
        EnterLoad(x_);
      } else if (key == keys.ctrlY) {
        EnterLoad(y_);
      } else if (key == keys.f6) {
        RedrawScene(state_);
      } else if (key == keys.ctrlS) {
        SaveStructure(state_);
      } else if (key == keys.f12) {
        console_.EndProgram();
      } else if (key == keys.f10) {
        return;
      }
    }
  }

 private:
  std::size_t Active() const { return static_cast<std::size_t>(activeNode_); }

  void Mark(int state) {
    DrawNodeMark(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()], state);
  }

  void SetUpScreen() {
    console_.SetTextColour(kHelpColour);
    WriteAt(console_, 1, 1, kHelpLine);
    console_.SetTextColour(kLabelColour);
    WriteAt(console_, kFlagRow, 1, kRow3Labels);
    WriteAt(console_, kLoadRow, 1, kRow4Labels);
    console_.SetTextColour(kValueColour);
    WriteNumberAt(console_, kFlagRow, kCountColumn, static_cast<float>(nodes_.nodeCount));
    WriteNumberAt(console_, kFlagRow, kActiveColumn, static_cast<float>(activeNode_));
    WriteValues();
    Mark(1);
  }

  // The two flags and the two loads of the active node, in the colour in force.
  void WriteValues() {
    WriteNumberAt(console_, kFlagRow, kXColumn, static_cast<float>(nodes_.freeX[Active()]));
    WriteNumberAt(console_, kFlagRow, kYColumn, static_cast<float>(nodes_.freeY[Active()]));
    WriteNumberAt(console_, kLoadRow, kXColumn, nodes_.loadX[Active()]);
    WriteNumberAt(console_, kLoadRow, kYColumn, nodes_.loadY[Active()]);
  }

  // Up/Right (+1) or Down/Left (-1), held within 1..nodeCount.
  void Step(int step) {
    Mark(0);
    const int next = activeNode_ + step;
    if (next >= 1 && next <= nodes_.nodeCount) activeNode_ = next;
    Mark(1);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kFlagRow, kActiveColumn, static_cast<float>(activeNode_));
    BlankAt(console_, kFlagRow, kXColumn, kFiller);
    BlankAt(console_, kFlagRow, kYColumn, kFiller);
    BlankAt(console_, kLoadRow, kXColumn, kFiller);
    BlankAt(console_, kLoadRow, kYColumn, kFiller);
    console_.SetTextColour(kValueColour);
    WriteValues();
  }

  void ToggleSupport(Direction& direction) {
    int& flag = direction.free[Active()];
    flag = flag - 1 == -1 ? 1 : flag - 1;
    BlankAt(console_, kFlagRow, direction.column, kFiller);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kFlagRow, direction.column, static_cast<float>(flag));
    direction.drawSupport(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()],
                          static_cast<float>(flag));
  }

  // The load typed straight into its field, in the text colour in force.
  void EnterLoad(Direction& direction) {
    BlankAt(console_, kLoadRow, direction.column, kFiller);
    console_.MoveCursor(kLoadRow, direction.column);
    float& load = direction.load[Active()];
    load = console_.InputNumber("");
    BlankAt(console_, kLoadRow, direction.column, kFiller);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kLoadRow, direction.column, load);
    direction.drawLoad(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()],
                       load);
  }

  ProgramState& state_;
  Console& console_;
  NodeTable& nodes_;
  Direction x_, y_;
  int activeNode_ = 1;
};

}  // namespace

void NodeEditor(ProgramState& state) {
  Editor(state).Run();
}

}  // namespace truss
