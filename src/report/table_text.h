// truss-solve's table for a reader: the counts and the precision, the statics by
// count, the nodes and the bars with their results in the chosen units, the
// accuracy and residual figures; for a model every case and combination so,
// then the envelopes.
#pragma once

#include <string>

#include "engine/outcome.h"
#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

// `report` in SI units (as solved); `diagnosis` of the same structure; a column
// of the names `names` gives (none when none is given).
std::string TableText(const SolveReport& report, const Diagnosis& diagnosis, const Units& units,
                      const Outcome* names = nullptr);

// The same table appended to `out`.
void AppendTableText(std::string& out, const SolveReport& report, const Diagnosis& diagnosis,
                     const Units& units, const Outcome* names = nullptr);

// The whole outcome as its shape shows it: a structure's one table, or a
// model's cases and combinations each under its heading, then the envelopes.
std::string OutcomeTableText(const Outcome& outcome, const Units& units);
// Of a model's tables those of one result under its heading (a writer's, of a
// solve that hands them over one by one; the envelopes come after the last).
std::string ResultTableText(const NamedResult& r, const Outcome& outcome, const Units& units);

// A model's envelope tables alone (table_cases.cpp).
std::string EnvelopeText(const Outcome& outcome, const Units& units);

}  // namespace truss
