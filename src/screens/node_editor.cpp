/*
 * Steps through the nodes, switches their x and y flags and takes their loads, storing each change
 * in the node table at once and drawing its symbol. Run sets up the screen, then passes keys to
 * the other methods until F10 returns. Two Direction records let one ToggleSupport and one
 * EnterLoad serve both axes. Node slots count from 1, and slot 1 is read as soon as the screen is
 * set up, so the table must hold a node by then.
 */
#include "screens/node_editor.h"

#include <string>

#include "console/text_at.h"
#include "draw/primitives.h"
#include "screens/scene.h"
#include "screens/selection_step.h"
#include "screens/status_row.h"
#include "screens/structure_screens.h"

namespace truss {

namespace {

constexpr Placed kHelpKeys[] = {
    {1, "X,Y-podpoda ve smeru x,y"}, {29, "CTRL+X,Y-sila ve smeru x,y"}, kGoOnKey, kEndKey};

// The node count, the active node and the free flags on row 3, the loads on row
// 4, x at column 44 and y at column 66.  The labels stand a column or two further
// left of their values than the bar editor's, and the rows take 77 cells.
constexpr int kFlagRow = kStatusRow;
constexpr int kLoadRow = kSecondStatusRow;
constexpr int kXColumn = kLeftValueColumn;
constexpr int kYColumn = kRightValueColumn;
constexpr Placed kFlagLabels[] = {
    {1, "Pocet uzlu:"}, {18, "Aktivni uzel:"}, {41, "x:"}, {62, "y:"}};
constexpr Placed kLoadLabels[] = {{1, "F6-refresh"}, {40, "Fx:"}, {61, "Fy:"}};
constexpr int kLabelWidth = 77;

// One direction of a node: its flag and load arrays, its column and its symbols.
struct Direction {
  // References into the node table, not copies: a write through them is the stored value, and the
  // table must outlive the record.
  std::vector<int>& free;
  std::vector<float>& load;
  int column;
  // Both symbol functions take the node's x and y and then the value to show, the flag for a
  // support and the load for a force.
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
      if (const int step = ArrowStep(keys, key); step != 0) {
        Step(step);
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
  // The active node as an index, without a shift: node 1 is slot 1 of the arrays.
  std::size_t Active() const { return static_cast<std::size_t>(activeNode_); }

  // Draws at the active node, with 1 for the node being selected and 0 for the one being left.
  void Mark(int state) {
    DrawNodeMark(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()], state);
  }

  void SetUpScreen() {
    console_.SetTextColour(kHelpColour);
    WriteAt(console_, kHelpRow, 1, LaidOutRow(kHelpKeys, Screen::kColumns));
    console_.SetTextColour(kLabelColour);
    WriteAt(console_, kFlagRow, 1, LaidOutRow(kFlagLabels, kLabelWidth));
    WriteAt(console_, kLoadRow, 1, LaidOutRow(kLoadLabels, kLabelWidth));
    console_.SetTextColour(kValueColour);
    WriteNumberAt(console_, kFlagRow, kFirstValueColumn, static_cast<float>(nodes_.nodeCount));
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
    // The old mark has to go before activeNode_ moves, because Mark takes its position from
    // activeNode_.
    Mark(0);
    activeNode_ = SteppedSelection(nodes_.nodeCount, activeNode_, step);
    Mark(1);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kFlagRow, kActiveColumn, static_cast<float>(activeNode_));
    // Blanked first, since the new node's values may be shorter than those they replace: 5 written
    // over 1200 would leave 200 standing.
    BlankAt(console_, kFlagRow, kXColumn, kFieldBlanks);
    BlankAt(console_, kFlagRow, kYColumn, kFieldBlanks);
    BlankAt(console_, kLoadRow, kXColumn, kFieldBlanks);
    BlankAt(console_, kLoadRow, kYColumn, kFieldBlanks);
    console_.SetTextColour(kValueColour);
    WriteValues();
  }

  void ToggleSupport(Direction& direction) {
    int& flag = direction.free[Active()];
    // Switches between 1 and 0: 1 gives 0, while 0 would give -1 and so goes back to 1.
    flag = flag - 1 == -1 ? 1 : flag - 1;
    BlankAt(console_, kFlagRow, direction.column, kFieldBlanks);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kFlagRow, direction.column, static_cast<float>(flag));
    // Called for either outcome, with the flag already switched, so the drawing function is told
    // of a 0 as well as of a 1.
    direction.drawSupport(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()],
                          static_cast<float>(flag));
  }

  // The load typed straight into its field, in the text colour in force.
  void EnterLoad(Direction& direction) {
    // Clears the old load so that the entry is typed into an empty field.
    BlankAt(console_, kLoadRow, direction.column, kFieldBlanks);
    console_.MoveCursor(kLoadRow, direction.column);
    float& load = direction.load[Active()];
    // Stored as entered, with no range check or default: unlike a bar's E and A, a load may be
    // negative or 0.
    load = console_.InputNumber("");
    // Blanked a second time to remove the echoed entry, whose characters could reach beyond the
    // number written next.
    BlankAt(console_, kLoadRow, direction.column, kFieldBlanks);
    console_.SetTextColour(kChangedColour);
    WriteNumberAt(console_, kLoadRow, direction.column, load);
    direction.drawLoad(console_, state_.viewport, nodes_.nodeX[Active()], nodes_.nodeY[Active()],
                       load);
  }

  // Members are initialised in this order, so nodes_ has to stand before x_ and y_, whose
  // references are bound through it.
  ProgramState& state_;
  Console& console_;
  NodeTable& nodes_;
  Direction x_, y_;
  int activeNode_ = 1;
};

}  // namespace

// A new Editor each time: the selection starts again at node 1, while flags and loads stay in
// state.nodes.
void NodeEditor(ProgramState& state) {
  Editor(state).Run();
}

}  // namespace truss
