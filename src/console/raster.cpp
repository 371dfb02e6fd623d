#include "console/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace truss {

namespace {

// Lines are first cut to a box far larger than the screen, so that their ends
// can be rounded to whole pixels held exactly; the rounded line is then drawn
// only where it crosses the screen.  Within the box the pixels are exactly those
// of the whole line between its rounded ends, however far off they lie.
constexpr double kMargin = 1099511627776.0;  // 2^40
constexpr double kBoxLeft = -kMargin;
constexpr double kBoxRight = Screen::kWidth - 1 + kMargin;
constexpr double kBoxTop = -kMargin;
constexpr double kBoxBottom = Screen::kHeight - 1 + kMargin;

// A circle larger than this is not drawn: its outline would cost millions of
// steps, and the program's symbols are a few pixels across.
constexpr double kLargestRadius = 1 << 20;

struct Point {
  double x, y;
};

std::uint8_t Colour(int colour) {
  return static_cast<std::uint8_t>(colour & 15);
}

void Plot(Screen& screen, long long x, long long y, std::uint8_t colour) {
  if (x < 0 || x >= Screen::kWidth || y < 0 || y >= Screen::kHeight) return;
  screen.pixels[static_cast<std::size_t>(y) * Screen::kWidth + static_cast<std::size_t>(x)] =
      colour;
}

bool InBox(Point p) {
  return p.x >= kBoxLeft && p.x <= kBoxRight && p.y >= kBoxTop && p.y <= kBoxBottom;
}

int OutCode(Point p) {
  return (p.x < kBoxLeft ? 1 : 0) | (p.x > kBoxRight ? 2 : 0) | (p.y < kBoxTop ? 4 : 0) |
         (p.y > kBoxBottom ? 8 : 0);
}

// The part of the segment p-q inside the box, found by halving: the midpoint
// of two doubles is computed with an error relative to its own size, so the
// pieces near the screen stay on the line even when the ends are as far off as
// 1E30 (a parameter along the whole segment would lose every pixel of it).
bool ClipToBox(Point p, Point q, Point& a, Point& b, int depth = 0) {
  if (InBox(p) && InBox(q)) {
    a = p;
    b = q;
    return true;
  }
  if ((OutCode(p) & OutCode(q)) != 0) return false;
  // A piece this short that crosses the box's edge ends at its inner end.
  // (|q - p| may be infinite for ends near the largest doubles; then it halves.
  // Halving from the largest double down to 1/64 takes about 1030 steps; the
  // depth limit only guards against a midpoint that fails to move.)
  constexpr int kDeepest = 2200;
  if ((std::fabs(q.x - p.x) < 1.0 / 64 && std::fabs(q.y - p.y) < 1.0 / 64) || depth > kDeepest) {
    if (InBox(p)) {
      a = b = p;
      return true;
    }
    if (InBox(q)) {
      a = b = q;
      return true;
    }
    return false;
  }
  const Point middle{p.x * 0.5 + q.x * 0.5, p.y * 0.5 + q.y * 0.5};
  Point a0, b0, a1, b1;
  const bool first = ClipToBox(p, middle, a0, b0, depth + 1);
  const bool second = ClipToBox(middle, q, a1, b1, depth + 1);
  if (first && second) {
    a = a0;
    b = b1;
  } else if (first) {
    a = a0;
    b = b0;
  } else if (second) {
    a = a1;
    b = b1;
  }
  return first || second;
}

// Bresenham's line from (major0, minor0) to (major1, minor1), major0 <= major1,
// stepping along the major axis and drawn only for major positions in [first,
// last].  After k steps the minor position has moved by ceil((2 dMinor k -
// dMajor) / (2 dMajor)): the true position rounded, a half towards the start.
// The first visible step starts from that closed form, so a line reaching far
// off the screen costs no more than one that fits on it.
template <typename PlotAt>
void Steps(long long major0, long long minor0, long long major1, long long minor1, long long first,
           long long last, PlotAt plotAt) {
  const long long dMajor = major1 - major0;
  const long long dMinor = std::llabs(minor1 - minor0);
  const long long step = minor1 >= minor0 ? 1 : -1;
  const long long from = std::max(major0, first);
  const long long to = std::min(major1, last);
  if (from > to) return;
  long long minor = minor0;
  long long error = 2 * dMinor - dMajor;
  if (from > major0 && dMajor > 0) {
    // |ends| < 2^41, so these products stay below 2^84.
    const __int128 k = from - major0;
    const __int128 twice = 2 * static_cast<__int128>(dMajor);
    const __int128 numerator = 2 * static_cast<__int128>(dMinor) * k - dMajor;
    // Ceiling division (the numerator is negative while the line has not yet
    // moved half a pixel along the minor axis).
    const __int128 moved =
        numerator >= 0 ? (numerator + twice - 1) / twice : -((-numerator) / twice);
    minor = minor0 + step * static_cast<long long>(moved);
    error = static_cast<long long>(2 * static_cast<__int128>(dMinor) * (k + 1) - dMajor -
                                   twice * moved);
  }
  for (long long major = from; major <= to; ++major) {
    plotAt(major, minor);
    if (error > 0) {
      minor += step;
      error -= 2 * dMajor;
    }
    error += 2 * dMinor;
  }
}

// The line between two whole-pixel ends, the same pixels in both directions:
// stepped along the longer axis from its lower end.
void Segment(Screen& screen, long long x0, long long y0, long long x1, long long y1,
             std::uint8_t colour) {
  if (std::llabs(x1 - x0) >= std::llabs(y1 - y0)) {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    Steps(x0, y0, x1, y1, 0, Screen::kWidth - 1,
          [&](long long x, long long y) { Plot(screen, x, y, colour); });
  } else {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    Steps(y0, x0, y1, x1, 0, Screen::kHeight - 1,
          [&](long long y, long long x) { Plot(screen, x, y, colour); });
  }
}

bool Finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

// Rounds to the nearest whole number, a half to the even one (the default
// rounding mode).  Only for values already known to be near the screen.
long long Whole(double v) {
  return static_cast<long long>(std::nearbyint(v));
}

}  // namespace

