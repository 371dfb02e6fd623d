#include "shell/raster.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace truss {

namespace {

// Lines are clipped to a box this much larger than the screen before their
// ends are rounded, so a line whose ends lie near the screen is drawn from its
// own rounded ends, while one reaching far out costs no more than a few
// thousand steps.
constexpr double kMargin = 2048;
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

// Bresenham's line from its lower end along the major axis, so that both
// directions give the same pixels.
void Segment(Screen& screen, long long x0, long long y0, long long x1, long long y1,
             std::uint8_t colour) {
  const long long dx = std::llabs(x1 - x0);
  const long long dy = std::llabs(y1 - y0);
  if (dx >= dy) {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const long long step = y1 >= y0 ? 1 : -1;
    long long error = 2 * dy - dx;
    for (long long x = x0, y = y0; x <= x1; ++x) {
      Plot(screen, x, y, colour);
      if (error > 0) {
        y += step;
        error -= 2 * dx;
      }
      error += 2 * dy;
    }
  } else {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const long long step = x1 >= x0 ? 1 : -1;
    long long error = 2 * dx - dy;
    for (long long y = y0, x = x0; y <= y1; ++y) {
      Plot(screen, x, y, colour);
      if (error > 0) {
        x += step;
        error -= 2 * dy;
      }
      error += 2 * dx;
    }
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
