// The node editor through whole-program runs: the example structure loaded from a
// file (two bars, node 1 fixed in x and y, node 3 in y, -1000 in y at node 2), then
// F10 from the bar editor.  Pictures are compared with the same primitives drawn
// in a known order on a screen of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/fault.h"
#include "console/console.h"
#include "console/front_end.h"
#include "draw/primitives.h"
#include "draw/viewport.h"
#include "support/example_file.h"
#include "support/key_list.h"
#include "support/play.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using testing::FreshDirectory;
using testing::Play;
using testing::PlayResult;
using testing::ReadFile;
using truss::testing::kExampleFile;

// The loader fits the viewport to the largest x and y.
const Viewport kView = ComputeViewport(8, 3);
struct Place {
  float x, y;
};
const Place kNode[] = {{0, 0}, {0, 0}, {4, 3}, {8, 0}};  // nodes 1..3

// The picture a sequence of drawing calls gives on a cleared screen.
Screen Drawn(const std::function<void(Console&)>& draw) {
  testing::KeyList keys;
  Console console(keys);
  console.OpenScreen();
  console.ClearScreen();
  draw(console);
  return console.GetScreen();
}

void Bars(Console& c) {
  DrawBar(c, kView, 0, 0, 4, 3, Normal);
  DrawBar(c, kView, 4, 3, 8, 0, Normal);
}