void RasterLine(Screen& screen, double x1, double y1, double x2, double y2, int colour) {
  if (!Finite(x1, y1) || !Finite(x2, y2)) return;
  Point a, b;
  if (!ClipToBox({x1, y1}, {x2, y2}, a, b)) return;
  Segment(screen, Whole(a.x), Whole(a.y), Whole(b.x), Whole(b.y), Colour(colour));
}

void RasterPoint(Screen& screen, double x, double y, int colour) {
  if (!Finite(x, y)) return;
  const double rx = std::nearbyint(x);
  const double ry = std::nearbyint(y);
  if (rx < 0 || rx >= Screen::kWidth || ry < 0 || ry >= Screen::kHeight) return;
  Plot(screen, Whole(rx), Whole(ry), Colour(colour));
}

void RasterCircle(Screen& screen, double x, double y, double radius, int colour) {
  if (!Finite(x, y) || !std::isfinite(radius)) return;
  const double r = std::nearbyint(radius);
  const double cx = std::nearbyint(x);
  const double cy = std::nearbyint(y);
  if (r < 0 || r > kLargestRadius) return;
  if (cx + r < 0 || cx - r >= Screen::kWidth || cy + r < 0 || cy - r >= Screen::kHeight) return;

  // The midpoint circle: one octant stepped, the other seven mirrored.
  const long long centreX = Whole(cx);
  const long long centreY = Whole(cy);
  const std::uint8_t c = Colour(colour);
  long long px = 0;
  long long py = Whole(r);
  long long decision = 1 - py;
  while (px <= py) {
    Plot(screen, centreX + px, centreY + py, c);
    Plot(screen, centreX - px, centreY + py, c);
    Plot(screen, centreX + px, centreY - py, c);
    Plot(screen, centreX - px, centreY - py, c);
    Plot(screen, centreX + py, centreY + px, c);
    Plot(screen, centreX - py, centreY + px, c);
    Plot(screen, centreX + py, centreY - px, c);
    Plot(screen, centreX - py, centreY - px, c);
    if (decision < 0) {
      decision += 2 * px + 3;
    } else {
      decision += 2 * (px - py) + 5;
      --py;
    }
    ++px;
  }
}

}  // namespace truss
