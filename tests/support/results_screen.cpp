/*
 * Gets reference results by running truss-solve on a structure file and compares them with the
 * rows of the results viewer. The json answer is turned into placed texts, these are written over
 * the label rows, and the finished rows are matched with the screen. Bars and nodes count from 1
 * and screen rows and columns are 1-based, while json arrays and strings start at 0.
 */
#include "support/results_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"

namespace truss::testing {

namespace {

// Narrows to single precision before formatting, so the digits are those of a float.
std::string Text(const nlohmann::json& value) {
  return NumberText(value.get<float>());
}

}  // namespace

nlohmann::json SolveWithTrussSolve(const std::filesystem::path& trussSolve,
                                   const std::filesystem::path& file) {
  // The quotes keep a path with blanks as one word for the shell.
  const std::string command =
      "'" + trussSolve.string() + "' --precision single --format json '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // This catches only a pipe that could not be opened; a program the shell cannot start shows in
  // the exit status below.
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return nlohmann::json(nlohmann::json::value_t::discarded);
  }
  std::string out;
  char buffer[4096];
  while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  // With exceptions turned off, text that is not json gives a discarded value, which
  // ShowsResultsOf recognises.
  nlohmann::json solved = nlohmann::json::parse(out, nullptr, false);
  EXPECT_FALSE(solved.is_discarded()) << command << "\n" << out;
  return solved;
}

std::vector<ResultsField> ResultsFields(const nlohmann::json& solved, int bar) {
  const nlohmann::json& bars = solved.at("bars");
  const nlohmann::json& b = bars.at(static_cast<std::size_t>(bar - 1));
  // The json names nodes by number from 1, so node 1 is element 0.
  const nlohmann::json& start = solved.at("nodes").at(b.at("startNode").get<std::size_t>() - 1);
  const nlohmann::json& end = solved.at("nodes").at(b.at("endNode").get<std::size_t>() - 1);
  return {
      {3, 13, NumberText(static_cast<float>(bars.size()))},
      {3, 32, NumberText(static_cast<float>(bar))},
      {3, 44, Text(b.at("force"))},
      {3, 66, Text(b.at("u1"))},
      {4, 66, Text(b.at("u2"))},
      {4, 13, Text(start.at("x"))},
      {4, 25, Text(start.at("y"))},
      {4, 37, Text(end.at("x"))},
      {4, 49, Text(end.at("y"))},
      {5, 13, Text(start.at("ux"))},
      {5, 37, Text(start.at("uy"))},
      {6, 13, Text(end.at("ux"))},
      {6, 37, Text(end.at("uy"))},
  };
}

ResultsRows ExpectedResultsRows(const nlohmann::json& solved, int bar) {
  ResultsRows expected;
  for (int r = 0; r < 4; ++r) expected.rows[r] = kResultsLabels[r];
  for (const ResultsField& field : ResultsFields(solved, bar)) {
    // Row 3, column 13 becomes index 0, offset 12. As many characters are replaced as the text
    // has, so what follows keeps its column; a text longer than its gap covers the label after it.
    expected.rows[field.row - 3].replace(static_cast<std::size_t>(field.column - 1),
                                         field.text.size(), field.text);
  }
  return expected;
}

::testing::AssertionResult ShowsResultsOf(const Screen& screen, const nlohmann::json& solved,
                                          int bar) {
  // Tested first so that a failed solve is reported as such, not as an exception from at().
  if (solved.is_discarded() || !solved.contains("bars")) {
    return ::testing::AssertionFailure() << "no solution to compare with";
  }
  const ResultsRows expected = ExpectedResultsRows(solved, bar);
  for (int r = 0; r < 4; ++r) {
    // Whole rows are compared, so characters left over between the fields count as differences
    // too.
    if (screen.Row(3 + r) != expected.rows[r]) {
      return ::testing::AssertionFailure()
             << "bar " << bar << ", row " << 3 + r << "\n  shown:    [" << screen.Row(3 + r)
             << "]\n  expected: [" << expected.rows[r] << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace truss::testing
