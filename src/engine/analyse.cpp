/*
 * Runs one analysis in the chosen precision and gathers its results in one Analysis. The equations
 * are numbered first; the single path then works through the solver tables phase by phase, while
 * the double path gives the numbering to SolveDouble and translates the factorization status it
 * gets back. Both record an unsolvable structure in the same fields.
 */
#include "engine/analyse.h"

#include "engine/element_matrices.h"
#include "engine/rigidity.h"

namespace truss {

namespace {

void AnalyseSingle(const BarTable& bars, const NodeTable& nodes, const AnalysisOptions& options,
                   Analysis& analysis) {
  const ElementTable* elements = options.elements;
  if (elements == nullptr) {
    BuildElementMatrices(bars, analysis.elements);
    elements = &analysis.elements;
  }
  SolverTables& solver = analysis.solver;
  AssembleGlobalMatrix(bars, *elements, solver);
  ApplyLoads(nodes, solver);
  // No check has run yet, so singular is still empty and Solved() returns true here.
  if (options.end == AnalysisEnd::Assembled) return;
  const CheckedSolve checked = CheckAndSolve(bars, nodes, solver, options.heartbeat);
  analysis.singular = checked.singular;
  analysis.mechanism = checked.mechanism;
  analysis.rigidity = checked.rigidity;
  // Bar forces are derived from the displacements, which a singular system does not have.
  if (analysis.singular) return;
  ComputeBarForces(bars, nodes, *elements, solver);
}

void AnalyseDouble(const BarTable& bars, const NodeTable& nodes, const AnalysisOptions& options,
                   Analysis& analysis) {
  analysis.exact = SolveDouble(bars, nodes, analysis.solver, options.heartbeat, options.rigidity,
                               options.written);
  const Factorization& factorization = analysis.exact.factorization;
  switch (factorization.status) {
    case Factorization::Status::Rigid:
      return;
    case Factorization::Status::Mechanism: {
      const int equation = factorization.equation;
      analysis.mechanism = equation;
      // Same form as the elimination's own report: with 6 equations, a mechanism at equation 1
      // gives {false, 1, 7}, at equation 3 {true, 3, 7}.
      analysis.singular = SingularSystem{equation != 1, equation, analysis.solver.dofCount + 1};
      return;
    }
    case Factorization::Status::Singular:
      // Rigid, so no node is named: the stiffnesses of bars of negative modulus
      // cancel, as an elimination meets it at its first pivot.
      analysis.singular = SingularSystem{false, 1, analysis.solver.dofCount + 1};
      return;
    case Factorization::Status::NotFinite:
      throw Fault("Overflow");
  }
}

}  // namespace

int Analysis::FailedEquation() const {
  // Equations count from 1, so 0 cannot be mistaken for one.
  return mechanism.value_or(0);
}

Analysis Analyse(const BarTable& bars, const NodeTable& nodes, const AnalysisOptions& options) {
  Analysis analysis;
  analysis.precision = options.precision;
  // Must come first: both paths read dofCount and the equation numbers.
  NumberDofs(bars, nodes, analysis.solver);
  if (options.precision == Precision::Single) {
    AnalyseSingle(bars, nodes, options, analysis);
  } else {
    AnalyseDouble(bars, nodes, options, analysis);
  }
  return analysis;
}

}  // namespace truss
