// The geometry of the picture's page: points, turned rectangles, whether two of
// them touch, and the box a drawn line takes.  Plain geometry in page points; it
// knows nothing of trusses, reports or texts.
#pragma once

#include <array>
#include <cmath>

namespace truss {

struct Point {
  double x = 0, y = 0;
};
inline Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
inline Point operator*(double f, Point a) {
  return {f * a.x, f * a.y};
}
inline double Dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}
inline double Length(Point p) {
  return std::hypot(p.x, p.y);
}
// p scaled to length 1; (1, 0) for a zero p.
inline Point Unit(Point p) {
  const double length = Length(p);
  return length > 0 ? (1 / length) * p : Point{1, 0};
}

// A rectangle of the page turned to `axis` (a unit vector along its width).
struct Box {
  Point centre;
  Point axis{1, 0};
  double halfWidth = 0, halfHeight = 0;
  std::array<Point, 4> Corners() const;
};

// Whether two boxes share any point (touching counts), by their separating axes.
bool Overlap(const Box& a, const Box& b);
// The box of a line from a to b drawn `width` wide.
Box LineBox(Point a, Point b, double width);

}  // namespace truss
