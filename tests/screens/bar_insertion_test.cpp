// F2 on the bar editor: the draft row and its proposal, editing the draft's
// fields within the drawing area, the marker, E and A of the new bar, and which
// drafts become bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bar_editor_run.h"
#include "support/play.h"

namespace truss::testing {
namespace {

constexpr std::string_view kNewStructure = "F3 15 Enter 8 Enter Enter Enter";
constexpr std::string_view kDraftLabels = "        X1:         Y1:         X2:         Y2:";
constexpr float kE = 2.1E+11f;

std::string After(std::string_view keys) {
  return std::string(kNewStructure) + " " + std::string(keys);
}

std::string RestingStatus(const std::string& n) {
  return RowWith(std::string(kStatusLabels),
                 {{13, " " + n + " "}, {32, " 0 "}, {44, " 2.1E+11 "}, {66, " 1 "}});
}

TEST(BarInsertion, F2ShowsTheProposalForTheFirstBar) {
  const PlayResult run = Play(After("F2"), FreshDirectory("insert-open"));
  ASSERT_EQ(run.end.reason, ProgramEnd::Reason::KeysUsedUp) << run.EndLine();
  const Screen& s = run.screen;
  EXPECT_EQ(s.Row(1), RowWith(std::string(kHelpRow), {{19, "F4-potvrd"}, {43, "F7-E  F8-A"}}));
  EXPECT_EQ(s.ColourRow(1), ColourRowWith('9', {{19, 9, 3}, {43, 10, 3}}));
  EXPECT_EQ(s.Row(3), RowWith(RestingStatus("0"), {{32, " 1 "}}));
  EXPECT_EQ(s.ColourRow(3).substr(31, 3), "ccc");
  EXPECT_EQ(
      s.Row(4),
      RowWith(
          std::string(kDraftLabels),
          {{12, " 0 "}, {24, " 0 "}, {36, " 15 "}, {48, " 8 "}, {12, "*"}, {68, "ESC - navrat"}}));
  EXPECT_EQ(
      s.ColourRow(4),
      ColourRowWith(
          '.',
          {{1, 47, 14}, {12, 3, 1}, {24, 3, 1}, {36, 4, 1}, {48, 3, 1}, {12, 1, 9}, {68, 12, 3}}));
}

TEST(BarInsertion, F4StoresAndDrawsTheFirstBar) {
  const PlayResult run = Play(After("F2 F4"), FreshDirectory("insert-store"));
  const Screen& s = run.screen;
  EXPECT_EQ(s.Row(1), kHelpRow);
  EXPECT_EQ(s.Row(3), RestingStatus("1"));
  EXPECT_EQ(s.ColourRow(3).substr(12, 3), "ccc");
  EXPECT_EQ(s.Row(4), std::string(80, ' '));
  // Light-red end dots at (0, 0) and (15, 8), the cyan line between them.
  EXPECT_EQ(s.Pixel(20, 450), 12);
  EXPECT_EQ(s.Pixel(620, 130), 12);
  EXPECT_EQ(s.Pixel(320, 290), 3);
  EXPECT_EQ(s.Pixel(320, 200), 0);
}

TEST(BarInsertion, WhichDraftsBecomeBars) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<BarValues> bars;
  };
  const BarValues diagonal{0, 0, 15, 8, kE, 1};
  const Case cases[] = {
      {"first proposal", "F2 F4", {diagonal}},
      {"proposal again is the first bar reversed", "F2 F4 F2 F4", {diagonal}},
      {"the first bar typed in its own direction",
       "F2 F4 F2 Enter 0 Enter Right Enter 0 Enter Right Enter 15 Enter Right Enter 8 Enter F4",
       {diagonal}},
      {"reversed but for Y2",
       "F2 F4 F2 Right Right Right Enter 1 Enter F4",
       {diagonal, {15, 8, 0, 1, kE, 1}}},
      {"own direction but for Y2",
       "F2 F4 F2 Enter 0 Enter Right Enter 0 Enter Right Enter 15 Enter Right Enter 7 Enter F4",
       {diagonal, {0, 0, 15, 7, kE, 1}}},
      {"a chain from the last end point",
       "F2 F4 F2 Right Right Enter 15 Enter F4",
       {diagonal, {15, 8, 15, 0, kE, 1}}},
      {"zero length", "F2 Right Right Enter 0 Enter Right Enter 0 Enter F4", {}},
      {"Esc", "F2 Esc", {}},
      {"Esc after editing", "F2 Enter 3 Enter Right Enter 2 Enter Esc", {}},
      {"Esc keeps the first unused slot's end point", "F2 Enter 3 Enter Esc F2 F4", {diagonal}},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::NewStructure(15, 8);
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.name;
    ExpectBars(run.Bars(), c.bars, c.name);
    EXPECT_EQ(run.State().activeBar, 0) << c.name;
    EXPECT_EQ(run.GetScreen().Row(3), RestingStatus(std::to_string(c.bars.size()))) << c.name;
  }
}

