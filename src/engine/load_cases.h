// Several load cases of one structure solved in double precision with one
// factorization of its stiffness: each case's nodal loads, initial strains of
// bars (a temperature change: alpha * dT) and prescribed displacements of fixed
// directions (settlements of supports) make one right-hand side.  Linear: a
// combination of cases is the factored sum of their results.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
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
  std::vector<CaseResult> cases;  // kept by the SolveCases that returns them
  bool Solved() const { return factorization.status == Factorization::Status::Rigid; }
};

// The actions of case `index`, asked for once, when its block of cases is solved.
using CaseActionsOf = std::function<CaseActions(std::size_t index)>;
// Given the results of each block of cases in the order of the cases: those of
// cases first..first + results.size() - 1, with their actions, and the solution
// so far (the factorizations and the bar lengths; `cases` empty), on the thread
// of the solve.  The results are the handler's to keep.
using CaseHandler =
    std::function<void(std::size_t first, std::vector<CaseActions>& actions,
                       std::vector<CaseResult>& results, const CasesSolution& solution)>;

// The `count` cases of the structure whose numbers are `values` (see
// WrittenValues).  A mechanism names its equation as the rigidity check does,
// and then no case is handed over.  The cases go through the factor in blocks:
// the right-hand sides of a block in one pass, then its bar forces and
// equilibrium shared out among the threads, case by case.  The memory of the
// cases is that of one block, whatever their count.
CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         std::size_t count, const CaseActionsOf& actionsOf,
                         const CaseHandler& handle, const Heartbeat& heartbeat = {});

// The same for cases given together, their results kept in `cases`.
CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         const std::vector<CaseActions>& cases, const Heartbeat& heartbeat = {});

// sum += factor * actions, and the same of results (the residual the largest of
// theirs); an empty sum is made the shape of what is added first.
void AddScaled(CaseActions& sum, const CaseActions& actions, double factor);
void AddScaled(CaseResult& sum, const CaseResult& result, double factor);

// sum of factor * actions over the cases listed.
CaseActions CombinedActions(const std::vector<CaseActions>& cases,
                            const std::vector<std::pair<int, double>>& factors);

// sum of factor * result over the cases listed; the residual is the largest of
// theirs.
CaseResult CombinedResult(const std::vector<CaseResult>& cases,
                          const std::vector<std::pair<int, double>>& factors);

}  // namespace truss
