// The scale of the picture: how large the page is, where the structure stands on
// it and how large its bars, nodes, supports and texts are drawn, from the nodes'
// places and the bars' lengths.  Reads the report; knows nothing of labels.
#pragma once

#include "report/page_geometry.h"
#include "report/solve_report.h"

namespace truss {

// The page around the drawing: room for the arrows and supports, the title
// above and the legend below.
inline constexpr double kSideMargin = 130;
inline constexpr double kHeadHeight = 70;
inline constexpr double kAboveMargin = 95;
inline constexpr double kBelowMargin = 115;

// The structure on the page: a place (x, y) of the structure is drawn at
// Page(x, y), in points from the page's top left corner.
struct PictureScale {
  double scale = 1;  // points per unit of length
  double left = 0, top = 0, minX = 0, maxY = 0;
  double pageWidth = 0;
  double drawingBottom = 0;  // the page height of the structure's lowest place
  double medianPoints = 0;   // a bar of median length on the page
  double fontSize = 10, barWidth = 2, nodeRadius = 2, supportSize = 12;

  Point Page(double x, double y) const {
    return {left + (x - minX) * scale, top + (maxY - y) * scale};
  }
};

// The scale of `report` (in the units shown), with room for its deformed shape
// drawn at `magnification` (0: none).
PictureScale ScalePicture(const SolveReport& report, double magnification);

// The deformed shape's magnification: the largest value of the series 1, 1.2,
// 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten at which the largest node
// displacement is drawn at most 8 % of the structure's size (the larger of its
// width and height), so at more than 6 %.  0 when no node moves.
double DeformedMagnification(const SolveReport& report);

}  // namespace truss
