// What the writers share about an outcome: its results in the units asked for,
// a result's text in the table, and the failure and warning lines a user reads
// on standard error.
#pragma once

#include <string>

#include "engine/outcome.h"
#include "report/units.h"

namespace truss {

// The same report with every length, force, area and pressure in `units`.
SolveReport InUnits(const SolveReport& report, const Units& units);

// A result as the table shows it: the single-precision solve's in the number text
// form of the float, the double solve's to 7 significant digits of the double.
std::string ResultText(Precision precision, double value);

// Where an overflow was met, in words: `case "wind": node "C": load in x beyond
// double precision`, `combination "ULS": bar 3: force beyond double precision`.
std::string OverflowText(const OverflowPlace& place, const Outcome& outcome);

// The message and, for a node that can move, a second line naming it; for an
// overflow, a second line "overflow: " and its place.
std::string FailureLines(const Outcome& outcome);
// Each warning of the diagnosis as a line "warning: ...".
std::string WarningLines(const Outcome& outcome);

// The outcome with the one result `chosen` (one of its own), shown as a
// structure's results are: without case headings or envelopes.
Outcome Narrowed(const Outcome& outcome, const NamedResult& chosen);

}  // namespace truss
