// Solves a structure file with the truss engine and prints its bar forces in N,
// tension positive: the smallest program built against the installed library.
//
//   solve_bracket FILE.kce
//
// The file is read as the program reads it, the bar end points are numbered as
// nodes with the file's supports and loads put on them, and the structure is
// solved in double precision with the numbers as the file wrote them.
#include <cstddef>
#include <cstdio>
#include <exception>

#include "base/fault.h"
#include "engine/analyse.h"
#include "model/node_numbering.h"
#include "engine/sparse_stiffness.h"
#include "model/item_file.h"
#include "model/structure_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.kce\n", argv[0]);
    return 2;
  }
  try {
    truss::Structure structure = truss::ReadStructure(truss::ReadWholeFile(argv[1]));
    const truss::BarTable& bars = structure.bars;
    truss::NodeTable nodes;
    truss::NumberNodes(bars, truss::CountNodes(bars), nodes);
    truss::ApplySupportsAndLoads(structure, nodes);

    const truss::WrittenValues written = truss::ValuesAsWritten(bars, nodes);
    truss::AnalysisOptions options;
    options.precision = truss::Precision::Double;
    options.written = &written;
    const truss::Analysis analysis = truss::Analyse(bars, nodes, options);
    if (!analysis.Solved()) {
      // 0: no direction can move, yet the stiffnesses cancel.
      std::fprintf(stderr, "%s: cannot be solved (equation %d can move)\n", argv[1],
                   analysis.FailedEquation());
      return 1;
    }
    std::printf("bar      force [N]\n");
    for (int bar = 1; bar <= bars.n; ++bar) {
      std::printf("%3d %14.2f\n", bar, analysis.exact.barForce[static_cast<std::size_t>(bar)]);
    }
  } catch (const truss::Fault& fault) {
    std::fprintf(stderr, "%s: %s\n", argv[1], fault.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  return 0;
}
