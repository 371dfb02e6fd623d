/*
 * Turns a solved structure's report into a page of placed lines, arrows, supports, labels, legend
 * and table, leaving the drawing itself to others. LayOutPicture converts the report's units and
 * runs Layout::Make, whose steps build on one another. The first fixes the scale, the next ones
 * put bars, supports and arrows on the page and record their boxes in a shared grid, and labels
 * then go only where that grid is free. A label that finds no room becomes a row of the table at
 * the foot, so the page height is known last. Model y grows upward and page y downward, and the
 * conversion happens in Page.
 */
#include "report/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <unordered_map>

namespace truss {

namespace {

// Takes off no offset; callers subtract 1 from a node or bar number, because the vectors here
// start at 0.
std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The page around the drawing: room for the arrows and supports, the title
// above and the legend below.
constexpr double kSideMargin = 130;
// Labels are kept out of this strip. The drawing itself starts lower, at 70 + 95 = 165.
constexpr double kHeadHeight = 70;
constexpr double kAboveMargin = 95;
// Sets both where the legend starts and how far down Inside lets a label go, so labels cannot run
// into the legend.
constexpr double kBelowMargin = 115;
constexpr double kArrowLength = 46;
constexpr double kArrowFontSize = 11;
// The drawing's size: a bar of median length is drawn this long, within these
// bounds of the whole drawing.
constexpr double kMedianBarPoints = 64;
// A structure that would come out small is enlarged towards the first pair; the second pair caps
// the scale.
constexpr double kSmallestWidth = 720, kSmallestHeight = 420;
constexpr double kLargestWidth = 9000, kLargestHeight = 5000;
constexpr double kGap = 1.5;  // between a label and what it must not touch

double Length(Point p) {
  return std::hypot(p.x, p.y);
}

// A zero vector gives (1, 0) instead of a division by zero, so a bar without length still has a
// usable axis.
Point Unit(Point p) {
  const double length = Length(p);
  return length > 0 ? (1 / length) * p : Point{1, 0};
}

// The text's own direction along `axis`, never upside down: left to right, or
// bottom to top for a vertical one.
Point Upright(Point axis) {
  // Page y points down, so a vertical axis with positive y would read from top to bottom and is
  // turned round. The tolerance treats nearly vertical axes as vertical; (-0.6, 0.8) becomes (0.6,
  // -0.8).
  if (axis.x < -1E-12 || (std::abs(axis.x) <= 1E-12 && axis.y > 0)) return -1 * axis;
  return axis;
}

// The first point sets all four bounds. Without the empty flag, the origin would count as part of
// every structure.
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

Extent NodeExtent(const SolveReport& report) {
  Extent extent;
  for (const NodeReport& r : report.nodes) extent.Add(r.x, r.y);
  return extent;
}

// Takes a copy because nth_element reorders it. With an even count it picks the upper of the two
// middle values: 1, 2, 3 and 10 give 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The boxes already on the page, found by the cells of a grid that they cover.
class Obstacles {
 public:
  // The cell size is a divisor in ForCells and must be above zero; Scale passes at least 24.
  explicit Obstacles(double cell) : cell_(cell) {}

  // Files the box's index under each cell it may touch, so a query needs to look only into the
  // cells of its own box.
  void Add(const Box& box) {
    const std::size_t index = boxes_.size();
    boxes_.push_back(box);
    ForCells(box, [&](long long key) { cells_[key].push_back(index); });
  }

  // Tells whether a box overlaps none of those added. Each query takes a new stamp, and seen_
  // notes the last query that tested a box, so a box filed under several cells is tested once and
  // nothing has to be cleared between queries.
  bool Free(const Box& box) {
    ++stamp_;
    // Boxes added since the last query start at 0, which the first stamp, 1, already differs from.
    if (seen_.size() < boxes_.size()) seen_.resize(boxes_.size(), 0);
    bool free = true;
    ForCells(box, [&](long long key) {
      // ForCells cannot be stopped early, so once a hit is found the remaining cells return at
      // once.
      if (!free) return;
      const auto found = cells_.find(key);
      if (found == cells_.end()) return;
      for (const std::size_t i : found->second) {
        if (seen_[i] == stamp_) continue;
        seen_[i] = stamp_;
        if (Overlap(box, boxes_[i])) {
          free = false;
          return;
        }
      }
    });
    return free;
  }

