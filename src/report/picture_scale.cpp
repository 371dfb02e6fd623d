/*
 * Turns the nodes' places and the bars' lengths into a page scale, margins and symbol sizes. The
 * magnification is chosen first, from the undeformed extent and the largest displacement, because
 * ScalePicture needs it to make room for the deformed shape.
 */
#include "report/picture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The drawing's size: a bar of median length is drawn this long, within these
// bounds of the whole drawing.
constexpr double kMedianBarPoints = 64;
constexpr double kSmallestWidth = 720, kSmallestHeight = 420;
constexpr double kLargestWidth = 9000, kLargestHeight = 5000;

struct Extent {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The first point sets all four bounds; without this flag a structure far from the origin would
  // be stretched to include (0, 0).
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

Extent NodeExtent(const SolveReport& report) {
  Extent extent;
  for (const NodeReport& r : report.nodes) extent.Add(r.x, r.y);
  return extent;
}

// Takes its own copy, since nth_element reorders it. For an even count the upper of the two middle
// values is returned: 3 for {1, 2, 3, 4}.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

PictureScale ScalePicture(const SolveReport& report, double magnification) {
  auto node = [&](int q) -> const NodeReport& { return report.nodes[At(q - 1)]; };
  Extent extent = NodeExtent(report);
  // The places already in the extent stay, so that both the structure and its deformed shape fit.
  if (magnification > 0) {
    for (const NodeReport& n : report.nodes) {
      extent.Add(n.x + magnification * n.ux, n.y + magnification * n.uy);
    }
  }
  std::vector<double> lengths;
  for (const BarReport& b : report.bars) {
    const NodeReport &s = node(b.startNode), &e = node(b.endNode);
    lengths.push_back(std::hypot(e.x - s.x, e.y - s.y));
  }
  const double median = Median(lengths);
  const double w = extent.Width(), h = extent.Height();
  // As large as a median bar asks, as large as the smallest page gives, and no
  // larger than the largest page.
  double scale = median > 0 ? kMedianBarPoints / median : 1;
  double fit = 0;
  // The tighter direction decides: w = 10 and h = 2 give min(72, 210) = 72. With a median bar of 2
  // asking for 32, the scale becomes 72. A structure without width or height is fitted by its
  // other side alone, which avoids dividing by zero.
  if (w > 0 && h > 0) {
    fit = std::min(kSmallestWidth / w, kSmallestHeight / h);
  } else if (w > 0 || h > 0) {
    fit = (w > 0 ? kSmallestWidth : kSmallestHeight) / std::max(w, h);
  }
  scale = std::max(scale, fit);
  // The upper limits come last, so they win over both the median bar and the smallest page.
  if (w > 0) scale = std::min(scale, kLargestWidth / w);
  if (h > 0) scale = std::min(scale, kLargestHeight / h);
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  PictureScale s;
  s.scale = scale;
  const double drawWidth = std::max(kSmallestWidth, w * scale);
  s.pageWidth = std::ceil(drawWidth + 2 * kSideMargin);
  // A drawing narrower than the smallest width is centred: 420 points wide, it starts at 130 + 150
  // = 280.
  s.left = kSideMargin + (drawWidth - w * scale) / 2;
  s.top = kHeadHeight + kAboveMargin;
  s.minX = extent.minX;
  s.maxY = extent.maxY;
  s.drawingBottom = s.top + h * scale;
  s.medianPoints = median * scale;
  // Sizes follow the median bar within bounds that keep them legible: 64 points give a font of
  // 7.68 and a bar width of 2.56, while the support's 14.08 is cut to 13.
  s.fontSize = std::clamp(0.12 * s.medianPoints, 4.0, 9.0);
  s.barWidth = std::clamp(0.04 * s.medianPoints, 0.8, 2.6);
  s.nodeRadius = std::clamp(0.045 * s.medianPoints, 1.2, 3.0);
  s.supportSize = std::clamp(0.22 * s.medianPoints, 7.0, 13.0);
  return s;
}

double DeformedMagnification(const SolveReport& report) {
  double largest = 0;
  for (const NodeReport& r : report.nodes) largest = std::max(largest, std::hypot(r.ux, r.uy));
  const Extent extent = NodeExtent(report);
  const double size = std::max(extent.Width(), extent.Height());
  if (!(largest > 0) || !(size > 0)) return 0;
  const double target = 0.08 * size / largest;
  // A tiny displacement can make the quotient overflow to infinity; it then counts as no
  // deformation.
  if (!std::isfinite(target) || !(target > 0)) return 0;
  double power = std::pow(10.0, std::floor(std::log10(target)));
  if (power * 10 <= target) power *= 10;  // log10 a hair off at a power of ten
  if (power > target) power /= 10;
  // Tried from the largest down, so the first that fits is the answer; 1 is left for the final
  // return. For a size of 10 and a displacement of 0.003, the target is 266.7, the power 100 and
  // the result 250.
  for (const double mantissa : {8.0, 6.0, 5.0, 4.0, 3.0, 2.5, 2.0, 1.5, 1.2}) {
    if (mantissa * power <= target) return mantissa * power;
  }
  return power;
}

}  // namespace truss
