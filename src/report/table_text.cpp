#include "report/table_text.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "base/number_text.h"
#include "report/text_pieces.h"

namespace truss {

namespace {

constexpr std::size_t kNumberWidth = 14;  // the widest number text and more

// The text appended since `begin` filled with blanks to `width`, or followed by
// one blank when it is as wide or wider.
void Pad(std::string& out, std::size_t begin, std::size_t width = kNumberWidth) {
  const std::size_t size = out.size() - begin;
  out.append(size >= width ? 1 : width - size, ' ');
}

void Cell(std::string& out, std::string_view text, std::size_t width = kNumberWidth) {
  const std::size_t begin = out.size();
  out += text;
  Pad(out, begin, width);
}

void NumberCell(std::string& out, float value) {
  const std::size_t begin = out.size();
  AppendNumberText(out, value);
  Pad(out, begin);
}

// A whole number right-aligned in `width` places, then a blank.
void WholeCell(std::string& out, int value, std::size_t width) {
  char text[16];
  const auto size =
      static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
  if (size < width) out.append(width - size, ' ');
  out.append(text, size);
  out += ' ';
}

std::string_view Supports(const NodeReport& r) {
  if (r.freeX == 0 && r.freeY == 0) return "x y";
  if (r.freeX == 0) return "x";
  if (r.freeY == 0) return "  y";
  return "-";
}

// A column heading with its unit: " ux [mm]".
std::string Heading(const std::string& name, const std::string& unit) {
  std::string out;
  Cell(out, " " + name + " [" + unit + "]");
  return out;
}

// Ends the line begun in `out` without its trailing blanks.  A row never
// loses more than its blanks: it begins with its number.
void EndLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

// What a row needs besides the row itself: the report's precision and the
// names' columns.
struct RowSettings {
  bool single;
  const std::vector<std::string>* nodeNames;  // none: no name column
  const std::vector<std::string>* barNames;
  std::size_t nodeWidth, barWidth;

  void Result(std::string& out, double value) const {
    if (single) {
      AppendFigureText(out, value);
    } else {
      AppendSignificantText(out, value);
    }
  }
  void ResultCell(std::string& out, double value) const {
    const std::size_t begin = out.size();
    Result(out, value);
    Pad(out, begin);
  }
};

void NodeRow(std::string& out, const NodeReport& r, const RowSettings& s) {
  WholeCell(out, r.node, 6);
  if (s.nodeNames) {
    out += ' ';
    Cell(out, (*s.nodeNames)[static_cast<std::size_t>(r.node)], s.nodeWidth);
  }
  NumberCell(out, r.x);
  NumberCell(out, r.y);
  Cell(out, Supports(r), 6);
  s.ResultCell(out, r.loadX);
  s.ResultCell(out, r.loadY);
  s.ResultCell(out, r.ux);
  s.ResultCell(out, r.uy);
  s.ResultCell(out, r.rx);
  s.Result(out, r.ry);
  EndLine(out);
}

void BarRow(std::string& out, const BarReport& r, const RowSettings& s) {
  WholeCell(out, r.bar, 6);
  if (s.barNames) {
    out += ' ';
    Cell(out, (*s.barNames)[static_cast<std::size_t>(r.bar)], s.barWidth);
  }
  WholeCell(out, r.startNode, 5);
  WholeCell(out, r.endNode, 5);
  NumberCell(out, r.E);
  NumberCell(out, r.A);
  s.ResultCell(out, r.length);
  s.ResultCell(out, r.force);
  s.ResultCell(out, r.u1);
  s.ResultCell(out, r.u2);
  s.Result(out, r.stress);
  EndLine(out);
}

// The rows of `items` appended to `out` in order (see WriteInPieces).
template <typename Item>
void AppendRows(std::string& out, const std::vector<Item>& items, const RowSettings& settings,
                void (*row)(std::string&, const Item&, const RowSettings&)) {
  // A row's usual length; a longer one (long names) makes its piece grow.
  constexpr std::size_t kRowText = 160;
  out.reserve(out.size() + kRowText * items.size());
  WriteInPieces(
      items.size(), kRowText,
      [&](std::string& piece, std::size_t i) { row(piece, items[i], settings); },
      [&](const std::string& piece) { out += piece; });
}

void AppendFigure(std::string& out, std::string_view label, double value) {
  out += label;
  AppendFigureText(out, value);
}

}  // namespace

void AppendTableText(std::string& out, const SolveReport& siReport, const Diagnosis& diagnosis,
                     const Units& units, const Outcome* names) {
  SolveReport converted;
  if (!units.Si()) converted = InUnits(siReport, units);
  const SolveReport& report = units.Si() ? siReport : converted;
  // A model's names in a column after the numbers, as wide as the longest.
  const bool named = names != nullptr && names->Named();
  const bool barsNamed = named && names->AnyBarNamed();
  std::size_t nodeWidth = 5, barWidth = 5;
  if (named) {
    for (const NodeReport& r : report.nodes) {
      nodeWidth =
          std::max(nodeWidth, names->nodeNames[static_cast<std::size_t>(r.node)].size() + 1);
    }
  }
  if (barsNamed) {
    for (const BarReport& r : report.bars) {
      barWidth = std::max(barWidth, names->barNames[static_cast<std::size_t>(r.bar)].size() + 1);
    }
  }
  const RowSettings settings{report.precision == Precision::Single,
                             named ? &names->nodeNames : nullptr,
                             barsNamed ? &names->barNames : nullptr, nodeWidth, barWidth};
  out += "Equations: ";
  out += std::to_string(report.dofCount);
  out += "   precision: ";
  out += report.precision == Precision::Single ? "single" : "double";
  out += "   units: " + units.force + ", " + units.length + ", " + units.pressure + "\n";
  out += "Statics: " + StaticsLine(diagnosis) + "\n\n";
  const std::string& f = units.force;
  const std::string& l = units.length;
  out += "Nodes\n  node ";
  if (named) {
    out += ' ';
    Cell(out, "name", nodeWidth);
  }
  out += Heading("x", l) + Heading("y", l);
  Cell(out, "fixed", 6);
  out += Heading("load x", f) + Heading("load y", f) + Heading("ux", l) + Heading("uy", l) +
         Heading("rx", f) + Heading("ry", f);
  EndLine(out);
  AppendRows(out, report.nodes, settings, NodeRow);
  out += "\nBars\n   bar ";
  if (barsNamed) {
    out += ' ';
    Cell(out, "name", barWidth);
  }
  out += " from    to " + Heading("E", units.pressure) + Heading("A", units.area) +
         Heading("length", l) + Heading("force", f) + Heading("u1", l) + Heading("u2", l) +
         Heading("stress", units.pressure);
  EndLine(out);
  AppendRows(out, report.bars, settings, BarRow);
  out += "\n";
  if (report.accuracy) {
    AppendFigure(out, "accuracy: ", *report.accuracy);
    out +=
        "(largest difference of these bar forces from a double-precision solve, relative "
        "to the largest force)\n";
  } else if (report.precision == Precision::Double) {
    out += "accuracy: not compared (the forces are the double-precision solve's)\n";
  } else {
    out += "accuracy: not known (the double-precision solve failed)\n";
  }
  AppendFigure(out, "residual: ", report.residual);
  out += "(||K u - f|| / ||f||)\n";
}

std::string TableText(const SolveReport& report, const Diagnosis& diagnosis, const Units& units,
                      const Outcome* names) {
  std::string out;
  AppendTableText(out, report, diagnosis, units, names);
  return out;
}

}  // namespace truss
