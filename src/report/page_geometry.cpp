/*
 * Finds the corners of turned boxes, tests two boxes for contact by projecting those corners, and
 * makes the box of a drawn line.
 */
#include "report/page_geometry.h"

#include <algorithm>

namespace truss {

std::array<Point, 4> Box::Corners() const {
  const Point u = halfWidth * axis;
  const Point v = halfHeight * Point{-axis.y, axis.x};
  return {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
}

bool Overlap(const Box& a, const Box& b) {
  // Two rectangles are apart when their shadows on one of their four side
  // directions are.
  for (const Box* box : {&a, &b}) {
    for (const Point axis : {box->axis, Point{-box->axis.y, box->axis.x}}) {
      double lowA = 1E300, highA = -1E300, lowB = 1E300, highB = -1E300;
      for (const Point& c : a.Corners()) {
        lowA = std::min(lowA, Dot(c, axis));
        highA = std::max(highA, Dot(c, axis));
      }
      for (const Point& c : b.Corners()) {
        lowB = std::min(lowB, Dot(c, axis));
        highB = std::max(highB, Dot(c, axis));
      }
      // The comparisons are strict, so shadows that just meet, say [0, 4] and [4, 9], do not set
      // the boxes apart.
      if (highA < lowB || highB < lowA) return false;
    }
  }
  return true;
}

Box LineBox(Point a, Point b, double width) {
  const Point along = b - a;
  const double length = Length(along);
  return {0.5 * (a + b), Unit(along), length / 2 + width / 2, width / 2};
}

}  // namespace truss
