// The console's pixel drawing: lines, points and circle outlines from real
// coordinates, rounded half to even and clipped, whatever the coordinates.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "console/console_font.h"
#include "support/console_fixture.h"
#include "support/key_list.h"

namespace truss {
namespace {

using testing::ConsoleTest;

// ---- drawing ----

struct PixelCase {
  const char* name;
  double x1, y1, x2, y2;
  std::set<std::pair<int, int>> pixels;
};

TEST_F(ConsoleTest, LinesAndPointsRoundAndClip) {
  const double huge = 1E30;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const PixelCase cases[] = {
      // Exact y 0.5 and 1.5 at x 1 and 3: the ties stay on the row before.
      {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"shallow reversed", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"steep", 5, 5, 6, 8, {{5, 5}, {5, 6}, {6, 7}, {6, 8}}},
      {"steep reversed", 6, 8, 5, 5, {{5, 5}, {5, 6}, {6, 7}, {6, 8}}},
      {"a point", 3, 3, 3, 3, {{3, 3}}},
      {"diagonal", 2, 5, 5, 2, {{2, 5}, {3, 4}, {4, 3}, {5, 2}}},
      // 2.5 to 2 and 3.5 to 4: halves to even.
      {"rounded ends", 2.5, 3.5, 5.5, 3.5, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},
      {"negative halves", -0.5, -0.5, 1.4, 0.5, {{0, 0}, {1, 0}}},
      {"clipped at the left", -10, 5, 2, 5, {{0, 5}, {1, 5}, {2, 5}}},
      {"clipped at the bottom right", 637, 477, 645, 485, {{637, 477}, {638, 478}, {639, 479}}},
      {"off the screen", -100, -100, -10, -50, {}},
      {"far off", -huge, -huge, -huge, huge, {}},
      {"not a number", nan, 0, 10, 10, {}},
      {"not a number at the end", 0, 0, 10, nan, {}},
      {"infinite", -inf, 5, inf, 5, {}},
  };
  for (const PixelCase& c : cases) {
    console.ClearScreen();
    console.DrawLine(c.x1, c.y1, c.x2, c.y2, 11);
    EXPECT_EQ(Lit(), c.pixels) << c.name;
    for (const auto& [x, y] : c.pixels) EXPECT_EQ(screen().Pixel(x, y), 11) << c.name;
  }
}

TEST_F(ConsoleTest, LinesWithFarEndsCrossTheScreen) {
  const double huge = 1E30;
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
  };
  std::vector<Case> cases = {
      {"horizontal", -huge, 240, huge, 240, {}},
      {"vertical", 100, huge, 100, -huge, {}},
      {"diagonal", -huge, -huge, huge, huge, {}},
      {"from the screen out", 10, 10, huge, huge, {}},
      {"beyond the int range", -3E9, 7, 5E9, 7, {}},
      {"the largest doubles", -DBL_MAX, 100, DBL_MAX, 100, {}},
  };
  for (int x = 0; x < 640; ++x) cases[0].pixels.insert({x, 240});
  for (int y = 0; y < 480; ++y) cases[1].pixels.insert({100, y});
  for (int i = 0; i < 480; ++i) cases[2].pixels.insert({i, i});
  for (int i = 10; i < 480; ++i) cases[3].pixels.insert({i, i});
  for (int x = 0; x < 640; ++x) cases[4].pixels.insert({x, 7});
  for (int x = 0; x < 640; ++x) cases[5].pixels.insert({x, 100});
  for (const Case& c : cases) {
    console.ClearScreen();
    console.DrawLine(c.x1, c.y1, c.x2, c.y2, 2);
    EXPECT_EQ(Lit(), c.pixels) << c.name;
  }
}

// Lines between whole-number ends on the screen: one pixel for each step
// along the longer axis, each within half a pixel of the true line, both ends
// drawn, and the same pixels in both directions.
TEST_F(ConsoleTest, LinesFollowTheTrueLine) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> xs(0, 639), ys(0, 479);
  for (int trial = 0; trial < 300; ++trial) {
    const int x1 = xs(random), y1 = ys(random), x2 = xs(random), y2 = ys(random);
    console.ClearScreen();
    console.DrawLine(x1, y1, x2, y2, 9);
    const Pixels forward = Lit();
    console.ClearScreen();
    console.DrawLine(x2, y2, x1, y1, 9);
    ASSERT_EQ(Lit(), forward) << x1 << "," << y1 << " " << x2 << "," << y2;
    ASSERT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    ASSERT_EQ(static_cast<int>(forward.size()), std::max(dx, dy) + 1);
    if (dx == 0 && dy == 0) continue;
    for (const auto& [x, y] : forward) {
      // Distance along the shorter axis from the true line.
      const double off = dx >= dy ? std::fabs(y - (y1 + double(y2 - y1) * (x - x1) / (x2 - x1)))
                                  : std::fabs(x - (x1 + double(x2 - x1) * (y - y1) / (y2 - y1)));
      ASSERT_LE(off, 0.5) << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
    }
  }
}

