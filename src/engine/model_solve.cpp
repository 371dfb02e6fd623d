#include "engine/model_solve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/json_number.h"
#include "base/number_text.h"
#include "base/threads.h"
#include "engine/bar_forces.h"
#include "engine/envelope.h"
#include "engine/finite_check.h"
#include "engine/load_cases.h"
#include "engine/load_physics.h"
#include "engine/solver.h"
#include "model/model_json.h"
#include "model/structure_file.h"
#include "model/whole_file.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

void Beat(const Heartbeat& heartbeat) {
  if (heartbeat) heartbeat();
}

// The node and direction whose equation number is `equation`.
SolveFailure NamedFailure(const NodeTable& nodes, const SolverTables& numbering, int equation) {
  SolveFailure failure{kSingularMessage, 0, ""};
  if (equation == 0) return failure;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (numbering.dofX[At(q)] == equation) return {kSingularMessage, q, "x"};
    if (numbering.dofY[At(q)] == equation) return {kSingularMessage, q, "y"};
  }
  return failure;
}

SolveFailure FactorizationFailure(const StructureModel& m, const SolverTables& numbering,
                                  const Factorization& f) {
  if (f.status == Factorization::Status::NotFinite) throw Fault("Overflow");
  if (f.status != Factorization::Status::Mechanism) return NamedFailure(m.nodes, numbering, 0);
  return NamedFailure(m.nodes, numbering, f.equation);
}

// The node and bar rows without their results, which the caller fills in; the
// loads those of the node table.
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

// Where the numbers of the case or combination `name` are: a structure file's
// are its one set of results, named by nothing.
OverflowPlace PlaceIn(const StructureModel& m, const std::string& name, bool combination) {
  OverflowPlace place;
  if (m.source == ModelSource::Json) place.result = name;
  place.combination = combination;
  return place;
}

// A case's or combination's double-precision results as a report, each number
// checked finite.
SolveReport ReportOf(const StructureModel& m, const SolverTables& numbering,
                     const std::vector<double>& barLength, const CaseActions& actions,
                     const CaseResult& r, const OverflowPlace& of) {
  SolveReport report = Described(m, Precision::Double, numbering.dofCount);
  const auto nodeCount = static_cast<std::ptrdiff_t>(report.nodes.size());
  const auto barCount = static_cast<std::ptrdiff_t>(report.bars.size());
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
      bar.stress = r.force[i] / m.values.A[i];
    }
  }
  report.residual = r.residual;
  CheckFinite(report, of);
  return report;
}

// The loads of case `c` as given, node by node in the order of the nodes, for
// the warnings, which ask only whether a node's load is 0: each loaded node's
// sum, in double in the order of the list, stands as a float that is 0 only
// where the sum is (beyond single precision the largest float of its sign,
// below it the smallest).
std::vector<NodeLoad> LoadsAsGiven(const ModelCase& c) {
  std::vector<std::pair<int, std::size_t>> byNode;  // node, place in the list
  byNode.reserve(c.loads.size());
  for (std::size_t k = 0; k < c.loads.size(); ++k) byNode.push_back({c.loads[k].node, k});
  std::sort(byNode.begin(), byNode.end());
  auto zeroWhereZero = [](double sum) {
    const float magnitude = static_cast<float>(
        std::clamp(std::abs(sum), double{std::numeric_limits<float>::denorm_min()},
                   double{std::numeric_limits<float>::max()}));
    return sum == 0 ? 0.0f : std::copysign(magnitude, sum < 0 ? -1.0f : 1.0f);
  };
  std::vector<NodeLoad> loads;
  for (std::size_t k = 0; k < byNode.size();) {
    const int node = byNode[k].first;
    double x = 0, y = 0;
    for (; k < byNode.size() && byNode[k].first == node; ++k) {
      x += c.loads[byNode[k].second].x;
      y += c.loads[byNode[k].second].y;
    }
    loads.push_back({node, zeroWhereZero(x), zeroWhereZero(y)});
  }
  return loads;
}

