// Pixel drawing into the screen model's framebuffer: one-pixel lines and circle
// outlines from real coordinates, rounded half to even and clipped to the
// screen.  Any coordinates, however far off or not finite, are safe and quick.
#pragma once

#include "console/screen.h"

namespace truss {

// A solid line with both end pixels; the same pixels whichever end comes first.
void RasterLine(Screen& screen, double x1, double y1, double x2, double y2, int colour);
void RasterPoint(Screen& screen, double x, double y, int colour);
// The outline of the circle with the rounded radius around the rounded centre.
void RasterCircle(Screen& screen, double x, double y, double radius, int colour);

}  // namespace truss
