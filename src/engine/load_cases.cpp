#include "engine/load_cases.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/bar_forces.h"
#include "engine/double_solver.h"
#include "engine/sparse_stiffness.h"
#include "engine/stiffness_factor.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// to += factor * from, entry by entry.
void AddScaled(std::vector<double>& to, const std::vector<double>& from, double factor) {
  for (std::size_t k = 0; k < to.size(); ++k) to[k] += factor * from[k];
}

bool AnyNonzero(const std::vector<double>& values) {
  for (const double v : values) {
    if (v != 0) return true;
  }
  return false;
}

}  // namespace

CaseActions::CaseActions(int nodeCount, int barCount)
    : loadX(At(nodeCount + 1), 0.0),
      loadY(At(nodeCount + 1), 0.0),
      settleX(At(nodeCount + 1), 0.0),
      settleY(At(nodeCount + 1), 0.0),
      barCount_(barCount) {}

void CaseActions::AddStrain(int bar, double value) {
  if (strain.empty()) strain.assign(At(barCount_ + 1), 0.0);
  strain[At(bar)] += value;
}

CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         const std::vector<CaseActions>& cases, const Heartbeat& heartbeat) {
  CasesSolution solution;
  // The factorization goes as soon as the displacements are known: the bar
  // forces and the equilibrium after it need memory of their own.
  auto rigidity = std::make_unique<RigidityResult>(
      CheckRigidity(bars, nodes, numbering, kDoublePivotFraction, heartbeat, &values));
  solution.factorization = rigidity->factorization;
  solution.factorizations = rigidity->factorizations;
  if (!solution.Solved()) return solution;

  // The factorization of the magnitudes is the structure's own unless a bar has
  // a negative stiffness.
  bool signedBar = false;
  for (int bar = 1; bar <= bars.n && !signedBar; ++bar) {
    signedBar = values.E[At(bar)] * values.A[At(bar)] < 0;
  }
  SparseStiffness signedMatrix;
  if (signedBar) {
    signedMatrix =
        AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Signed, -1, &values);
  }
  const std::size_t nodeSlots = At(nodes.nodeCount + 1);

  // Each case's displacements, the length of the right-hand side it solved for
  // (the residual's measure), and its bars' free strains if it has any.
  std::vector<double> freeNorms;
  std::vector<const std::vector<double>*> strains;
  for (const CaseActions& actions : cases) {
    if (heartbeat) heartbeat();
    CaseResult r;
    r.ux.assign(nodeSlots, 0.0);
    r.uy.assign(nodeSlots, 0.0);
    // The settlements stand in the fixed directions from the start.
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      if (numbering.dofX[At(q)] == 0) r.ux[At(q)] = actions.settleX[At(q)];
      if (numbering.dofY[At(q)] == 0) r.uy[At(q)] = actions.settleY[At(q)];
    }
    // The right-hand side of the free equations: the loads, less the end forces
    // the bars need for the settlements and their free strains with the free
    // directions held.
    std::vector<double> rhs(At(numbering.dofCount + 1), 0.0);
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      rhs[At(numbering.dofX[At(q)])] += actions.loadX[At(q)];
      rhs[At(numbering.dofY[At(q)])] += actions.loadY[At(q)];
    }
    const std::vector<double>* strain = AnyNonzero(actions.strain) ? &actions.strain : nullptr;
    strains.push_back(strain);
    if (strain != nullptr || AnyNonzero(actions.settleX) || AnyNonzero(actions.settleY)) {
      const NodeForces held =
          InternalNodeForces(bars, nodes, numbering, r.ux, r.uy, &values, strain);
      for (int q = 1; q <= nodes.nodeCount; ++q) {
        rhs[At(numbering.dofX[At(q)])] -= held.x[At(q)];
        rhs[At(numbering.dofY[At(q)])] -= held.y[At(q)];
      }
    }
    rhs[0] = 0;
    freeNorms.push_back(FreeNorm(nodes, numbering, rhs));
    std::vector<double> u = std::move(rhs);
    if (!signedBar) {
      rigidity->factor.Solve(u);
    } else if (!SolveSignedStiffness(signedMatrix, u, heartbeat)) {
      solution.factorization = {Factorization::Status::Singular, 0};
      solution.cases.clear();
      return solution;
    }
    if (signedBar) ++solution.factorizations;  // the dense elimination is one for each case
    u[0] = 0;
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      if (const int dx = numbering.dofX[At(q)]; dx != 0) r.ux[At(q)] = u[At(dx)];
      if (const int dy = numbering.dofY[At(q)]; dy != 0) r.uy[At(q)] = u[At(dy)];
    }
    solution.cases.push_back(std::move(r));
  }
  rigidity.reset();
  signedMatrix = SparseStiffness{};

  // Bar forces, reactions and residuals.
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (heartbeat) heartbeat();
    const CaseActions& actions = cases[k];
    CaseResult& r = solution.cases[k];
    const std::vector<double>* strain = strains[k];
    BarResults forces = DoubleBarForces(bars, nodes, numbering, &values, r.ux, r.uy, strain);
    if (solution.barLength.empty()) solution.barLength = std::move(forces.length);
    r.force = std::move(forces.force);
    r.u1 = std::move(forces.u1);
    r.u2 = std::move(forces.u2);
    NodeEquilibrium equilibrium = Equilibrium(
        nodes, numbering, InternalNodeForces(bars, nodes, numbering, r.ux, r.uy, &values, strain),
        actions.loadX, actions.loadY, freeNorms[k]);
    r.rx = std::move(equilibrium.rx);
    r.ry = std::move(equilibrium.ry);
    r.residual = equilibrium.residual;
  }
  return solution;
}

