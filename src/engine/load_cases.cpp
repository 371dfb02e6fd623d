#include "engine/load_cases.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "base/threads.h"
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

namespace {

// The cases whose right-hand sides go through the factor together: one pass over
// a band's rows or a supernode's columns serves them all, and a block's bar
// forces keep every thread busy, while its results (some 40 bytes a bar for each
// case) stay small beside the factor.
constexpr std::size_t kBlockCases = 16;

// A case's right-hand side of the free equations, with its results so far: the
// settlements stand in the fixed directions from the start, and the loads are
// less the end forces the bars need for the settlements and their free strains
// with the free directions held.
struct CaseStart {
  CaseResult result;
  std::vector<double> rhs;
  double freeNorm = 0;
  const std::vector<double>* strain = nullptr;
};
// What every case of a solve reads: the structure, and its bars in double when
// made once for the many cases.
struct CaseStructure {
  const BarTable& bars;
  const NodeTable& nodes;
  const SolverTables& numbering;
  const WrittenValues& values;
  const DoubleBarTable* made = nullptr;
};

CaseStart StartOf(const CaseStructure& structure, const CaseActions& actions) {
  const auto& [bars, nodes, numbering, values, made] = structure;
  CaseStart start;
  CaseResult& r = start.result;
  const std::size_t nodeSlots = At(nodes.nodeCount + 1);
  r.ux.assign(nodeSlots, 0.0);
  r.uy.assign(nodeSlots, 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (numbering.dofX[At(q)] == 0) r.ux[At(q)] = actions.settleX[At(q)];
    if (numbering.dofY[At(q)] == 0) r.uy[At(q)] = actions.settleY[At(q)];
  }
  std::vector<double>& rhs = start.rhs;
  rhs.assign(At(numbering.dofCount + 1), 0.0);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    rhs[At(numbering.dofX[At(q)])] += actions.loadX[At(q)];
    rhs[At(numbering.dofY[At(q)])] += actions.loadY[At(q)];
  }
  start.strain = AnyNonzero(actions.strain) ? &actions.strain : nullptr;
  if (start.strain != nullptr || AnyNonzero(actions.settleX) || AnyNonzero(actions.settleY)) {
    const NodeForces held =
        InternalNodeForces(bars, nodes, numbering, r.ux, r.uy, &values, start.strain, made);
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      rhs[At(numbering.dofX[At(q)])] -= held.x[At(q)];
      rhs[At(numbering.dofY[At(q)])] -= held.y[At(q)];
    }
  }
  rhs[0] = 0;
  start.freeNorm = FreeNorm(nodes, numbering, rhs);
  return start;
}

// The bar forces, reactions and residual of a case whose displacements are known.
void Finish(const CaseStructure& structure, const CaseActions& actions, CaseStart& start,
            std::vector<double>* length) {
  const auto& [bars, nodes, numbering, values, made] = structure;
  CaseResult& r = start.result;
  BarResults forces =
      DoubleBarForces(bars, nodes, numbering, &values, r.ux, r.uy, start.strain, made);
  if (length != nullptr) *length = std::move(forces.length);
  r.force = std::move(forces.force);
  r.u1 = std::move(forces.u1);
  r.u2 = std::move(forces.u2);
  NodeEquilibrium equilibrium = Equilibrium(
      nodes, numbering,
      InternalNodeForces(bars, nodes, numbering, r.ux, r.uy, &values, start.strain, made),
      actions.loadX, actions.loadY, start.freeNorm);
  r.rx = std::move(equilibrium.rx);
  r.ry = std::move(equilibrium.ry);
  r.residual = equilibrium.residual;
}

}  // namespace

CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         std::size_t count, const CaseActionsOf& actionsOf,
                         const CaseHandler& handle, const Heartbeat& heartbeat) {
  CasesSolution solution;
  // The factorization goes as soon as the last displacements are known: the bar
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

  // Many cases pass over the bars some times each: their geometry is made once.
  DoubleBarTable made;
  if (count > 1) made = MakeDoubleBars(bars, nodes, numbering, &values);
  const CaseStructure structure{bars, nodes, numbering, values, count > 1 ? &made : nullptr};

  for (std::size_t first = 0; first < count; first += kBlockCases) {
    const std::size_t size = std::min(kBlockCases, count - first);
    // Each start points into its actions: they are made where they stay.
    std::vector<CaseActions> actions;
    actions.reserve(size);
    std::vector<CaseStart> starts;
    for (std::size_t k = 0; k < size; ++k) {
      if (heartbeat) heartbeat();
      actions.push_back(actionsOf(first + k));
      starts.push_back(StartOf(structure, actions.back()));
    }
    std::vector<std::vector<double>> u(size);
    for (std::size_t k = 0; k < size; ++k) u[k].swap(starts[k].rhs);
    if (!signedBar) {
      rigidity->factor.Solve(u);
    } else {
      for (std::vector<double>& side : u) {
        if (heartbeat) heartbeat();
        // The dense elimination is one for each case.
        ++solution.factorizations;
        if (!SolveSignedStiffness(signedMatrix, side, heartbeat)) {
          solution.factorization = {Factorization::Status::Singular, 0};
          return solution;
        }
      }
    }
    if (first + size == count) {
      rigidity.reset();
      signedMatrix = SparseStiffness{};
    }
    for (std::size_t k = 0; k < size; ++k) {
      CaseResult& r = starts[k].result;
      u[k][0] = 0;
      for (int q = 1; q <= nodes.nodeCount; ++q) {
        if (const int dx = numbering.dofX[At(q)]; dx != 0) r.ux[At(q)] = u[k][At(dx)];
        if (const int dy = numbering.dofY[At(q)]; dy != 0) r.uy[At(q)] = u[k][At(dy)];
      }
      u[k] = {};
    }
    if (heartbeat) heartbeat();
    // The first case's bar lengths are every case's.
    std::vector<double>* length = solution.barLength.empty() ? &solution.barLength : nullptr;
    // The cases on threads when there are enough of them for every thread (each
    // case's loops then run on its one thread), else one after another, each
    // loop on the threads.
    const int threads = ThreadCount();
    const bool shared =
        size >= 2 && size >= static_cast<std::size_t>(threads) &&
        static_cast<long long>(bars.n) * static_cast<long long>(size) >= kLeastCaseBars;
    std::vector<std::exception_ptr> failed(size);
    if (shared) {
      if (length != nullptr) {
        Finish(structure, actions[0], starts[0], length);
      }
      const std::size_t from = length != nullptr ? 1 : 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
      for (std::size_t k = from; k < size; ++k) {
        try {
          Finish(structure, actions[k], starts[k], nullptr);
        } catch (...) {
          failed[k] = std::current_exception();
        }
      }
    } else {
      for (std::size_t k = 0; k < size; ++k) {
        if (heartbeat) heartbeat();
        Finish(structure, actions[k], starts[k], k == 0 ? length : nullptr);
      }
    }
    for (const std::exception_ptr& e : failed) {
      if (e) std::rethrow_exception(e);
    }
    std::vector<CaseResult> results(size);
    for (std::size_t k = 0; k < size; ++k) results[k] = std::move(starts[k].result);
    starts.clear();
    handle(first, actions, results, solution);
  }
  return solution;
}

CasesSolution SolveCases(const BarTable& bars, const NodeTable& nodes,
                         const SolverTables& numbering, const WrittenValues& values,
                         const std::vector<CaseActions>& cases, const Heartbeat& heartbeat) {
  std::vector<CaseResult> kept;
  CasesSolution solution = SolveCases(
      bars, nodes, numbering, values, cases.size(),
      [&cases](std::size_t index) { return cases[index]; },
      [&kept](std::size_t, std::vector<CaseActions>&, std::vector<CaseResult>& results,
              const CasesSolution&) {
        for (CaseResult& r : results) kept.push_back(std::move(r));
      },
      heartbeat);
  if (solution.Solved()) solution.cases = std::move(kept);
  return solution;
}

void AddScaled(CaseActions& sum, const CaseActions& actions, double factor) {
  for (auto [to, from] :
       {std::pair{&sum.loadX, &actions.loadX}, std::pair{&sum.loadY, &actions.loadY},
        std::pair{&sum.settleX, &actions.settleX}, std::pair{&sum.settleY, &actions.settleY}}) {
    if (to->empty()) to->assign(from->size(), 0.0);
    AddScaled(*to, *from, factor);
  }
  if (actions.strain.empty()) return;  // no strain in this case
  if (sum.strain.empty()) sum.strain.assign(actions.strain.size(), 0.0);
  AddScaled(sum.strain, actions.strain, factor);
}

void AddScaled(CaseResult& sum, const CaseResult& result, double factor) {
  for (auto [to, from] : {std::pair{&sum.ux, &result.ux}, std::pair{&sum.uy, &result.uy},
                          std::pair{&sum.rx, &result.rx}, std::pair{&sum.ry, &result.ry},
                          std::pair{&sum.force, &result.force}, std::pair{&sum.u1, &result.u1},
                          std::pair{&sum.u2, &result.u2}}) {
    if (to->empty()) to->assign(from->size(), 0.0);
    AddScaled(*to, *from, factor);
  }
  sum.residual = std::max(sum.residual, result.residual);
}

CaseActions CombinedActions(const std::vector<CaseActions>& cases,
                            const std::vector<std::pair<int, double>>& factors) {
  CaseActions sum;
  if (cases.empty()) return sum;
  for (auto* column : {&sum.loadX, &sum.loadY, &sum.settleX, &sum.settleY}) {
    column->assign(cases.front().loadX.size(), 0.0);
  }
  for (const auto& [index, factor] : factors) AddScaled(sum, cases[At(index)], factor);
  return sum;
}

CaseResult CombinedResult(const std::vector<CaseResult>& cases,
                          const std::vector<std::pair<int, double>>& factors) {
  CaseResult sum;
  if (cases.empty()) return sum;
  const CaseResult& shape = cases.front();
  for (auto* column : {&sum.ux, &sum.uy, &sum.rx, &sum.ry}) column->assign(shape.ux.size(), 0.0);
  for (auto* column : {&sum.force, &sum.u1, &sum.u2}) column->assign(shape.force.size(), 0.0);
  for (const auto& [index, factor] : factors) AddScaled(sum, cases[At(index)], factor);
  return sum;
}

}  // namespace truss