// The warnings of the structure, then those of its load list's notes; for a
// model those of each case's notes and loads named by case.
Diagnosis DiagnosisOf(const StructureModel& m, const Heartbeat& heartbeat) {
  if (m.source == ModelSource::StructureFile) {
    Diagnosis d = Diagnose(m.structure, m.nodes);
    for (Warning& w : LoadNoteWarnings(m.cases.front().notes, m.nodes.nodeCount)) {
      d.warnings.push_back(std::move(w));
    }
    return d;
  }
  const ItemNames names{&m.nodeNames, &m.barNames};
  Diagnosis d = Diagnose(m.structure, m.nodes, names);
  std::vector<Warning> kept;
  for (const Warning& w : d.warnings) {
    if (w.kind != "load-on-support" && w.kind != "load-without-stiffness") kept.push_back(w);
  }
  const LoadChecks loadChecks(m.structure, m.nodes);
  for (std::size_t c = 0; c < m.cases.size(); ++c) {
    Beat(heartbeat);
    // The loads as given: a bar's weight on a support is the support's to carry.
    const std::vector<NodeLoad> loaded = LoadsAsGiven(m.cases[c]);
    const std::string named = "case " + JsonQuoted(m.cases[c].name) + ": ";
    for (Warning w : LoadNoteWarnings(m.cases[c].notes, m.nodes.nodeCount, names)) {
      w.text = named + w.text;
      kept.push_back(w);
    }
    for (Warning w : loadChecks.Warnings(m.nodes, loaded, names)) {
      w.text = named + w.text;
      kept.push_back(w);
    }
  }
  d.warnings = kept;
  return d;
}

// Largest force difference over the largest double force.
std::optional<double> Accuracy(const SolverTables& single, const DoubleSolution& exact,
                               int barCount) {
  if (!exact.Solved()) return std::nullopt;
  double difference = 0, largest = 0;
  for (int i = 1; i <= barCount; ++i) {
    const double d = exact.barForce[At(i)];
    difference = std::max(difference, std::abs(single.barForce[At(i)] - d));
    largest = std::max(largest, std::abs(d));
  }
  if (!std::isfinite(difference) || !std::isfinite(largest)) return std::nullopt;
  if (largest == 0) return difference == 0 ? 0.0 : 1.0;  // no force to compare with
  return difference / largest;
}

// The accuracy figure of a single-precision solve: against a double solve of
// the same floats, nothing when that fails (a structure whose double pivots
// overflow still has its single results).
std::optional<double> AccuracyAgainstDouble(const StructureModel& m, const Analysis& single,
                                            const Heartbeat& heartbeat) {
  AnalysisOptions options;
  options.precision = Precision::Double;
  options.rigidity = single.rigidity.get();
  options.heartbeat = heartbeat;
  try {
    return Accuracy(single.solver, Analyse(m.structure.bars, m.nodes, options).exact,
                    m.structure.bars.n);
  } catch (const Fault&) {
    return std::nullopt;
  }
}

// The accuracy figure over the warning limit as a warning.
void WarnOfAccuracy(const SolveReport& report, Diagnosis& diagnosis) {
  if (!report.accuracy || !(*report.accuracy > kAccuracyWarningLimit)) return;
  // The figure without the sign position of the number text form.
  std::string figure = FigureText(*report.accuracy);
  if (!figure.empty() && figure.front() == ' ') figure.erase(0, 1);
  diagnosis.warnings.push_back({"accuracy",
                                "the single-precision bar forces differ from a double-precision "
                                "solve by " +
                                    figure +
                                    "of the largest force; leave out --precision single for "
                                    "accurate values",
                                0,
                                "",
                                {}});
}

