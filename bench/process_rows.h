// The bench's whole-process scenarios beyond one run of one file: a JSON model
// of one and of 100 load cases, four single-precision solves started together,
// and solves beside busy loops on every core the bench may use, each against
// the same run alone on one thread.  Their rows go into the bench's table; the
// ratios are printed after it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace truss::bench {

// Registers the scenarios' benchmarks ("structure/phase", as the table reads
// them).
void RegisterProcessRows();

// A value of the bench's table: the row's time in ms or peak memory in MB
// ("truss-solve", "truss-solve MB", ...), or a counter of the row by its name
// after a '#' ("#each_1_ms"); nothing when the row did not run or failed.
using TableValue =
    std::function<std::optional<double>(const std::string& structure, const std::string& column)>;

// The lines of the scenarios that ran, with their ratios.
void PrintProcessRows(std::ostream& out, const TableValue& value);

}  // namespace truss::bench
