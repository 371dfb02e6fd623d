/*
 * Solves the load cases of a model in double precision and delivers cases and combinations as
 * named reports. SolveInDouble checks the loads, numbers the equations and lets SolveCases hand
 * back the results block by block. Each block is first added into running sums for the
 * combinations, then turned into reports one by one. The combinations are reported from those sums
 * once the last block is done, with no further solve, and the envelope is finished last.
 */
#include "engine/model_cases.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"
#include "engine/bar_forces.h"
#include "engine/envelope.h"
#include "engine/finite_check.h"
#include "engine/load_cases.h"
#include "engine/load_physics.h"
#include "engine/solver.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

void Beat(const Heartbeat& heartbeat) {
  if (heartbeat) heartbeat();
}

// An overflow in the factorization is thrown, not returned. Only a mechanism has an equation to
// name; another status, such as Singular from a signed stiffness, passes 0 and gets the message
// without a node.
SolveFailure FactorizationFailure(const StructureModel& m, const SolverTables& numbering,
                                  const Factorization& f) {
  if (f.status == Factorization::Status::NotFinite) throw Fault("Overflow");
  if (f.status != Factorization::Status::Mechanism) return NamedFailure(m.nodes, numbering, 0);
  return NamedFailure(m.nodes, numbering, f.equation);
}

// A case's or combination's double-precision results as a report, each number
// checked finite.
SolveReport ReportOf(const StructureModel& m, const SolverTables& numbering,
                     const std::vector<double>& barLength, const CaseActions& actions,
                     const CaseResult& r, const OverflowPlace& of) {
  SolveReport report = Described(m, Precision::Double, numbering.dofCount);
  const auto nodeCount = static_cast<std::ptrdiff_t>(report.nodes.size());
  const auto barCount = static_cast<std::ptrdiff_t>(report.bars.size());
  // The two loops below write separate arrays, so a thread done with its nodes may start on the
  // bars without waiting.
  const int threads = ThreadsFor(nodeCount + barCount, kLeastReportItems);
#pragma omp parallel num_threads(threads)
  {
#pragma omp for schedule(static) nowait
    for (std::ptrdiff_t k = 0; k < nodeCount; ++k) {
      NodeReport& n = report.nodes[static_cast<std::size_t>(k)];
      const std::size_t i = At(n.node);
      // The loads the solve took, in double (a structure file's as written).
      n.loadX = actions.loadX[i];
      n.loadY = actions.loadY[i];
      n.ux = r.ux[i];
      n.uy = r.uy[i];
      n.rx = r.rx[i];
      n.ry = r.ry[i];
    }
#pragma omp for schedule(static)
    for (std::ptrdiff_t k = 0; k < barCount; ++k) {
      BarReport& bar = report.bars[static_cast<std::size_t>(k)];
      const std::size_t i = At(bar.bar);
      bar.length = barLength[i];
      bar.force = r.force[i];
      bar.u1 = r.u1[i];
      bar.u2 = r.u2[i];
      // The area is the model's double value, not the report's own A, which Described took from
      // the bar table.
      bar.stress = r.force[i] / m.values.A[i];
    }
  }
  report.residual = r.residual;
  // Checked after the parallel region, since an exception may not leave one.
  CheckFinite(report, of);
  return report;
}

// What a solve does with each result it makes: into the envelope, then the
// caller's, or kept.
class ResultsOut {
 public:
  ResultsOut(const StructureModel& m, const SolveOptions& options, Outcome& outcome)
      : envelope_(!m.combinations.empty()),
        enveloped_(m.source == ModelSource::Json),
        onResult_(options.onResult),
        outcome_(outcome) {}
  // The envelope reads the result before it can be moved away. A callback that returns true has
  // taken the result, which is then only counted; with false, or no callback, it is kept in the
  // outcome.
  void Give(NamedResult&& r) {
    if (enveloped_) envelope_.Add(r);
    if (!onResult_ || onResult_(outcome_, r)) {
      outcome_.results.push_back(std::move(r));
    } else {
      ++outcome_.handedOver;
    }
  }
  void Finish() {
    if (!enveloped_) return;
    outcome_.envelope = envelope_.Made();
    CheckFinite(outcome_.envelope);
  }

