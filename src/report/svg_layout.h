// The layout of truss-solve's picture: the page and its margins, the mapping of
// metres to page pixels, where each node's symbols go, the sizes that follow the
// bars and the force classes.  Shared by the parts of the picture; pure.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/solve_report.h"
#include "report/solve_svg.h"
#include "report/svg_writer.h"

namespace truss::svg {

// The page, in SVG pixels: the drawing to scale in the middle, with room around
// it for the arrows and the support symbols, the title above and the legend below.
inline constexpr double kPageWidth = 1000;
inline constexpr double kSideMargin = 140;   // horizontal arrows with their values
inline constexpr double kHeadHeight = 64;    // title rows
inline constexpr double kAboveMargin = 100;  // load arrows above the top nodes
inline constexpr double kBelowMargin = 120;  // supports and reaction arrows below the lowest
inline constexpr double kLegendHeight = 92;
inline constexpr double kMaxDrawingHeight = 410;  // the page stays within A4 landscape at 96 dpi
inline constexpr double kArrowLength = 48;
inline constexpr double kSupportSize = 14;
inline constexpr double kArrowFontSize = 12;
inline constexpr double kLegendFontSize = 13;
inline constexpr const char* kFont = "DejaVu Sans, Verdana, Arial, sans-serif";
inline constexpr const char* kInk = "#212121";
inline constexpr const char* kSupportColour = "#424242";
inline constexpr const char* kNoForceText = "#616161";
inline constexpr const char* kDashes = " stroke-dasharray=\"6 4\"";

// A value in the number text form without its sign blank and trailing blank.
std::string Label(double value);

// "1 bar", "3 bars".
std::string Counted(std::size_t count, const std::string& thing);

struct Extent {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool empty = true;
  void Add(double x, double y) {
    if (empty) {
      minX = maxX = x;
      minY = maxY = y;
      empty = false;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  double Width() const { return maxX - minX; }
  double Height() const { return maxY - minY; }
};

// The extent of the nodes in metres.
Extent NodeExtent(const SolveReport& report);

// Metres to page pixels: x to the right, y upwards, the same scale both ways.
struct PageMap {
  double scale = 1;
  double left = 0, top = 0;
  double minX = 0, maxY = 0;
  Point At(double x, double y) const {
    return {left + (x - minX) * scale, top + (maxY - y) * scale};
  }
};

// Where the symbols of a node go, away from its bars: the support of a y
// direction (and its reaction) below the node unless the bars hang from it, an x
// reaction (and an x-only support) to the left unless the bars lie to that side.
struct NodeSides {
  Point outY{0, 1};
  Point outX{-1, 0};
  std::vector<Point> bars;  // the page directions of the node's bars
  bool Occupied(Point direction, double cosine) const {
    return std::any_of(bars.begin(), bars.end(),
                       [&](Point b) { return Dot(b, direction) > cosine; });
  }
};

// Everything the parts of the picture share: the page, the scale, the sizes that
// follow the bars, and the force classes.
struct Drawing {
  explicit Drawing(const SolveReport& solved) : report(solved) {}
  const SolveReport& report;
  double magnification = 0;
  PageMap map;
  double pageHeight = 0, legendTop = 0;
  double forceFontSize = 12, barWidth = 3;
  double largestForce = 0;
  double noForce = kNoForceFraction;  // the fraction of the largest force that counts as none
  std::vector<NodeSides> sides;       // per node 1..nodeCount at 0..

  const NodeReport& Node(int q) const { return report.nodes[static_cast<std::size_t>(q - 1)]; }
  const NodeSides& Sides(const NodeReport& r) const {
    return sides[static_cast<std::size_t>(r.node - 1)];
  }
  Point At(const NodeReport& r) const { return map.At(r.x, r.y); }
  Point Deformed(const NodeReport& r) const {
    return map.At(r.x + magnification * r.ux, r.y + magnification * r.uy);
  }
  const char* ForceColour(double force) const {
    if (!(std::abs(force) > noForce * largestForce)) return kNoForceColour;
    return force > 0 ? kTensionColour : kCompressionColour;
  }
};

// The layout of the picture of a solved truss.
Drawing LayOut(const SolveReport& report);

}  // namespace truss::svg
