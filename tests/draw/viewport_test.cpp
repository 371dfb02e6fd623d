#include "draw/viewport.h"

#include <gtest/gtest.h>

#include <string>

#include "base/fault.h"

namespace truss {
namespace {

struct FitCase {
  const char* name;
  float length, height;
  float scale, extentX, extentY;
};

// One extent equals its argument, the other gains room; a missing extent leaves
// the scale to the other direction, and with none the default 15 x 8 frame is used.
TEST(ComputeViewportTest, FitsTheExtentIntoTheDrawingArea) {
  const FitCase cases[] = {
      {"15 x 8", 15, 8, 40, 15, 8},
      {"10 x 8: the width gains room", 10, 8, 40, 15, 8},
      {"30 x 4: the height gains room", 30, 4, 20, 30, 16},
      {"12.5 x 3", 12.5f, 3, 48, 12.5f, 320.0f / 48.0f},
      {"all bars at x = 0", 0, 4, 80, 7.5f, 4},
      {"all bars at y = 0", 30, 0, 20, 30, 16},
      {"no extent at all", 0, 0, 40, 15, 8},
      {"negative length, no height", -3, 0, 40, 15, 8},
      {"no length, negative height", 0, -1, 40, 15, 8},
      {"negative length beside a height", -3, 4, 80, 7.5f, 4},
  };
  for (const FitCase& c : cases) {
    const Viewport view = ComputeViewport(c.length, c.height);
    EXPECT_EQ(view.scale, c.scale) << c.name;
    EXPECT_EQ(view.extentX, c.extentX) << c.name;
    EXPECT_EQ(view.extentY, c.extentY) << c.name;
  }
}

// The extent's far corner is the top right of the drawing area in every fit, even
// where extentY is not a whole number of metres (each step rounded to float).
TEST(ComputeViewportTest, MapsTheCornersOfTheExtentToTheDrawingArea) {
  struct Case {
    const char* name;
    float length, height;
  };
  const Case cases[] = {{"15 x 8", 15, 8},      {"10 x 8", 10, 8}, {"30 x 4", 30, 4},
                        {"12.5 x 3", 12.5f, 3}, {"0 x 4", 0, 4},   {"30 x 0", 30, 0}};
  for (const Case& c : cases) {
    const Viewport view = ComputeViewport(c.length, c.height);
    EXPECT_EQ(view.ToPixelX(0), 20.0f) << c.name;
    EXPECT_EQ(view.ToPixelY(0), 450.0f) << c.name;
    EXPECT_EQ(view.ToPixelX(view.extentX), 620.0f) << c.name;
    EXPECT_EQ(view.ToPixelY(view.extentY), 130.0f) << c.name;
  }
}

TEST(ViewportTest, MapsMetresToPixels) {
  const Viewport view = ComputeViewport(15, 8);
  struct Case {
    float x, y, px, py;
  };
  const Case cases[] = {
      {0, 0, 20, 450},    {15, 8, 620, 130},    {7.5f, 4, 320, 290},
      {-1, -1, -20, 490}, {30, 16, 1220, -190},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.ToPixelX(c.x), c.px) << "x = " << c.x;
    EXPECT_EQ(view.ToPixelY(c.y), c.py) << "y = " << c.y;
  }
}

// The product scale * x is rounded to float before the margin is added or taken
// away: these points land one float step away from rounding the whole expression
// once.
TEST(ViewportTest, EachStepOfTheMappingIsRoundedToSinglePrecision) {
  const Viewport view = ComputeViewport(15, 8);  // 40 pixels a metre
  EXPECT_EQ(view.ToPixelX(0x1.4e3bccp-7f), 0x1.46872cp+4f);
  EXPECT_EQ(view.ToPixelX(0x1.5e9e1ap-6f), 0x1.4db22cp+4f);
  EXPECT_EQ(view.ToPixelY(0x1.694466p-4f), 0x1.be78d4p+8f);
  EXPECT_EQ(view.ToPixelY(0x1.d566cep-4f), 0x1.bd6a8p+8f);
}

// An extent too small for single precision overflows the scale: the program's
// own fault, never an infinite scale.
TEST(ComputeViewportTest, AScaleBeyondSinglePrecisionIsTheFaultOverflow) {
  struct Case {
    const char* name;
    float length, height;
  };
  const Case cases[] = {{"tiny length", 1E-38f, 1E-38f},
                        {"tiny length alone", 1E-38f, 0},
                        {"tiny height alone", 0, 1E-38f}};
  for (const Case& c : cases) {
    try {
      ComputeViewport(c.length, c.height);
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const Fault& fault) {
      EXPECT_EQ(std::string(fault.what()), "Overflow") << c.name;
    }
  }
}

TEST(ViewportTest, APixelBeyondSinglePrecisionIsTheFaultOverflow) {
  const Viewport view = ComputeViewport(1, 1);  // 320 pixels a metre
  try {
    view.ToPixelX(-3E38f);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(std::string(fault.what()), "Overflow");
  }
}

}  // namespace
}  // namespace truss
