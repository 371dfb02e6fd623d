// The results screen read against truss-solve: the structure file solved by
// build/truss-solve --precision single --format json (the screens' arithmetic),
// and the rows the results viewer must show for one bar of it, built from the
// json values in the number text form.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "console/screen.h"

namespace truss::testing {

// `trussSolve` --precision single --format json on `file`; a failed run or an unreadable answer is a
// test failure and gives a discarded json value.
nlohmann::json SolveWithTrussSolve(const std::filesystem::path& trussSolve,
                                   const std::filesystem::path& file);

// The results viewer's label rows 3 to 6.
inline constexpr const char* kResultsLabels[4] = {
    "Pocet prutu:      Aktivni prut:          F:                   u1:               ",
    "         x1:         y1:         x2:         y2:              u2:               ",
    "         u1:                     v1:                                            ",
    "         u2:                     v2:                                            ",
};

// What the results viewer shows for bar `bar` of the solved structure, value by
// value in the order it prints them: the bar count (3, 13), the bar number
// (3, 32), the force, the axial displacements u1 and u2, the end coordinates
// x1, y1, x2, y2, and the x and y displacements of the start and the end node.
// Each text in the number text form.
struct ResultsField {
  int row;
  int column;
  std::string text;
};
std::vector<ResultsField> ResultsFields(const nlohmann::json& solved, int bar);

// Rows 3 to 6 (index 0 to 3): the labels with those values written over them.
struct ResultsRows {
  std::string rows[4];
};
ResultsRows ExpectedResultsRows(const nlohmann::json& solved, int bar);

// Whether rows 3 to 6 of `screen` are those rows, naming the first row that is not.
::testing::AssertionResult ShowsResultsOf(const Screen& screen, const nlohmann::json& solved,
                                          int bar);

}  // namespace truss::testing
