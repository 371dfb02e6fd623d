// truss-solve's table for a reader: the counts and the precision, the statics by
// count, the nodes and the bars with their results in the chosen units, the
// accuracy and residual figures.
#pragma once

#include <string>

#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

// `report` in SI units (as solved); `diagnosis` of the same structure.
std::string TableText(const SolveReport& report, const Diagnosis& diagnosis, const Units& units);

}  // namespace truss
