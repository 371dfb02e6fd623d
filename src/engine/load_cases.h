// Several load cases of one structure solved in double precision with one
// factorization of its stiffness: each case's nodal loads, initial strains of
// bars (a temperature change: alpha * dT) and prescribed displacements of fixed
// directions (settlements of supports) make one right-hand side.  Linear: a
// combination of cases is the factored sum of their results.
#pragma once

#include <vector>

#include "engine/factorization.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// One case's actions, in N and m.
struct CaseActions {
  std::vector<double> loadX, loadY;      // node 0..nodeCount
  std::vector<double> settleX, settleY;  // node 0..nodeCount: of a fixed direction, else 0
  // bar 0..n: the free strain, alpha * dT; empty when no bar has one.
  std::vector<double> strain;

  // All zero for this many nodes and bars.
  CaseActions(int nodeCount, int barCount);
  CaseActions() = default;
  // strain[bar] += value, the strains of all bars made first.
  void AddStrain(int bar, double value);

 private:
  int barCount_ = 0;
};

// A case's results: node displacements (the settlements in fixed directions),
// reactions (the sum of the bar end forces at the node less the applied load,
// in a fixed direction; 0 in a free one), bar forces (tension positive),
// the bars' axial end displacements (u1 at the bar's left end, as the program
// has it) and ||K u - f|| / ||f|| over the free directions (f: the right-hand
// side the case makes).
struct CaseResult {
  std::vector<double> ux, uy, rx, ry;  // node 0..nodeCount
  std::vector<double> force, u1, u2;   // bar 0..n
  double residual = 0;
};

struct CasesSolution {
  Factorization factorization;    // Rigid, or why the structure cannot be solved
  int factorizations = 0;         // of the stiffness, however many cases
  std::vector<double> barLength;  // bar 0..n
  std::vector<CaseResult> cases;
  bool Solved() const { return factorization.status == Factorization::Status::Rigid; }
};

// The cases of the structure whose numbers are `values` (see WrittenValues).
// A mechanism names its equation as the rigidity check does.
CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         const std::vector<CaseActions>& cases, const Heartbeat& heartbeat = {});

// sum of factor * actions over the cases listed.
CaseActions CombinedActions(const std::vector<CaseActions>& cases,
                            const std::vector<std::pair<int, double>>& factors);

// sum of factor * result over the cases listed; the residual is the largest of
// theirs.
CaseResult CombinedResult(const std::vector<CaseResult>& cases,
                          const std::vector<std::pair<int, double>>& factors);

}  // namespace truss
