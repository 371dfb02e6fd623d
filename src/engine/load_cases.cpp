#include "engine/load_cases.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/double_solver.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// A bar's end displacements x1, y1, x2, y2 (ends in the bar table's order).
void EndDisplacements(const NodeTable& nodes, int bar, const CaseResult& r, double e[4]) {
  const std::size_t a = At(nodes.startNode[At(bar)]), b = At(nodes.endNode[At(bar)]);
  e[0] = r.ux[a];
  e[1] = r.uy[a];
  e[2] = r.ux[b];
  e[3] = r.uy[b];
}

// The force in a bar: its stiffness times the lengthening less the free one.
// Cosine and sine follow the bar's left-to-right orientation, so the
// lengthening is the right end's motion along it less the left end's.
double BarForce(const DoubleBar& element, const double e[4], double strain, double& u1,
                double& u2) {
  u1 = element.cosine * e[0] + element.sine * e[1];
  u2 = element.cosine * e[2] + element.sine * e[3];
  if (element.reversed) std::swap(u1, u2);  // u1 at the left end
  return element.k * ((u2 - u1) - strain * element.length);
}

// The bar's end forces x1, y1, x2, y2 on its nodes' equilibrium (what the node
// gives the bar): -N along the bar at its left end, +N at its right end.
void EndForces(const DoubleBar& element, double force, double f[4]) {
  const double fx = force * element.cosine, fy = force * element.sine;
  const double s1 = element.reversed ? 1 : -1;  // end 1 the right end: +N along the bar
  f[0] = s1 * fx;
  f[1] = s1 * fy;
  f[2] = -s1 * fx;
  f[3] = -s1 * fy;
}

// to += factor * from, entry by entry.
void AddScaled(std::vector<double>& to, const std::vector<double>& from, double factor) {
  for (std::size_t k = 0; k < to.size(); ++k) to[k] += factor * from[k];
}

}  // namespace

CaseActions::CaseActions(int nodeCount, int barCount)
    : loadX(At(nodeCount + 1), 0.0),
      loadY(At(nodeCount + 1), 0.0),
      settleX(At(nodeCount + 1), 0.0),
      settleY(At(nodeCount + 1), 0.0),
      strain(At(barCount + 1), 0.0) {}

CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         const std::vector<CaseActions>& cases, const Heartbeat& heartbeat) {
  CasesSolution solution;
  const RigidityResult rigidity =
      CheckRigidity(bars, nodes, numbering, kDoublePivotFraction, heartbeat, &values);
  solution.factorization = rigidity.factorization;
  solution.factorizations = rigidity.factorizations;
  if (!solution.Solved()) return solution;

  std::vector<DoubleBar> elements(At(bars.n + 1));
  bool signedBar = false;
  for (int bar = 1; bar <= bars.n; ++bar) {
    elements[At(bar)] = MakeDoubleBar(bars, nodes, numbering, bar, &values);
    signedBar = signedBar || elements[At(bar)].k < 0;
  }
  SparseStiffness signedMatrix;
  if (signedBar) {
    signedMatrix =
        AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Signed, -1, &values);
  }
  const std::size_t nodeSlots = At(nodes.nodeCount + 1);

  for (const CaseActions& actions : cases) {
    if (heartbeat) heartbeat();
    CaseResult r;
    r.ux.assign(nodeSlots, 0.0);
    r.uy.assign(nodeSlots, 0.0);
    r.rx.assign(nodeSlots, 0.0);
    r.ry.assign(nodeSlots, 0.0);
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
    for (int bar = 1; bar <= bars.n; ++bar) {
      const DoubleBar& element = elements[At(bar)];
      double e[4], u1, u2, f[4];
      EndDisplacements(nodes, bar, r, e);
      const double held = BarForce(element, e, actions.strain[At(bar)], u1, u2);
      EndForces(element, held, f);
      const int code[4] = {numbering.dofX[At(nodes.startNode[At(bar)])],
                           numbering.dofY[At(nodes.startNode[At(bar)])],
                           numbering.dofX[At(nodes.endNode[At(bar)])],
                           numbering.dofY[At(nodes.endNode[At(bar)])]};
      for (int k = 0; k < 4; ++k) rhs[At(code[k])] -= f[k];
    }
    rhs[0] = 0;
    double rhs2 = 0;
    for (std::size_t k = 1; k < rhs.size(); ++k) rhs2 += rhs[k] * rhs[k];
    std::vector<double> u = rhs;
    if (!signedBar) {
      rigidity.factor.Solve(u);
    } else if (!SolveSignedStiffness(signedMatrix, u, heartbeat)) {
      solution.factorization = {Factorization::Status::Singular, 0};
      solution.cases.clear();
      return solution;
    }
    if (signedBar) ++solution.factorizations;  // the dense elimination is one for each case
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      if (const int dx = numbering.dofX[At(q)]; dx != 0) r.ux[At(q)] = u[At(dx)];
      if (const int dy = numbering.dofY[At(q)]; dy != 0) r.uy[At(q)] = u[At(dy)];
    }

    // Bar forces, and at each node the sum of the bar end forces.
    const std::size_t barSlots = At(bars.n + 1);
    r.force.assign(barSlots, 0.0);
    r.u1.assign(barSlots, 0.0);
    r.u2.assign(barSlots, 0.0);
    std::vector<double> innerX(nodeSlots, 0.0), innerY(nodeSlots, 0.0);
    for (int bar = 1; bar <= bars.n; ++bar) {
      const DoubleBar& element = elements[At(bar)];
      double e[4], f[4];
      EndDisplacements(nodes, bar, r, e);
      const double force =
          BarForce(element, e, actions.strain[At(bar)], r.u1[At(bar)], r.u2[At(bar)]);
      r.force[At(bar)] = force;
      EndForces(element, force, f);
      const std::size_t a = At(nodes.startNode[At(bar)]), b = At(nodes.endNode[At(bar)]);
      innerX[a] += f[0];
      innerY[a] += f[1];
      innerX[b] += f[2];
      innerY[b] += f[3];
    }
    double residual2 = 0;
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      const std::size_t i = At(q);
      const double outX = innerX[i] - actions.loadX[i], outY = innerY[i] - actions.loadY[i];
      if (numbering.dofX[i] != 0) {
        residual2 += outX * outX;
      } else {
        r.rx[i] = outX;
      }
      if (numbering.dofY[i] != 0) {
        residual2 += outY * outY;
      } else {
        r.ry[i] = outY;
      }
    }
    r.residual = rhs2 == 0 ? 0 : std::sqrt(residual2 / rhs2);
    solution.cases.push_back(std::move(r));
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
  sum.strain.assign(shape.strain.size(), 0.0);
  for (const auto& [index, factor] : factors) {
    const CaseActions& c = cases[At(index)];
    AddScaled(sum.loadX, c.loadX, factor);
    AddScaled(sum.loadY, c.loadY, factor);
    AddScaled(sum.settleX, c.settleX, factor);
    AddScaled(sum.settleY, c.settleY, factor);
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