 private:
  EnvelopeMaker envelope_;
  bool enveloped_;
  // Held by reference, as is the outcome: both must outlive this object.
  const std::function<bool(const Outcome&, const NamedResult&)>& onResult_;
  Outcome& outcome_;
};

// A combination's actions and results, summed as its cases come from 0.
struct CombinationSum {
  CaseActions actions;
  CaseResult result;
  // The arrays get their full size here, so that a combination with no factors still gives
  // ReportOf zeros to read at each node and bar.
  CombinationSum(int nodeCount, int barCount) : actions(nodeCount, barCount) {
    for (auto* column : {&result.ux, &result.uy, &result.rx, &result.ry}) {
      column->assign(At(nodeCount + 1), 0.0);
    }
    for (auto* column : {&result.force, &result.u1, &result.u2}) {
      column->assign(At(barCount + 1), 0.0);
    }
  }
};

}  // namespace

// Equation 0 marks a fixed direction, so it must return early, or the first fixed direction would
// be named. If dofX[2] is 0 and dofY[2] is 3, equation 3 gives node 2, "y". An equation not found
// leaves the node at 0.
SolveFailure NamedFailure(const NodeTable& nodes, const SolverTables& numbering, int equation) {
  SolveFailure failure{kSingularMessage, 0, ""};
  if (equation == 0) return failure;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (numbering.dofX[At(q)] == equation) return {kSingularMessage, q, "x"};
    if (numbering.dofY[At(q)] == equation) return {kSingularMessage, q, "y"};
  }
  return failure;
}

// Fills what is known without a solve. The tables count from 1 and the report from 0, so node 3
// stands at nodes[2]. The loads come from the node table; ReportOf replaces them with those of its
// case.
SolveReport Described(const StructureModel& m, Precision precision, int dofCount) {
  const BarTable& bars = m.structure.bars;
  const NodeTable& nodes = m.nodes;
  SolveReport report;
  report.precision = precision;
  report.dofCount = dofCount;
  report.nodes.resize(At(nodes.nodeCount));
  report.bars.resize(At(bars.n));
  const int threads = ThreadsFor(bars.n + nodes.nodeCount, kLeastReportItems);
#pragma omp parallel num_threads(threads)
  {
#pragma omp for schedule(static) nowait
    for (int q = 1; q <= nodes.nodeCount; ++q) {
      NodeReport& r = report.nodes[At(q - 1)];
      r.node = q;
      r.x = nodes.nodeX[At(q)];
      r.y = nodes.nodeY[At(q)];
      r.freeX = nodes.freeX[At(q)];
      r.freeY = nodes.freeY[At(q)];
      r.loadX = nodes.loadX[At(q)];
      r.loadY = nodes.loadY[At(q)];
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= bars.n; ++i) {
      BarReport& r = report.bars[At(i - 1)];
      r.bar = i;
      r.startNode = nodes.startNode[At(i)];
      r.endNode = nodes.endNode[At(i)];
      r.E = bars.E[At(i)];
      r.A = bars.A[At(i)];
    }
  }
  return report;
}

OverflowPlace PlaceIn(const StructureModel& m, const std::string& name, bool combination) {
  OverflowPlace place;
  if (m.source == ModelSource::Json) place.result = name;
  place.combination = combination;
  return place;
}

