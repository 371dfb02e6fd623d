#include "report/svg_layout.h"

#include <algorithm>
#include <cmath>

namespace truss::svg {

namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

Extent NodeExtent(const SolveReport& report) {
  Extent extent;
  for (const NodeReport& r : report.nodes) extent.Add(r.x, r.y);
  return extent;
}

std::string Label(double value) {
  std::string text = FigureText(value);
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? text : text.substr(first, last - first + 1);
}

std::string Counted(std::size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

Drawing LayOut(const SolveReport& report) {
  Drawing d(report);
  d.magnification = DeformedMagnification(report);

  // The scale fits the structure and its deformed shape into the drawing area.
  Extent extent = NodeExtent(report);
  if (d.magnification > 0) {
    for (const NodeReport& r : report.nodes) {
      extent.Add(r.x + d.magnification * r.ux, r.y + d.magnification * r.uy);
    }
  }
  const double drawWidth = kPageWidth - 2 * kSideMargin;
  const double w = extent.Width(), h = extent.Height();
  if (w > 0 && h > 0) {
    d.map.scale = std::min(drawWidth / w, kMaxDrawingHeight / h);
  } else if (w > 0) {
    d.map.scale = drawWidth / w;
  } else if (h > 0) {
    d.map.scale = kMaxDrawingHeight / h;
  }
  d.map.left = kSideMargin + (drawWidth - w * d.map.scale) / 2;
  d.map.top = kHeadHeight + kAboveMargin;
  d.map.minX = extent.minX;
  d.map.maxY = extent.maxY;
  d.legendTop = d.map.top + h * d.map.scale + kBelowMargin;
  d.pageHeight = std::ceil(d.legendTop + kLegendHeight);

  // Bars and their values shrink with the bars of a dense truss, so that the values
  // stay beside their own bars (a reader of a large drawing zooms in).
  std::vector<double> barPixels;
  d.sides.resize(report.nodes.size());
  for (const BarReport& b : report.bars) {
    d.largestForce = std::max(d.largestForce, std::abs(b.force));
    const Point p = d.At(d.Node(b.startNode)), q = d.At(d.Node(b.endNode));
    const double length = std::hypot(q.x - p.x, q.y - p.y);
    barPixels.push_back(length);
    if (!(length > 0)) continue;
    const Point along{(q.x - p.x) / length, (q.y - p.y) / length};
    d.sides[static_cast<std::size_t>(b.startNode - 1)].bars.push_back(along);
    d.sides[static_cast<std::size_t>(b.endNode - 1)].bars.push_back(-1 * along);
  }
  const double barLength = Median(barPixels);
  d.forceFontSize = std::clamp(0.2 * barLength, 3.0, 12.0);
  d.barWidth = std::clamp(0.035 * barLength, 1.0, 3.0);
  for (NodeSides& side : d.sides) {
    Point sum;
    for (const Point& along : side.bars) sum = sum + along;
    if (sum.y > 1E-9) side.outY = {0, -1};  // the bars go down the page
    if (sum.x < -1E-9) side.outX = {1, 0};
  }
  // Forces within the solve's own error of zero count as none, but a solve too
  // inaccurate to trust (see AccuracyWarning) still shows its signs.
  d.noForce =
      std::max(kNoForceFraction, std::min(report.accuracy.value_or(0), kAccuracyWarningLimit));
  return d;
}

}  // namespace truss::svg
