#include "draw/primitives.h"

#include "base/real.h"

namespace truss {

namespace {

// Symbol sizes in pixels.
constexpr float kGap = 3;           // node to support symbol; node mark radius
constexpr float kStubEnd = 3 + 8;   // a support stub ends this far from the node
constexpr float kHalfCrossbar = 5;  // half a support crossbar; an arrow barb's reach
constexpr float kShaft = 18;        // a load arrow's shaft

constexpr int kBackground = 0;
constexpr int kCyan = 3;
constexpr int kLightGreen = 10;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;

// A symbol offset is added to the mapped pixel, never to the metres, and the sum
// is rounded to float like every stored result.
float Offset(float pixel, float offset) {
  return Store(static_cast<Extended>(pixel) + offset);
}

}  // namespace

void DrawBar(Console& console, const Viewport& view, float x1, float y1, float x2, float y2,
             int state) {
  int lineColour = kCyan;
  int pointColour = kLightRed;
  if (state == Selected) {
    lineColour = kLightRed;
  } else if (state == Erase) {
    lineColour = kBackground;
    pointColour = kBackground;
  }
  const float px1 = view.ToPixelX(x1);
  const float py1 = view.ToPixelY(y1);
  const float px2 = view.ToPixelX(x2);
  const float py2 = view.ToPixelY(y2);
  // The end dots go on after the line so that they stand out on it.
  console.DrawLine(px1, py1, px2, py2, lineColour);
  console.DrawPoint(px1, py1, pointColour);
  console.DrawPoint(px2, py2, pointColour);
}

void DrawNodeMark(Console& console, const Viewport& view, float x, float y, int state) {
  console.DrawCircle(view.ToPixelX(x), view.ToPixelY(y), kGap, state == 1 ? kYellow : kBackground);
}

void DrawSupportX(Console& console, const Viewport& view, float x, float y, float free) {
  const int colour = free == 0 ? kBrightWhite : kBackground;
  // Left of a node on the structure's left edge, right of every other node.
  const float d = x == 0 ? -1 : 1;
  const float px = view.ToPixelX(x);
  const float py = view.ToPixelY(y);
  const float stubStart = Offset(px, kGap * d);
  const float stubEnd = Offset(px, kStubEnd * d);
  console.DrawLine(stubStart, py, stubEnd, py, colour);
  console.DrawLine(stubEnd, Offset(py, -kHalfCrossbar), stubEnd, Offset(py, kHalfCrossbar), colour);
}

void DrawSupportY(Console& console, const Viewport& view, float x, float y, float free) {
  const int colour = free == 0 ? kBrightWhite : kBackground;
  // Below a node on the structure's bottom edge (down the screen), above every other.
  const float e = y == 0 ? 1 : -1;
  const float px = view.ToPixelX(x);
  const float py = view.ToPixelY(y);
  const float stubStart = Offset(py, kGap * e);
  const float stubEnd = Offset(py, kStubEnd * e);
  console.DrawLine(px, stubStart, px, stubEnd, colour);
  console.DrawLine(Offset(px, -kHalfCrossbar), stubEnd, Offset(px, kHalfCrossbar), stubEnd, colour);
}

void DrawLoadX(Console& console, const Viewport& view, float x, float y, float value) {
  // The arrow shows that a load is there; it points in +x whatever its sign.
  const int colour = value != 0 ? kLightGreen : kBackground;
  const float px = view.ToPixelX(x);
  const float py = view.ToPixelY(y);
  const float tx = Offset(px, kShaft);
  const float barbX = Offset(tx, -kHalfCrossbar);
  console.DrawLine(px, py, tx, py, colour);
  console.DrawLine(barbX, Offset(py, kHalfCrossbar), tx, py, colour);
  console.DrawLine(barbX, Offset(py, -kHalfCrossbar), tx, py, colour);
}

void DrawLoadY(Console& console, const Viewport& view, float x, float y, float value) {
  // Always up the screen (+y), whatever the load's sign.
  const int colour = value != 0 ? kLightGreen : kBackground;
  const float px = view.ToPixelX(x);
  const float py = view.ToPixelY(y);
  const float ty = Offset(py, -kShaft);
  const float barbY = Offset(ty, kHalfCrossbar);
  console.DrawLine(px, py, px, ty, colour);
  console.DrawLine(Offset(px, -kHalfCrossbar), barbY, px, ty, colour);
  console.DrawLine(Offset(px, kHalfCrossbar), barbY, px, ty, colour);
}

}  // namespace truss
