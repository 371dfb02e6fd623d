#include "report/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "report/label_placing.h"
#include "report/page_geometry.h"
#include "report/picture_scale.h"

namespace truss {

namespace {

// Takes off no offset; callers subtract 1 from a node or bar number, because the vectors here
// start at 0.
std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The arrows of the loads and reactions, and the size of their values.
constexpr double kArrowLength = 46;
constexpr double kArrowFontSize = 11;

// Where the symbols of a node go, away from its bars: the support of a y
// direction (and its reaction) below the node unless the bars hang from it, an x
// reaction (and an x-only support) to the left unless the bars lie to that side.
struct NodeSides {
  // On the page, (0, 1) is below the node and (-1, 0) is to its left.
  Point outY{0, 1};
  Point outX{-1, 0};
  std::vector<Point> bars;  // the page directions of the node's bars
  // Both vectors have unit length, so their dot product is the cosine of the angle between them: a
  // larger cosine argument means a narrower angle that counts as occupied.
  bool Occupied(Point direction, double cosine) const {
    return std::any_of(bars.begin(), bars.end(),
                       [&](Point b) { return Dot(b, direction) > cosine; });
  }
};

class Layout {
 public:
  Layout(const SolveReport& shown, const PictureOptions& options, const TextWidth& width)
      : r_(shown), options_(options), width_(width), placer_(width, p_.labels) {}

  // Good for one call, since it moves the result out. Arrows needs the sides and support size
  // found earlier, Labels needs the queued arrow values, and Table needs the legend's top and the
  // complete list of labels left out.
  PictureLayout Make() {
    Scale();
    Structure();
    Arrows();
    Labels();
    Legend();
    Table();
    return std::move(p_);
  }

 private:
  Point Page(double x, double y) const { return s_.Page(x, y); }
  Point Page(const NodeReport& n) const { return Page(n.x, n.y); }
  const NodeReport& Node(int q) const { return r_.nodes[At(q - 1)]; }
  std::string Number(double value) const {
    return SignificantDigits(std::abs(value), options_.digits);
  }

  void Scale() {
    envelope_ = !options_.extremes.empty();
    p_.magnification = envelope_ ? 0 : DeformedMagnification(r_);
    s_ = ScalePicture(r_, p_.magnification);
    p_.width = s_.pageWidth;
    p_.nodeRadius = s_.nodeRadius;
    p_.supportSize = s_.supportSize;
    placer_.SetPage(p_.width, kHeadHeight, s_.drawingBottom + kBelowMargin,
                    std::max(24.0, s_.medianPoints));
  }

  void Structure() {
    p_.title = options_.title;
    const Units& u = options_.units;
    p_.subtitle = std::to_string(r_.nodes.size()) + " nodes, " + std::to_string(r_.bars.size()) +
                  " bars; forces in " + u.force + " (T tension, C compression), lengths in " +
                  u.length + "; to scale";
    if (envelope_) {
      p_.subtitle +=
          "; the largest tension and compression of each bar over the " + options_.extremesOver;
    }
    for (const BarReport& b : r_.bars) largestForce_ = std::max(largestForce_, std::abs(Drawn(b)));
    noForce_ = std::max(kNoForceFraction, std::min(r_.accuracy.value_or(0), kAccuracyWarningLimit));
    if (p_.magnification > 0) {
      for (const BarReport& b : r_.bars) {
        const NodeReport &s = Node(b.startNode), &e = Node(b.endNode);
        const double m = p_.magnification;
        p_.lines.push_back({Page(s.x + m * s.ux, s.y + m * s.uy),
                            Page(e.x + m * e.ux, e.y + m * e.uy), Ink::Deformed, 1, true});
        p_.lineBar.push_back(0);
      }
    }
    sides_.resize(r_.nodes.size());
    for (const BarReport& b : r_.bars) {
      const Point a = Page(Node(b.startNode)), c = Page(Node(b.endNode));
      p_.lines.push_back({a, c, ForceInk(Drawn(b)), s_.barWidth, false});
      p_.lineBar.push_back(b.bar);
      placer_.Block(LineBox(a, c, s_.barWidth + 2 * kLabelGap));
      if (Length(c - a) > 0) {
        sides_[At(b.startNode - 1)].bars.push_back(Unit(c - a));
        sides_[At(b.endNode - 1)].bars.push_back(Unit(a - c));
      }
    }
    for (NodeSides& side : sides_) {
      Point sum;
      for (const Point& along : side.bars) sum = sum + along;
      if (sum.y > 1E-9) side.outY = {0, -1};  // the bars go down the page
      if (sum.x < -1E-9) side.outX = {1, 0};
    }
    for (const NodeReport& n : r_.nodes) {
      const Point at = Page(n);
      p_.nodes.push_back(at);
      const double s = p_.nodeRadius + kLabelGap;
      placer_.Block({at, {1, 0}, s, s});
      const NodeSides& side = sides_[At(n.node - 1)];
      if (n.freeY == 0) {
        Support(at, side.outY, n.freeX == 0);
      } else if (n.freeX == 0) {
        Support(at, side.outX, false);
      }
    }
  }