// The program's own arithmetic on the model's tables, as the screens solve.
void SolveSingle(const StructureModel& m, const Heartbeat& heartbeat, Outcome& outcome) {
  if (!NodalLoadsOnly(m)) {
    outcome.failure = {"single precision solves a model of one case of nodal loads only", 0, ""};
    outcome.modelError = true;
    return;
  }
  // A number the program's tables cannot hold (a load beyond single precision,
  // a number not 0 that is 0 as a float) is refused with its place.
  if (m.notSingle) throw *m.notSingle;
  const BarTable& bars = m.structure.bars;
  AnalysisOptions options;
  options.precision = Precision::Single;
  options.heartbeat = heartbeat;
  const Analysis a = Analyse(bars, m.nodes, options);
  if (!a.Solved()) {
    outcome.failure = NamedFailure(m.nodes, a.solver, a.FailedEquation());
    return;
  }
  Beat(heartbeat);
  SolveReport report = Described(m, Precision::Single, a.solver.dofCount);
  for (BarReport& r : report.bars) {
    const std::size_t i = At(r.bar);
    r.length = a.elements.barLength[i];
    r.force = a.solver.barForce[i];
    r.u1 = a.solver.axialU1[i];
    r.u2 = a.solver.axialU2[i];
    r.stress = r.force / r.A;
  }
  // The reactions and the residual in double from the single displacements.
  std::vector<double> u(At(a.solver.dofCount + 1), 0.0);
  for (int k = 1; k <= a.solver.dofCount; ++k) u[At(k)] = a.solver.Displacement(k);
  std::vector<double> ux, uy;
  NodeDisplacements(m.nodes, a.solver, u, ux, uy);
  std::vector<double> loadX(At(m.nodes.nodeCount + 1), 0.0), loadY = loadX;
  std::vector<double> f(u.size(), 0.0);
  for (int q = 1; q <= m.nodes.nodeCount; ++q) {
    loadX[At(q)] = m.nodes.loadX[At(q)];
    loadY[At(q)] = m.nodes.loadY[At(q)];
    f[At(a.solver.dofX[At(q)])] = loadX[At(q)];
    f[At(a.solver.dofY[At(q)])] = loadY[At(q)];
  }
  f[0] = 0;
  const NodeEquilibrium e =
      Equilibrium(m.nodes, a.solver, InternalNodeForces(bars, m.nodes, a.solver, ux, uy), loadX,
                  loadY, FreeNorm(m.nodes, a.solver, f));
  for (NodeReport& r : report.nodes) {
    const std::size_t q = At(r.node);
    r.ux = ux[q];
    r.uy = uy[q];
    r.rx = e.rx[q];
    r.ry = e.ry[q];
  }
  report.residual = e.residual;
  CheckFinite(report, PlaceIn(m, m.cases.front().name, false));
  Beat(heartbeat);
  report.accuracy = AccuracyAgainstDouble(m, a, heartbeat);
  WarnOfAccuracy(report, *outcome.diagnosis);
  outcome.results.push_back({m.cases.front().name, false, {}, std::move(report)});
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
  const std::function<bool(const Outcome&, const NamedResult&)>& onResult_;
  Outcome& outcome_;
};

// A combination's actions and results, summed as its cases come from 0.
struct CombinationSum {
  CaseActions actions;
  CaseResult result;
  CombinationSum(int nodeCount, int barCount) : actions(nodeCount, barCount) {
    for (auto* column : {&result.ux, &result.uy, &result.rx, &result.ry}) {
      column->assign(At(nodeCount + 1), 0.0);
    }
    for (auto* column : {&result.force, &result.u1, &result.u2}) {
      column->assign(At(barCount + 1), 0.0);
    }
  }
};

void SolveInDouble(const StructureModel& m, const SolveOptions& options, Outcome& outcome) {
  const Heartbeat& heartbeat = options.heartbeat;
  // A load beyond double precision is told before the solve, case by case.
  for (const ModelCase& c : m.cases) {
    Beat(heartbeat);
    CheckFinite(ActionsOf(m, c), PlaceIn(m, c.name, false));
  }
  SolverTables numbering;
  NumberDofs(m.structure.bars, m.nodes, numbering);
  // Each case's combinations, with its factor in each.
  std::vector<std::vector<std::pair<std::size_t, double>>> combinedIn(m.cases.size());
  for (std::size_t j = 0; j < m.combinations.size(); ++j) {
    for (const auto& [index, factor] : m.combinations[j].factors) {
      combinedIn[At(index)].push_back({j, factor});
    }
  }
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
        if (barLength.empty()) barLength = sofar.barLength;
        const std::size_t size = results.size();
        for (std::size_t k = 0; k < size; ++k) {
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
    CheckFinite(sums[j].actions, of);
    r.report = ReportOf(m, numbering, barLength, sums[j].actions, sums[j].result, of);
    sums[j] = CombinationSum(0, 0);
    out.Give(std::move(r));
  }
  Beat(heartbeat);
  out.Finish();
}

