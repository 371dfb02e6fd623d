// truss-solve's picture of a solved truss, drawn once through cairo onto the
// surface of the format asked for: an SVG or PDF page, or a PNG image.  A PDF
// report adds after the picture the node and bar tables of the table format,
// on as many A4 pages as they take.
#pragma once

#include <string>

#include "engine/diagnostics.h"
#include "engine/outcome.h"
#include "report/picture_layout.h"
#include "report/solve_report.h"

namespace truss {

enum class PictureFormat { Svg, Pdf, Png };

// The title line of the picture of `shown`, one of the outcome's results:
// `title`, and for a model which of its cases or combinations it shows
// ("Roof: combination ULS").
std::string PictureTitle(const Outcome& outcome, const NamedResult& shown,
                         const std::string& title);

// The layout as the drawing's fonts measure it.
PictureLayout MeasuredLayout(const SolveReport& report, const PictureOptions& options);

// The whole file of the picture of `report` (in SI units, as solved); with
// `tables` (PDF only) the table pages after it.
std::string PictureFile(const SolveReport& report, const Diagnosis& diagnosis,
                        const PictureOptions& options, PictureFormat format, bool tables = false);

}  // namespace truss
