#include "report/csv_report.h"

#include <string_view>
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
  // Results arrive as doubles either way; a single-precision one is narrowed back to float first,
  // or its text would show digits the float never had.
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
  // The comma goes before a field, not after it, so a row has none at its end, and leading fields
  // are parted from the first number.
  std::string& Next() {
    if (!text.empty()) text += ',';
    return text;
  }
};

}  // namespace

std::string CsvField(const std::string& text) {
  // A spreadsheet takes a cell that begins with = + - @ (or a tab or a line end
  // before one) for a formula and runs it: such a text, and one that begins
  // with the quote itself, is written after a quote, which the spreadsheet shows
  // as text.  Every text cell keeps to this one rule, so that a reader takes the
  // text back by dropping the first quote of any text cell that begins with one.
  std::string field;
  if (!text.empty() && std::string_view("=+-@\t\r\n'").find(text.front()) != std::string::npos) {
    field = "'";
  }
  field += text;
  // Quoted also for a semicolon or a tab, where some spreadsheets split cells, so
  // that no part of a text begins a cell of its own.
  if (field.find_first_of(",;\"\t\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvHeader(CsvTable table, const Units& u, const std::vector<std::string>& leading,
                      bool named) {
  auto in = [](const std::string& name, const std::string& unit) {
    return name + " [" + unit + "]";
  };
  std::vector<std::string> first = leading;
  first.push_back(table == CsvTable::Nodes ? "node" : "bar");
  if (named) first.push_back("name");
  if (table == CsvTable::Nodes) {
    return Header({in("x", u.length), in("y", u.length), "fixed x", "fixed y",
                   in("load x", u.force), in("load y", u.force), in("ux", u.length),
                   in("uy", u.length), in("rx", u.force), in("ry", u.force)},
                  first);
  }
  return Header(
      {"from", "to", in("E", u.pressure), in("A", u.area), in("length", u.length),
       in("force", u.force), in("u1", u.length), in("u2", u.length), in("stress", u.pressure)},
      first);
}

std::string CsvRows(CsvTable table, const SolveReport& report, const Units& units,
                    const std::vector<std::string>& leading, const Outcome* names,
                    bool nameColumn) {
  const bool named = nameColumn || (names != nullptr && names->Named());
  const bool hasNames = names != nullptr && names->Named();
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
      if (named) row.Next() += hasNames ? CsvField(names->NodeName(r.node)) : "";
      row.Input(r.x, length);
      row.Input(r.y, length);
      row.Whole(r.freeX == 0 ? 1 : 0);
      row.Whole(r.freeY == 0 ? 1 : 0);
      row.Result(r.loadX, force);  // the loads the solve took, as its results
      row.Result(r.loadY, force);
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
      if (named) row.Next() += hasNames ? CsvField(names->BarName(r.bar)) : "";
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

std::string EnvelopeCsvHeader(CsvTable table, const Units& u,
                              const std::vector<std::string>& leading, bool named) {
  std::vector<std::string> names = leading;
  names.push_back(table == CsvTable::Bars ? "bar" : "node");
  if (named) names.push_back("name");
  auto in = [](const std::string& name, const std::string& unit) {
    return name + " [" + unit + "]";
  };
  if (table == CsvTable::Bars) {
    for (const std::string& n : {in("tension", u.force), std::string("tension by"),
                                 in("compression", u.force), std::string("compression by")}) {
      names.push_back(n);
    }
  } else {
    for (const std::string& n : {in("|u|", u.length), std::string("|u| by"), in("rx", u.force),
                                 std::string("rx by"), in("ry", u.force), std::string("ry by")}) {
      names.push_back(n);
    }
  }
  std::string row;
  for (const std::string& n : names) row += (row.empty() ? "" : ",") + CsvField(n);
  return row + "\r\n";
}

std::string EnvelopeCsvRows(CsvTable table, const Outcome& outcome, const Units& u,
                            const std::vector<std::string>& leading) {
  auto name = [&](const std::string& text) {
    return outcome.Named() ? CsvField(text) + "," : std::string();
  };
  std::string rows;
  auto number = [](double value) {
    std::string text;
    AppendJsonNumber(text, value);
    return text;
  };
  auto start = [&] {
    std::string row;
    for (const std::string& field : leading) row += CsvField(field) + ",";
    return row;
  };
  if (table == CsvTable::Bars) {
    for (const BarEnvelope& b : outcome.envelope.bars) {
      rows += start() + std::to_string(b.bar) + "," + name(outcome.BarName(b.bar)) +
              number(u.Force(b.tension)) + "," + CsvField(b.tensionBy) + "," +
              number(u.Force(b.compression)) + "," + CsvField(b.compressionBy) + "\r\n";
    }
  } else {
    for (const NodeEnvelope& n : outcome.envelope.nodes) {
      rows += start() + std::to_string(n.node) + "," + name(outcome.NodeName(n.node)) +
              number(u.Length(n.displacement)) + "," + CsvField(n.displacementBy) + "," +
              number(u.Force(n.rx)) + "," + CsvField(n.rxBy) + "," + number(u.Force(n.ry)) + "," +
              CsvField(n.ryBy) + "\r\n";
    }
  }
  return rows;
}

}  // namespace truss
