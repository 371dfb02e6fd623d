// Solving a structure file without the screens: the program's own reading,
// numbering, supports and loads, then either the program's single-precision solve
// or the double-precision one, with the accuracy and residual figures and the
// diagnosis of the structure.  No console, no screen, no process exit.  The
// writers of its table, JSON, CSV and picture are beside.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/analyse.h"
#include "model/structure.h"
#include "report/diagnostics.h"
#include "report/units.h"

namespace truss {

struct NodeReport {
  int node = 0;
  float x = 0, y = 0;
  int freeX = 1, freeY = 1;
  float loadX = 0, loadY = 0;
  double ux = 0, uy = 0;  // in single precision exactly the stored floats
  double rx = 0, ry = 0;  // support reactions, 0 in a free direction
};

struct BarReport {
  int bar = 0;
  int startNode = 0, endNode = 0;
  float E = 0, A = 0;
  double length = 0;
  double force = 0, u1 = 0, u2 = 0;  // in single precision exactly the stored floats
  double stress = 0;                 // force / A
};

struct SolveReport {
  Precision precision = Precision::Single;
  int dofCount = 0;
  std::vector<NodeReport> nodes;  // node 1..nodeCount in order
  std::vector<BarReport> bars;    // bar 1..n in order
  // Largest |single force - double force| over the largest |double force|; only
  // for the single-precision report (nothing when the double solve failed).
  std::optional<double> accuracy;
  // ||K u - f|| / ||f|| over the free equations, K in double from the bar table.
  double residual = 0;
};

// A failed solve: the program's message, and for a structure that can move, the
// node and direction of the equation that has no stiffness.
struct SolveFailure {
  std::string message;
  int node = 0;           // 0 when no node is named
  std::string direction;  // "x" or "y" when a node is named
};

struct SolveOutcome {
  std::optional<SolveReport> report;
  SolveFailure failure;  // when there is no report
  // Whenever the structure was read and numbered, solved or not.
  std::optional<Diagnosis> diagnosis;
};

// The largest structure file truss-solve reads: about 6 million bars, which its
// double-precision solve handles in a few gigabytes.  (The window's program,
// which solves in single precision with a dense matrix, keeps the smaller
// kLargestReadableFile.)
inline constexpr std::size_t kLargestSolvedFile = std::size_t{256} << 20;

// The file at `path` as given (nothing appended), read by the program's reader
// (up to kLargestSolvedFile).
SolveOutcome SolveStructureFile(const std::filesystem::path& path, Precision precision);
// The same from a file's text.
SolveOutcome SolveStructureText(const std::string& content, Precision precision);
// The same from a structure as a file would hold it.
SolveOutcome SolveStructure(const Structure& structure, Precision precision);

// The JSON model of a structure file's text (see StructureModelText); Fault with
// the reader's message when it cannot be read.
std::string StructureModelOfText(const std::string& content);

// When the single-precision forces are less accurate than this fraction of the
// largest force, a warning suggests the double-precision solve.
inline constexpr double kAccuracyWarningLimit = 1E-3;

// The same report with every length, force, area and pressure in `units`.
SolveReport InUnits(const SolveReport& report, const Units& units);

// A reported figure in the number text form (sign position, 7 significant digits,
// one blank after) when it fits a float, else in the same digits by the C library.
std::string FigureText(double value);
// A result as the table shows it: the single-precision solve's in the number text
// form of the float, the double solve's to 7 significant digits of the double.
std::string ResultText(Precision precision, double value);

// The message and, for a node that can move, a second line naming it.
std::string FailureLines(const SolveFailure& failure);
// Each warning of the diagnosis as a line "warning: ...".
std::string WarningLines(const SolveOutcome& outcome);

}  // namespace truss
