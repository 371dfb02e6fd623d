#include "draw/primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fault.h"
#include "console/console.h"
#include "console/front_end.h"
#include "draw/viewport.h"
#include "support/key_list.h"

namespace truss {
namespace {

struct Pixel {
  int x, y, colour;
};

// A cleared screen and the 15 x 8 viewport: 40 pixels a metre, (0, 0) at pixel
// (20, 450), (7.5, 4) at (320, 290).
class PrimitivesTest : public ::testing::Test {
 protected:
  PrimitivesTest() : console(frontEnd) {
    console.OpenScreen();
    console.ClearScreen();
  }
  const Screen& screen() const { return console.GetScreen(); }
  bool Blank() const {
    for (auto p : screen().pixels)
      if (p != 0) return false;
    return true;
  }
  void ExpectPixels(const std::vector<Pixel>& pixels, const std::string& what) const {
    for (const Pixel& p : pixels)
      EXPECT_EQ(screen().Pixel(p.x, p.y), p.colour)
          << what << ": pixel (" << p.x << ", " << p.y << ")";
  }

  testing::KeyList frontEnd;  // no keys: the primitives read none
  Console console;
  Viewport view = ComputeViewport(15, 8);
};

// A bar from (0, 0) to (15, 8): pixel (20, 450) to (620, 130), through (320, 290).
TEST_F(PrimitivesTest, DrawBarColoursLineAndEndsByState) {
  struct Case {
    const char* name;
    int state;
    int line, point;
  };
  const Case cases[] = {
      {"Normal", Normal, 3, 12},
      {"Selected", Selected, 12, 12},
      {"state 3", 3, 3, 12},
      {"state -1", -1, 3, 12},
  };
  for (const Case& c : cases) {
    console.ClearScreen();
    DrawBar(console, view, 0, 0, 15, 8, c.state);
    ExpectPixels({{20, 450, c.point}, {620, 130, c.point}, {320, 290, c.line}, {170, 370, c.line}},
                 c.name);
  }
}

TEST_F(PrimitivesTest, DrawBarInAnyOtherStateDrawsExactlyLikeNormal) {
  DrawBar(console, view, 1, 2, 9.5f, 6.25f, Normal);
  const Screen normal = screen();
  for (int state : {3, 7, -1}) {
    console.ClearScreen();
    DrawBar(console, view, 1, 2, 9.5f, 6.25f, state);
    EXPECT_TRUE(screen().pixels == normal.pixels) << "state " << state;
  }
}

// Erasing removes the bar's own pixels, including the shared end dot of a
// neighbour, which stays black until something redraws it.
TEST_F(PrimitivesTest, EraseRemovesTheBarAndWhatItShared) {
  DrawBar(console, view, 0, 0, 15, 8, Normal);
  EXPECT_FALSE(Blank());
  DrawBar(console, view, 0, 0, 15, 8, Erase);
  EXPECT_TRUE(Blank());

  DrawBar(console, view, 0, 0, 7.5f, 4, Normal);   // (20, 450) to (320, 290)
  DrawBar(console, view, 7.5f, 4, 15, 4, Normal);  // (320, 290) to (620, 290)
  ExpectPixels({{320, 290, 12}, {470, 290, 3}, {170, 370, 3}}, "two bars meeting");
  DrawBar(console, view, 7.5f, 4, 15, 4, Erase);
  ExpectPixels({{320, 290, 0}, {470, 290, 0}, {620, 290, 0}, {170, 370, 3}, {20, 450, 12}},
               "second bar erased");
}

// A later bar that shares an end draws its line over the earlier end dot and then
// its own dot again: the shared end stays light red.
TEST_F(PrimitivesTest, SharedEndsStayLightRed) {
  DrawBar(console, view, 0, 0, 7.5f, 4, Normal);
  DrawBar(console, view, 15, 0, 7.5f, 4, Normal);  // ends on the first bar's second end
  ExpectPixels({{320, 290, 12}, {20, 450, 12}, {620, 450, 12}, {470, 370, 3}}, "shared end");
  DrawBar(console, view, 0, 0, 7.5f, 4, Selected);
  ExpectPixels({{170, 370, 12}, {320, 290, 12}, {470, 370, 3}}, "first bar selected");
}

TEST_F(PrimitivesTest, NodeMarkIsARadiusThreeCircle) {
  DrawNodeMark(console, view, 7.5f, 4, 1);
  ExpectPixels({{323, 290, 14},
                {317, 290, 14},
                {320, 287, 14},
                {320, 293, 14},
                {320, 290, 0},
                {324, 290, 0},
                {322, 290, 0}},
               "mark drawn");
  for (int state : {0, 2}) {
    DrawNodeMark(console, view, 7.5f, 4, 1);
    DrawNodeMark(console, view, 7.5f, 4, state);
    EXPECT_TRUE(Blank()) << "mark removed with state " << state;
  }
}

// The x support stands left of a node at x = 0 exactly and right of any other,
// however close; the y support below a node at y = 0 exactly and above any other.
TEST_F(PrimitivesTest, SupportSymbolsSideByExactZero) {
  struct Case {
    const char* name;
    bool inX;
    float x, y;
    std::vector<Pixel> drawn;  // the symbol, colour 15
    std::vector<Pixel> clear;  // the node and the other side stay 0
  };
  const Case cases[] = {
      {"x support at x = 0",
       true,
       0,
       4,
       {{17, 290, 15}, {13, 290, 15}, {9, 290, 15}, {9, 285, 15}, {9, 295, 15}},
       {{23, 290, 0}, {31, 290, 0}, {20, 290, 0}}},
      {"x support at x = 0.001",
       true,
       0.001f,
       4,
       {{23, 290, 15}, {27, 290, 15}, {31, 290, 15}, {31, 285, 15}, {31, 295, 15}},
       {{17, 290, 0}, {9, 290, 0}, {20, 290, 0}}},
      {"x support at x = 7.5",
       true,
       7.5f,
       0,
       {{323, 450, 15}, {331, 450, 15}, {331, 445, 15}, {331, 455, 15}},
       {{317, 450, 0}, {309, 450, 0}}},
      {"y support at y = 0",
       false,
       7.5f,
       0,
       {{320, 453, 15}, {320, 461, 15}, {315, 461, 15}, {325, 461, 15}},
       {{320, 447, 0}, {320, 439, 0}, {320, 450, 0}}},
      {"y support at y = 0.001",
       false,
       7.5f,
       0.001f,
       {{320, 447, 15}, {320, 439, 15}, {315, 439, 15}, {325, 439, 15}},
       {{320, 453, 0}, {320, 461, 0}}},
      {"y support at y = 4",
       false,
       0,
       4,
       {{20, 287, 15}, {20, 279, 15}, {15, 279, 15}, {25, 279, 15}},
       {{20, 293, 0}, {20, 301, 0}}},
  };
  for (const Case& c : cases) {
    console.ClearScreen();
    if (c.inX) {
      DrawSupportX(console, view, c.x, c.y, 0);
    } else {
      DrawSupportY(console, view, c.x, c.y, 0);
    }
    ExpectPixels(c.drawn, c.name);
    ExpectPixels(c.clear, c.name);
    // A free flag (1, or anything but 0) draws the same symbol in colour 0.
    for (float free : {1.0f, 2.0f}) {
      if (c.inX) {
        DrawSupportX(console, view, c.x, c.y, 0);
        DrawSupportX(console, view, c.x, c.y, free);
      } else {
        DrawSupportY(console, view, c.x, c.y, 0);
        DrawSupportY(console, view, c.x, c.y, free);
      }
      EXPECT_TRUE(Blank()) << c.name << ": removed with flag " << free;
    }
  }
}

// Arrows mark that a load is there: both point in the positive direction whatever
// the sign, and a value of 0 removes them.
TEST_F(PrimitivesTest, LoadArrowsPointPositiveWhateverTheSign) {
  struct Case {
    const char* name;
    bool inX;
    std::vector<Pixel> drawn;
  };
  const Case cases[] = {
      {"load in x",
       true,
       {{320, 290, 10},
        {329, 290, 10},
        {338, 290, 10},
        {333, 295, 10},
        {335, 293, 10},
        {333, 285, 10},
        {335, 287, 10},
        {339, 290, 0},
        {319, 290, 0}}},
      {"load in y",
       false,
       {{320, 290, 10},
        {320, 281, 10},
        {320, 272, 10},
        {315, 277, 10},
        {317, 275, 10},
        {325, 277, 10},
        {323, 275, 10},
        {320, 271, 0},
        {320, 291, 0}}},
  };
  for (const Case& c : cases) {
    auto draw = [&](float value) {
      if (c.inX) {
        DrawLoadX(console, view, 7.5f, 4, value);
      } else {
        DrawLoadY(console, view, 7.5f, 4, value);
      }
    };
    console.ClearScreen();
    draw(5);
    ExpectPixels(c.drawn, c.name);
    const Screen positive = screen();
    for (float value : {-5.0f, 1E-30f, -1E+30f}) {
      console.ClearScreen();
      draw(value);
      EXPECT_TRUE(screen().pixels == positive.pixels) << c.name << ": value " << value;
    }
    draw(0);
    EXPECT_TRUE(Blank()) << c.name << ": removed by value 0";
  }
}

// Removing a symbol takes only its own pixels: a bar it crossed keeps the rest.
TEST_F(PrimitivesTest, RemovingASymbolTakesOnlyItsOwnPixels) {
  DrawBar(console, view, 0, 4, 15, 4, Normal);  // along row 290
  DrawLoadX(console, view, 7.5f, 4, 1);
  ExpectPixels({{330, 290, 10}}, "arrow over the bar");
  DrawLoadX(console, view, 7.5f, 4, 0);
  ExpectPixels({{330, 290, 0}, {320, 290, 0}, {319, 290, 3}, {339, 290, 3}, {20, 290, 12}},
               "arrow removed");
}

// Offsets are added to the mapped pixel: a symbol is the same size at any scale.
TEST_F(PrimitivesTest, SymbolSizeDoesNotDependOnTheScale) {
  const Viewport wide = ComputeViewport(300, 160);  // 2 pixels a metre
  DrawSupportY(console, wide, 150, 80, 0);          // pixel (320, 290)
  ExpectPixels({{320, 287, 15}, {320, 279, 15}, {315, 279, 15}, {325, 279, 15}, {320, 278, 0}},
               "support at 2 pixels a metre");
}

}  // namespace
}  // namespace truss
