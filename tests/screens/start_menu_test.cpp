#include "screens/start_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_table.h"
#include "console/script_front_end.h"
#include "screens/program_state.h"
#include "support/play.h"

namespace truss {
namespace {

using testing::Play;
using testing::PlayResult;
using testing::TestFolder;

const std::string kMenu = "F3-nova kce   F4-nacti kci   F12-konec";
const std::string kLengthPrompt = "Zadej celkovou delku konstrukce v m (15): ";
const std::string kHeightPrompt = "Zadej celkovou vysku konstrukce v m  (8): ";

std::string Row(std::string text) {
  text.resize(80, ' ');
  return text;
}

PlayResult PlayKeys(const std::string& tokens) {
  return Play(tokens, TestFolder("start-menu"));
}

TEST(StartMenuTest, F12EndsTheProgramAtOnce) {
  const PlayResult result = PlayKeys("F12");
  EXPECT_EQ(result.EndLine(), "end: program ended");
  EXPECT_EQ(result.screen.Row(1), Row(kMenu));
  EXPECT_EQ(result.screen.ColourRow(1).substr(0, kMenu.size()), std::string(kMenu.size(), '9'));
  for (int row = 2; row <= 30; ++row) EXPECT_EQ(result.screen.Row(row), Row("")) << "row " << row;
}

// Only F3, F4 and F12 act: any other key leaves the menu exactly as it was.
TEST(StartMenuTest, OtherKeysChangeNothing) {
  const PlayResult plain = PlayKeys("F12");
  const char* const ignored[] = {"Esc",
                                 "Enter",
                                 "F1",
                                 "F2",
                                 "F5",
                                 "F10",
                                 "F11",
                                 "x",
                                 "n q Z",
                                 "3",
                                 "Space",
                                 "Backspace",
                                 "Up",
                                 "Left",
                                 "Ctrl+S",
                                 "Ctrl+Y",
                                 "Esc F1 F10 Enter"};
  for (const char* keys : ignored) {
    const PlayResult result = PlayKeys(std::string(keys) + " F12");
    EXPECT_EQ(result.EndLine(), "end: program ended") << keys;
    EXPECT_TRUE(result.screen.text == plain.screen.text) << keys;
    EXPECT_TRUE(result.screen.colour == plain.screen.colour) << keys;
    EXPECT_TRUE(result.screen.pixels == plain.screen.pixels) << keys;
  }
  const PlayResult waiting = PlayKeys("Esc Enter F1 F10 x");
  EXPECT_EQ(waiting.EndLine(), "end: keys used up");
  EXPECT_TRUE(waiting.screen.text == plain.screen.text);
}

// F4 hands over to the structure file's name prompt on row 3, in colour 9, and
// the new-structure dialog does not run.
TEST(StartMenuTest, F4AsksForTheStructureFile) {
  const std::string prompt = "zadej jmeno souboru (bez pripony):";
  const PlayResult result = PlayKeys("Esc x F4");
  EXPECT_EQ(result.EndLine(), "end: keys used up");
  EXPECT_EQ(result.screen.Row(1), Row(kMenu));
  EXPECT_EQ(result.screen.Row(3), Row(prompt));
  EXPECT_EQ(result.screen.ColourRow(3).substr(0, prompt.size()), std::string(prompt.size(), '9'));
  for (int row = 4; row <= 30; ++row) EXPECT_EQ(result.screen.Row(row), Row("")) << "row " << row;
}

TEST(NewStructureDialogTest, RowsStandWhereTheDialogPutsThem) {
  const PlayResult result = PlayKeys("Esc x F3 15 Enter 8 Enter");
  EXPECT_EQ(result.EndLine(), "end: keys used up");
  const Screen& s = result.screen;
  const std::string rows[] = {
      Row(kMenu),
      Row(""),
      Row(""),
      Row(kLengthPrompt + "15"),
      Row(kHeightPrompt + "8"),
      Row(""),
      // "E:" at column 1, the value from column 3, the prompt at column 15.
      Row("E: 2.1E+11    E:"),
      Row(""),
  };
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(s.Row(row), rows[row - 1]) << "row " << row;
  for (int row : {4, 5})
    EXPECT_EQ(s.ColourRow(row).substr(0, kLengthPrompt.size()),
              std::string(kLengthPrompt.size(), '9'))
        << "row " << row;
  EXPECT_EQ(s.ColourRow(7).substr(0, 11), std::string(11, '9'));
  EXPECT_EQ(s.ColourRow(7).substr(14, 2), "99");
}

// A refused entry gives "Redo from start" on the next row and the same prompt
// again below it; a number beyond single precision shows "Overflow" first.
TEST(NewStructureDialogTest, RefusedEntriesAskAgain) {
  struct Case {
    const char* keys;
    std::vector<std::string> rows;  // from row 4
  };
  const Case cases[] = {
      {"F3 1,5 Enter 1.5 Enter",
       {kLengthPrompt + "1,5", "Redo from start", kLengthPrompt + "1.5", kHeightPrompt}},
      {"F3 15m Enter 15 Enter",
       {kLengthPrompt + "15m", "Redo from start", kLengthPrompt + "15", kHeightPrompt}},
      {"F3 1E39 Enter Enter",
       {kLengthPrompt + "1E39", "Overflow", "Redo from start", kLengthPrompt, kHeightPrompt}},
      {"F3 15 Enter 8,5 Enter 8 Enter",
       {kLengthPrompt + "15", kHeightPrompt + "8,5", "Redo from start", kHeightPrompt + "8", "",
        "E: 2.1E+11    E:"}},
  };
  for (const Case& c : cases) {
    const PlayResult result = PlayKeys(c.keys);
    EXPECT_EQ(result.EndLine(), "end: keys used up") << c.keys;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int row = 4 + static_cast<int>(i);
      EXPECT_EQ(result.screen.Row(row), Row(c.rows[i])) << c.keys << ", row " << row;
    }
  }
}

// A negative modulus or area writes the row again, still with the value in force;
// the area row follows once the modulus is taken.
TEST(NewStructureDialogTest, NegativeModulusOrAreaRepeatsTheRow) {
  const PlayResult result = PlayKeys("F3 15 Enter 8 Enter -1 Enter -1 Enter 2E11 Enter -2 Enter");
  EXPECT_EQ(result.EndLine(), "end: keys used up");
  const std::string rows[] = {
      Row("E: 2.1E+11    E:-1"), Row("E: 2.1E+11    E:-1"), Row("E: 2.1E+11    E:2E11"),
      Row("A: 1          A:-2"), Row("A: 1          A:"),   Row(""),
  };
  for (int i = 0; i < 6; ++i) EXPECT_EQ(result.screen.Row(7 + i), rows[i]) << "row " << 7 + i;
}

// The dialog's stages run directly on a program state, so that the structure and
// viewport it leaves can be read.
struct DialogRun {
  explicit DialogRun(const std::string& tokens)
      : frontEnd(KeyStringsFromTokens(Split(tokens), BuildKeyTable())),
        console(frontEnd),
        state(std::make_unique<ProgramState>(console)) {
    StartUp(*state);
    EXPECT_EQ(StartMenu(*state), StartChoice::NewStructure) << tokens;
    NewStructureDialog(*state);
  }
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
  }
  ScriptFrontEnd frontEnd;
  Console console;
  std::unique_ptr<ProgramState> state;
};

