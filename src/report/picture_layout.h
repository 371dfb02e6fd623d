// The layout of truss-solve's picture of a solved truss, before anything is
// drawn: the page, the structure to scale on it, the supports, the arrows of the
// loads and reactions, the deformed shape, and every label placed where it
// touches no other label and no line.  A number with no such place is left out
// of the drawing and listed in a table under it.  Pure: the widths of texts come
// from the caller, so that the drawing's own fonts measure them.  Its stages: the
// scale (picture_scale.h), then the symbols, then the labels (label_placing.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/model_solve.h"
#include "report/page_geometry.h"
#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

// The colours of the picture, by what they show.
enum class Ink { Tension, Compression, NoForce, Load, Reaction, Deformed, Support, Text, Faint };
struct Colour {
  double r, g, b;
};
Colour InkColour(Ink ink);

struct PictureLabel {
  std::string text;
  Box box;  // the text's box with a little room around it
  double fontSize = 10;
  Ink ink = Ink::Text;
  bool bold = false;
};

struct PictureLine {
  Point a, b;
  Ink ink = Ink::Text;
  double width = 1;
  bool dashed = false;
};

struct PictureArrow {
  Point tail, tip;
  Ink ink = Ink::Load;
};

struct PictureSupport {
  Point node;
  Point out;  // the unit step on the page from the node towards the ground
  bool pin = true;
};

// The size of the legend's text: the layout leaves room for its two rows, the
// drawing writes them.
inline constexpr double kLegendFontSize = 12;

struct LegendEntry {
  enum class Sample { Line, Dashes, Arrow } sample = Sample::Line;
  Ink ink = Ink::Text;
  std::string text;
};

struct PictureOptions {
  std::string title;  // heads the page
  Units units;        // of every number shown
  int digits = 4;     // significant digits of the numbers
  // An envelope picture: for bar 1..n at 0.. the largest tension (>= 0) and the
  // largest compression (<= 0) over the cases, in N, drawn instead of the
  // report's forces, without a deformed shape and without loads or reactions.
  std::vector<std::pair<double, double>> extremes;
  std::string extremesOver;  // "combinations" or "cases", for the subtitle
};

struct PictureLayout {
  double width = 0, height = 0;  // the page in points
  std::string title, subtitle;
  std::vector<PictureLine> lines;  // the deformed shape, then the bars
  std::vector<int> lineBar;        // the bar of each line (0 for the deformed shape)
  std::vector<Point> nodes;        // page places of nodes 1..n at 0..
  double nodeRadius = 2;
  std::vector<PictureSupport> supports;
  double supportSize = 12;
  std::vector<PictureArrow> arrows;
  // Every label drawn: the bar and node numbers with the forces, the values of
  // the arrows; none touches another, a line, a node, an arrow or a support.
  std::vector<PictureLabel> labels;
  double legendTop = 0;
  std::vector<LegendEntry> legend;
  std::string figures;  // precision, equations, residual
  // The numbers with no place in the drawing, as rows of the table under it.
  std::vector<std::string> leftOut;
  double tableTop = 0, tableFontSize = 9, tableColumnWidth = 0;
  int tableColumns = 1;
  double magnification = 0;
};

// The width of `text` at `fontSize` points, bold or not.
using TextWidth = std::function<double(const std::string& text, double fontSize, bool bold)>;

// `report` as solved, in SI units.
PictureLayout LayOutPicture(const SolveReport& report, const PictureOptions& options,
                            const TextWidth& width);

// A number to `digits` significant digits, plainly written where that is short
// (33.54, 15000, 0.0125), else with an exponent (1.25e-06).
std::string SignificantDigits(double value, int digits);

// A bar whose force is at most this fraction of the largest force, or within the
// single-precision solve's accuracy of zero when that is larger (up to the
// accuracy warning's limit), is drawn as carrying no force; reactions below this
// fraction of the largest reaction get no arrow.
inline constexpr double kNoForceFraction = 1E-6;

}  // namespace truss
