// truss-solve's spreadsheet tables: the nodes and the bars as RFC 4180 CSV (CRLF
// line ends, a header row naming each column with its unit, a field quoted when
// it holds a comma, a quote or a line end), in the chosen units.  Numbers are the
// shortest text that reads back to the value held: a float (what the file gave, a
// single-precision result) as its shortest decimal with the point moved to the
// unit, a double-precision result divided by the unit's power of ten as the
// double.
#pragma once

#include <string>

#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

enum class CsvTable { Nodes, Bars };

// The header row; with `fileColumn` the first column is "file", for the rows of
// several structures in one table.
std::string CsvHeader(CsvTable table, const Units& units, bool fileColumn);

// One row for each node or bar of the report (in SI units, as solved); a
// non-empty `file` is each row's first field.
std::string CsvRows(CsvTable table, const SolveReport& report, const Units& units,
                    const std::string& file = "");

// A field as RFC 4180 writes it.
std::string CsvField(const std::string& text);

}  // namespace truss