// A line reaching far beyond the screen still passes, on the screen, within a
// pixel of where it truly runs: one pixel in each column.
TEST_F(ConsoleTest, ClippedLinesStayOnTheirCourse) {
  const struct {
    double x1, y1, x2, y2;
  } cases[] = {{-3000, 100, 3000, 300}, {-1E7, -5E6, 1E7, 5E6 + 480}, {700, -40000, -60, 40000}};
  for (const auto& c : cases) {
    console.ClearScreen();
    console.DrawLine(c.x1, c.y1, c.x2, c.y2, 4);
    const Pixels lit = Lit();
    ASSERT_FALSE(lit.empty()) << c.x1 << "," << c.y1;
    for (const auto& [x, y] : lit) {
      const bool shallow = std::fabs(c.x2 - c.x1) >= std::fabs(c.y2 - c.y1);
      const double off = shallow
                             ? std::fabs(y - (c.y1 + (c.y2 - c.y1) * (x - c.x1) / (c.x2 - c.x1)))
                             : std::fabs(x - (c.x1 + (c.x2 - c.x1) * (y - c.y1) / (c.y2 - c.y1)));
      EXPECT_LE(off, 1.0) << c.x1 << "," << c.y1 << " at " << x << "," << y;
    }
  }
}

// The pixels of the whole line between the rounded ends, stepped end to end from
// its lower end along the longer axis with no clipping: the reference for lines
// that reach off the screen.
std::set<std::pair<int, int>> WholeLinePixels(long long x0, long long y0, long long x1,
                                              long long y1) {
  std::set<std::pair<int, int>> pixels;
  auto keep = [&](long long x, long long y) {
    if (x >= 0 && x < Screen::kWidth && y >= 0 && y < Screen::kHeight) pixels.insert({x, y});
  };
  const bool shallow = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
  if (!shallow) {
    std::swap(x0, y0);
    std::swap(x1, y1);
  }
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const long long dx = x1 - x0, dy = std::llabs(y1 - y0), step = y1 >= y0 ? 1 : -1;
  long long error = 2 * dy - dx;
  for (long long x = x0, y = y0; x <= x1; ++x) {
    shallow ? keep(x, y) : keep(y, x);
    if (error > 0) {
      y += step;
      error -= 2 * dx;
    }
    error += 2 * dy;
  }
  return pixels;
}