void SolveInDouble(const StructureModel& m, const SolveOptions& options, Outcome& outcome) {
  const Heartbeat& heartbeat = options.heartbeat;
  // A load beyond double precision is told before the solve, case by case.
  for (const ModelCase& c : m.cases) {
    Beat(heartbeat);
    // These actions are dropped after the check and made again when their block is solved.
    CheckFinite(ActionsOf(m, c), PlaceIn(m, c.name, false));
  }
  SolverTables numbering;
  NumberDofs(m.structure.bars, m.nodes, numbering);
  // Each case's combinations, with its factor in each.
  std::vector<std::vector<std::pair<std::size_t, double>>> combinedIn(m.cases.size());
  for (std::size_t j = 0; j < m.combinations.size(); ++j) {
    for (const auto& [index, factor] : m.combinations[j].factors) {
      // If combination 0 is 1.35 of case 0 plus 1.5 of case 2, then combinedIn[0] holds (0, 1.35)
      // and combinedIn[2] holds (0, 1.5).
      combinedIn[At(index)].push_back({j, factor});
    }
  }
  // One full-size sum for each combination lives through the whole solve, which spares keeping the
  // results of all cases.
  std::vector<CombinationSum> sums(m.combinations.size(),
                                   CombinationSum(m.nodes.nodeCount, m.structure.bars.n));
  ResultsOut out(m, options, outcome);
  std::vector<double> barLength;
  const CasesSolution solution = SolveCases(
      m.structure.bars, m.nodes, numbering, m.values, m.cases.size(),
      [&m](std::size_t k) { return ActionsOf(m, m.cases[k]); },
      [&](std::size_t first, std::vector<CaseActions>& actions, std::vector<CaseResult>& results,
          const CasesSolution& sofar) {
        Beat(heartbeat);
        outcome.factorizations = sofar.factorizations;
        // The lengths are the same for every case; this copy also serves the combinations after
        // the solve.
        if (barLength.empty()) barLength = sofar.barLength;
        const std::size_t size = results.size();
        for (std::size_t k = 0; k < size; ++k) {
          // This must come before the reports, which empty results[k] as they go.
          for (const auto& [j, factor] : combinedIn[first + k]) {
            AddScaled(sums[j].actions, actions[k], factor);
            AddScaled(sums[j].result, results[k], factor);
          }
        }
        // One report at a time: a block's reports would take some times the
        // memory of its results.
        for (std::size_t k = 0; k < size; ++k) {
          Beat(heartbeat);
          const std::string& name = m.cases[first + k].name;
          NamedResult r{
              name,
              false,
              {},
              ReportOf(m, numbering, barLength, actions[k], results[k], PlaceIn(m, name, false))};
          results[k] = CaseResult{};
          out.Give(std::move(r));
        }
      },
      heartbeat);
  outcome.factorizations = solution.factorizations;
  if (!solution.Solved()) {
    // The solve can fail in a later block, after results of earlier ones were given out. The
    // outcome then keeps the failure alone, and no envelope is made.
    outcome.results.clear();
    outcome.handedOver = 0;
    outcome.failure = FactorizationFailure(m, numbering, solution.factorization);
    return;
  }
  for (std::size_t j = 0; j < m.combinations.size(); ++j) {
    Beat(heartbeat);
    const ModelCombination& combination = m.combinations[j];
    NamedResult r{combination.name, true, {}, {}};
    for (const auto& [index, factor] : combination.factors) {
      r.factors.push_back({m.cases[At(index)].name, factor});
    }
    const OverflowPlace of = PlaceIn(m, combination.name, true);
    // Finite cases can still make an infinite sum: a load of 1e308 with factor 2 is beyond double.
    CheckFinite(sums[j].actions, of);
    r.report = ReportOf(m, numbering, barLength, sums[j].actions, sums[j].result, of);
    // Frees the large arrays of this sum as soon as its report holds the numbers.
    sums[j] = CombinationSum(0, 0);
    out.Give(std::move(r));
  }
  Beat(heartbeat);
  // Comes after the last Give, so that the envelope has taken in the combinations too.
  out.Finish();
}

}  // namespace truss