CaseActions CombinedActions(const std::vector<CaseActions>& cases,
                            const std::vector<std::pair<int, double>>& factors) {
  CaseActions sum;
  if (cases.empty()) return sum;
  const CaseActions& shape = cases.front();
  for (auto* column : {&sum.loadX, &sum.loadY, &sum.settleX, &sum.settleY}) {
    column->assign(shape.loadX.size(), 0.0);
  }
  for (const auto& [index, factor] : factors) {
    const CaseActions& c = cases[At(index)];
    AddScaled(sum.loadX, c.loadX, factor);
    AddScaled(sum.loadY, c.loadY, factor);
    AddScaled(sum.settleX, c.settleX, factor);
    AddScaled(sum.settleY, c.settleY, factor);
    if (c.strain.empty()) continue;  // no strain in this case
    if (sum.strain.empty()) sum.strain.assign(c.strain.size(), 0.0);
    AddScaled(sum.strain, c.strain, factor);
  }
  return sum;
}

CaseResult CombinedResult(const std::vector<CaseResult>& cases,
                          const std::vector<std::pair<int, double>>& factors) {
  CaseResult sum;
  if (cases.empty()) return sum;
  const CaseResult& shape = cases.front();
  for (auto* column : {&sum.ux, &sum.uy, &sum.rx, &sum.ry}) column->assign(shape.ux.size(), 0.0);
  for (auto* column : {&sum.force, &sum.u1, &sum.u2}) column->assign(shape.force.size(), 0.0);
  for (const auto& [index, factor] : factors) {
    const CaseResult& c = cases[At(index)];
    AddScaled(sum.ux, c.ux, factor);
    AddScaled(sum.uy, c.uy, factor);
    AddScaled(sum.rx, c.rx, factor);
    AddScaled(sum.ry, c.ry, factor);
    AddScaled(sum.force, c.force, factor);
    AddScaled(sum.u1, c.u1, factor);
    AddScaled(sum.u2, c.u2, factor);
    sum.residual = std::max(sum.residual, c.residual);
  }
  return sum;
}

}  // namespace truss