TEST(NewStructureDialogTest, EntriesSetTheViewportAndTheDefaults) {
  struct Case {
    const char* length;
    const char* height;
    const char* modulus;  // the keys typed at the modulus row(s)
    const char* area;
    float scale, extentX, extentY;
    float defaultE, defaultA;
  };
  const Case cases[] = {
      {"15", "8", "", "", 40, 15, 8, 2.1E+11f, 1},
      {"10", "8", "0", "0.005", 40, 15, 8, 2.1E+11f, 0.005f},
      {"0", "0", "2E11", "", 40, 15, 8, 2E+11f, 1},
      {"", "", "-1 Enter 0", "-2 Enter 3", 40, 15, 8, 2.1E+11f, 3},
      {"-3", "8", "7E10", "-0.5 Enter 0.25", 40, 15, 8, 7E+10f, 0.25f},
      {"15", "-8", "", "", 40, 15, 8, 2.1E+11f, 1},
      {"30", "4", "", "", 20, 30, 16, 2.1E+11f, 1},
      {"1.5", "1", "", "", 320, 1.875f, 1, 2.1E+11f, 1},
      {"12.5", "3", "", "", 48, 12.5f, 320.0f / 48.0f, 2.1E+11f, 1},
  };
  for (const Case& c : cases) {
    const std::string keys = std::string("Esc F3 ") + c.length + " Enter " + c.height + " Enter " +
                             c.modulus + " Enter " + c.area + " Enter";
    DialogRun run(keys);
    const ProgramState& state = *run.state;
    const BarTable& bars = state.structure.bars;
    EXPECT_EQ(run.frontEnd.KeysLeft(), 0u) << keys;
    EXPECT_EQ(state.viewport.scale, c.scale) << keys;
    EXPECT_EQ(state.viewport.extentX, c.extentX) << keys;
    EXPECT_EQ(state.viewport.extentY, c.extentY) << keys;
    EXPECT_EQ(state.structure.defaultE, c.defaultE) << keys;
    EXPECT_EQ(state.structure.defaultA, c.defaultA) << keys;
    // Slot 1 proposes the diagonal of the extent; no bar exists yet.
    EXPECT_EQ(bars.n, 0) << keys;
    EXPECT_EQ(bars.capacity, 1000) << keys;
    ASSERT_EQ(bars.x1.size(), 1001u) << keys;
    EXPECT_EQ(bars.x1[1], 0) << keys;
    EXPECT_EQ(bars.y1[1], 0) << keys;
    EXPECT_EQ(bars.x2[1], c.extentX) << keys;
    EXPECT_EQ(bars.y2[1], c.extentY) << keys;
    EXPECT_EQ(bars.E[1], 0) << keys;
    EXPECT_EQ(bars.A[1], 0) << keys;
    EXPECT_EQ(state.structure.structureState, 0) << keys;
  }
}

// The bar editor finds a cleared screen, the cursor at row 1, column 1 and the
// text colour still 9.
TEST(NewStructureDialogTest, LeavesAClearedScreen) {
  DialogRun run("F3 15 Enter 8 Enter Enter Enter");
  const Screen& s = run.console.GetScreen();
  for (int row = 1; row <= 30; ++row) {
    EXPECT_EQ(s.Row(row), Row("")) << "row " << row;
    EXPECT_EQ(s.ColourRow(row), std::string(80, '.')) << "row " << row;
  }
  for (auto pixel : s.pixels) ASSERT_EQ(pixel, 0);
  EXPECT_EQ(run.console.CursorRow(), 1);
  EXPECT_EQ(run.console.CursorColumn(), 1);
  EXPECT_EQ(run.console.TextColour(), 9);
}

// A length so small that its scale is beyond single precision is the fault
// "Overflow", not an infinite scale.
TEST(NewStructureDialogTest, AScaleBeyondSinglePrecisionEndsWithOverflow) {
  const PlayResult result = PlayKeys("F3 2E-38 Enter 8 Enter Enter");
  EXPECT_EQ(result.EndLine(), "end: fatal: Overflow");
}

}  // namespace
}  // namespace truss
