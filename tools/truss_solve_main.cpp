// truss-solve: a structure file solved without the screens, the results printed
// as a table, as JSON or as an SVG picture.  Everything but the command line lives
// in the library.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "report/solve_report.h"
#include "report/solve_svg.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  // A pipe or FIFO whose reader has gone is a failed write with its message,
  // not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  CLI::App app{"Solves a truss structure file and prints the results."};
  app.set_help_flag("--help", "Print this help and exit");
  std::string format = "table";
  truss::Precision precision = truss::Precision::Single;
  std::string file;
  app.add_option("--format", format, "Output: table (default), json or svg")
      ->check(CLI::IsMember({"table", "json", "svg"}));
  const std::map<std::string, truss::Precision> precisions = {{"single", truss::Precision::Single},
                                                              {"double", truss::Precision::Double}};
  app.add_option("--precision", precision,
                 "single (default: the program's own arithmetic) or double")
      ->transform(CLI::CheckedTransformer(precisions));
  app.add_option("FILE", file, "The structure file (the name as given)")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kUsageError;
  }
  const bool json = format == "json";

  const truss::SolveOutcome outcome = truss::SolveStructureFile(file, precision);
  if (!outcome.report) {
    std::cerr << truss::FailureLines(outcome.failure);
    if (json) std::cout << truss::FailureJson(outcome.failure);
    return kFailed;
  }
  const truss::SolveReport& report = *outcome.report;
  if (json) {
    truss::WriteJson(report, [](std::string_view piece) {
      std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
  } else if (format == "svg") {
    std::cout << truss::SvgText(report, std::filesystem::path(file).filename().string());
  } else {
    std::cout << truss::TableText(report);
  }
  if (const auto warning = truss::AccuracyWarning(report)) std::cerr << *warning;
  std::cout.flush();
  if (!std::cout) {
    // The results could not be written out: say so, as a failed save does.
    const bool full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
    std::cerr << (full ? "Disk full" : "Device I/O error") << "\n";
    return kFailed;
  }
  return 0;
}