  void Support(Point node, Point out, bool pin) {
    p_.supports.push_back({node, out, pin});
    const double s = p_.supportSize;
    const Point across{-out.y, out.x};
    // The triangle, the ground and its hatching or rollers.
    const Point middle = node + (0.75 * s) * out;
    const Box box{middle, Unit(across), s + kLabelGap, 0.75 * s + 0.35 * s + kLabelGap};
    placer_.Block(box);
  }

  // The force a bar is drawn with: its own, or in an envelope the extreme of
  // larger magnitude.
  double Drawn(const BarReport& b) const {
    // A bar's own force is already in the shown units, but the extremes are not and are converted
    // here. Compression is negative, so extremes of 12 and -20 give -20; a tie goes to tension.
    if (!envelope_) return b.force;
    const auto& [tension, compression] = options_.extremes[At(b.bar - 1)];
    return tension >= -compression ? options_.units.Force(tension)
                                   : options_.units.Force(compression);
  }

  // A bar's force as its label says it: "12.5 T", "3.2 C" or "0"; in an
  // envelope both extremes ("12.5 T / 3.2 C").
  std::string ForceText(const BarReport& b, const std::string& unit) const {
    const std::string space = unit.empty() ? "" : " " + unit;
    if (envelope_) {
      const auto& [tension, compression] = options_.extremes[At(b.bar - 1)];
      const double t = options_.units.Force(tension), c = options_.units.Force(compression);
      // An extreme below the no-force limit is left out of the label, and with both below it the
      // bar reads "0".
      const bool hasT = t > noForce_ * largestForce_, hasC = -c > noForce_ * largestForce_;
      if (!hasT && !hasC) return "0";
      std::string text = hasT ? Number(t) + space + " T" : "";
      if (hasC) text += (hasT ? " / " : "") + Number(c) + space + " C";
      return text;
    }
    if (ForceInk(b.force) == Ink::NoForce) return "0";
    return Number(b.force) + space + (b.force > 0 ? " T" : " C");
  }

  Ink ForceInk(double force) const {
    // The negated comparison also yields no force when the largest force is 0, since 0 > 0 is
    // false.
    if (!(std::abs(force) > noForce_ * largestForce_)) return Ink::NoForce;
    return force > 0 ? Ink::Tension : Ink::Compression;
  }

  // An arrow drawn from outside the node along `out` (a unit step away from the
  // node), pointing the way `value` acts along `positive`; its value beyond its
  // far end.
  void ArrowAt(const NodeReport& n, Point out, double nearGap, Point positive, double value,
               Ink ink, const std::string& what) {
    const Point node = Page(n);
    const Point nearEnd = node + nearGap * out, farEnd = nearEnd + kArrowLength * out;
    const bool towardNode = Dot(positive, out) * value < 0;
    if (towardNode) {
      p_.arrows.push_back({farEnd, nearEnd, ink});
    } else {
      p_.arrows.push_back({nearEnd, farEnd, ink});
    }
    placer_.Block(LineBox(nearEnd, farEnd, 7 + 2 * kLabelGap));
    arrowLabels_.push_back({Number(value) + " " + options_.units.force, farEnd, out, ink, what});
  }

