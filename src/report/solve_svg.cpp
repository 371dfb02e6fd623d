#include "report/solve_svg.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "report/svg_layout.h"
#include "report/svg_writer.h"

namespace truss {

namespace {

using namespace svg;

// The value of an arrow whose far end is `at`, `outward` the unit step along x or
// y on the page that leads away from the node: beyond the end of a vertical arrow,
// above the middle of a horizontal one.
void ArrowLabel(SvgWriter& svg, Point at, Point outward, const char* colour, double value) {
  const std::string text = Label(value);
  if (outward.y < 0) {
    svg.Text({at.x, at.y - 5}, kArrowFontSize, "middle", colour, text);
  } else if (outward.y > 0) {
    svg.Text({at.x, at.y + kArrowFontSize + 3}, kArrowFontSize, "middle", colour, text);
  } else {
    svg.Text({at.x - outward.x * kArrowLength / 2, at.y - 5}, kArrowFontSize, "middle", colour,
             text);
  }
}

void DrawHeading(SvgWriter& svg, const Drawing& d, const std::string& title, const Units& units) {
  std::string& out = svg.Out();
  const std::string width = Fixed(kPageWidth), height = Fixed(d.pageHeight);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height + "\" font-family=\"" + kFont + "\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height +
         "\" fill=\"#ffffff\"/>\n";
  if (!title.empty()) svg.Text({40, 30}, 17, "start", kInk, title, " font-weight=\"bold\"");
  svg.Text({40, 52}, kLegendFontSize, "start", kSupportColour,
           Counted(d.report.nodes.size(), "node") + ", " + Counted(d.report.bars.size(), "bar") +
               "; bar forces tension positive, in " + units.force + "; lengths in " + units.length +
               "; x to the right, y upwards, to scale");
}

void DrawDeformedShape(SvgWriter& svg, const Drawing& d) {
  if (!(d.magnification > 0)) return;
  svg.Open("deformed", " fill=\"none\"");
  for (const BarReport& b : d.report.bars) {
    svg.Line(d.Deformed(d.Node(b.startNode)), d.Deformed(d.Node(b.endNode)), kDeformedColour, 1.2,
             kDashes);
  }
  svg.Close();
}

void DrawBars(SvgWriter& svg, const Drawing& d, const Units& units) {
  svg.Open("bars", " stroke-linecap=\"round\"");
  for (const BarReport& b : d.report.bars) {
    // Each bar's force and stress in full where the pointer rests on it.
    svg.Line(d.At(d.Node(b.startNode)), d.At(d.Node(b.endNode)), d.ForceColour(b.force), d.barWidth,
             " id=\"bar-" + std::to_string(b.bar) + "\"",
             "bar " + std::to_string(b.bar) + ": force " + Label(b.force) + " " + units.force +
                 ", stress " + Label(b.stress) + " " + units.pressure);
  }
  svg.Close();
}

// A support symbol on the side `out` of the node (a unit step on the page): a
// triangle with its tip at the node, then a pin on hatched ground when the node is
// fixed both ways, else a roller.
void DrawSupport(SvgWriter& svg, Point node, Point out, bool pin) {
  constexpr double s = kSupportSize;
  const char* colour = kSupportColour;
  const Point across{-out.y, out.x};
  const Point base = node + s * out;
  svg.Polygon({node, base + 0.7 * s * across, base + (-0.7 * s) * across}, "#ffffff", colour);
  if (pin) {
    svg.Line(base + s * across, base + (-s) * across, colour, 1.5);
    for (double t = -s; t < s; t += s / 3) {
      svg.Line(base + (t + s / 3) * across, base + t * across + (s / 3) * out, colour, 1);
    }
  } else {
    svg.Circle(base + 2.5 * out + 0.35 * s * across, 2.5, "#ffffff", colour);
    svg.Circle(base + 2.5 * out + (-0.35 * s) * across, 2.5, "#ffffff", colour);
    const Point ground = base + 5 * out;
    svg.Line(ground + s * across, ground + (-s) * across, colour, 1.5);
  }
}

void DrawSupports(SvgWriter& svg, const Drawing& d) {
  svg.Open("supports");
  for (const NodeReport& r : d.report.nodes) {
    if (r.freeY == 0) {
      DrawSupport(svg, d.At(r), d.Sides(r).outY, r.freeX == 0);
    } else if (r.freeX == 0) {
      DrawSupport(svg, d.At(r), d.Sides(r).outX, false);
    }
  }
  svg.Close();
}

// Each node as a small ring, its number in the first corner (above right, above
// left, below right, below left) that neither a bar nor the support takes.
void DrawNodes(SvgWriter& svg, const Drawing& d) {
  svg.Open("nodes");
  const double size = 0.8 * d.forceFontSize;
  for (const NodeReport& r : d.report.nodes) {
    const Point p = d.At(r);
    const NodeSides& side = d.Sides(r);
    Point corner{1, -1};
    for (const Point c : {Point{1, -1}, Point{-1, -1}, Point{1, 1}, Point{-1, 1}}) {
      const bool byBar = side.Occupied((1 / std::numbers::sqrt2) * c, 0.82);  // within 35 degrees
      const bool bySupport = (r.freeY == 0 && c.y == side.outY.y) ||
                             (r.freeY != 0 && r.freeX == 0 && c.x == side.outX.x);
      if (!byBar && !bySupport) {
        corner = c;
        break;
      }
    }
    svg.Circle(p, std::min(2.5, 0.5 + d.barWidth), "#ffffff", kInk);
    const Point label = p + Point{4 * corner.x, corner.y < 0 ? -4 : 4 + size * 0.75};
    svg.Text(label, size, corner.x > 0 ? "start" : "end", "#757575", std::to_string(r.node));
  }
  svg.Close();
}

// Reactions act on the structure from beyond the support symbol, on the support's
// side, each pointing the way it acts; one too small to show gets no arrow.
void DrawReactions(SvgWriter& svg, const Drawing& d) {
  double largest = 0;
  for (const NodeReport& r : d.report.nodes)
    largest = std::max({largest, std::abs(r.rx), std::abs(r.ry)});
  const double nearGap = kSupportSize + 12;
  auto reaction = [&](const NodeReport& r, Point out, Point acting, double value,
                      const std::string& id) {
    if (!(std::abs(value) > kNoForceFraction * largest)) return;
    const Point nearEnd = d.At(r) + nearGap * out, farEnd = nearEnd + kArrowLength * out;
    svg.Open(id);
    Dot(acting, out) < 0 ? svg.Arrow(farEnd, nearEnd, kReactionColour)
                         : svg.Arrow(nearEnd, farEnd, kReactionColour);
    ArrowLabel(svg, farEnd, out, kReactionColour, value);
    svg.Close();
  };
  svg.Open("reactions");
  for (const NodeReport& r : d.report.nodes) {
    const NodeSides& side = d.Sides(r);
    if (r.freeX == 0) {
      reaction(r, side.outX, {r.rx > 0 ? 1.0 : -1.0, 0}, r.rx,
               "reaction-x-" + std::to_string(r.node));
    }
    if (r.freeY == 0) {
      reaction(r, side.outY, {0, r.ry > 0 ? -1.0 : 1.0}, r.ry,
               "reaction-y-" + std::to_string(r.node));
    }
  }
  svg.Close();
}

// A load pushes on its node, the head just short of it, unless a bar or the
// support lies on that side; then it pulls, drawn from the node outwards.
void DrawLoads(SvgWriter& svg, const Drawing& d) {
  auto load = [&](const NodeReport& r, Point dir, bool supportBehind, double value,
                  const std::string& id) {
    const Point p = d.At(r);
    const NodeSides& side = d.Sides(r);
    const double cosine = 0.94;  // within 20 degrees
    const bool push =
        !(supportBehind || side.Occupied(-1 * dir, cosine)) || side.Occupied(dir, cosine);
    svg.Open(id);
    if (push) {
      const Point tip = p + (-4) * dir, tail = tip + (-kArrowLength) * dir;
      svg.Arrow(tail, tip, kLoadColour);
      ArrowLabel(svg, tail, -1 * dir, kLoadColour, value);
    } else {
      const Point tail = p + 5 * dir, tip = tail + kArrowLength * dir;
      svg.Arrow(tail, tip, kLoadColour);
      ArrowLabel(svg, tip, dir, kLoadColour, value);
    }
    svg.Close();
  };
  svg.Open("loads");
  for (const NodeReport& r : d.report.nodes) {
    const NodeSides& side = d.Sides(r);
    if (r.loadX != 0) {
      const Point dir{r.loadX > 0 ? 1.0 : -1.0, 0};
      load(r, dir, r.freeX == 0 && Dot(side.outX, dir) < 0, r.loadX,
           "load-x-" + std::to_string(r.node));
    }
    if (r.loadY != 0) {
      const Point dir{0, r.loadY > 0 ? -1.0 : 1.0};
      load(r, dir, r.freeY == 0 && Dot(side.outY, dir) < 0, r.loadY,
           "load-y-" + std::to_string(r.node));
    }
  }
  svg.Close();
}

// Each force along its bar, upright, just off the bar's middle, on a white halo
// so that crossing lines do not hide it.
void DrawForces(SvgWriter& svg, const Drawing& d) {
  svg.Open("forces", " stroke=\"#ffffff\" stroke-width=\"" + Fixed(d.forceFontSize / 4) +
                         "\" stroke-linejoin=\"round\" paint-order=\"stroke\"");
  for (const BarReport& b : d.report.bars) {
    const Point p = d.At(d.Node(b.startNode)), q = d.At(d.Node(b.endNode));
    double angle = std::atan2(q.y - p.y, q.x - p.x);
    if (angle > std::numbers::pi / 2 - 1E-9) angle -= std::numbers::pi;
    if (angle < -std::numbers::pi / 2 - 1E-9) angle += std::numbers::pi;
    const double offset = d.barWidth / 2 + 0.35 * d.forceFontSize;
    const Point label = 0.5 * (p + q) + offset * Point{std::sin(angle), -std::cos(angle)};
    const double degrees = angle * 180 / std::numbers::pi;
    const char* colour = d.ForceColour(b.force);
    svg.Text(label, d.forceFontSize, "middle", colour == kNoForceColour ? kNoForceText : colour,
             Label(b.force),
             " id=\"force-" + std::to_string(b.bar) + "\" transform=\"rotate(" + Fixed(degrees) +
                 " " + Fixed(label.x) + " " + Fixed(label.y) + ")\"");
  }
  svg.Close();
}

// A legend entry: its sample drawn by `sample` in the 32 pixels from `x`, then the
// text; returns where the next entry starts.
template <typename Sample>
double LegendEntry(SvgWriter& svg, double x, double y, std::string_view text, Sample sample) {
  sample(Point{x, y - 4}, Point{x + 32, y - 4});
  svg.Text({x + 40, y}, kLegendFontSize, "start", kInk, text);
  return x + 40 + 8.0 * static_cast<double>(text.size()) + 36;
}

void DrawLegend(SvgWriter& svg, const Drawing& d) {
  const SolveReport& report = d.report;
  svg.Open("legend");
  const double row1 = d.legendTop + 20, row2 = d.legendTop + 44, row3 = d.legendTop + 68;
  auto barSample = [&svg](const char* colour) {
    return [&svg, colour](Point a, Point b) { svg.Line(a, b, colour, 3); };
  };
  double x = 40;
  x = LegendEntry(svg, x, row1, "tension", barSample(kTensionColour));
  x = LegendEntry(svg, x, row1, "compression", barSample(kCompressionColour));
  const bool anyNoForce =
      std::any_of(report.bars.begin(), report.bars.end(),
                  [&](const BarReport& b) { return d.ForceColour(b.force) == kNoForceColour; });
  if (anyNoForce) {
    LegendEntry(svg, x, row1, "no force (below " + Label(d.noForce) + " of the largest)",
                barSample(kNoForceColour));
  }
  x = 40;
  const std::string deformed = d.magnification > 0 ? "deformed shape x " + Label(d.magnification)
                                                   : std::string("deformed shape: no node moves");
  x = LegendEntry(svg, x, row2, deformed,
                  [&](Point a, Point b) { svg.Line(a, b, kDeformedColour, 1.2, kDashes); });
  x = LegendEntry(svg, x, row2, "load", [&](Point a, Point b) { svg.Arrow(a, b, kLoadColour); });
  LegendEntry(svg, x, row2, "reaction",
              [&](Point a, Point b) { svg.Arrow(a, b, kReactionColour); });
  std::string figures = std::string("precision ") +
                        (report.precision == Precision::Single ? "single" : "double") + ", " +
                        Counted(static_cast<std::size_t>(report.dofCount), "equation");
  if (report.accuracy) figures += ", accuracy " + Label(*report.accuracy);
  figures += ", residual " + Label(report.residual);
  svg.Text({40, row3}, kLegendFontSize - 1, "start", kNoForceText, figures);
  svg.Close();
}

}  // namespace

double DeformedMagnification(const SolveReport& report) {
  double largest = 0;
  for (const NodeReport& r : report.nodes) largest = std::max(largest, std::hypot(r.ux, r.uy));
  const Extent extent = NodeExtent(report);
  const double size = std::max(extent.Width(), extent.Height());
  if (!(largest > 0) || !(size > 0)) return 0;
  const double target = 0.08 * size / largest;
  if (!std::isfinite(target) || !(target > 0)) return 0;
  double power = std::pow(10.0, std::floor(std::log10(target)));
  if (power * 10 <= target) power *= 10;  // log10 a hair off at a power of ten
  if (power > target) power /= 10;
  for (const double mantissa : {8.0, 6.0, 5.0, 4.0, 3.0, 2.5, 2.0, 1.5, 1.2}) {
    if (mantissa * power <= target) return mantissa * power;
  }
  return power;
}

std::string SvgText(const SolveReport& siReport, const std::string& title, const Units& units) {
  const SolveReport report = InUnits(siReport, units);
  const Drawing d = LayOut(report);
  SvgWriter svg;
  DrawHeading(svg, d, title, units);
  // Later parts lie over earlier ones: the values over everything.
  DrawDeformedShape(svg, d);
  DrawBars(svg, d, units);
  DrawSupports(svg, d);
  DrawNodes(svg, d);
  DrawReactions(svg, d);
  DrawLoads(svg, d);
  DrawForces(svg, d);
  DrawLegend(svg, d);
  svg.Out() += "</svg>\n";
  return std::move(svg.Out());
}

}  // namespace truss
