/*
 * Tries candidate places for a label in a fixed order and keeps the first that fits. The three
 * public searches measure the text, move its box from place to place and hand each to TryPlace,
 * which checks the page and the obstacles and then records the box as both label and obstacle. A
 * placed label therefore blocks later ones, so the order of calls decides which label gets the
 * better place. Page y grows downwards.
 */
#include "report/label_placing.h"

#include <cmath>

namespace truss {

namespace {

// The text's own direction along `axis`, never upside down: left to right, or
// bottom to top for a vertical one.
Point Upright(Point axis) {
  // The tolerance keeps a rounding error in x from deciding the direction of a vertical line:
  // (1E-15, 1) is turned to read upwards, just like (0, 1).
  if (axis.x < -1E-12 || (std::abs(axis.x) <= 1E-12 && axis.y > 0)) return -1 * axis;
  return axis;
}

}  // namespace

// The obstacles start anew, so boxes blocked before this call are forgotten.
void LabelPlacer::SetPage(double width, double top, double bottom, double cell) {
  pageWidth_ = width;
  top_ = top;
  bottom_ = bottom;
  obstacles_ = Obstacles(cell);
}

Box LabelPlacer::TextBox(const std::string& text, double fontSize, Point centre, Point axis,
                         bool bold) const {
  return {centre, axis, width_(text, fontSize, bold) / 2 + kLabelGap, 0.62 * fontSize + kLabelGap};
}

bool LabelPlacer::Inside(const Box& box) const {
  for (const Point& c : box.Corners()) {
    if (c.x < 2 || c.x > pageWidth_ - 2 || c.y < top_ || c.y > bottom_) {
      return false;
    }
  }
  return true;
}

// A refusal changes nothing. The obstacle keeps the gap and the label loses it: at size 10 their
// half heights are 7.7 and 6.2.
bool LabelPlacer::TryPlace(const std::string& text, double fontSize, Ink ink, const Box& box) {
  if (!Inside(box) || !obstacles_.Free(box)) return false;
  obstacles_.Add(box);
  PictureLabel label{text, box, fontSize, ink, false};
  label.box.halfWidth -= kLabelGap;
  label.box.halfHeight -= kLabelGap;
  labels_.push_back(label);
  return true;
}

bool LabelPlacer::BeyondArrow(const std::string& text, double fontSize, Ink ink, Point end,
                              Point out, double arrowLength) {
  const Box probe = TextBox(text, fontSize, end, {1, 0});
  // Half the box's extent along the arrow: halves 20 and 7.7 with out (0.6, 0.8) give 12 + 6.16 =
  // 18.16.
  const double along = std::abs(out.x) * probe.halfWidth + std::abs(out.y) * probe.halfHeight;
  const Point across{-out.y, out.x};
  const double aside = std::abs(across.x) * probe.halfWidth + std::abs(across.y) * probe.halfHeight;
  for (const Point centre :
       {end + (along + 7) * out, end + (-0.5 * arrowLength) * out + (aside + 6) * across,
        end + (-0.5 * arrowLength) * out + (-aside - 6) * across}) {
    Box box = probe;
    box.centre = centre;
    if (TryPlace(text, fontSize, ink, box)) return true;
  }
  return false;
}

bool LabelPlacer::AlongLine(const std::string& text, double fontSize, Ink ink, Point a, Point c,
                            double length, double lineWidth) {
  const Point axis = Upright(Unit(c - a));
  const Point normal{axis.y, -axis.x};  // above the text's baseline
  const Box probe = TextBox(text, fontSize, a, axis);
  const double off = lineWidth / 2 + 2 * kLabelGap + probe.halfHeight + 0.5;
  // Written negated so that a length that is not a number is refused too.
  if (!(probe.halfWidth * 2 < length)) return false;
  for (const double t : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8}) {
    for (const double side : {1.0, -1.0}) {
      Box box = probe;
      box.centre = a + t * (c - a) + (side * off) * normal;
      if (TryPlace(text, fontSize, ink, box)) return true;
    }
  }
  return false;
}

bool LabelPlacer::AroundPoint(const std::string& text, double fontSize, Ink ink, Point at,
                              std::initializer_list<double> distances) {
  const Box probe = TextBox(text, fontSize, at, {1, 0});
  for (const double d : distances) {
    for (const Point c : {Point{1, -1}, Point{-1, -1}, Point{1, 1}, Point{-1, 1}, Point{0, -1},
                          Point{0, 1}, Point{1, 0}, Point{-1, 0}}) {
      Box box = probe;
      // d is the clearance to the box's edge: 4 with halves 20 and 7.7 puts the first centre at
      // (24, -11.7) from the point.
      box.centre = at + Point{c.x * (d + probe.halfWidth), c.y * (d + probe.halfHeight)};
      if (TryPlace(text, fontSize, ink, box)) return true;
    }
  }
  return false;
}

}  // namespace truss
