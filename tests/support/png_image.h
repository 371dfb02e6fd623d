// PNG pictures read back for tests: any PNG as plain RGB pixels, and the colours
// a Screen shows, so that a picture written by the program or grabbed from the
// window can be compared pixel by pixel with the screen model.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace truss::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row
  Rgb At(int x, int y) const { return pixels[y * width + x]; }
};

// Decodes PNG bytes; throws std::runtime_error naming libpng's complaint.
RgbImage DecodePng(const std::string& bytes);

// The first pixel (x, y) at which `image` differs from what `screen` shows in the
// standard palette, as "x,y: expected #rrggbb, got #rrggbb"; empty when all agree.
// A size other than 640 x 480 is reported too.
std::string FirstDifference(const Screen& screen, const RgbImage& image);

}  // namespace truss::testing
