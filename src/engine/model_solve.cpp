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
#include "engine/finite_check.h"
#include "engine/load_physics.h"
#include "engine/model_cases.h"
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
