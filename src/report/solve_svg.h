// truss-solve's picture of a solved truss for a report, as one SVG page: the bars
// coloured by the sign of their force with the force written along them, the
// supports, the loads, the reactions, and the deformed shape dashed at a stated
// magnification.  Built from a SolveReport alone; no console, no files.
#pragma once

#include <string>

#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

// The colours the legend names.
inline constexpr const char* kTensionColour = "#1565c0";
inline constexpr const char* kCompressionColour = "#c62828";
inline constexpr const char* kNoForceColour = "#9e9e9e";
inline constexpr const char* kDeformedColour = "#424242";
inline constexpr const char* kLoadColour = "#2e7d32";
inline constexpr const char* kReactionColour = "#7b1fa2";

// A bar whose force is at most this fraction of the largest force, or within the
// single-precision solve's accuracy of zero when that is larger (up to the
// accuracy warning's limit), is drawn as
// carrying no force (what is left of a zero-force member after rounding); its
// value is written all the same.  Reactions below this fraction of the largest
// reaction get no arrow.
inline constexpr double kNoForceFraction = 1E-6;

// The deformed shape's magnification: the largest value of the series 1, 1.2,
// 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten at which the largest node
// displacement is drawn at most 8 % of the structure's size (the larger of its
// width and height), so at more than 6 %.  0 when no node moves.
double DeformedMagnification(const SolveReport& report);

// The whole SVG document of `report` (in SI units, as solved) with its values in
// `units`; `title` (the file name, say) heads the page.
std::string SvgText(const SolveReport& report, const std::string& title, const Units& units);

}  // namespace truss