  void Arrows() {
    if (envelope_) return;  // the loads and reactions are each case's own
    double largestReaction = 0;
    for (const NodeReport& n : r_.nodes) {
      largestReaction = std::max({largestReaction, std::abs(n.rx), std::abs(n.ry)});
    }
    const double cosine = 0.94;  // within 20 degrees
    const Point rightward{1, 0}, upward{0, -1};
    for (const NodeReport& n : r_.nodes) {
      const NodeSides& side = sides_[At(n.node - 1)];
      const std::string at = " at node " + std::to_string(n.node);
      // A reaction acts from beyond the support symbol.
      const double reactionGap = p_.supportSize * 1.6 + 4;
      // A held direction whose reaction is a tiny fraction of the largest gets no arrow, as that
      // is rounding left over from the solution. If all reactions are 0, none is drawn.
      if (n.freeX == 0 && std::abs(n.rx) > kNoForceFraction * largestReaction) {
        // At a node held both ways the symbol stands on the y side, so the x arrow may begin close
        // to the node. With x held alone the symbol is on this side and the arrow must start
        // beyond it.
        const double gap = n.freeY == 0 ? p_.nodeRadius + 5 : reactionGap;
        ArrowAt(n, side.outX, gap, rightward, n.rx, Ink::Reaction, "reaction in x" + at);
      }
      if (n.freeY == 0 && std::abs(n.ry) > kNoForceFraction * largestReaction) {
        ArrowAt(n, side.outY, reactionGap, upward, n.ry, Ink::Reaction, "reaction in y" + at);
      }
      // A load on the side away from its support and bars where it can.
      auto load = [&](Point axis, double value, Point supportSide, bool supported,
                      const char* direction) {
        if (value == 0) return;
        Point out = -1 * axis;  // from where a positive load pushes
        if (value < 0) out = axis;
        // Pushing from `out`; when a bar or the support is there, pull from the
        // other side instead.
        const bool blocked =
            side.Occupied(out, cosine) || (supported && Dot(supportSide, out) > 0.5);
        // Changing sides does not change the force: ArrowAt works out the head from the direction
        // again. A downward load normally pushes from above; with a bar in the way it hangs below
        // the node, still pointing down.
        if (blocked) out = -1 * out;
        ArrowAt(n, out, p_.nodeRadius + 4, axis, value, Ink::Load,
                std::string("load in ") + direction + at);
      };
      load(rightward, n.loadX, side.outX, n.freeX == 0 || n.freeY == 0, "x");
      load(upward, n.loadY, side.outY, n.freeY == 0, "y");
    }
  }

  void Labels() {
    // The arrows' values first: beyond the far end, or beside it.
    for (const ArrowLabel& a : arrowLabels_) {
      if (!placer_.BeyondArrow(a.text, kArrowFontSize, a.ink, a.end, a.out, kArrowLength)) {
        p_.leftOut.push_back(a.what + ": " + a.text);
      }
    }

    // Each bar's number and force beside it, the longest bars first, along the
    // bar at its middle or nearer its ends, on either side.
    std::vector<std::size_t> order(r_.bars.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> pageLength(r_.bars.size());
    for (std::size_t i = 0; i < r_.bars.size(); ++i) {
      const BarReport& b = r_.bars[i];
      pageLength[i] = Length(Page(Node(b.endNode)) - Page(Node(b.startNode)));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pageLength[a] > pageLength[b]; });
    for (const std::size_t i : order) {
      const BarReport& b = r_.bars[i];
      const Ink ink = ForceInk(Drawn(b));
      const std::string text = std::to_string(b.bar) + ": " + ForceText(b, "");
      const Point a = Page(Node(b.startNode)), c = Page(Node(b.endNode));
      if (!placer_.AlongLine(text, s_.fontSize, ink == Ink::NoForce ? Ink::Faint : ink, a, c,
                             pageLength[i], s_.barWidth)) {
        p_.leftOut.push_back("bar " + std::to_string(b.bar) + ": " +
                             ForceText(b, options_.units.force));
      }
    }

    // Node numbers, in the first free place around the node: after the forces,
    // which matter more.  Close to the node first, then a little farther out.
    const double nodeFont = std::max(4.0, 0.9 * s_.fontSize);
    for (const NodeReport& n : r_.nodes) {
      const std::string text = std::to_string(n.node);
      if (!placer_.AroundPoint(
              text, nodeFont, Ink::Faint, Page(n),
              {p_.nodeRadius + kLabelGap + 1, p_.nodeRadius + kLabelGap + 6, p_.supportSize + 8})) {
        p_.leftOut.push_back("node " + text + ": (" + SignificantDigits(n.x, 6) + ", " +
                             SignificantDigits(n.y, 6) + ") " + options_.units.length);
      }
    }
  }

  void Legend() {
    p_.legendTop = s_.drawingBottom + kBelowMargin;
    using Sample = LegendEntry::Sample;
    const Units& u = options_.units;
    p_.legend = {
        {Sample::Line, Ink::Tension, "tension (T)"},
        {Sample::Line, Ink::Compression, "compression (C)"},
        {Sample::Line, Ink::NoForce, "no force"},
        {Sample::Dashes, Ink::Deformed,
         p_.magnification > 0 ? "deformed shape x " + SignificantDigits(p_.magnification, 4)
                              : std::string("deformed shape: no node moves")},
        {Sample::Arrow, Ink::Load, "load (" + u.force + ")"},
        {Sample::Arrow, Ink::Reaction, "reaction (" + u.force + ")"}};
    if (envelope_) {
      // Neither a deformed shape nor arrows: no one case's.
      std::erase_if(p_.legend, [](const LegendEntry& e) { return e.sample != Sample::Line; });
    }
    p_.figures = std::string("precision ") +
                 (r_.precision == Precision::Single ? "single" : "double") + ", " +
                 std::to_string(r_.dofCount) + " equations, residual " +
                 SignificantDigits(r_.residual, 3);
    if (r_.accuracy) p_.figures += ", accuracy " + SignificantDigits(*r_.accuracy, 3);
    p_.figures += "; bar labels: number: force";
  }

