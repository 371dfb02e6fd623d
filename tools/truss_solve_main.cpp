// truss-solve: structure files solved without the screens, the results written
// as a table, JSON, CSV or an SVG picture.  Everything but the command line lives
// in the library.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "base/threads.h"
#include "report/solve_run.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Returned for every refusal main makes before solving starts. It matches status 2 in the help
// text's exit list, so a change here has to be made there too.
constexpr int kUsageError = 2;

// A raw string printed exactly as it stands, since the parser's generated help is switched off in
// main. An option added or a default changed below reaches the user only if it is also edited in
// here.
constexpr const char* kHelp = R"(Usage: truss-solve [OPTIONS] FILE...

Solves plane pin-jointed trusses by the stiffness method: each FILE is a
structure file (NAME.kce, as the truss program saves it), a structure model in
JSON with load cases and combinations (a name ending in .json, or any with
--input json), or - for one read from standard input.  It prints each node's displacements and support
reactions and each bar's force, axial displacements and stress, with the
structure's degree of static indeterminacy and warnings about what looks
unintended (a load on a fixed direction, a bar listed twice, a bar of no
length, a load that no bar resists).

Options:
  --format FORMAT      one of:
@FORMATS@
  --input json         read every FILE as a JSON model.
  --case NAME          of a model: show this case or combination only in the
                       table, CSV, JSON and picture (default: all of them, with the
                       envelopes; a picture shows the first combination, else
                       the first case).
  --envelope           of a model: the picture shows each bar's largest tension
                       and compression over the combinations (over the cases
                       when there are none).
  --title TEXT         the picture's title (default: the model's title, else
                       the file's name; --title "" leaves it out).
  --digits N           significant digits of the picture's numbers, 1 to 15
                       (default 4).
  --report             with --format pdf: the node and bar tables on A4 pages
                       after the picture, a printable calculation.
  --precision P        double (the default): a double-precision solve;
                       single: the truss program's own arithmetic to the last
                         bit, with its accuracy against a double solve.
  --threads N          the threads of each solve's parallel loops, 1 or more
                       (default: the cores the machine leaves idle); the
                       results are the same to the bit for any N.
  --units FORCE,LENGTH the units of the table, CSV and picture: FORCE one of
                       N, kN, MN and LENGTH one of m, cm, mm (default N,m);
                       moduli and stresses in the unit they make (kN,mm: GPa).
                       The structure file is always in N, m and Pa.
  --output FILE        write the results to FILE instead of standard output
                       (- is standard output), replacing it whole only once
                       they are complete; for csv, FILE is a prefix:
                       FILE-nodes.csv and FILE-bars.csv (and a model's
                       FILE-envelope-bars.csv and FILE-envelope-nodes.csv),
                       replaced together or not at all.
  --version            print the version and exit.
  --help               print this help and exit.

Example:
  truss-solve --units kN,mm examples/howe.kce

Exit status:
  0  every structure was solved and its results written;
  1  a structure could not be read or solved (the message on standard error,
     for a structure that can move also the node and direction), or the
     results could not be written;
  2  the command line was wrong.
)";

// Writes to standard error, so results piped from standard output never mix with it, and hands
// back the status so a check can report and leave main in one return statement.
int UsageError(const std::string& message) {
  std::cerr << "truss-solve: " << message << "\nTry 'truss-solve --help' for more information.\n";
  return kUsageError;
}

