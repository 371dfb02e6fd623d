#include "report/csv_report.h"

#include <vector>

#include "base/json_number.h"

namespace truss {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Header(const std::vector<std::string>& names, const std::vector<std::string>& leading) {
  std::string row;
  for (const std::string& name : leading) {
    if (!row.empty()) row += ',';
    row += CsvField(name);
  }
  for (const std::string& name : names) {
    if (!row.empty()) row += ',';
    row += CsvField(name);
  }
  return row + kLineEnd;
}

// A row's fields, each number in the unit 10^exponent of its SI unit: a float
// (what the file gave, or a single-precision result) by its shortest decimal with
// the point moved, a double-precision result divided by the exact power of ten.
struct Row {
  std::string text;
  bool single;

  void Whole(int value) { Next() += std::to_string(value); }
  void Input(float value, int exponent) { AppendScaledNumber(Next(), value, exponent); }
  void Result(double value, int exponent) {
    if (single) {
      AppendScaledNumber(Next(), static_cast<float>(value), exponent);
    } else {
      AppendJsonNumber(Next(), Units::Scaled(value, exponent));
    }
  }
  std::string& Next() {
    if (!text.empty()) text += ',';
    return text;
  }
};

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvHeader(CsvTable table, const Units& u, const std::vector<std::string>& leading) {
  auto in = [](const std::string& name, const std::string& unit) {
    return name + " [" + unit + "]";
  };
  if (table == CsvTable::Nodes) {
    return Header({"node", in("x", u.length), in("y", u.length), "fixed x", "fixed y",
                   in("load x", u.force), in("load y", u.force), in("ux", u.length),
                   in("uy", u.length), in("rx", u.force), in("ry", u.force)},
                  leading);
  }
  return Header(
      {"bar", "from", "to", in("E", u.pressure), in("A", u.area), in("length", u.length),
       in("force", u.force), in("u1", u.length), in("u2", u.length), in("stress", u.pressure)},
      leading);
}

std::string CsvRows(CsvTable table, const SolveReport& report, const Units& units,
                    const std::vector<std::string>& leading) {
  const bool single = report.precision == Precision::Single;
  const int length = units.lengthExponent, force = units.forceExponent;
  const int area = 2 * length, pressure = force - 2 * length;
  std::string first;
  for (const std::string& field : leading) {
    if (!first.empty()) first += ',';
    first += CsvField(field);
  }
  std::string rows;
  auto start = [&] { return Row{first, single}; };
  if (table == CsvTable::Nodes) {
    for (const NodeReport& r : report.nodes) {
      Row row = start();
      row.Whole(r.node);
      row.Input(r.x, length);
      row.Input(r.y, length);
      row.Whole(r.freeX == 0 ? 1 : 0);
      row.Whole(r.freeY == 0 ? 1 : 0);
      row.Input(r.loadX, force);
      row.Input(r.loadY, force);
      row.Result(r.ux, length);
      row.Result(r.uy, length);
      row.Result(r.rx, force);
      row.Result(r.ry, force);
      rows += row.text + kLineEnd;
    }
  } else {
    for (const BarReport& r : report.bars) {
      Row row = start();
      row.Whole(r.bar);
      row.Whole(r.startNode);
      row.Whole(r.endNode);
      row.Input(r.E, pressure);
      row.Input(r.A, area);
      row.Result(r.length, length);
      row.Result(r.force, force);
      row.Result(r.u1, length);
      row.Result(r.u2, length);
      row.Result(r.stress, pressure);
      rows += row.text + kLineEnd;
    }
  }
  return rows;
}

}  // namespace truss
