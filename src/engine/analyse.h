// The one driver of the analysis: from the bars and the numbered nodes with their
// supports and loads to the displacements and the bar forces, in the program's
// single precision (equation numbers, the rounded global matrix, the rigidity
// check, Gauss-Jordan elimination, bar forces) or in double.  Every caller (the
// solution stage, truss-solve, the benchmarks, the tests, the fuzzers) goes
// through it; nothing else strings the phases together.  Shows nothing.
#pragma once

#include <memory>
#include <optional>

#include "base/fault.h"
#include "engine/double_solver.h"
#include "engine/element_table.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

enum class Precision { Single, Double };

// How far a single-precision analysis goes: to the end, or only up to the
// assembled global matrix with its loads (for a caller that runs or times the
// remaining phases one by one: the benchmarks, the tests of one phase).
enum class AnalysisEnd { Solved, Assembled };

struct AnalysisOptions {
  Precision precision = Precision::Single;
  AnalysisEnd end = AnalysisEnd::Solved;
  // The element matrices when they exist already (the program builds them as the
  // bar editor is left); built by the analysis when not given.
  const ElementTable* elements = nullptr;
  // Called between the pivots of the long computations (see Heartbeat).
  Heartbeat heartbeat;
  // In double precision: the rigidity check's factorization of the structure
  // when a single-precision analysis made one (Analysis::rigidity).
  const RigidityResult* rigidity = nullptr;
  // Double precision: the numbers to solve with instead of the tables' floats
  // (see WrittenValues).
  const WrittenValues* written = nullptr;
};

struct Analysis {
  Precision precision = Precision::Single;
  // The element matrices the analysis built (empty when they were given).
  ElementTable elements;
  // The equation numbers; in single precision also the solved matrix (the
  // displacements) and the bar forces.
  SolverTables solver;
  // The double-precision results.
  DoubleSolution exact;
  // Why the structure could not be solved: the numbers of the screen's message
  // (in double precision those of the first equation that can move).
  std::optional<SingularSystem> singular;
  // The first equation (1..dofCount) that can move, when the rigidity check
  // found one; the node and direction a user is told of.
  std::optional<int> mechanism;
  // In single precision: the rigidity check's factorization.
  std::shared_ptr<const RigidityResult> rigidity;

  bool Solved() const { return !singular; }
  // The equation a failed analysis names to the user: the first that can move;
  // 0 when no direction can move and yet the equations are singular (the
  // stiffnesses of bars of negative modulus cancel).
  int FailedEquation() const;
};

// Needs the nodes numbered with their supports and loads applied.  Faults
// ("Division by zero" for a bar of zero length, "Overflow", "Out of memory")
// are thrown; a singular system or a mechanism is an outcome, not a fault.
Analysis Analyse(const BarTable& bars, const NodeTable& nodes, const AnalysisOptions& options);

}  // namespace truss
