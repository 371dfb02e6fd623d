// One run of truss-solve once its command line is read: each input solved in
// turn (a structure file or a JSON model, from a file or standard input for
// "-") through the one pipeline, its outcome handed to the writer of the chosen
// format, to standard output or to an output file replaced whole, its failure
// and warnings on standard error.  --format model writes a structure file's
// JSON model instead.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/analyse.h"
#include "report/units.h"
#include "report/writer.h"

namespace truss {

struct SolveRequest {
  std::vector<std::string> files;  // as given; "-" is standard input
  std::string format = "table";    // a name of OutputFormats()
  Precision precision = Precision::Double;
  Units units;
  // Empty: standard output.  For CSV a prefix: PREFIX-nodes.csv and
  // PREFIX-bars.csv (a ".csv" at its end, in any case, is dropped first), replaced
  // together.
  std::string output;
  // The picture's: its title (none given: the model's, else the file's name; an
  // empty one leaves the title out), the significant digits of its numbers, and
  // for PDF the table pages after it.
  std::optional<std::string> title;
  int digits = 4;
  bool tablePages = false;
  // Every FILE is a JSON structure model (else only those whose names end in
  // .json); `caseName` chooses one of its cases or combinations for the table,
  // CSV, JSON and picture (empty: all of them, and for a picture the first
  // combination, else the first case).
  bool modelInput = false;
  std::string caseName;
  // A model's picture of the envelope (the extremes of each bar's force).
  bool envelopePicture = false;
  // The threads of each solve (0: the cores the machine leaves idle).
  int threads = 0;
};

// The exit status: 0 when every structure was solved and written, 1 when any
// could not be read or solved or the results could not be written out.
int RunSolve(const SolveRequest& request, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace truss
