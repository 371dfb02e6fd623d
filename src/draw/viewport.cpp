#include "draw/viewport.h"

#include "base/real.h"

namespace truss {

namespace {

// The drawing area and its place on the screen, in pixels.
constexpr float kAreaWidth = 600;
constexpr float kAreaHeight = 320;
constexpr float kLeftMargin = 20;
constexpr float kScreenHeight = 480;
constexpr float kBottomMargin = 30;

// The extent a new structure gets when nothing fits it.
constexpr float kDefaultLength = 15;
constexpr float kDefaultHeight = 8;

}  // namespace

// Each operation is rounded to float when stored, so a bar end, a circle centre and
// a symbol corner at the same point always land on the same pixel.
float Viewport::ToPixelX(float x) const {
  const float scaled = Store(static_cast<Extended>(scale) * x);
  return Store(static_cast<Extended>(scaled) + kLeftMargin);
}

float Viewport::ToPixelY(float y) const {
  const float bottom = Store(static_cast<Extended>(kScreenHeight) - kBottomMargin);
  const float scaled = Store(static_cast<Extended>(scale) * y);
  return Store(static_cast<Extended>(bottom) - scaled);
}

Viewport ComputeViewport(float length, float height) {
  // A structure whose bars all lie on x = 0 (or y = 0), or a file without bars,
  // has no extent in that direction: the other direction alone sets the scale.
  // With no extent at all the new structure's default frame is used.
  const bool hasLength = length > 0;
  const bool hasHeight = height > 0;
  if (!hasLength && !hasHeight) {
    length = kDefaultLength;
    height = kDefaultHeight;
  }
  float scale;
  if (hasLength && !hasHeight) {
    scale = Store(Quotient(kAreaWidth, length));
  } else if (!hasLength && hasHeight) {
    scale = Store(Quotient(kAreaHeight, height));
  } else {
    const float sx = Store(Quotient(kAreaWidth, length));
    const float sy = Store(Quotient(kAreaHeight, height));
    scale = sy > sx ? sx : sy;
  }
  Viewport view;
  view.scale = scale;
  view.extentX = Store(Quotient(kAreaWidth, scale));
  view.extentY = Store(Quotient(kAreaHeight, scale));
  return view;
}

}  // namespace truss
