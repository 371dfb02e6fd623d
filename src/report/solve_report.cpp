#include "report/solve_report.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/fault.h"
#include "base/number_text.h"
#include "engine/analyse.h"
#include "engine/double_solver.h"
#include "model/node_numbering.h"
#include "engine/solver.h"
#include "model/item_file.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_file.h"
#include "model/model_json.h"

namespace truss {

namespace {

constexpr const char* kNoBarsMessage = "Konstrukce nema zadny prut";

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The node and direction whose equation number is `equation`.
SolveFailure NamedFailure(const SolverTables& numbering, const NodeTable& nodes, int equation) {
  SolveFailure failure{kSingularMessage, 0, ""};
  if (equation == 0) return failure;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    if (numbering.dofX[At(q)] == equation) return {kSingularMessage, q, "x"};
    if (numbering.dofY[At(q)] == equation) return {kSingularMessage, q, "y"};
  }
  return failure;
}

// The structure as read, with its nodes, supports and loads.
struct Model {
  Structure structure;
  NodeTable nodes;
};

void NumberModel(Model& m) {
  const BarTable& bars = m.structure.bars;
  NumberNodes(bars, m.nodes);
  ApplySupportsAndLoads(m.structure, m.nodes);
}

// Displacements per equation (0 = supported) as doubles.
std::vector<double> SingleDisplacements(const SolverTables& solver) {
  std::vector<double> u(At(solver.dofCount + 1), 0.0);
  for (int k = 1; k <= solver.dofCount; ++k) u[At(k)] = solver.Displacement(k);
  return u;
}

// Node and bar rows except the results, which the caller fills in.
void DescribeModel(const Model& m, const Analysis& a, SolveReport& report) {
  const BarTable& bars = m.structure.bars;
  const NodeTable& nodes = m.nodes;
  report.precision = a.precision;
  report.dofCount = a.solver.dofCount;
  report.nodes.resize(At(nodes.nodeCount));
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
  report.bars.resize(At(bars.n));
  for (int i = 1; i <= bars.n; ++i) {
    BarReport& r = report.bars[At(i - 1)];
    r.bar = i;
    r.startNode = nodes.startNode[At(i)];
    r.endNode = nodes.endNode[At(i)];
    r.E = bars.E[At(i)];
    r.A = bars.A[At(i)];
  }
}

// Node displacements, reactions and the residual from the reported displacements,
// with the numbers the solve took (`written`, or the tables' floats).
void Equilibrium(const Model& m, const SolverTables& numbering, const std::vector<double>& u,
                 const WrittenValues* written, SolveReport& report) {
  const NodeForces inner = InternalNodeForces(m.structure.bars, m.nodes, numbering, u, written);
  double residual2 = 0, load2 = 0;
  for (NodeReport& r : report.nodes) {
    const std::size_t q = At(r.node);
    const int dx = numbering.dofX[q];
    const int dy = numbering.dofY[q];
    r.ux = u[At(dx)];
    r.uy = u[At(dy)];
    const double loadX = written != nullptr ? written->loadX[q] : r.loadX;
    const double loadY = written != nullptr ? written->loadY[q] : r.loadY;
    const double outX = inner.x[q] - loadX;
    const double outY = inner.y[q] - loadY;
    if (dx != 0) {
      residual2 += outX * outX;
      load2 += loadX * loadX;
    } else {
      r.rx = outX;
    }
    if (dy != 0) {
      residual2 += outY * outY;
      load2 += loadY * loadY;
    } else {
      r.ry = outY;
    }
  }
  report.residual = load2 == 0 ? 0 : std::sqrt(residual2) / std::sqrt(load2);
}

void CheckFinite(const SolveReport& report) {
  auto bad = [](double v) { return !std::isfinite(v); };
  for (const NodeReport& r : report.nodes) {
    if (bad(r.ux) || bad(r.uy) || bad(r.rx) || bad(r.ry)) throw Fault("Overflow");
  }
  for (const BarReport& r : report.bars) {
    if (bad(r.length) || bad(r.force) || bad(r.u1) || bad(r.u2)) throw Fault("Overflow");
  }
  if (bad(report.residual)) throw Fault("Overflow");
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

// The accuracy figure of a single-precision solve, nothing when the double solve
// fails (a structure whose double pivots overflow still has its single results).
std::optional<double> AccuracyAgainstDouble(const Model& m, const Analysis& single) {
  AnalysisOptions options;
  options.precision = Precision::Double;
  options.rigidity = single.rigidity.get();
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

void Solve(Model& m, Precision precision, SolveOutcome& outcome) {
  const BarTable& bars = m.structure.bars;
  NumberModel(m);
  outcome.diagnosis = Diagnose(m.structure, m.nodes);
  AnalysisOptions options;
  options.precision = precision;
  // The double solve takes the numbers as the file wrote them; the single one,
  // and the double solve its accuracy is measured against, the floats it holds.
  WrittenValues written;
  if (precision == Precision::Double) {
    written = ValuesAsWritten(bars, m.nodes);
    options.written = &written;
  }
  const Analysis a = Analyse(bars, m.nodes, options);
  if (!a.Solved()) {
    outcome.failure = NamedFailure(a.solver, m.nodes, a.FailedEquation());
    return;
  }

  SolveReport report;
  DescribeModel(m, a, report);
  if (precision == Precision::Single) {
    for (BarReport& r : report.bars) {
      const std::size_t i = At(r.bar);
      r.length = a.elements.barLength[i];
      r.force = a.solver.barForce[i];
      r.u1 = a.solver.axialU1[i];
      r.u2 = a.solver.axialU2[i];
    }
    Equilibrium(m, a.solver, SingleDisplacements(a.solver), nullptr, report);
    report.accuracy = AccuracyAgainstDouble(m, a);
  } else {
    const DoubleSolution& solution = a.exact;
    for (BarReport& r : report.bars) {
      const std::size_t i = At(r.bar);
      r.length = solution.barLength[i];
      r.force = solution.barForce[i];
      r.u1 = solution.axialU1[i];
      r.u2 = solution.axialU2[i];
    }
    Equilibrium(m, a.solver, solution.displacement, options.written, report);
  }
  for (BarReport& r : report.bars) {
    r.stress = r.force / (options.written != nullptr ? written.A[At(r.bar)] : r.A);
  }
  CheckFinite(report);
  WarnOfAccuracy(report, *outcome.diagnosis);
  outcome.report = std::move(report);
}

// The structure read from the text and solved; a fault, wherever it stops the
// work, is the outcome's failure, with the diagnosis kept if it was made.
template <typename Read>
SolveOutcome Guarded(Read read, Precision precision) {
  SolveOutcome outcome;
  auto fail = [&](const char* message) {
    outcome.report.reset();
    outcome.failure = {message, 0, ""};
  };
  try {
    Model m;
    m.structure = read();
    if (m.structure.bars.n < 1) {
      fail(kNoBarsMessage);
      return outcome;
    }
    Solve(m, precision, outcome);
  } catch (const Fault& fault) {
    fail(fault.what());
  } catch (const std::bad_alloc&) {
    fail("Out of memory");
  } catch (const std::length_error&) {
    fail("Out of memory");
  }
  return outcome;
}

}  // namespace

std::string FigureText(double value) {
  if (std::isfinite(value) && std::abs(value) <= FLT_MAX) {
    return NumberText(static_cast<float>(value));
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "% .7G ", value);  // blank sign position as above
  return buffer;
}

std::string ResultText(Precision precision, double value) {
  return precision == Precision::Single ? FigureText(value) : SignificantText(value);
}

SolveReport InUnits(const SolveReport& report, const Units& units) {
  SolveReport shown = report;
  if (units.Si()) return shown;
  auto length = [&](float v) { return static_cast<float>(units.Length(v)); };
  auto force = [&](float v) { return static_cast<float>(units.Force(v)); };
  for (NodeReport& r : shown.nodes) {
    r.x = length(r.x);
    r.y = length(r.y);
    r.loadX = force(r.loadX);
    r.loadY = force(r.loadY);
    r.ux = units.Length(r.ux);
    r.uy = units.Length(r.uy);
    r.rx = units.Force(r.rx);
    r.ry = units.Force(r.ry);
  }
  for (BarReport& r : shown.bars) {
    r.E = static_cast<float>(units.Pressure(r.E));
    r.A = static_cast<float>(units.Area(r.A));
    r.length = units.Length(r.length);
    r.force = units.Force(r.force);
    r.u1 = units.Length(r.u1);
    r.u2 = units.Length(r.u2);
    r.stress = units.Pressure(r.stress);
  }
  return shown;
}

SolveOutcome SolveStructureFile(const std::filesystem::path& path, Precision precision) {
  return Guarded([&] { return ReadStructure(ReadWholeFile(path, kLargestSolvedFile)); }, precision);
}

SolveOutcome SolveStructureText(const std::string& content, Precision precision) {
  return Guarded([&] { return ReadStructure(content); }, precision);
}

SolveOutcome SolveStructure(const Structure& structure, Precision precision) {
  return Guarded([&] { return structure; }, precision);
}

std::string StructureModelOfText(const std::string& content) {
  Model m;
  m.structure = ReadStructure(content);
  if (m.structure.bars.n < 1) throw Fault(kNoBarsMessage);
  NumberModel(m);
  return StructureModelText(m.structure, m.nodes);
}

std::string FailureLines(const SolveFailure& failure) {
  std::string lines = failure.message + "\n";
  if (failure.node != 0) {
    lines += "mechanism: node " + std::to_string(failure.node) + " can move in " +
             failure.direction + " without resistance\n";
  }
  return lines;
}

std::string WarningLines(const SolveOutcome& outcome) {
  std::string lines;
  if (!outcome.diagnosis) return lines;
  for (const Warning& w : outcome.diagnosis->warnings) lines += "warning: " + w.text + "\n";
  return lines;
}

}  // namespace truss
