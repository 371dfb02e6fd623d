/*
 * Prepares what users read about a solve: reports converted to the units asked for, and the
 * failure, overflow and warning text that RunSolve sends to standard error. FailureLines takes its
 * overflow line from OverflowText, and both look names up through ItemNames, which points into the
 * outcome's own name lists. The functions leave their arguments unchanged and return new values.
 */
#include "report/solve_report.h"

#include "base/json_number.h"
#include "base/number_text.h"
#include "engine/diagnostics.h"

namespace truss {

std::string ResultText(Precision precision, double value) {
  return precision == Precision::Single ? FigureText(value) : SignificantText(value);
}

// Expects a report in SI units: converting one already converted would scale it twice.
SolveReport InUnits(const SolveReport& report, const Units& units) {
  SolveReport shown = report;
  if (units.Si()) return shown;
  auto length = [&](float v) { return static_cast<float>(units.Length(v)); };
  for (NodeReport& r : shown.nodes) {
    r.x = length(r.x);
    r.y = length(r.y);
    r.loadX = units.Force(r.loadX);
    r.loadY = units.Force(r.loadY);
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

std::string OverflowText(const OverflowPlace& place, const Outcome& outcome) {
  // These pointers reach into outcome, so names must not outlive it.
  const ItemNames names{outcome.Named() ? &outcome.nodeNames : nullptr,
                        outcome.Named() ? &outcome.barNames : nullptr};
  std::string text;
  if (place.envelope) text += "envelope: ";
  if (!place.result.empty()) {
    text += (place.combination ? "combination " : "case ") + JsonQuoted(place.result) + ": ";
  }
  // Nodes and bars are numbered from 1, so 0 means that the overflow belongs to none.
  if (place.node != 0) text += "node " + names.Node(place.node) + ": ";
  if (place.bar != 0) text += "bar " + names.Bar(place.bar) + ": ";
  text += place.quantity;
  if (!place.direction.empty()) text += " in " + place.direction;
  return text + (place.single ? " beyond single precision" : " beyond double precision");
}

std::string FailureLines(const Outcome& outcome) {
  const SolveFailure& failure = outcome.failure;
  // A model's node by its name, as the warnings name it.
  const ItemNames names{outcome.Named() ? &outcome.nodeNames : nullptr, nullptr};
  std::string lines = failure.message + "\n";
  // Solved sets node 0 when standard input cannot be read, and then the message stands alone.
  if (failure.node != 0) {
    lines += "mechanism: node " + names.Node(failure.node) + " can move in " + failure.direction +
             " without resistance\n";
  }
  if (failure.overflow) lines += "overflow: " + OverflowText(*failure.overflow, outcome) + "\n";
  return lines;
}

std::string WarningLines(const Outcome& outcome) {
  std::string lines;
  // RunSolve asks for warnings after a failed solve too, so a missing diagnosis has to give empty
  // text.
  if (!outcome.diagnosis) return lines;
  for (const Warning& w : outcome.diagnosis->warnings) lines += "warning: " + w.text + "\n";
  return lines;
}

Outcome Narrowed(const Outcome& outcome, const NamedResult& chosen) {
  // Fields not assigned below, the failure among them, keep their defaults; a new Outcome field
  // that writers need must be copied here as well.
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