// 10 x 8 gives a drawing area 15 m wide and 8 m high: typed coordinates must lie
// within it.  A refused value is asked for again, so the F4 after it is taken by
// the line input and nothing is stored.
TEST(BarInsertion, TypedCoordinatesStayWithinTheDrawingArea) {
  struct Case {
    const char* keys;
    std::vector<BarValues> bars;
  };
  const Case cases[] = {
      {"F2 Enter 14 Enter F4", {{14, 0, 15, 8, kE, 1}}},
      {"F2 Enter 15 Enter F4", {{15, 0, 15, 8, kE, 1}}},
      {"F2 Enter 15.5 Enter F4", {}},
      {"F2 Enter -1 Enter F4", {}},
      {"F2 Enter 15.5 Enter -1 Enter 14 Enter F4", {{14, 0, 15, 8, kE, 1}}},
      {"F2 Right Enter 8.5 Enter F4", {}},
      {"F2 Right Enter 8 Enter F4", {{0, 8, 15, 8, kE, 1}}},
      {"F2 Right Right Enter 15.01 Enter F4", {}},
      {"F2 Right Right Right Enter 8.01 Enter F4", {}},
      {"F2 Right Right Right Enter 8.01 Enter 2.5 Enter F4", {{0, 0, 15, 2.5f, kE, 1}}},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::NewStructure(10, 8);
    EXPECT_EQ(run.Run(c.keys), EditorEnd::KeysUsedUp) << c.keys;
    ExpectBars(run.Bars(), c.bars, c.keys);
  }
}

TEST(BarInsertion, ARefusedCoordinateIsAskedAgainWithoutAMessage) {
  const PlayResult asked =
      Play("F3 10 Enter 8 Enter Enter Enter F2 Enter 15.5 Enter", FreshDirectory("insert-again"));
  // The entry's cells are blank again, ready for the next try; nothing else is said.
  EXPECT_EQ(asked.screen.Row(4).substr(12, 6), std::string(6, ' '));
  for (int row = 5; row <= Screen::kRows; ++row) {
    EXPECT_EQ(asked.screen.Row(row), std::string(80, ' ')) << "row " << row;
  }
  const PlayResult taken = Play("F3 10 Enter 8 Enter Enter Enter F2 Enter 15.5 Enter 14 Enter",
                                FreshDirectory("insert-again"));
  // The accepted value one column right of the proposal, in colour 9; "*" stays.
  EXPECT_EQ(
      taken.screen.Row(4),
      RowWith(std::string(kDraftLabels),
              {{12, "* 14   "}, {24, " 0 "}, {36, " 15 "}, {48, " 8 "}, {68, "ESC - navrat"}}));
  EXPECT_EQ(taken.screen.ColourRow(4).substr(11, 5), "99999");
}

