/*
 * Writes the tables of a whole outcome as text. A plain structure gives one table. In any other
 * shape each result gets its own heading and table, and the envelope tables follow the last one. A
 * writer that streams results calls the same two functions itself, ResultTableText per result and
 * then EnvelopeText, so both routes share one layout.
 */
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/number_text.h"
#include "report/table_text.h"

namespace truss {

std::string EnvelopeText(const Outcome& outcome, const Units& units) {
  std::ostringstream out;
  const Envelope& e = outcome.envelope;
  // Text as wide as its column or wider is not cut but followed by one blank: 14 characters in a
  // column of 14 take 15, and the rest of that row shifts right.
  auto cell = [](const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
  };
  auto figure = [](double v) { return SignificantText(v); };
  // A bar's or node's number right-aligned in six places.
  auto whole = [](int value) {
    const std::string text = std::to_string(value);
    // The sizes are unsigned, so the minimum keeps the subtraction from wrapping round: 42 gets
    // four blanks, a number of seven digits none.
    return std::string(6 - std::min<std::size_t>(6, text.size()), ' ') + text;
  };
  // A model's names in a column after the numbers, as wide as the longest.
  std::size_t nodeWidth = 5, barWidth = 5;
  for (const BarEnvelope& b : e.bars)
    barWidth = std::max(barWidth, outcome.BarName(b.bar).size() + 1);
  for (const NodeEnvelope& n : e.nodes) {
    nodeWidth = std::max(nodeWidth, outcome.NodeName(n.node).size() + 1);
  }
  // An outcome without names gives an empty string here, for the heading and the rows alike, so
  // the column disappears from both and they stay aligned.
  auto name = [&](const std::string& text, std::size_t width) {
    return outcome.Named() ? " " + cell(text, width) : std::string();
  };
  const bool barsNamed = outcome.AnyBarNamed();  // once: it looks at every bar
  auto barName = [&](const std::string& text) {
    return barsNamed ? " " + cell(text, barWidth) : std::string();
  };
  out << "Envelope over the " << (e.overCombinations ? "combinations" : "cases") << "\n\n";
  out << "   bar " << barName("name") << cell(" tension [" + units.force + "]", 16)
      << cell(" by", 14) << cell(" compression [" + units.force + "]", 18) << " by\n";
  // Values are converted to the chosen units only here, as they are printed. The blank before each
  // "by" name puts it under its heading, which begins with a blank too.
  for (const BarEnvelope& b : e.bars) {
    std::string line = whole(b.bar) + barName(outcome.BarName(b.bar)) + " " +
                       cell(figure(units.Force(b.tension)), 16) + cell(" " + b.tensionBy, 14) +
                       cell(figure(units.Force(b.compression)), 18) + " " + b.compressionBy;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  out << "\n  node " << name("name", nodeWidth) << cell(" |u| [" + units.length + "]", 16)
      << cell(" by", 14) << cell(" rx [" + units.force + "]", 16) << cell(" by", 14)
      << cell(" ry [" + units.force + "]", 16) << " by\n";
  for (const NodeEnvelope& n : e.nodes) {
    std::string line = whole(n.node) + name(outcome.NodeName(n.node), nodeWidth) + " " +
                       cell(figure(units.Length(n.displacement)), 16) +
                       cell(" " + n.displacementBy, 14) + cell(figure(units.Force(n.rx)), 16) +
                       cell(" " + n.rxBy, 14) + cell(figure(units.Force(n.ry)), 16) + " " + n.ryBy;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  return out.str();
}

// The diagnosis is dereferenced without a test, so the outcome must hold one.
std::string ResultTableText(const NamedResult& r, const Outcome& outcome, const Units& units) {
  std::string heading = (r.combination ? "Combination " : "Case ") + r.name;
  if (r.combination) {
    heading += " =";
    for (std::size_t k = 0; k < r.factors.size(); ++k) {
      char factor[32];
      std::snprintf(factor, sizeof factor, "%s%g %s", k > 0 ? " + " : " ", r.factors[k].second,
                    r.factors[k].first.c_str());
      heading += factor;
    }
  }
  // The underline is as long as the finished heading, counted in bytes: "Case wind" gets nine
  // signs. Anything added to the heading must therefore come before this line.
  std::string text = heading + "\n" + std::string(heading.size(), '=') + "\n\n";
  AppendTableText(text, r.report, *outcome.diagnosis, units, &outcome);
  text += '\n';
  return text;
}

std::string OutcomeTableText(const Outcome& outcome, const Units& units) {
  // This shape needs at least one result, since front() of an empty list is undefined.
  if (outcome.shape == OutcomeShape::Structure) {
    return TableText(outcome.results.front().report, *outcome.diagnosis, units, &outcome);
  }
  std::string text;
  for (const NamedResult& r : outcome.results) text += ResultTableText(r, outcome, units);
  return text + EnvelopeText(outcome, units);
}

}  // namespace truss
