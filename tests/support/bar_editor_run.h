// The bar editor run on its own, for tests that need to see the bar table: a
// ProgramState built by hand (bars, capacity, viewport) with a scripted keyboard,
// and helpers for expected text rows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/front_end.h"
#include "screens/program_state.h"

namespace truss::testing {

struct BarValues {
  float x1, y1, x2, y2, E, A;
};

// How a run of the editor ended.
enum class EditorEnd {
  Returned,    // F10: the editor handed over to the next stage
  Ended,       // F12
  KeysUsedUp,  // the editor (or a command in it) asked for another key
};

// Keys fed in batches; when a batch is used up the run stops as a scripted one does.
class QueuedFrontEnd : public FrontEnd {
 public:
  void Feed(std::vector<std::string> keyStrings);
  std::string PollKey() override;
  std::string WaitKey() override { return PollKey(); }
  void Show(const Screen&) override {}

 private:
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
};

class EditorRun {
 public:
  // A structure like the new-structure dialog leaves it: capacity 1000, slot 1
  // preset to the diagonal of the drawing area, the screen cleared.
  static EditorRun NewStructure(float length, float height);
  // A structure like a file read leaves it: the bars, capacity n + 10 unless
  // given, the viewport fitted to the bars, every bar drawn Normal.
  static EditorRun Loaded(const std::vector<BarValues>& bars, int capacity = -1);

  // Runs BarEditor with the key tokens ("F2 Enter 5 Enter F4") on this state.
  EditorEnd Run(std::string_view tokens);

  ProgramState& State() { return *state_; }
  BarTable& Bars() { return state_->structure.bars; }
  const Screen& GetScreen() const { return console_->GetScreen(); }

 private:
  EditorRun();

  std::unique_ptr<QueuedFrontEnd> frontEnd_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<ProgramState> state_;
};

// `base` (padded with blanks to 80 characters) with each text written over it at
// its 1-based column.
std::string RowWith(std::string base, const std::vector<std::pair<int, std::string>>& writes);
// 80 colour digits: `base` everywhere (0-9, a-f or '.'), then each run of `length`
// cells from its 1-based column in its colour.
struct ColourRun {
  int column;
  int length;
  int colour;
};
std::string ColourRowWith(char base, const std::vector<ColourRun>& runs);

// The bar editor's rows as they stand while no command runs.
inline constexpr std::string_view kHelpRow =
    "F2-vloz  F3-edit             F5-maz prut                    F10-dalsi  F12-konec";
inline constexpr std::string_view kStatusLabels =
    "Pocet prutu:      Aktivni prut:          E:                    A:              ";

// The bar table holds exactly `expected`, bar for bar (a failure names `name`).
void ExpectBars(const BarTable& bars, const std::vector<BarValues>& expected,
                const std::string& name);

}  // namespace truss::testing