TEST(BarInsertion, TheMarkerStopsAtTheFirstAndLastField) {
  struct Case {
    const char* keys;
    int markedField;
    BarValues stored;  // after Enter 5 on the marked field and F4
  };
  const Case cases[] = {
      {"", 1, {5, 0, 15, 8, kE, 1}},
      {"Left", 1, {5, 0, 15, 8, kE, 1}},
      {"Left Left Right", 2, {0, 5, 15, 8, kE, 1}},
      {"Right Right", 3, {0, 0, 5, 8, kE, 1}},
      {"Right Right Right Right Right", 4, {0, 0, 15, 5, kE, 1}},
      {"Right Right Right Right Left", 3, {0, 0, 5, 8, kE, 1}},
  };
  for (const Case& c : cases) {
    EditorRun marked = EditorRun::NewStructure(15, 8);
    marked.Run(std::string("F2 ") + c.keys);
    const Screen& s = marked.GetScreen();
    for (int f = 1; f <= 4; ++f) {
      EXPECT_EQ(s.Char(4, 12 * f), f == c.markedField ? '*' : ' ') << c.keys << ", field " << f;
    }
    EXPECT_EQ(s.CellColour(4, 12 * c.markedField), 9) << c.keys;
    EditorRun edited = EditorRun::NewStructure(15, 8);
    edited.Run(std::string("F2 ") + c.keys + " Enter 5 Enter F4");
    ExpectBars(edited.Bars(), {c.stored}, c.keys);
  }
}

TEST(BarInsertion, F7AndF8SetTheNewBarsModulusAndArea) {
  struct Case {
    const char* keys;
    std::vector<BarValues> bars;
  };
  const Case cases[] = {
      {"F2 F7 5 Enter F8 .5 Enter F4", {{0, 0, 15, 8, 5, .5f}}},
      {"F2 F8 3 Enter F8 4 Enter F4", {{0, 0, 15, 8, kE, 4}}},
      {"F2 F7 0 Enter F8 -2 Enter F4", {{0, 0, 15, 8, kE, 1}}},
      {"F2 F7 -3 Enter F4", {{0, 0, 15, 8, kE, 1}}},
      {"F2 F7 5 Enter F8 3 Enter Esc", {}},
      {"F2 F7 5 Enter F8 3 Enter Esc F2 F4", {{0, 0, 15, 8, kE, 1}}},
  };
  for (const Case& c : cases) {
    EditorRun run = EditorRun::NewStructure(15, 8);
    run.Run(c.keys);
    ExpectBars(run.Bars(), c.bars, c.keys);
    EXPECT_EQ(run.State().structure.defaultE, kE) << c.keys;
    EXPECT_EQ(run.State().structure.defaultA, 1) << c.keys;
    // Back in the editor the status row shows the defaults again, in colour 12.
    EXPECT_EQ(run.GetScreen().Row(3), RestingStatus(std::to_string(c.bars.size()))) << c.keys;
    EXPECT_EQ(run.GetScreen().ColourRow(3).substr(43, 9), std::string(9, 'c')) << c.keys;
  }
}

TEST(BarInsertion, ATypedModulusOrAreaIsShownInColour13) {
  struct Case {
    const char* keys;
    int column;
    std::string shown;  // from the column to the end of the row
  };
  const Case cases[] = {
      {"F2 F7 0 Enter", 44, " 2.1E+11 "},
      {"F2 F7 5 Enter", 44, " 5 "},
      {"F2 F8 -2 Enter", 66, " 1 "},
      {"F2 F8 .25 Enter", 66, " .25 "},
      // The number is written over the echoed entry with no filler: typed
      // characters beyond its text stay, in the entry's colour 13.
      {"F2 F8 1.0000 Enter", 66, " 1 000"},
      {"F2 F7 200000000000 Enter", 44, " 2E+11 00000"},
  };
  for (const Case& c : cases) {
    const PlayResult run = Play(After(c.keys), FreshDirectory("insert-ea"));
    const std::string row = run.screen.Row(3);
    const std::string field = row.substr(c.column - 1, 15);
    EXPECT_EQ(field, RowWith(c.shown, {}).substr(0, 15)) << c.keys;
    // The 15-blank filler went before the entry, in the colour in force (9).
    EXPECT_EQ(run.screen.ColourRow(3).substr(c.column - 1, 15),
              std::string(c.shown.size(), 'd') + std::string(15 - c.shown.size(), '9'))
        << c.keys;
  }
}

}  // namespace
}  // namespace truss::testing
