#include "report/solve_report.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "base/fault.h"
#include "base/number_text.h"
#include "engine/analyse.h"
#include "engine/double_solver.h"
#include "engine/node_numbering.h"
#include "engine/solver.h"
#include "model/item_file.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_file.h"
#include "report/json_number.h"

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
  NumberNodes(bars, CountNodes(bars), m.nodes);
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

// Node displacements, reactions and the residual from the reported displacements.
void Equilibrium(const Model& m, const SolverTables& numbering, const std::vector<double>& u,
                 SolveReport& report) {
  const NodeForces inner = InternalNodeForces(m.structure.bars, m.nodes, numbering, u);
  double residual2 = 0, load2 = 0;
  for (NodeReport& r : report.nodes) {
    const std::size_t q = At(r.node);
    const int dx = numbering.dofX[q];
    const int dy = numbering.dofY[q];
    r.ux = u[At(dx)];
    r.uy = u[At(dy)];
    const double outX = inner.x[q] - r.loadX;
    const double outY = inner.y[q] - r.loadY;
    if (dx != 0) {
      residual2 += outX * outX;
      load2 += static_cast<double>(r.loadX) * r.loadX;
    } else {
      r.rx = outX;
    }
    if (dy != 0) {
      residual2 += outY * outY;
      load2 += static_cast<double>(r.loadY) * r.loadY;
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

SolveOutcome Solve(Model& m, Precision precision) {
  const BarTable& bars = m.structure.bars;
  NumberModel(m);
  AnalysisOptions options;
  options.precision = precision;
  const Analysis a = Analyse(bars, m.nodes, options);
  if (!a.Solved()) return {std::nullopt, NamedFailure(a.solver, m.nodes, a.FailedEquation())};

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
    Equilibrium(m, a.solver, SingleDisplacements(a.solver), report);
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
    Equilibrium(m, a.solver, solution.displacement, report);
  }
  CheckFinite(report);
  return {std::move(report), {}};
}

SolveOutcome Solve(const std::string& content, Precision precision) {
  Model m;
  m.structure = ReadStructure(content);
  if (m.structure.bars.n < 1) return {std::nullopt, {kNoBarsMessage, 0, ""}};
  return Solve(m, precision);
}

template <typename Work>
SolveOutcome Guarded(Work work) {
  try {
    return work();
  } catch (const Fault& fault) {
    return {std::nullopt, {fault.what(), 0, ""}};
  } catch (const std::bad_alloc&) {
    return {std::nullopt, {"Out of memory", 0, ""}};
  } catch (const std::length_error&) {
    return {std::nullopt, {"Out of memory", 0, ""}};
  }
}

std::string Cell(const std::string& text, std::size_t width) {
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

constexpr std::size_t kNumberWidth = 14;  // the widest number text and more

}  // namespace

std::string FigureText(double value) {
  if (std::isfinite(value) && std::abs(value) <= FLT_MAX) {
    return NumberText(static_cast<float>(value));
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "% .7G ", value);  // blank sign position as above
  return buffer;
}

SolveOutcome SolveStructureFile(const std::filesystem::path& path, Precision precision) {
  return Guarded([&] { return Solve(ReadWholeFile(path, kLargestSolvedFile), precision); });
}

SolveOutcome SolveStructureText(const std::string& content, Precision precision) {
  return Guarded([&] { return Solve(content, precision); });
}

std::string TableText(const SolveReport& report) {
  std::ostringstream out;
  const std::size_t w = kNumberWidth;
  out << "Equations: " << report.dofCount
      << "   precision: " << (report.precision == Precision::Single ? "single" : "double")
      << "\n\n";
  out << "Nodes\n"
      << "  node " << Cell(" x", w) << Cell(" y", w) << Cell("fixed", 6) << Cell(" load x", w)
      << Cell(" load y", w) << Cell(" ux", w) << Cell(" uy", w) << Cell(" rx", w) << " ry\n";
  for (const NodeReport& r : report.nodes) {
    std::string line = WholeCell(r.node, 6) + Cell(NumberText(r.x), w) + Cell(NumberText(r.y), w) +
                       Cell(Supports(r), 6) + Cell(NumberText(r.loadX), w) +
                       Cell(NumberText(r.loadY), w) + Cell(FigureText(r.ux), w) +
                       Cell(FigureText(r.uy), w) + Cell(FigureText(r.rx), w) + FigureText(r.ry);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  out << "\nBars\n"
      << "   bar  from    to " << Cell(" E", w) << Cell(" A", w) << Cell(" length", w)
      << Cell(" force", w) << Cell(" u1", w) << " u2\n";
  for (const BarReport& r : report.bars) {
    std::string line = WholeCell(r.bar, 6) + WholeCell(r.startNode, 5) + WholeCell(r.endNode, 5) +
                       Cell(NumberText(r.E), w) + Cell(NumberText(r.A), w) +
                       Cell(FigureText(r.length), w) + Cell(FigureText(r.force), w) +
                       Cell(FigureText(r.u1), w) + FigureText(r.u2);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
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

namespace {

// JSON written as it goes: a structure of a million bars would take a
// document tree of gigabytes.  The program's own keys need no escapes.
void Member(std::string& out, std::string_view key, double value) {
  out += '"';
  out += key;
  out += "\":";
  AppendJsonNumber(out, value);
}

void Member(std::string& out, std::string_view key, long long value) {
  out += '"';
  out += key;
  out += "\":";
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

void Member(std::string& out, std::string_view key, int value) {
  Member(out, key, static_cast<long long>(value));
}

void NodeJson(std::string& out, const NodeReport& r) {
  out += '{';
  Member(out, "node", r.node);
  out += ',';
  Member(out, "x", static_cast<double>(r.x));
  out += ',';
  Member(out, "y", static_cast<double>(r.y));
  out += ',';
  Member(out, "freeX", r.freeX);
  out += ',';
  Member(out, "freeY", r.freeY);
  out += ',';
  Member(out, "loadX", static_cast<double>(r.loadX));
  out += ',';
  Member(out, "loadY", static_cast<double>(r.loadY));
  out += ',';
  Member(out, "ux", r.ux);
  out += ',';
  Member(out, "uy", r.uy);
  out += ',';
  Member(out, "rx", r.rx);
  out += ',';
  Member(out, "ry", r.ry);
  out += '}';
}

void BarJson(std::string& out, const BarReport& r) {
  out += '{';
  Member(out, "bar", r.bar);
  out += ',';
  Member(out, "startNode", r.startNode);
  out += ',';
  Member(out, "endNode", r.endNode);
  out += ',';
  Member(out, "E", static_cast<double>(r.E));
  out += ',';
  Member(out, "A", static_cast<double>(r.A));
  out += ',';
  Member(out, "length", r.length);
  out += ',';
  Member(out, "force", r.force);
  out += ',';
  Member(out, "u1", r.u1);
  out += ',';
  Member(out, "u2", r.u2);
  out += '}';
}

// The items separated by commas, handed to `sink` piece by piece.  A long list
// is written in pieces on several threads, handed on in order.
template <typename Item>
void WriteItems(const std::function<void(std::string_view)>& sink, const std::vector<Item>& items,
                void (*write)(std::string&, const Item&)) {
  constexpr std::size_t kPiece = 8192;
  constexpr std::size_t kPiecesAtOnce = 256;
  const std::size_t pieces = (items.size() + kPiece - 1) / kPiece;
  std::vector<std::string> text(std::min(pieces, kPiecesAtOnce));
  for (std::size_t first = 0; first < pieces; first += kPiecesAtOnce) {
    const std::size_t count = std::min(kPiecesAtOnce, pieces - first);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic) if (count > 1)
#endif
    for (std::size_t k = 0; k < count; ++k) {
      std::string& piece = text[k];
      piece.clear();
      const std::size_t begin = (first + k) * kPiece;
      const std::size_t end = std::min(items.size(), begin + kPiece);
      for (std::size_t i = begin; i < end; ++i) {
        if (i > 0) piece += ',';
        write(piece, items[i]);
      }
    }
    for (std::size_t k = 0; k < count; ++k) sink(text[k]);
  }
}

}  // namespace

void WriteJson(const SolveReport& report, const std::function<void(std::string_view)>& sink) {
  // Every real is a double: the value itself, and for a float the double made from
  // it, so that the shortest text that reads back to the double reads back to the
  // same float as well.
  std::string out = "{";
  Member(out, "dofCount", report.dofCount);
  out += ",\"nodes\":[";
  sink(out);
  WriteItems(sink, report.nodes, NodeJson);
  sink("],\"bars\":[");
  WriteItems(sink, report.bars, BarJson);
  out = "],\"accuracy\":";
  if (report.accuracy) {
    AppendJsonNumber(out, *report.accuracy);
  } else {
    out += "null";
  }
  out += ',';
  Member(out, "residual", report.residual);
  out += "}\n";
  sink(out);
}

std::string JsonText(const SolveReport& report) {
  std::string text;
  text.reserve(200 * (report.nodes.size() + report.bars.size()) + 100);
  WriteJson(report, [&text](std::string_view piece) { text += piece; });
  return text;
}

std::optional<std::string> AccuracyWarning(const SolveReport& report) {
  if (!report.accuracy || !(*report.accuracy > kAccuracyWarningLimit)) return std::nullopt;
  // The figure without the sign position of the number text form.
  std::string figure = FigureText(*report.accuracy);
  if (!figure.empty() && figure.front() == ' ') figure.erase(0, 1);
  return "warning: the single-precision bar forces differ from a double-precision solve by " +
         figure + "of the largest force; solve with --precision double for accurate values\n";
}

std::string FailureLines(const SolveFailure& failure) {
  std::string lines = failure.message + "\n";
  if (failure.node != 0) {
    lines += "mechanism: node " + std::to_string(failure.node) + " can move in " +
             failure.direction + " without resistance\n";
  }
  return lines;
}

std::string FailureJson(const SolveFailure& failure) {
  nlohmann::ordered_json json;
  json["error"] = failure.message;
  if (failure.node != 0) {
    json["node"] = failure.node;
    json["direction"] = failure.direction;
  }
  return json.dump() + "\n";
}

}  // namespace truss