// Whatever stops the work is the outcome's failure, with the diagnosis kept if
// it was made.
template <typename Body>
void Guarded(Outcome& outcome, Body body) {
  auto fail = [&](const std::string& message) {
    outcome.results.clear();
    outcome.handedOver = 0;
    outcome.failure = {message, 0, ""};
  };
  try {
    body();
  } catch (const OverflowFault& overflow) {
    fail(overflow.what());
    outcome.failure.overflow = overflow.Place();
  } catch (const ModelFault& error) {
    fail(error.what());
    outcome.modelError = true;
  } catch (const FileTooLarge& large) {
    fail(large.Told());  // beyond what is solved, which is far less than the memory
  } catch (const Fault& fault) {
    fail(fault.what());
  } catch (const std::bad_alloc&) {
    fail("Out of memory");
  } catch (const std::length_error&) {
    fail("Out of memory");
  }
}

// A model's documents show its cases; a structure file's, its one set of
// results.
void SetSource(Outcome& outcome, ModelSource source) {
  outcome.source = source;
  outcome.shape = source == ModelSource::Json ? OutcomeShape::Cases : OutcomeShape::Structure;
}

void SolveInto(const StructureModel& m, Precision precision, const SolveOptions& options,
               Outcome& outcome) {
  const Heartbeat& heartbeat = options.heartbeat;
  Beat(heartbeat);
  SetSource(outcome, m.source);
  outcome.title = m.title;
  outcome.nodeNames = m.nodeNames;
  outcome.barNames = m.barNames;
  outcome.diagnosis = DiagnosisOf(m, heartbeat);
  Beat(heartbeat);
  if (precision == Precision::Single) {
    SolveSingle(m, heartbeat, outcome);
  } else {
    SolveInDouble(m, options, outcome);
  }
}

StructureModel ModelOfText(const std::string& text, InputKind kind, const Heartbeat& heartbeat,
                           Outcome& outcome) {
  if (kind == InputKind::Json) {
    SetSource(outcome, ModelSource::Json);  // also when the text cannot be read
    return ReadStructureModel(text, heartbeat);
  }
  Structure structure = ReadStructure(text);
  if (structure.bars.n < 1) throw Fault(kNoBarsMessage);
  return ModelOfStructure(std::move(structure));
}

}  // namespace

Outcome SolveModel(const StructureModel& m, Precision precision, const SolveOptions& options) {
  Outcome outcome;
  UseThreads(DecideThreadCount(options.threads));
  Guarded(outcome, [&] { SolveInto(m, precision, options, outcome); });
  return outcome;
}

Outcome SolveInput(const std::string& text, InputKind kind, Precision precision,
                   const SolveOptions& options) {
  Outcome outcome;
  UseThreads(DecideThreadCount(options.threads));
  Guarded(outcome, [&] {
    Beat(options.heartbeat);
    SolveInto(ModelOfText(text, kind, options.heartbeat, outcome), precision, options, outcome);
  });
  return outcome;
}

Outcome SolveInputFile(const std::filesystem::path& path, InputKind kind, Precision precision,
                       const SolveOptions& options) {
  Outcome outcome;
  UseThreads(DecideThreadCount(options.threads));
  Guarded(outcome, [&] {
    Beat(options.heartbeat);
    // The file's text goes before the solve: it is as large as the structure.
    const StructureModel m =
        ModelOfText(ReadWholeFile(path, kLargestSolvedFile), kind, options.heartbeat, outcome);
    SolveInto(m, precision, options, outcome);
  });
  return outcome;
}

}  // namespace truss