  void Table() {
    p_.tableTop = p_.legendTop + 3.2 * kLegendFontSize + 24;
    p_.height = std::ceil(p_.tableTop);
    // With nothing left out, the page ends where the table would have begun.
    if (p_.leftOut.empty()) return;
    double widest = 0;
    for (const std::string& row : p_.leftOut) {
      widest = std::max(widest, width_(row, p_.tableFontSize, false));
    }
    p_.tableColumnWidth = widest + 18;
    // At least one column, even when a row is wider than the page. With a page width of 980 and
    // columns of 200, 900 / 200 gives 4.
    p_.tableColumns = std::max(1, static_cast<int>((p_.width - 80) / p_.tableColumnWidth));
    // Rounds up, so a part-filled last row is counted: 10 entries in 4 columns need (10 + 3) / 4 =
    // 3 rows.
    const auto rows = (p_.leftOut.size() + At(p_.tableColumns) - 1) / At(p_.tableColumns);
    // A heading, then the rows.
    p_.height = std::ceil(p_.tableTop + 2 * p_.tableFontSize +
                          static_cast<double>(rows) * 1.35 * p_.tableFontSize + 24);
  }

  // An arrow's value waiting for a place: `end` is the arrow's far end, `out` points away from the
  // node, and `what` names the value in the table if no place is found.
  struct ArrowLabel {
    std::string text;
    Point end, out;
    Ink ink;
    std::string what;
  };

  const SolveReport& r_;
  const PictureOptions& options_;
  const TextWidth& width_;
  PictureLayout p_;
  PictureScale s_;
  double largestForce_ = 0, noForce_ = kNoForceFraction;
  bool envelope_ = false;
  std::vector<NodeSides> sides_;
  LabelPlacer placer_;
  std::vector<ArrowLabel> arrowLabels_;
};

}  // namespace

// Gives components between 0 and 1. The switch has no default, so a compiler can warn when a new
// ink lacks a colour; black is only for a value outside the list.
Colour InkColour(Ink ink) {
  switch (ink) {
    case Ink::Tension:
      return {0x15 / 255.0, 0x65 / 255.0, 0xc0 / 255.0};
    case Ink::Compression:
      return {0xc6 / 255.0, 0x28 / 255.0, 0x28 / 255.0};
    case Ink::NoForce:
      return {0x9e / 255.0, 0x9e / 255.0, 0x9e / 255.0};
    case Ink::Load:
      return {0x2e / 255.0, 0x7d / 255.0, 0x32 / 255.0};
    case Ink::Reaction:
      return {0x7b / 255.0, 0x1f / 255.0, 0xa2 / 255.0};
    case Ink::Deformed:
      return {0x61 / 255.0, 0x61 / 255.0, 0x61 / 255.0};
    case Ink::Support:
      return {0x42 / 255.0, 0x42 / 255.0, 0x42 / 255.0};
    case Ink::Text:
      return {0x21 / 255.0, 0x21 / 255.0, 0x21 / 255.0};
    case Ink::Faint:
      return {0x61 / 255.0, 0x61 / 255.0, 0x61 / 255.0};
  }
  return {0, 0, 0};
}

std::string SignificantDigits(double value, int digits) {
  digits = std::clamp(digits, 1, 17);
  // Zero and values that are not finite have no usable logarithm and are answered before it is
  // taken.
  if (value == 0 || !std::isfinite(value)) return value == 0 ? "0" : "?";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
  // The exponent is read from the rounded value, since rounding can carry into a new digit: 9.996
  // to 3 digits is 1.00e+01, so it is printed as 10.0 and trimmed to "10".
  const double rounded = std::strtod(buffer, nullptr);
  const int exponent = static_cast<int>(std::floor(std::log10(std::abs(rounded))));
  std::string text;
  if (exponent >= -4 && exponent < 15) {
    const int decimals = std::max(0, digits - 1 - exponent);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    text = buffer;
    // Zeros are trimmed only behind a decimal point; otherwise 100 would become 1.
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
  } else {
    text = buffer;  // d.ddde+XX: trailing zeros of the digits dropped
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    text = mantissa + text.substr(e);
  }
  return text;
}

PictureLayout LayOutPicture(const SolveReport& report, const PictureOptions& options,
                            const TextWidth& width) {
  // The converted copy must stay alive during Make, because Layout only refers to it. The extremes
  // in the options are not converted here, so Drawn and ForceText do that themselves.
  const SolveReport shown = InUnits(report, options.units);
  return Layout(shown, options, width).Make();
}

}  // namespace truss
