// F3 on the bar editor: the last bar selected and drawn Selected, stepping
// through the bars without wrapping, changing the selected bar's E and A, and
// ESC back to the editor.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bar_editor_run.h"
#include "support/play.h"

namespace truss::testing {
namespace {

// Plays key strings into the bar editor and compares the bar table, the status row and the pixels
// with what the keys should leave behind. Most tests start from the same three-bar triangle,
// loaded directly; the last one reads it from a file through the whole program. The helpers build
// the expected status row for a selected bar and for the resting editor, and ExpectSelected tells
// the selected bar from the others by one pixel each. kE is the default E that fallbacks, new bars
// and the resting row must show.
constexpr float kE = 2.1E+11f;

// Three bars of a triangle, each with its own E and A; fitted to 5 x 5 m the
// scale is 64 pixels a metre.
const std::vector<BarValues> kTriangle = {
    {0, 0, 5, 0, 100, 1},
    {5, 0, 5, 5, 200, 2},
    {5, 5, 0, 0, 300, 3},
};
// A pixel in the middle of each bar's line, and the shown E and A of each bar.
struct Pixel {
  int x, y;
};
// Entry 0 is a filler so that bar numbers index directly, as in the two arrays below. Metres
// become x = 20 + 64 * X and y = 450 - 64 * Y, so the middle of bar 2 at (5, 2.5) is pixel (340,
// 290).
constexpr std::array<Pixel, 4> kMiddle = {{{0, 0}, {180, 450}, {340, 290}, {180, 290}}};
const std::array<std::string, 4> kShownE = {"", " 100 ", " 200 ", " 300 "};
const std::array<std::string, 4> kShownA = {"", " 1 ", " 2 ", " 3 "};

// Holds only for bars 1 to 3 with their original E and A; after an edit the expected texts no
// longer fit.
std::string StatusWhileSelected(int bar) {
  return RowWith(
      std::string(kStatusLabels),
      {{13, " 3 "}, {32, " " + std::to_string(bar) + " "}, {44, kShownE[bar]}, {66, kShownA[bar]}});
}

// With no bar selected the row shows bar 0 and the defaults instead of a bar's own values.
std::string RestingStatus(const std::string& n) {
  return RowWith(std::string(kStatusLabels),
                 {{13, " " + n + " "}, {32, " 0 "}, {44, " 2.1E+11 "}, {66, " 1 "}});
}

// Checks the unselected bars too, so a step that leaves the previous bar highlighted fails.
void ExpectSelected(const Screen& s, int selected, const std::string& name) {
  for (int bar = 1; bar <= 3; ++bar) {
    EXPECT_EQ(s.Pixel(kMiddle[bar].x, kMiddle[bar].y), bar == selected ? 12 : 3)
        << name << ", bar " << bar;
  }
}

TEST(BarEditing, F3SelectsTheLastBar) {
  EditorRun run = EditorRun::Loaded(kTriangle);
  EXPECT_EQ(run.Run("F3"), EditorEnd::KeysUsedUp);
  const Screen& s = run.GetScreen();
  EXPECT_EQ(run.State().activeBar, 3);
  EXPECT_EQ(s.Row(1), RowWith(std::string(kHelpRow), {{43, "F7-E  F8-A"}}));
  EXPECT_EQ(s.ColourRow(1), ColourRowWith('9', {{43, 10, 3}}));
  EXPECT_EQ(s.Row(3), StatusWhileSelected(3));
  // substr counts from 0 and screen columns from 1, so offset 12 is column 13. The digits are hex:
  // c is colour 12, d is 13.
  EXPECT_EQ(s.ColourRow(3).substr(12, 3), "ccc");
  EXPECT_EQ(s.ColourRow(3).substr(31, 3), "ddd");
  EXPECT_EQ(s.ColourRow(3).substr(43, 5), "ccccc");
  EXPECT_EQ(s.ColourRow(3).substr(65, 3), "ccc");
  EXPECT_EQ(s.Row(4), RowWith("", {{68, "ESC - navrat"}}));
  EXPECT_EQ(s.ColourRow(4).substr(67, 12), std::string(12, 'b'));
  ExpectSelected(s, 3, "F3");
}

TEST(BarEditing, TheSelectionStopsAtTheFirstAndTheLastBar) {
  struct Case {
    const char* keys;
    int selected;
  };
  // Right and Up go to the next bar, Left and Down to the one before. Presses beyond an end are
  // not saved up: the sixth case runs 3, 2, 1, 1, 1, 1 and the final Up gives 2.
  const Case cases[] = {
      {"F3 Up", 3},
      {"F3 Right", 3},
      {"F3 Left", 2},
      {"F3 Down", 2},
      {"F3 Left Left Left Left Left", 1},
      {"F3 Down Left Down Left Down Up", 2},
      {"F3 Left Left Right", 2},
      {"F3 Left Left Left Up Up Up Up", 3},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle);
    run.Run(c.keys);
    EXPECT_EQ(run.State().activeBar, c.selected) << c.keys;
    EXPECT_EQ(run.GetScreen().Row(3), StatusWhileSelected(c.selected)) << c.keys;
    EXPECT_EQ(run.GetScreen().ColourRow(3).substr(31, 3), "ddd") << c.keys;
    ExpectSelected(run.GetScreen(), c.selected, c.keys);
  }
}

TEST(BarEditing, F7AndF8ChangeTheSelectedBarOnly) {
  struct Case {
    const char* keys;
    std::array<float, 4> E;  // bars 1..3
    std::array<float, 4> A;
  };
  // An A of -2 and an E of 0 are not stored; the default takes their place. In the fourth case .5
  // goes to bar 1, then Right makes bar 2 take 9 and 4, and bar 3 keeps 300 and 3.
  const Case cases[] = {
      {"F3 F8 -2 Enter Esc", {0, 100, 200, 300}, {0, 1, 2, 1}},
      {"F3 F7 0 Enter Esc", {0, 100, 200, kE}, {0, 1, 2, 3}},
      {"F3 Left F7 7 Enter Esc", {0, 100, 7, 300}, {0, 1, 2, 3}},
      {"F3 Left Left F8 .5 Enter Right F7 9 Enter F8 4 Enter Esc",
       {0, 100, 9, 300},
       {0, .5f, 4, 3}},
      {"F3 Left Esc", {0, 100, 200, 300}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle);
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.keys;
    for (int bar = 1; bar <= 3; ++bar) {
      EXPECT_EQ(run.Bars().E[bar], c.E[bar]) << c.keys << ", bar " << bar;
      EXPECT_EQ(run.Bars().A[bar], c.A[bar]) << c.keys << ", bar " << bar;
    }
    // Editing a bar must not leak into the defaults of the structure.
    EXPECT_EQ(run.State().structure.defaultE, kE) << c.keys;
    EXPECT_EQ(run.State().structure.defaultA, 1) << c.keys;
    EXPECT_EQ(run.GetScreen().Row(3), RestingStatus("3")) << c.keys;
  }
}

TEST(BarEditing, ATypedValueShowsInColour13AndAFallbackShowsTheDefault) {
  struct Case {
    const char* keys;
    int column;
    std::string shown;
  };
  const Case cases[] = {
      {"F3 F8 -2 Enter", 66, " 1 "},
      {"F3 F7 0 Enter", 44, " 2.1E+11 "},
      {"F3 Left F7 1.5E+09 Enter", 44, " 1.5E+09 "},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle);
    run.Run(c.keys);
    const Screen& s = run.GetScreen();
    // Comparing 15 columns rather than just the value catches remains of a longer old text; from
    // column 66 they end exactly at column 80.
    EXPECT_EQ(s.Row(3).substr(c.column - 1, 15), RowWith(c.shown, {}).substr(0, 15)) << c.keys;
    EXPECT_EQ(s.ColourRow(3).substr(c.column - 1, c.shown.size()), std::string(c.shown.size(), 'd'))
        << c.keys;
  }
}