// The command line for the parser, last argument first.  The parser drops the
// empty value of an option given as --NAME= and then takes the next argument
// for it (--title= --format svg would be the title "--format"): such an
// option is passed on as --NAME "", its value the empty text it was given.
std::vector<std::string> ParsedArguments(int argc, char** argv, const CLI::App& app) {
  std::vector<std::string> arguments;
  bool optionsEnded = false;  // after "--" every argument is a FILE
  for (int k = 1; k < argc; ++k) {
    const std::string argument = argv[k];
    optionsEnded = optionsEnded || argument == "--";
    const bool emptyValue = !optionsEnded && argument.size() > 3 && argument.rfind("--", 0) == 0 &&
                            argument.find('=') == argument.size() - 1;
    const std::string name = emptyValue ? argument.substr(0, argument.size() - 1) : "";
    const CLI::Option* option = emptyValue ? app.get_option_no_throw(name) : nullptr;
    if (option != nullptr && option->get_items_expected_max() > 0) {
      arguments.push_back(name);
      arguments.emplace_back();
    } else {
      arguments.push_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  truss::WaitPassively(argv);  // the solves' threads sleep while they wait
  // A pipe or FIFO whose reader has gone is a failed write with its message,
  // not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // A run over a large structure takes and frees blocks of hundreds of
  // megabytes one after another (the tables, the matrix and its factor, the
  // report): kept in the heap instead of being handed back to the system, a
  // freed block serves the next without its pages being faulted in again
  // (about a sixth of a million-bar run, for a fifth more peak memory).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
  CLI::App app{"truss-solve"};
  app.set_help_flag();
  bool help = false, version = false;
  std::string format = "table", precision = "double", units = "N,m";
  truss::SolveRequest request;
  bool report = false;
  app.add_flag("--help", help);
  app.add_flag("--version", version);
  // The names a message about a missing value shows, as the help writes them.
  app.add_option("--format", format)->type_name("FORMAT");
  app.add_option("--precision", precision)->type_name("P");
  app.add_option("--units", units)->type_name("FORCE,LENGTH");
  const CLI::Option* threads = app.add_option("--threads", request.threads)->type_name("N");
  const CLI::Option* output = app.add_option("--output", request.output)->type_name("FILE");
  std::string title;
  const CLI::Option* titled = app.add_option("--title", title)->type_name("TEXT");
  app.add_option("--digits", request.digits)->type_name("N");
  app.add_flag("--report", report);
  std::string input = "auto";
  app.add_option("--input", input)->type_name("json");
  const CLI::Option* chosenCase = app.add_option("--case", request.caseName)->type_name("NAME");
  app.add_flag("--envelope", request.envelopePicture);
  app.add_option("FILE", request.files);
  try {
    app.parse(ParsedArguments(argc, argv, app));
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  if (help) {
    // The formats' lines come from the table of formats.
    std::string text = kHelp;
    text.replace(text.find("@FORMATS@\n"), 10, truss::FormatsHelp(23));
    std::cout << text;
    return 0;
  }
  if (version) {
    std::cout << "truss-solve " << TRUSS_VERSION << "\n";
    return 0;
  }

  const truss::OutputFormat* chosen = truss::FindFormat(format);
  if (chosen == nullptr) {
    std::string names;
    const auto& formats = truss::OutputFormats();
    for (std::size_t k = 0; k < formats.size(); ++k) {
      names += (k == 0 ? "" : k + 1 == formats.size() ? " or " : ", ");
      names += formats[k].name;
    }
    return UsageError("--format is " + names + ", not '" + format + "'");
  }
  request.format = format;
  if (input == "json") {
    request.modelInput = true;
  } else if (input != "auto") {
    return UsageError("--input is json, not '" + input + "'");
  }
  if (precision == "double") {
    request.precision = truss::Precision::Double;
  } else if (precision == "single") {
    request.precision = truss::Precision::Single;
  } else {
    return UsageError("--precision is double or single, not '" + precision + "'");
  }
  if (const auto parsed = truss::ParseUnits(units)) {
    request.units = *parsed;
  } else {
    return UsageError("--units is FORCE,LENGTH with FORCE one of " +
                      std::string(truss::kForceUnits) + " and LENGTH one of " +
                      std::string(truss::kLengthUnits) + ", not '" + units + "'");
  }
  if (request.files.empty()) return UsageError("no FILE given");
  // An empty FILE or NAME is no default: it would be standard output, or every
  // case, where something else was meant.
  if (output->count() > 0 && request.output.empty()) {
    return UsageError("--output needs a FILE (- for standard output)");
  }
  if (chosenCase->count() > 0 && request.caseName.empty()) {
    return UsageError("--case needs the NAME of a case or combination");
  }
  if (titled->count() > 0) request.title = title;     // an empty title leaves it out
  if (request.output == "-") request.output.clear();  // - is standard output here too
  const bool picture = chosen->picture;
  if (picture && request.files.size() > 1)
    return UsageError("--format " + format + " draws one FILE");
  if (chosen->needsFile && request.output.empty()) {
    return UsageError("--format " + format + " writes a file: give it with --output FILE");
  }
  if (report && format != "pdf") {
    return UsageError("--report adds pages to --format pdf");
  }
  request.tablePages = report;
  if (request.envelopePicture && (!picture || !request.caseName.empty())) {
    return UsageError("--envelope draws a model's picture (svg, pdf or png) without --case");
  }
  if (chosen->make == nullptr && request.modelInput) {
    return UsageError("--format model writes the model of a structure file");
  }
  if (request.digits < 1 || request.digits > 15) return UsageError("--digits is 1 to 15");
  if (threads->count() > 0 && request.threads < 1) return UsageError("--threads is 1 or more");
  int standardInputs = 0;
  for (const std::string& file : request.files) standardInputs += file == "-";
  if (standardInputs > 1) return UsageError("standard input (-) can be read only once");
  return truss::RunSolve(request, std::cin, std::cout, std::cerr);
}
