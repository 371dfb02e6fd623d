// The one outcome of a solve, whatever the input: every case and combination
// with the results of its nodes and bars, the envelopes over them, the
// diagnosis of the structure, or why nothing could be solved.  The writers of
// the report layer take it as it is.  Plain data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/analyse.h"
#include "engine/diagnostics.h"
#include "model/structure_model.h"

namespace truss {

struct NodeReport {
  int node = 0;
  float x = 0, y = 0;
  int freeX = 1, freeY = 1;
  // The loads the solve took: a case's or combination's own in double (a
  // structure file's as written), the node table's floats in single precision.
  double loadX = 0, loadY = 0;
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

// One case's or combination's results.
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

// Where a solve met a number that is not finite (beyond double precision, or
// made of such; of a single-precision solve's results, beyond single
// precision): the case or combination, the node (with a direction) or the
// bar, and what the number is ("load", "displacement", "force", "residual", ...).
struct OverflowPlace {
  std::string result;        // the case or combination; empty for a structure file
  bool combination = false;  // `result` is a combination
  bool envelope = false;     // a number of the envelopes, over the results
  bool single = false;       // beyond single precision: a single-precision solve's result
  int node = 0;              // 0 when no node is named
  std::string direction;     // "x" or "y" with a node's load, displacement or reaction
  int bar = 0;               // 0 when no bar is named
  std::string quantity;
};

// A failed solve: the program's message, and for a structure that can move, the
// node and direction of the equation that has no stiffness; for an overflow,
// where it was met.
struct SolveFailure {
  SolveFailure() = default;
  SolveFailure(std::string text, int movingNode, std::string movingDirection)
      : message(std::move(text)), node(movingNode), direction(std::move(movingDirection)) {}

  std::string message;
  int node = 0;           // of a mechanism; 0 when no node is named
  std::string direction;  // "x" or "y" when a node is named
  std::optional<OverflowPlace> overflow;
};

struct NamedResult {
  std::string name;
  bool combination = false;
  std::vector<std::pair<std::string, double>> factors;  // of a combination: case, factor
  SolveReport report;
};

struct BarEnvelope {
  int bar = 0;
  double tension = 0, compression = 0;   // the largest of each (0 when none), compression < 0
  std::string tensionBy, compressionBy;  // the case or combination that governs, or empty
};

struct NodeEnvelope {
  int node = 0;
  double displacement = 0;  // the largest magnitude of (ux, uy)
  double rx = 0, ry = 0;    // the reactions of largest magnitude, with their signs
  std::string displacementBy, rxBy, ryBy;
};

struct Envelope {
  bool overCombinations = false;  // else over the cases
  std::vector<BarEnvelope> bars;
  std::vector<NodeEnvelope> nodes;
};

// How the documents show an outcome: as a structure file's results (one set of
// nodes and bars), or case by case with the combinations and the envelopes.
enum class OutcomeShape { Structure, Cases };

struct Outcome {
  ModelSource source = ModelSource::StructureFile;
  // A structure file's documents keep the file's shape; a model's show its cases.
  OutcomeShape shape = OutcomeShape::Structure;
  std::string title;
  // A model's names of its nodes (1..nodeCount) and bars (1..n, empty where it
  // gave none); both empty for a structure file.
  std::vector<std::string> nodeNames, barNames;
  std::vector<NamedResult> results;  // the cases in order, then the combinations
  // Results the solve handed to its caller as it made them and did not keep
  // (SolveOptions::onResult): they are not in `results`.
  std::size_t handedOver = 0;
  Envelope envelope;  // of a model
  // When there are no results: why (a model error's "where: why", or the
  // program's message, with the node of a mechanism).
  SolveFailure failure;
  bool modelError = false;  // the input could not be read as a model: nothing to show
  // Whenever the structure was read and numbered, solved or not.
  std::optional<Diagnosis> diagnosis;
  int factorizations = 0;

  bool Solved() const { return !results.empty() || handedOver > 0; }
  bool FromFile() const { return source == ModelSource::StructureFile; }
  // Whether the documents name the nodes and bars: a model's do.
  bool Named() const { return !nodeNames.empty(); }
  // Whether any bar has a name of its own.
  bool AnyBarNamed() const;
  // The result named `name`, or nothing.
  const NamedResult* Find(const std::string& name) const;
  // What a picture shows when no case is chosen: the first combination, else the
  // first case.  Needs a solved outcome.
  const NamedResult& Shown() const;
  // The node's and the bar's names as a model gave them (a node's number, and
  // nothing for a bar, of a structure file).
  std::string NodeName(int node) const;
  std::string BarName(int bar) const;
};

}  // namespace truss