TEST(BarEditing, EscRedrawsTheSelectedBarAndRestoresTheEditor) {
  EditorRun run = EditorRun::Loaded(kTriangle);
  run.Run("F3 Left F7 7 Enter Esc");
  const Screen& s = run.GetScreen();
  EXPECT_EQ(run.State().activeBar, 0);
  for (int bar = 1; bar <= 3; ++bar) {
    EXPECT_EQ(s.Pixel(kMiddle[bar].x, kMiddle[bar].y), 3) << "bar " << bar;
  }
  EXPECT_EQ(s.Pixel(340, 130), 12);  // the end dots are light red again
  EXPECT_EQ(s.Row(1), kHelpRow);
  EXPECT_EQ(s.Row(3), RestingStatus("3"));
  // Nine cells are the width of " 2.1E+11 ", so the colour 13 left by typing 7 must be gone as
  // well.
  EXPECT_EQ(s.ColourRow(3).substr(43, 9), std::string(9, 'c'));
  EXPECT_EQ(s.Row(4), std::string(80, ' '));
}

TEST(BarEditing, ANewBarAfterAnEditGetsTheDefaults) {
  EditorRun run = EditorRun::Loaded(kTriangle);
  // The new bar goes from bar 3's end (0, 0) to (1, 0).
  run.Run("F3 F7 7 Enter F8 5 Enter Esc F2 Right Right Enter 1 Enter F4");
  ASSERT_EQ(run.Bars().n, 4);
  EXPECT_EQ(run.Bars().E[3], 7);
  // The 7 and 5 typed just before belong to bar 3 alone and must not carry over to the insertion.
  EXPECT_EQ(run.Bars().E[4], kE);
  EXPECT_EQ(run.Bars().A[4], 1);
}

TEST(BarEditing, WorksOnAStructureReadFromAFile) {
  const std::filesystem::path dir = FreshDirectory("edit-file");
  // Binary mode keeps each \r\n as written on every platform. The file starts with the default E,
  // the default A and the bar count, then one line per bar. The stream is a temporary, so the file
  // is closed before Play reads it.
  std::ofstream(dir / "tri.kce", std::ios::binary)
      << " 2.1E+11 \r\n 1 \r\n 3 \r\n"
         " 0 , 0 , 5 , 0 , 100 , 1 \r\n 5 , 0 , 5 , 5 , 200 , 2 \r\n 5 , 5 , 0 , 0 , 300 , 3 \r\n"
         " 0 \r\n 0 \r\n 0 \r\n";
  struct Case {
    const char* keys;
    int selected;
  };
  for (const Case& c : {Case{"F3", 3}, Case{"F3 Up", 3}, Case{"F3 Left Left Left Left Left", 1}}) {
    const PlayResult run = Play(std::string("F4 tri Enter ") + c.keys, dir);
    // Stops if the program ended for another reason, and shows its end line, since the screen
    // checks below would then mean little.
    ASSERT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << c.keys << ": " << run.EndLine();
    EXPECT_EQ(run.screen.Row(3), StatusWhileSelected(c.selected)) << c.keys;
    ExpectSelected(run.screen, c.selected, c.keys);
  }
}

}  // namespace
}  // namespace truss::testing