// The drawing below the text rows 1 to 4 (pixel rows 64 on) equals `expected`.
::testing::AssertionResult SameDrawing(const Screen& actual, const Screen& expected) {
  for (int y = 64; y < Screen::kHeight; ++y)
    for (int x = 0; x < Screen::kWidth; ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(actual.Pixel(x, y)) << ", expected "
               << int(expected.Pixel(x, y));
  return ::testing::AssertionSuccess();
}

const std::string kRow3 =
    "Pocet uzlu:      Aktivni uzel:          x:                   y:              ";
const std::string kRow4 =
    "F6-refresh                             Fx:                  Fy:              ";

// `row` with each text put in from its column (counted from 1).
std::string Overlay(std::string row, std::initializer_list<std::pair<int, std::string>> items) {
  for (const auto& [column, text] : items) row.replace(column - 1, text.size(), text);
  return row;
}

class NodeEditorTest : public ::testing::Test {
 protected:
  NodeEditorTest() : dir(FreshDirectory("node-editor")) {
    std::ofstream(dir / "ex.kce", std::ios::binary) << kExampleFile;
  }
  // The keys after the node editor has opened.
  PlayResult Run(const std::string& keys) { return Play("F4 ex Enter F10 " + keys, dir); }

  fs::path dir;
};

// What the file's supports and loads draw as the node editor opens: the bars,
// the x and y lists, the loads, then the mark of node 1.
void OpeningDrawing(Console& c) {
  Bars(c);
  DrawSupportX(c, kView, 0, 0, 0);
  DrawSupportY(c, kView, 0, 0, 0);
  DrawSupportY(c, kView, 8, 0, 0);
  DrawLoadY(c, kView, 4, 3, 1);
  DrawNodeMark(c, kView, 0, 0, 1);
}

TEST_F(NodeEditorTest, OpensWithItsRowsAndTheFileSupportsAndLoadsDrawn) {
  const PlayResult run = Run("");
  EXPECT_EQ("end: keys used up", run.EndLine());
  const Screen& s = run.screen;
  EXPECT_EQ("X,Y-podpoda ve smeru x,y    CTRL+X,Y-sila ve smeru x,y      F10-dalsi  F12-konec",
            s.Row(1));
  EXPECT_EQ(std::string(80, '9'), s.ColourRow(1));
  // The label rows (77 characters) with the values in the number text form.
  EXPECT_EQ(Overlay(kRow3, {{13, " 3 "}, {32, " 1 "}, {44, " 0 "}, {66, " 0 "}}),
            s.Row(3).substr(0, 77));
  EXPECT_EQ(Overlay(kRow4, {{44, " 0 "}, {66, " 0 "}}), s.Row(4).substr(0, 77));
  // Labels in 10, values in 12.
  EXPECT_EQ(Overlay(std::string(77, 'a'), {{13, "ccc"}, {32, "ccc"}, {44, "ccc"}, {66, "ccc"}}),
            s.ColourRow(3).substr(0, 77));
  EXPECT_EQ(Overlay(std::string(77, 'a'), {{44, "ccc"}, {66, "ccc"}}),
            s.ColourRow(4).substr(0, 77));
  EXPECT_TRUE(SameDrawing(s, Drawn(OpeningDrawing)));
}

TEST_F(NodeEditorTest, SteppingStopsAtTheFirstAndLastNode) {
  struct Case {
    const char* keys;
    int node;
    const char* fields;  // the four values as the rows show them
  } cases[] = {
      {"Down", 1, " 0  0  0  0 "},
      {"Left Left", 1, " 0  0  0  0 "},
      {"Up", 2, " 1  1  0 -1000 "},
      {"Right Up Up Up", 3, " 1  0  0  0 "},
      {"Up Up Up Down", 2, " 1  1  0 -1000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const Screen s = Run(c.keys).screen;
    EXPECT_EQ(Overlay("   ", {{2, std::to_string(c.node)}}), s.Row(3).substr(31, 3));
    EXPECT_EQ("ddd", s.ColourRow(3).substr(31, 3)) << "the node number just changed";
    const std::string shown = s.Row(3).substr(43, 3) + s.Row(3).substr(65, 3) +
                              s.Row(4).substr(43, 3) + s.Row(4).substr(65, 6);
    std::string expected = c.fields;
    expected.resize(shown.size(), ' ');
    EXPECT_EQ(expected, shown);
    // Every field blanked (12 blanks in colour 13) and rewritten in colour 12.
    EXPECT_EQ('c', s.ColourRow(3)[44]);
    EXPECT_EQ('d', s.ColourRow(3)[43 + 11]);
    EXPECT_EQ('d', s.ColourRow(4)[65 + 11]);
    // The mark stands at the active node alone.
    const Place at = kNode[c.node];
    const Screen mark = Drawn([&](Console& k) { DrawNodeMark(k, kView, at.x, at.y, 1); });
    int misplaced = 0;
    for (int i = 64 * Screen::kWidth; i < Screen::kWidth * Screen::kHeight; ++i) {
      if ((mark.pixels[i] == 14) != (s.pixels[i] == 14)) ++misplaced;
    }
    EXPECT_EQ(0, misplaced) << "pixels where the mark and colour 14 disagree";
  }
}

TEST_F(NodeEditorTest, ToggledSupportsShowTheirFlagAndSymbol) {
  // Node 2 (4, 3) starts free in x: "x" fixes it, a second "x" frees it again and
  // removes the symbol, taking the bar pixels under it until F6.
  const Screen once = Run("Up x").screen;
  EXPECT_EQ(" 0 ", once.Row(3).substr(43, 3));
  EXPECT_EQ("ddd", once.ColourRow(3).substr(43, 3));
  EXPECT_TRUE(SameDrawing(once, Drawn([](Console& c) {
                            OpeningDrawing(c);
                            DrawNodeMark(c, kView, 0, 0, 0);
                            DrawNodeMark(c, kView, 4, 3, 1);
                            DrawSupportX(c, kView, 4, 3, 0);
                          })));

  const Screen twice = Run("Up X x").screen;
  EXPECT_EQ(" 1 ", twice.Row(3).substr(43, 3));
  const Screen freed = Drawn([](Console& c) {
    OpeningDrawing(c);
    DrawNodeMark(c, kView, 0, 0, 0);
    DrawNodeMark(c, kView, 4, 3, 1);
    DrawSupportX(c, kView, 4, 3, 0);
    DrawSupportX(c, kView, 4, 3, 1);
  });
  EXPECT_TRUE(SameDrawing(twice, freed));
  EXPECT_FALSE(SameDrawing(freed, Drawn([](Console& c) {
                             OpeningDrawing(c);
                             DrawNodeMark(c, kView, 0, 0, 0);
                             DrawNodeMark(c, kView, 4, 3, 1);
                           })))
      << "the removed symbol takes pixels of the bars with it";

  // "y" frees node 1 in y ("Y" alike); the x support stays.
  for (const char* key : {"y", "Y"}) {
    SCOPED_TRACE(key);
    const Screen s = Run(key).screen;
    EXPECT_EQ(" 0 ", s.Row(3).substr(43, 3));
    EXPECT_EQ(" 1 ", s.Row(3).substr(65, 3));
  }
}

TEST_F(NodeEditorTest, LoadsAreTypedIntoTheirFieldAndDrawnWhateverTheSign) {
  const Screen negative = Run("Up Ctrl+X -5 Enter").screen;
  EXPECT_EQ("-5 ", negative.Row(4).substr(43, 3));
  EXPECT_EQ("ddd", negative.ColourRow(4).substr(43, 3));
  const Screen positive = Run("Up Ctrl+X 5 Enter").screen;
  EXPECT_EQ(" 5 ", positive.Row(4).substr(43, 3));
  EXPECT_TRUE(SameDrawing(negative, positive)) << "the arrow does not depend on the sign";
  EXPECT_TRUE(SameDrawing(positive, Drawn([](Console& c) {
                            OpeningDrawing(c);
                            DrawNodeMark(c, kView, 0, 0, 0);
                            DrawNodeMark(c, kView, 4, 3, 1);
                            DrawLoadX(c, kView, 4, 3, 5);
                          })));

  // A load of 0 removes the arrow, and the save writes no entry for it.
  const PlayResult removed = Run("Up Ctrl+Y 0 Enter Ctrl+S out Enter");
  EXPECT_EQ(" 0 ", removed.screen.Row(4).substr(65, 3));
  EXPECT_EQ(
      " 2.1E+11 \r\n 1 \r\n 2 \r\n 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n 4 , 3 , 8 , 0 , 2.1E+11 , 1 "
      "\r\n"
      " 1 \r\n 1 \r\n 1 \r\n 2 \r\n 1 \r\n 3 \r\n 0 \r\n 0 \r\n",
      ReadFile(dir / "out.kce"));
}

TEST_F(NodeEditorTest, FillersAndTypedLoadsTakeTheColourInForce) {
  // A load typed longer than the 12-blank filler keeps its tail on the row: the
  // typing starts in the field, in the colour in force, which is 12 after the
  // screen was built or a move, 13 after a change and 3 after a save; the filler
  // before a new value is in that colour too, the value in 13.
  struct Case {
    const char* before;
    char colour;
  } cases[] = {{"", 'c'}, {"Up", 'c'}, {"y", 'd'}, {"Ctrl+S zz Enter", '3'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string before = c.before;
    const Screen x = Run(before + " Ctrl+X 0000000000000005 Enter").screen;
    EXPECT_EQ(" 5          0005", x.Row(4).substr(43, 16));
    EXPECT_EQ("ddd" + std::string(13, c.colour), x.ColourRow(4).substr(43, 16));
    const Screen y = Run(before + " Ctrl+Y 00000000000007 Enter").screen;
    EXPECT_EQ(" 7          07", y.Row(4).substr(65, 14));
    EXPECT_EQ("ddd" + std::string(11, c.colour), y.ColourRow(4).substr(65, 14));
    const Screen toggled = Run(before + " x").screen;
    EXPECT_EQ("ddd" + std::string(9, c.colour), toggled.ColourRow(3).substr(43, 12));
  }

  // A refused entry is the line input's: "Redo from start" below the field, the
  // empty prompt on the next row, and the number typed there is the load.
  const Screen redo = Run("Ctrl+X 12abc Enter -7.5 Enter").screen;
  EXPECT_EQ("-7.5 " + std::string(7, ' '), redo.Row(4).substr(43, 12));
  EXPECT_EQ("Redo from start" + std::string(65, ' '), redo.Row(5));
  EXPECT_EQ("-7.5" + std::string(76, ' '), redo.Row(6));
}

TEST_F(NodeEditorTest, F6DrawsTheSupportsOverTheArrows) {
  // At node 2 (4, 3) the x arrow and the x support both stand right of the node,
  // the y arrow and the y support both above it: F6 draws the arrows first.
  const Screen s = Run("Up x y Ctrl+X 5 Enter Ctrl+Y 5 Enter F6").screen;
  EXPECT_TRUE(SameDrawing(s, Drawn([](Console& c) {
                            OpeningDrawing(c);
                            DrawNodeMark(c, kView, 0, 0, 0);
                            DrawNodeMark(c, kView, 4, 3, 1);
                            DrawSupportX(c, kView, 4, 3, 0);
                            DrawSupportY(c, kView, 4, 3, 0);
                            DrawLoadX(c, kView, 4, 3, 5);
                            DrawLoadY(c, kView, 4, 3, 5);
                            // F6
                            Bars(c);
                            DrawSupportX(c, kView, 0, 0, 0);
                            DrawSupportY(c, kView, 0, 0, 0);
                            DrawLoadX(c, kView, 4, 3, 1);
                            DrawLoadY(c, kView, 4, 3, 1);
                            DrawSupportX(c, kView, 4, 3, 0);
                            DrawSupportY(c, kView, 4, 3, 0);
                            DrawSupportY(c, kView, 8, 0, 0);
                          })));
}

TEST_F(NodeEditorTest, F6RedrawsExactlyTheFixedDirectionsAndTheNonzeroLoads) {
  // Node 1 freed in x, node 2 fixed in x and its y load removed, node 3 loaded in x;
  // then F6 draws the bars and the symbols from the tables, node by node.
  const PlayResult run = Run("x Up x Ctrl+Y 0 Enter Up Ctrl+X 250 Enter F6 Ctrl+S out Enter");
  EXPECT_TRUE(SameDrawing(run.screen, Drawn([](Console& c) {
                            OpeningDrawing(c);
                            DrawSupportX(c, kView, 0, 0, 1);
                            DrawNodeMark(c, kView, 0, 0, 0);
                            DrawNodeMark(c, kView, 4, 3, 1);
                            DrawSupportX(c, kView, 4, 3, 0);
                            DrawLoadY(c, kView, 4, 3, 0);
                            DrawNodeMark(c, kView, 4, 3, 0);
                            DrawNodeMark(c, kView, 8, 0, 1);
                            DrawLoadX(c, kView, 8, 0, 250);
                            // F6
                            Bars(c);
                            DrawSupportY(c, kView, 0, 0, 0);
                            DrawSupportX(c, kView, 4, 3, 0);
                            DrawLoadX(c, kView, 8, 0, 1);
                            DrawSupportY(c, kView, 8, 0, 0);
                          })));
  // The file: x-fixed nodes, y-fixed nodes, then the loads node by node.
  EXPECT_EQ(
      " 2.1E+11 \r\n 1 \r\n 2 \r\n 0 , 0 , 4 , 3 , 2.1E+11 , 1 \r\n 4 , 3 , 8 , 0 , 2.1E+11 , 1 "
      "\r\n"
      " 1 \r\n 1 \r\n 2 \r\n 2 \r\n 1 \r\n 3 \r\n 1 \r\n 0 \r\nx, 3 , 250 \r\n",
      ReadFile(dir / "out.kce"));
  EXPECT_EQ("end: keys used up", run.EndLine());
}

TEST_F(NodeEditorTest, F12EndsWithoutSavingAndF10GoesOn) {
  const PlayResult ended = Run("x F12");
  EXPECT_EQ("end: program ended", ended.EndLine());
  EXPECT_EQ(kExampleFile, ReadFile(dir / "ex.kce"));
  // The example is a mechanism: F10 reaches the solution, which reports it.
  const PlayResult solved = Run("F10");
  EXPECT_EQ("end: program ended", solved.EndLine());
}

}  // namespace
}  // namespace truss