// A line with ends far off the screen shows on it exactly the pixels of the whole
// line, not of a piece cut near the screen with its ends rounded again.
TEST_F(ConsoleTest, LinesReachingOffTheScreenKeepTheWholeLinesPixels) {
  struct Case {
    long long x1, y1, x2, y2;
  };
  std::vector<Case> cases = {
      {-14259, -17761, 13834, 16605}, {2836, 6932, -7939, -18830}, {-2127, 10951, 2628, -11656},
      {-5000, 239, 5639, 241},        {-300000, 1, 300639, 478},   {319, -900001, 321, 900480},
  };
  std::mt19937 random(2024);
  std::uniform_int_distribution<long long> far(-40000, 40640);
  for (int i = 0; i < 200; ++i)
    cases.push_back({far(random), far(random), far(random), far(random)});
  for (const Case& c : cases) {
    console.ClearScreen();
    // Whole numbers of at most seven digits: exact as doubles.
    console.DrawLine(static_cast<double>(c.x1), static_cast<double>(c.y1),
                     static_cast<double>(c.x2), static_cast<double>(c.y2), 4);
    ASSERT_EQ(Lit(), WholeLinePixels(c.x1, c.y1, c.x2, c.y2))
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(ConsoleTest, PointsRoundHalvesToEven) {
  const struct {
    double x, y;
    std::set<std::pair<int, int>> pixels;
  } cases[] = {
      {2.5, 3.5, {{2, 4}}}, {1.5, 0.5, {{2, 0}}},
      {-0.5, 0, {{0, 0}}},  {639.4, 479.4, {{639, 479}}},
      {639.5, 0, {}},       {0, -0.6, {}},
      {1E30, 1E30, {}},     {std::numeric_limits<double>::quiet_NaN(), 5, {}},
      {-1E300, -1E300, {}},
  };
  for (const auto& c : cases) {
    console.ClearScreen();
    console.DrawPoint(c.x, c.y, 6);
    EXPECT_EQ(Lit(), c.pixels) << c.x << "," << c.y;
  }
}

TEST_F(ConsoleTest, CircleOutlines) {
  const double huge = 1E30;
  const struct {
    const char* name;
    double x, y, radius;
    std::set<std::pair<int, int>> pixels;
  } cases[] = {
      {"radius 3",
       10,
       10,
       3,
       {{10, 13},
        {10, 7},
        {13, 10},
        {7, 10},
        {11, 13},
        {9, 13},
        {11, 7},
        {9, 7},
        {13, 11},
        {13, 9},
        {7, 11},
        {7, 9},
        {12, 12},
        {8, 12},
        {12, 8},
        {8, 8}}},
      {"rounded centre and radius",
       10.5,
       9.5,
       2.5,
       {{10, 12},
        {10, 8},
        {12, 10},
        {8, 10},
        {11, 12},
        {9, 12},
        {11, 8},
        {9, 8},
        {12, 11},
        {12, 9},
        {8, 11},
        {8, 9}}},
      {"radius 0", 5, 5, 0, {{5, 5}}},
      {"clipped at the corner", 0, 0, 3, {{0, 3}, {3, 0}, {1, 3}, {3, 1}, {2, 2}}},
      {"negative radius", 50, 50, -3, {}},
      {"far off", huge, huge, 3, {}},
      {"around the whole screen", 320, 240, huge, {}},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 5, 3, {}},
      {"infinite radius", 5, 5, std::numeric_limits<double>::infinity(), {}},
  };
  for (const auto& c : cases) {
    console.ClearScreen();
    console.DrawCircle(c.x, c.y, c.radius, 14);
    EXPECT_EQ(Lit(), c.pixels) << c.name;
  }
}

// A circle far larger than the screen: the part of its outline that crosses
// the screen, each pixel within a pixel of the true circle.
TEST_F(ConsoleTest, ALargeCircleCrossingTheScreen) {
  const double cx = 320, cy = -500000, r = 500240;
  console.DrawCircle(cx, cy, r, 5);
  const Pixels lit = Lit();
  EXPECT_TRUE(lit.count({320, 240}));
  EXPECT_GE(lit.size(), 640u);
  for (const auto& [x, y] : lit) {
    EXPECT_LE(std::fabs(std::hypot(x - cx, y - cy) - r), 1.0) << x << "," << y;
  }
}

TEST_F(ConsoleTest, ColoursOutsideTheSixteenAreMasked) {
  console.DrawPoint(1, 1, 17);
  console.DrawPoint(2, 2, 16);
  EXPECT_EQ(screen().Pixel(1, 1), 1);
  EXPECT_EQ(screen().Pixel(2, 2), 0);
  console.SetTextColour(28);
  console.WriteText("a", Sep::Join);
  EXPECT_EQ(screen().CellColour(1, 1), 12);
}

}  // namespace
}  // namespace truss
