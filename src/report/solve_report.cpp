#include "report/solve_report.h"

#include "base/number_text.h"
#include "engine/diagnostics.h"

namespace truss {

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

std::string FailureLines(const Outcome& outcome) {
  const SolveFailure& failure = outcome.failure;
  // A model's node by its name, as the warnings name it.
  const ItemNames names{outcome.Named() ? &outcome.nodeNames : nullptr, nullptr};
  std::string lines = failure.message + "\n";
  if (failure.node != 0) {
    lines += "mechanism: node " + names.Node(failure.node) + " can move in " + failure.direction +
             " without resistance\n";
  }
  return lines;
}

std::string WarningLines(const Outcome& outcome) {
  std::string lines;
  if (!outcome.diagnosis) return lines;
  for (const Warning& w : outcome.diagnosis->warnings) lines += "warning: " + w.text + "\n";
  return lines;
}

Outcome Narrowed(const Outcome& outcome, const NamedResult& chosen) {
  Outcome one;
  one.source = outcome.source;
  one.shape = OutcomeShape::Structure;
  one.title = outcome.title;
  one.nodeNames = outcome.nodeNames;
  one.barNames = outcome.barNames;
  one.results.push_back(chosen);
  one.diagnosis = outcome.diagnosis;
  one.factorizations = outcome.factorizations;
  return one;
}

}  // namespace truss
