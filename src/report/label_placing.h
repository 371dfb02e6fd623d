// Where the picture's labels go: each in the first of its candidate places that
// lies on the page and touches no box already there (a line, a node, an arrow, a
// support, another label).  Boxes and the widths of texts only: nothing of the
// truss or its report.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "report/obstacles.h"
#include "report/page_geometry.h"
#include "report/picture_layout.h"

namespace truss {

// The room between a label and what it must not touch.
inline constexpr double kLabelGap = 1.5;

class LabelPlacer {
 public:
  // Places into `labels`, measuring texts with `width`.
  LabelPlacer(const TextWidth& width, std::vector<PictureLabel>& labels)
      : width_(width), labels_(labels) {}

  // The page, before anything is put on it: labels stay 2 points inside its
  // sides and between the heights top and bottom; `cell` is the obstacles' grid.
  void SetPage(double width, double top, double bottom, double cell);
  // A box that no label may touch.
  void Block(const Box& box) { obstacles_.Add(box); }

  // Each tells whether the label found a place, and then puts it there.
  // Beyond the far end `end` of an arrow drawn along `out` (a unit step away from
  // its node) `arrowLength` long, or beside the arrow's outer half.
  bool BeyondArrow(const std::string& text, double fontSize, Ink ink, Point end, Point out,
                   double arrowLength);
  // Along the line from a to c (`length` long on the page, drawn `lineWidth`
  // wide), at its middle or nearer its ends, on either side; never on a line
  // shorter than the text.
  bool AlongLine(const std::string& text, double fontSize, Ink ink, Point a, Point c, double length,
                 double lineWidth);
  // Around the point `at`, at each of `distances` in turn: the corners first,
  // then above, below and to either side.
  bool AroundPoint(const std::string& text, double fontSize, Ink ink, Point at,
                   std::initializer_list<double> distances);

 private:
  Box TextBox(const std::string& text, double fontSize, Point centre, Point axis,
              bool bold = false) const;
  bool Inside(const Box& box) const;
  bool TryPlace(const std::string& text, double fontSize, Ink ink, const Box& box);

  const TextWidth& width_;
  std::vector<PictureLabel>& labels_;
  double pageWidth_ = 0, top_ = 0, bottom_ = 0;
  Obstacles obstacles_{32};
};

}  // namespace truss
