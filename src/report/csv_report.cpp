#include "report/csv_report.h"

#include <vector>

#include "report/json_number.h"

namespace truss {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Header(const std::vector<std::string>& names, bool fileColumn) {
  std::string row = fileColumn ? "file" : "";
  for (const std::string& name : names) {
    if (!row.empty()) row += ',';
    row += CsvField(name);
  }
  return row + kLineEnd;
}

struct Row {
  std::string text;
  bool single;

  void Whole(int value) { Next() += std::to_string(value); }
  void Input(float value) { AppendJsonNumber(Next(), value); }
  void Result(double value) {
    if (single) {
      AppendJsonNumber(Next(), static_cast<float>(value));
    } else {
      AppendJsonNumber(Next(), value);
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

std::string CsvHeader(CsvTable table, const Units& u, bool fileColumn) {
  auto in = [](const std::string& name, const std::string& unit) {
    return name + " [" + unit + "]";
  };
  if (table == CsvTable::Nodes) {
    return Header({"node", in("x", u.length), in("y", u.length), "fixed x", "fixed y",
                   in("load x", u.force), in("load y", u.force), in("ux", u.length),
                   in("uy", u.length), in("rx", u.force), in("ry", u.force)},
                  fileColumn);
  }
  return Header(
      {"bar", "from", "to", in("E", u.pressure), in("A", u.area), in("length", u.length),
       in("force", u.force), in("u1", u.length), in("u2", u.length), in("stress", u.pressure)},
      fileColumn);
}

std::string CsvRows(CsvTable table, const SolveReport& siReport, const Units& units,
                    const std::string& file) {
  const SolveReport report = InUnits(siReport, units);
  const bool single = report.precision == Precision::Single;
  const std::string first = file.empty() ? "" : CsvField(file);
  std::string rows;
  auto start = [&] { return Row{first, single}; };
  if (table == CsvTable::Nodes) {
    for (const NodeReport& r : report.nodes) {
      Row row = start();
      row.Whole(r.node);
      row.Input(r.x);
      row.Input(r.y);
      row.Whole(r.freeX == 0 ? 1 : 0);
      row.Whole(r.freeY == 0 ? 1 : 0);
      row.Input(r.loadX);
      row.Input(r.loadY);
      row.Result(r.ux);
      row.Result(r.uy);
      row.Result(r.rx);
      row.Result(r.ry);
      rows += row.text + kLineEnd;
    }
  } else {
    for (const BarReport& r : report.bars) {
      Row row = start();
      row.Whole(r.bar);
      row.Whole(r.startNode);
      row.Whole(r.endNode);
      row.Input(r.E);
      row.Input(r.A);
      row.Result(r.length);
      row.Result(r.force);
      row.Result(r.u1);
      row.Result(r.u2);
      row.Result(r.stress);
      rows += row.text + kLineEnd;
    }
  }
  return rows;
}

}  // namespace truss