 private:
  // Visits the cells under the upright rectangle around the box, which for a slanted box is more
  // than it really covers; Overlap settles the rest. With cells of 32, x from 30 to 70 covers
  // columns 0 to 2. Rounding down, not towards zero, keeps columns left of the origin distinct.
  template <typename Visit>
  void ForCells(const Box& box, Visit visit) const {
    double x0 = box.centre.x, x1 = x0, y0 = box.centre.y, y1 = y0;
    for (const Point& c : box.Corners()) {
      x0 = std::min(x0, c.x);
      x1 = std::max(x1, c.x);
      y0 = std::min(y0, c.y);
      y1 = std::max(y1, c.y);
    }
    const auto i0 = static_cast<long long>(std::floor(x0 / cell_));
    const auto i1 = static_cast<long long>(std::floor(x1 / cell_));
    const auto j0 = static_cast<long long>(std::floor(y0 / cell_));
    const auto j1 = static_cast<long long>(std::floor(y1 / cell_));
    for (long long i = i0; i <= i1; ++i) {
      // Packs row and column into one key. Should two distant cells share a key, the cost is some
      // extra overlap tests and not a wrong answer.
      for (long long j = j0; j <= j1; ++j) visit(i * 1000003LL + j);
    }
  }

  double cell_;
  std::vector<Box> boxes_;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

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
  // Keeps references only, so the report, options and width function must outlive the layout.
  Layout(const SolveReport& shown, const PictureOptions& options, const TextWidth& width)
      : r_(shown), options_(options), width_(width) {}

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
  // Flips y: with a scale of 10, a highest y of 3 and a top of 165, y = 3 lands at 165 and y = 1
  // at 185.
  Point Page(double x, double y) const {
    return {left_ + (x - minX_) * scale_, top_ + (maxY_ - y) * scale_};
  }
  Point Page(const NodeReport& n) const { return Page(n.x, n.y); }
  // Relies on the report listing its nodes by number from 1 without gaps.
  const NodeReport& Node(int q) const { return r_.nodes[At(q - 1)]; }
  // Drops the sign, which the letter T or C or the arrow's direction shows instead.
  std::string Number(double value) const {
    return SignificantDigits(std::abs(value), options_.digits);
  }

