// truss-solve's spreadsheet tables: the nodes and the bars as RFC 4180 CSV (CRLF
// line ends, a header row naming each column with its unit, a field quoted when
// it holds a comma, a quote or a line end, a text that a spreadsheet would run as
// a formula written after a quote), in the chosen units.  Numbers are the
// shortest text that reads back to the value held: a float (what the file gave, a
// single-precision result) as its shortest decimal with the point moved to the
// unit, a double-precision result divided by the unit's power of ten as the
// double.
#pragma once

#include <string>
#include <vector>

#include "engine/outcome.h"
#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

enum class CsvTable { Nodes, Bars };

// The header row, after the names of the `leading` columns ("file" for the rows
// of several structures in one table, "case" for the cases of a model); with
// `named`, a column "name" after the node's or bar's number.
std::string CsvHeader(CsvTable table, const Units& units,
                      const std::vector<std::string>& leading = {}, bool named = false);

// One row for each node or bar of the report (in SI units, as solved), each
// after the `leading` fields (the file's name, the case's), named as `names`
// names them; with `nameColumn` a name field in any case (empty for an unnamed
// outcome in a table of several inputs).
std::string CsvRows(CsvTable table, const SolveReport& report, const Units& units,
                    const std::vector<std::string>& leading = {}, const Outcome* names = nullptr,
                    bool nameColumn = false);

// A model's envelopes: the header row after the `leading` columns' names, and a
// row for each bar or node after the `leading` fields.
std::string EnvelopeCsvHeader(CsvTable table, const Units& units,
                              const std::vector<std::string>& leading, bool named);
std::string EnvelopeCsvRows(CsvTable table, const Outcome& outcome, const Units& units,
                            const std::vector<std::string>& leading);

// A text field as RFC 4180 writes it (in quotes when it holds a comma, a
// semicolon, a quote, a tab or a line end), after a quote when it begins with
// = + - @, a tab, a line end or a quote: never a cell that a spreadsheet runs.
std::string CsvField(const std::string& text);

}  // namespace truss
