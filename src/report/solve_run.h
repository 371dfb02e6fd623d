// One run of truss-solve once its command line is read: each structure solved in
// turn (a structure file or a JSON model, from a file or standard input for
// "-"), its results written in the chosen format and units to standard output
// or to an output file replaced whole, its failure and warnings on standard
// error.  --format model writes a structure file's JSON model instead.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/analyse.h"
#include "report/units.h"

namespace truss {

enum class SolveFormat { Table, Json, Csv, Svg, Pdf, Png, Model };

struct SolveRequest {
  std::vector<std::string> files;  // as given; "-" is standard input
  SolveFormat format = SolveFormat::Table;
  Precision precision = Precision::Double;
  Units units;
  // Empty: standard output.  For CSV a prefix: PREFIX-nodes.csv and
  // PREFIX-bars.csv (a ".csv" at its end is dropped first).
  std::string output;
  // The picture's: its title (empty: the file's name), the significant digits
  // of its numbers, and for PDF the table pages after it.
  std::string title;
  int digits = 4;
  bool tablePages = false;
  // Every FILE is a JSON structure model (else only those whose names end in
  // .json); `caseName` chooses one of its cases or combinations for the table,
  // CSV and picture (empty: all of them, and for a picture the first
  // combination, else the first case).
  bool modelInput = false;
  std::string caseName;
  // A model's picture of the envelope (the extremes of each bar's force).
  bool envelopePicture = false;
};

// The names of the two CSV files an output prefix stands for.
std::string CsvOutputName(const std::string& output, const char* table);

// The exit status: 0 when every structure was solved and written, 1 when any
// could not be read or solved or the results could not be written out.
int RunSolve(const SolveRequest& request, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace truss
