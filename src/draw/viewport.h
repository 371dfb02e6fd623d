// The Viewport: one uniform scale from metres (x right, y up) to screen pixels
// (column right, row down), fixed once so that the structure's extent fits the
// 600 x 320 drawing area whose lower-left corner is pixel (20, 450).
#pragma once

namespace truss {

struct Viewport {
  float scale = 0;    // pixels per metre
  float extentX = 0;  // metres spanned by the 600-pixel width
  float extentY = 0;  // metres spanned by the 320-pixel height

  float ToPixelX(float x) const;
  float ToPixelY(float y) const;
};

// Fits the viewport to a structure `length` wide and `height` high (metres).  A
// length or height of 0 (a file whose bars all lie at x = 0 or y = 0, or no bars)
// takes the scale from the other direction alone; both 0 use 15 and 8.
Viewport ComputeViewport(float length, float height);

}  // namespace truss
