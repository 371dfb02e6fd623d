// F5 on the bar editor: the last bar selected, Enter deleting the selected bar
// with the bars after it moving down, the first unused slot moving with them,
// leaving with ESC or when no bar is left, and a full table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/bar_editor_run.h"
#include "support/play.h"

namespace truss::testing {
namespace {

// Three bars of a triangle fitted to 5 x 5 m: 64 pixels a metre.
const BarValues kBar1{0, 0, 5, 0, 100, 1};
const BarValues kBar2{5, 0, 5, 5, 200, 2};
const BarValues kBar3{5, 5, 0, 0, 300, 3};
const std::vector<BarValues> kTriangle = {kBar1, kBar2, kBar3};

struct Pixel {
  int x, y;
};
// A pixel in the middle of each original bar's line.
constexpr std::array<Pixel, 4> kMiddle = {{{0, 0}, {180, 450}, {340, 290}, {180, 290}}};

std::string Shown(float value) {
  // Only the whole values of these tests.
  return " " + std::to_string(static_cast<int>(value)) + " ";
}

TEST(BarDeletion, F5SelectsTheLastBar) {
  EditorRun run = EditorRun::Loaded(kTriangle);
  run.Run("F5");
  const Screen& s = run.GetScreen();
  EXPECT_EQ(s.Row(1), kHelpRow);  // no hint in this mode
  EXPECT_EQ(s.Row(3), RowWith(std::string(kStatusLabels),
                              {{13, " 3 "}, {32, " 3 "}, {44, " 300 "}, {66, " 3 "}}));
  EXPECT_EQ(s.ColourRow(3).substr(31, 3), "ddd");
  EXPECT_EQ(s.Row(4), RowWith("", {{68, "ESC - navrat"}}));
  EXPECT_EQ(s.ColourRow(4).substr(67, 12), std::string(12, 'b'));
  EXPECT_EQ(s.Pixel(kMiddle[3].x, kMiddle[3].y), 12);
  EXPECT_EQ(s.Pixel(kMiddle[2].x, kMiddle[2].y), 3);
}

TEST(BarDeletion, EnterDeletesTheSelectedBar) {
  struct Case {
    const char* keys;
    std::vector<BarValues> left;
    int selected;                // the bar selected afterwards; 0 when the mode ended
    std::vector<int> wipedBars;  // original bars whose middle pixel is black now
    int selectedOriginal;        // the original number of the selected bar
  };
  const Case cases[] = {
      {"F5 Enter", {kBar1, kBar2}, 2, {3}, 2},
      {"F5 Left Left Enter", {kBar2, kBar3}, 1, {1}, 2},
      {"F5 Left Enter", {kBar1, kBar3}, 2, {2}, 3},
      {"F5 Enter Enter", {kBar1}, 1, {3, 2}, 1},
      {"F5 Left Left Enter Right Enter", {kBar2}, 1, {1, 3}, 2},
      {"F5 Esc", {kBar1, kBar2, kBar3}, 0, {}, 0},
      {"F5 Enter Enter Enter", {}, 0, {1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle);
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.keys;
    ExpectBars(run.Bars(), c.left, c.keys);
    EXPECT_EQ(run.State().activeBar, c.selected) << c.keys;
    const Screen& s = run.GetScreen();
    const std::string n = " " + std::to_string(c.left.size()) + " ";
    if (c.selected > 0) {
      const BarValues& b = c.left[c.selected - 1];
      EXPECT_EQ(s.Row(3),
                RowWith(std::string(kStatusLabels), {{13, n},
                                                     {32, " " + std::to_string(c.selected) + " "},
                                                     {44, Shown(b.E)},
                                                     {66, Shown(b.A)}}))
          << c.keys;
      EXPECT_EQ(s.ColourRow(3).substr(31, 3), "ddd") << c.keys;
      EXPECT_EQ(s.Pixel(kMiddle[c.selectedOriginal].x, kMiddle[c.selectedOriginal].y), 12)
          << c.keys;
    } else {
      EXPECT_EQ(s.Row(3), RowWith(std::string(kStatusLabels),
                                  {{13, n}, {32, " 0 "}, {44, " 2.1E+11 "}, {66, " 1 "}}))
          << c.keys;
      EXPECT_EQ(s.Row(4), std::string(80, ' ')) << c.keys;
    }
    for (int bar : c.wipedBars) {
      EXPECT_EQ(s.Pixel(kMiddle[bar].x, kMiddle[bar].y), 0) << c.keys << ", bar " << bar;
    }
  }
}

TEST(BarDeletion, DeletingTheOnlyBarLeavesTheModeAtOnce) {
  const PlayResult run =
      Play("F3 15 Enter 8 Enter Enter Enter F2 F4 F5 Enter", FreshDirectory("delete-one"));
  EXPECT_EQ(run.screen.Row(3), RowWith(std::string(kStatusLabels),
                                       {{13, " 0 "}, {32, " 0 "}, {44, " 2.1E+11 "}, {66, " 1 "}}));
  EXPECT_EQ(run.screen.Row(4), std::string(80, ' '));
  EXPECT_EQ(run.screen.Pixel(320, 290), 0);
  // The editor's keys act at once: F2 opens an insertion, whose proposal comes
  // from the unused slot the deletion moved down (all zero).
  const PlayResult more =
      Play("F3 15 Enter 8 Enter Enter Enter F2 F4 F5 Enter F2", FreshDirectory("delete-one"));
  EXPECT_EQ(more.screen.Row(4).substr(0, 50), "        X1:*0       Y1: 0       X2: 0       Y2: 0 ");
}

// The slot after the last bar moves down with the bars, so the next insertion's
// proposal ends where it did before the deletions.
TEST(BarDeletion, TheFirstUnusedSlotKeepsItsValues) {
  const char* cases[] = {"F5 Enter", "F5 Left Left Enter", "F5 Left Enter Enter",
                         "F5 Enter Enter Enter", "F5 Esc"};
  for (const char* keys : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle);
    BarTable& bars = run.Bars();
    bars.x1[4] = 1;
    bars.y1[4] = 2;
    bars.x2[4] = 3;
    bars.y2[4] = 4;
    bars.E[4] = 7;
    bars.A[4] = 8;
    run.Run(keys);
    const int slot = bars.n + 1;
    EXPECT_EQ(bars.x1[slot], 1) << keys;
    EXPECT_EQ(bars.y1[slot], 2) << keys;
    EXPECT_EQ(bars.x2[slot], 3) << keys;
    EXPECT_EQ(bars.y2[slot], 4) << keys;
    EXPECT_EQ(bars.E[slot], 7) << keys;
    EXPECT_EQ(bars.A[slot], 8) << keys;
  }
}

TEST(BarDeletion, ASharedEndPointLosesItsDotButNotItsData) {
  EditorRun run = EditorRun::Loaded(kTriangle);
  ASSERT_EQ(run.GetScreen().Pixel(340, 450), 12);
  // Bar 2 shares (5, 0) with bar 1 and (5, 5) with bar 3.
  run.Run("F5 Left Enter Esc");
  const Screen& s = run.GetScreen();
  EXPECT_EQ(s.Pixel(340, 450), 0);
  EXPECT_EQ(s.Pixel(kMiddle[1].x, kMiddle[1].y), 3);
  // The former bar 3 was redrawn Selected and then Normal: its dots are back.
  EXPECT_EQ(s.Pixel(340, 130), 12);
  ExpectBars(run.Bars(), {kBar1, kBar3}, "F5 Left Enter Esc");
}

// A table with no slot beyond its last bar: the shift stays inside it and the
// freed last slot is cleared.
TEST(BarDeletion, AFullTableClearsItsFreedLastSlot) {
  struct Case {
    const char* keys;
    std::vector<BarValues> left;
  };
  const Case cases[] = {
      {"F5 Enter", {kBar1, kBar2}},
      {"F5 Left Left Enter", {kBar2, kBar3}},
      {"F5 Left Left Enter Enter Enter", {}},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::Loaded(kTriangle, /*capacity=*/3);
    run.Run(c.keys);
    const BarTable& bars = run.Bars();
    ExpectBars(bars, c.left, c.keys);
    ASSERT_EQ(bars.x1.size(), 4u) << c.keys;
    for (int i = bars.n + 1; i <= 3; ++i) {
      EXPECT_EQ(bars.x1[i], 0) << c.keys << ", slot " << i;
      EXPECT_EQ(bars.y1[i], 0) << c.keys << ", slot " << i;
      EXPECT_EQ(bars.x2[i], 0) << c.keys << ", slot " << i;
      EXPECT_EQ(bars.y2[i], 0) << c.keys << ", slot " << i;
      EXPECT_EQ(bars.E[i], 0) << c.keys << ", slot " << i;
      EXPECT_EQ(bars.A[i], 0) << c.keys << ", slot " << i;
    }
  }
  // The freed slot is free again for an insertion.
  EditorRun run = EditorRun::Loaded(kTriangle, /*capacity=*/3);
  run.Run("F5 Enter Esc F2 Right Right Enter 1 Enter F4");
  ExpectBars(run.Bars(), {kBar1, kBar2, {5, 5, 1, 0, 2.1E+11f, 1}}, "delete, then insert");
}

}  // namespace
}  // namespace truss::testing