  void Scale() {
    envelope_ = !options_.extremes.empty();
    // An envelope mixes several results and so has no single deformed shape; 0 stands for none.
    p_.magnification = envelope_ ? 0 : DeformedMagnification(r_);
    Extent extent = NodeExtent(r_);
    if (p_.magnification > 0) {
      for (const NodeReport& n : r_.nodes) {
        // The displaced nodes widen the extent so that the deformed shape also fits on the page.
        extent.Add(n.x + p_.magnification * n.ux, n.y + p_.magnification * n.uy);
      }
    }
    std::vector<double> lengths;
    for (const BarReport& b : r_.bars) {
      const NodeReport &s = Node(b.startNode), &e = Node(b.endNode);
      lengths.push_back(std::hypot(e.x - s.x, e.y - s.y));
    }
    const double median = Median(lengths);
    const double w = extent.Width(), h = extent.Height();
    // As large as a median bar asks, as large as the smallest page gives, and no
    // larger than the largest page.
    double scale = median > 0 ? kMedianBarPoints / median : 1;
    double fit = 0;
    if (w > 0 && h > 0) {
      fit = std::min(kSmallestWidth / w, kSmallestHeight / h);
    } else if (w > 0 || h > 0) {
      // The nodes lie on one horizontal or vertical line, so only the dimension that is not zero
      // can be divided by.
      fit = (w > 0 ? kSmallestWidth : kSmallestHeight) / std::max(w, h);
    }
    // For a structure 20 wide and 4 high with a median bar of 4, the bars ask for 64 / 4 = 16 and
    // the page for min(720 / 20, 420 / 4) = 36. The scale becomes 36, well under the caps of 450
    // and 1250.
    scale = std::max(scale, fit);
    if (w > 0) scale = std::min(scale, kLargestWidth / w);
    if (h > 0) scale = std::min(scale, kLargestHeight / h);
    // Written as a negation so that NaN is caught as well as zero.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    scale_ = scale;
    // The width never falls below the smallest page, and left_ centres a narrower structure in it.
    // The height simply follows the structure.
    const double drawWidth = std::max(kSmallestWidth, w * scale);
    p_.width = std::ceil(drawWidth + 2 * kSideMargin);
    left_ = kSideMargin + (drawWidth - w * scale) / 2;
    top_ = kHeadHeight + kAboveMargin;
    minX_ = extent.minX;
    maxY_ = extent.maxY;
    drawingBottom_ = top_ + h * scale;
    // Taken after the caps, so text and symbols shrink with bars that had to be drawn short. At 64
    // points the text is 7.68 high, bars are 2.56 wide, node radii are 2.88 and supports reach
    // their limit of 13.
    medianPoints_ = median * scale;
    fontSize_ = std::clamp(0.12 * medianPoints_, 4.0, 9.0);
    barWidth_ = std::clamp(0.04 * medianPoints_, 0.8, 2.6);
    p_.nodeRadius = std::clamp(0.045 * medianPoints_, 1.2, 3.0);
    p_.supportSize = std::clamp(0.22 * medianPoints_, 7.0, 13.0);
    // Replaces the grid with one suited to the scale, which is only possible here, before a box
    // has been added.
    obstacles_ = Obstacles(std::max(24.0, medianPoints_));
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
    // Must be complete before the first bar is given its ink, because ForceInk measures each force
    // against the largest.
    for (const BarReport& b : r_.bars) largestForce_ = std::max(largestForce_, std::abs(Drawn(b)));
    // A less accurate solution raises the limit under which a force counts as none, but only up to
    // kAccuracyWarningLimit, so poor accuracy cannot turn all bars grey.
    noForce_ = std::max(kNoForceFraction, std::min(r_.accuracy.value_or(0), kAccuracyWarningLimit));
    if (p_.magnification > 0) {
      for (const BarReport& b : r_.bars) {
        const NodeReport &s = Node(b.startNode), &e = Node(b.endNode);
        const double m = p_.magnification;
        p_.lines.push_back({Page(s.x + m * s.ux, s.y + m * s.uy),
                            Page(e.x + m * e.ux, e.y + m * e.uy), Ink::Deformed, 1, true});
        // lineBar runs parallel to lines; 0 marks a line that stands for no bar. These lines are
        // not recorded as obstacles, so labels may cross them.
        p_.lineBar.push_back(0);
      }
    }
    sides_.resize(r_.nodes.size());
    for (const BarReport& b : r_.bars) {
      const Point a = Page(Node(b.startNode)), c = Page(Node(b.endNode));
      p_.lines.push_back({a, c, ForceInk(Drawn(b)), barWidth_, false});
      p_.lineBar.push_back(b.bar);
      obstacles_.Add(LineBox(a, c, barWidth_ + 2 * kGap));
      // A bar without length has no direction, and Unit's fallback would pretend that it leaves to
      // the right.
      if (Length(c - a) > 0) {
        sides_[At(b.startNode - 1)].bars.push_back(Unit(c - a));
        sides_[At(b.endNode - 1)].bars.push_back(Unit(a - c));
      }
    }
    for (NodeSides& side : sides_) {
      // Adds the unit directions to see where the bars mostly lie. Bars along (1, 0) and (0.6,
      // 0.8) sum to (1.6, 0.8): they go down, so the y support moves above the node, while the x
      // side stays left. The small tolerances keep rounding from flipping a balanced node.
      Point sum;
      for (const Point& along : side.bars) sum = sum + along;
      if (sum.y > 1E-9) side.outY = {0, -1};  // the bars go down the page
      if (sum.x < -1E-9) side.outX = {1, 0};
    }
    for (const NodeReport& n : r_.nodes) {
      const Point at = Page(n);
      p_.nodes.push_back(at);
      const double s = p_.nodeRadius + kGap;
      obstacles_.Add({at, {1, 0}, s, s});
      const NodeSides& side = sides_[At(n.node - 1)];
      // A node held in y gets its symbol on the y side, drawn as a pin if x is held too. One held
      // in x alone gets it on the x side, and a free node gets none.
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
    // Reserves room around a point three quarters of the size out from the node. At size 10 it
    // spans from 3.5 behind the node to 18.5 beyond it, before the gap is added.
    const Box box{middle, Unit(across), s + kGap, 0.75 * s + 0.35 * s + kGap};
    obstacles_.Add(box);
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
    // The product is negative when the force points against `out`, towards the node. An upward
    // reaction of 5 with its support below has `positive` (0, -1) and `out` (0, 1), giving -5, so
    // the arrow rises to the node from underneath.
    const bool towardNode = Dot(positive, out) * value < 0;
    if (towardNode) {
      p_.arrows.push_back({farEnd, nearEnd, ink});
    } else {
      p_.arrows.push_back({nearEnd, farEnd, ink});
    }
    obstacles_.Add(LineBox(nearEnd, farEnd, 7 + 2 * kGap));
    // The value is queued, not placed, because later arrows must be on the page before a free spot
    // can be judged.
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

  // The box is larger than the text by kGap on each side, which TryPlace takes off again once the
  // place is settled.
  Box TextBox(const std::string& text, double fontSize, Point centre, Point axis,
              bool bold = false) const {
    return {centre, axis, width_(text, fontSize, bold) / 2 + kGap, 0.62 * fontSize + kGap};
  }

  // Tests the corners, so a slanted label is held to the page by its true outline.
  bool Inside(const Box& box) const {
    for (const Point& c : box.Corners()) {
      if (c.x < 2 || c.x > p_.width - 2 || c.y < kHeadHeight ||
          c.y > drawingBottom_ + kBelowMargin) {
        return false;
      }
    }
    return true;
  }

  // Puts the label on the page and records its box, or changes nothing and returns false so that
  // the caller can try another spot.
  bool TryPlace(const std::string& text, double fontSize, Ink ink, const Box& box) {
    if (!Inside(box) || !obstacles_.Free(box)) return false;
    obstacles_.Add(box);
    PictureLabel label{text, box, fontSize, ink, false};
    label.box.halfWidth -= kGap;
    label.box.halfHeight -= kGap;
    p_.labels.push_back(label);
    return true;
  }

  // Places texts in order of importance: arrow values, bar forces, then node numbers. Each placed
  // label is an obstacle to those after it, so a change of order changes which ones are crowded
  // out into the table.
  void Labels() {
    // The arrows' values first: beyond the far end, or beside it.
    for (const ArrowLabel& a : arrowLabels_) {
      const Box probe = TextBox(a.text, kArrowFontSize, a.end, {1, 0});
      // Half the label's extent along the arrow, so that its near edge, not its centre, sits 7
      // beyond the arrow's end. For a horizontal arrow this is the half width, for a vertical one
      // the half height.
      const double along =
          std::abs(a.out.x) * probe.halfWidth + std::abs(a.out.y) * probe.halfHeight;
      const Point across{-a.out.y, a.out.x};
      const double aside =
          std::abs(across.x) * probe.halfWidth + std::abs(across.y) * probe.halfHeight;
      bool placed = false;
      // Tries beyond the far end first, then on either side of the arrow's middle.
      for (const Point centre : {a.end + (along + 7) * a.out,
                                 a.end + (-0.5 * kArrowLength) * a.out + (aside + 6) * across,
                                 a.end + (-0.5 * kArrowLength) * a.out + (-aside - 6) * across}) {
        Box box = probe;
        box.centre = centre;
        if (TryPlace(a.text, kArrowFontSize, a.ink, box)) {
          placed = true;
          break;
        }
      }
      if (!placed) p_.leftOut.push_back(a.what + ": " + a.text);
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
    // The stable sort keeps bars of equal length in report order, so the same input gives the same
    // picture.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pageLength[a] > pageLength[b]; });
    for (const std::size_t i : order) {
      const BarReport& b = r_.bars[i];
      const Ink ink = ForceInk(Drawn(b));
      const std::string text = std::to_string(b.bar) + ": " + ForceText(b, "");
      const Point a = Page(Node(b.startNode)), c = Page(Node(b.endNode));
      const Point axis = Upright(Unit(c - a));
      const Point normal{axis.y, -axis.x};  // above the text's baseline
      const Box probe = TextBox(text, fontSize_, a, axis);
      // Far enough that the label clears its own bar: 2 remain between the label's box and the one
      // Structure recorded for the bar.
      const double off = barWidth_ / 2 + 2 * kGap + probe.halfHeight + 0.5;
      bool placed = false;
      // A label longer than its bar would run over the joints, so it is not tried and goes to the
      // table.
      if (probe.halfWidth * 2 < pageLength[i]) {
        // Fractions of the way along the bar, the middle first and then outward by turns.
        for (const double t : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8}) {
          for (const double side : {1.0, -1.0}) {
            Box box = probe;
            box.centre = a + t * (c - a) + (side * off) * normal;
            // The grey of a forceless bar is light for small text, so its label takes the darker
            // one.
            if (TryPlace(text, fontSize_, ink == Ink::NoForce ? Ink::Faint : ink, box)) {
              placed = true;
              break;
            }
          }
          if (placed) break;
        }
      }
      if (!placed) {
        // A table row stands away from the drawing, so it names the unit that the label omits.
        p_.leftOut.push_back("bar " + std::to_string(b.bar) + ": " +
                             ForceText(b, options_.units.force));
      }
    }

    // Node numbers, in the first free place around the node: after the forces,
    // which matter more.
    const double nodeFont = std::max(4.0, 0.9 * fontSize_);
    for (const NodeReport& n : r_.nodes) {
      const std::string text = std::to_string(n.node);
      const Point at = Page(n);
      const Box probe = TextBox(text, nodeFont, at, {1, 0});
      bool placed = false;
      // Close to the node first, then a little farther out.
      for (const double d :
           {p_.nodeRadius + kGap + 1, p_.nodeRadius + kGap + 6, p_.supportSize + 8}) {
        for (const Point c : {Point{1, -1}, Point{-1, -1}, Point{1, 1}, Point{-1, 1}, Point{0, -1},
                              Point{0, 1}, Point{1, 0}, Point{-1, 0}}) {
          Box box = probe;
          // Adding the half sizes puts the box's nearest edge, not its centre, at distance d, so
          // wide numbers keep the same clearance as narrow ones.
          box.centre = at + Point{c.x * (d + probe.halfWidth), c.y * (d + probe.halfHeight)};
          if (TryPlace(text, nodeFont, Ink::Faint, box)) {
            placed = true;
            break;
          }
        }
        if (placed) break;
      }
      if (!placed) {
        // Gives the node's coordinates, by which an unnumbered node can still be found in the
        // drawing.
        p_.leftOut.push_back("node " + text + ": (" + SignificantDigits(n.x, 6) + ", " +
                             SignificantDigits(n.y, 6) + ") " + options_.units.length);
      }
    }
  }

  // Needs the magnification that Scale chose. The deformed entry stays even when that is 0 and
  // then says that no node moves, except in an envelope, which keeps only the bar colours.
  void Legend() {
    p_.legendTop = drawingBottom_ + kBelowMargin;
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
  double scale_ = 1, left_ = 0, top_ = 0, minX_ = 0, maxY_ = 0, drawingBottom_ = 0;
  double medianPoints_ = 0, fontSize_ = 10, barWidth_ = 2;
  double largestForce_ = 0, noForce_ = kNoForceFraction;
  bool envelope_ = false;
  std::vector<NodeSides> sides_;
  Obstacles obstacles_{32};
  std::vector<ArrowLabel> arrowLabels_;
};

}  // namespace

// Needs a unit axis, since the half sizes are scaled by it. The corners come in order around the
// box.
std::array<Point, 4> Box::Corners() const {
  const Point u = halfWidth * axis;
  const Point v = halfHeight * Point{-axis.y, axis.x};
  return {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
}

bool Overlap(const Box& a, const Box& b) {
  // Two rectangles are apart when their shadows on one of their four side
  // directions are.
  for (const Box* box : {&a, &b}) {
    // Opposite sides share a direction, so two for each box are enough.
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
      // Shadows of 0 to 10 and 12 to 20 prove the boxes apart. The comparison is strict, so boxes
      // that merely touch count as overlapping.
      if (highA < lowB || highB < lowA) return false;
    }
  }
  return true;
}

// Extends half the width past both ends: a line from (0, 0) to (10, 0) of width 4 covers x from -2
// to 12 and y from -2 to 2.
Box LineBox(Point a, Point b, double width) {
  const Point along = b - a;
  const double length = Length(along);
  return {0.5 * (a + b), Unit(along), length / 2 + width / 2, width / 2};
}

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

// Picks a round factor that draws the largest displacement at no more than 8 percent of the
// structure's larger dimension. For a size of 20 and a displacement of 0.003 the target is 533.3,
// the power 100 and the result 500. It returns 0, meaning no deformed shape, when nothing moves or
// the nodes all coincide.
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
  // Runs downward, so the first fit is the largest; if none fits, the plain power of ten does.
  for (const double mantissa : {8.0, 6.0, 5.0, 4.0, 3.0, 2.5, 2.0, 1.5, 1.2}) {
    if (mantissa * power <= target) return mantissa * power;
  }
  return power;
}

PictureLayout LayOutPicture(const SolveReport& report, const PictureOptions& options,
                            const TextWidth& width) {
  // The converted copy must stay alive during Make, because Layout only refers to it. The extremes
  // in the options are not converted here, so Drawn and ForceText do that themselves.
  const SolveReport shown = InUnits(report, options.units);
  return Layout(shown, options, width).Make();
}

}  // namespace truss
