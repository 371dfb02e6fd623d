#include "report/table_text.h"

#include <algorithm>
#include <sstream>

#include "base/number_text.h"

namespace truss {

namespace {

constexpr std::size_t kNumberWidth = 14;  // the widest number text and more

std::string Cell(const std::string& text, std::size_t width = kNumberWidth) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string WholeCell(int value, std::size_t width) {
  const std::string text = std::to_string(value);
  return text.size() >= width ? text + " " : std::string(width - text.size(), ' ') + text + " ";
}

std::string Supports(const NodeReport& r) {
  if (r.freeX == 0 && r.freeY == 0) return "x y";
  if (r.freeX == 0) return "x";
  if (r.freeY == 0) return "  y";
  return "-";
}

// A column heading with its unit: " ux [mm]".
std::string Heading(const std::string& name, const std::string& unit) {
  return Cell(" " + name + " [" + unit + "]");
}

void TrimmedLine(std::ostringstream& out, std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out << line << "\n";
}

}  // namespace

std::string TableText(const SolveReport& siReport, const Diagnosis& diagnosis, const Units& units,
                      const Outcome* names) {
  const SolveReport report = InUnits(siReport, units);
  // A model's names in a column after the numbers, as wide as the longest.
  const bool named = names != nullptr && names->Named();
  const bool barsNamed = named && names->AnyBarNamed();
  std::size_t nodeWidth = 5, barWidth = 5;
  if (named) {
    for (const NodeReport& r : report.nodes) {
      nodeWidth = std::max(nodeWidth, names->NodeName(r.node).size() + 1);
    }
    for (const BarReport& r : report.bars) {
      barWidth = std::max(barWidth, names->BarName(r.bar).size() + 1);
    }
  }
  auto nodeName = [&](int node) {
    return named ? " " + Cell(names->NodeName(node), nodeWidth) : std::string();
  };
  auto barName = [&](int bar) {
    return barsNamed ? " " + Cell(names->BarName(bar), barWidth) : std::string();
  };
  auto result = [&](double value) { return ResultText(report.precision, value); };
  std::ostringstream out;
  out << "Equations: " << report.dofCount
      << "   precision: " << (report.precision == Precision::Single ? "single" : "double")
      << "   units: " << units.force << ", " << units.length << ", " << units.pressure << "\n";
  out << "Statics: " << StaticsLine(diagnosis) << "\n\n";
  const std::string& f = units.force;
  const std::string& l = units.length;
  TrimmedLine(out, "Nodes\n  node " + (named ? " " + Cell("name", nodeWidth) : "") +
                       Heading("x", l) + Heading("y", l) + Cell("fixed", 6) + Heading("load x", f) +
                       Heading("load y", f) + Heading("ux", l) + Heading("uy", l) +
                       Heading("rx", f) + Heading("ry", f));
  for (const NodeReport& r : report.nodes) {
    TrimmedLine(out, WholeCell(r.node, 6) + nodeName(r.node) + Cell(NumberText(r.x)) +
                         Cell(NumberText(r.y)) + Cell(Supports(r), 6) + Cell(result(r.loadX)) +
                         Cell(result(r.loadY)) + Cell(result(r.ux)) + Cell(result(r.uy)) +
                         Cell(result(r.rx)) + result(r.ry));
  }
  out << "\n";
  TrimmedLine(out, "Bars\n   bar " + (barsNamed ? " " + Cell("name", barWidth) : "") +
                       " from    to " + Heading("E", units.pressure) + Heading("A", units.area) +
                       Heading("length", l) + Heading("force", f) + Heading("u1", l) +
                       Heading("u2", l) + Heading("stress", units.pressure));
  for (const BarReport& r : report.bars) {
    TrimmedLine(out, WholeCell(r.bar, 6) + barName(r.bar) + WholeCell(r.startNode, 5) +
                         WholeCell(r.endNode, 5) + Cell(NumberText(r.E)) + Cell(NumberText(r.A)) +
                         Cell(result(r.length)) + Cell(result(r.force)) + Cell(result(r.u1)) +
                         Cell(result(r.u2)) + result(r.stress));
  }
  out << "\n";
  if (report.accuracy) {
    out << "accuracy: " << FigureText(*report.accuracy)
        << "(largest difference of these bar forces from a double-precision solve, relative "
           "to the largest force)\n";
  } else if (report.precision == Precision::Double) {
    out << "accuracy: not compared (the forces are the double-precision solve's)\n";
  } else {
    out << "accuracy: not known (the double-precision solve failed)\n";
  }
  out << "residual: " << FigureText(report.residual) << "(||K u - f|| / ||f||)\n";
  return out.str();
}

}  // namespace truss
