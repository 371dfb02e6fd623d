// truss-solve's CSV tables read back by an RFC 4180 reader of the test's own: for
// every example, in both precisions and in N,m and kN,mm, the header rows name the
// columns with their units and every cell is the JSON report's value converted as
// the program converts it; standard output holds the same two tables with one
// empty line between; several files get a first column naming each row's file,
// quoted where the name needs it.  The reader itself is checked on hand-written
// lines first, so that a fault of its own cannot hide one of the writer's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "report/csv_report.h"
#include "support/play.h"
#include "support/test_folder.h"
#include "support/tool_run.h"

namespace truss::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Record = std::vector<std::string>;
using Records = std::vector<Record>;

// The records of an RFC 4180 text, or nothing when it is not well formed: a line
// end other than CRLF outside quotes, a quote inside an unquoted field, anything
// but a comma or CRLF after a closing quote, a quote left open, or a last record
// without its CRLF (truss-solve ends every line, the last one too).
std::optional<Records> ReadCsv(const std::string& text) {
  Records records;
  Record record;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i == n) return std::nullopt;
        if (text[i] == '"') {
          if (i + 1 == n || text[i + 1] != '"') break;
          ++i;  // a doubled quote is one quote of the field
        }
        field += text[i];
      }
      ++i;
    } else {
      for (; i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
        if (text[i] == '"') return std::nullopt;
        field += text[i];
      }
    }
    record.push_back(std::move(field));
    if (i < n && text[i] == ',') {
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      i += 2;
      records.push_back(std::move(record));
      record.clear();
    } else {
      return std::nullopt;
    }
  }
  if (!record.empty()) return std::nullopt;  // "a," at the very end
  return records;
}

TEST(CsvReader, ReadsQuotedFieldsAndRefusesWhatIsNotWellFormed) {
  struct Case {
    std::string text;
    std::optional<Records> records;
  };
  const std::vector<Case> cases = {
      {"", Records{}},
      {"a,b\r\n1,2\r\n", Records{{"a", "b"}, {"1", "2"}}},
      {"\r\n", Records{{""}}},
      {",\r\n", Records{{"", ""}}},
      {"a\r\n\r\nb\r\n", Records{{"a"}, {""}, {"b"}}},
      {"\"\"\r\n", Records{{""}}},
      {"\"a,b\",c\r\n", Records{{"a,b", "c"}}},
      {"\"say \"\"hi\"\"\",x\r\n", Records{{"say \"hi\"", "x"}}},
      {"\"\"\"\"\r\n", Records{{"\""}}},
      {"\"two\r\nlines\",\"and\nthis\"\r\n", Records{{"two\r\nlines", "and\nthis"}}},
      {"\"a \"\"b\"\", c\",1\r\n", Records{{"a \"b\", c", "1"}}},
      {"a\n", std::nullopt},
      {"a\rb\r\n", std::nullopt},
      {"a", std::nullopt},
      {"a,", std::nullopt},
      {"a\"b\r\n", std::nullopt},
      {"\"a\"b\r\n", std::nullopt},
      {"\"open\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadCsv(c.text), c.records) << json(c.text).dump();
}

// JSON read with every number kept as its own text: a float must be read from its
// text as a float, because the nearest double rounded to float again can be the
// float beside it.
class NumbersAsText : public nlohmann::json_sax<json> {
 public:
  json root;

  bool null() override { return Add(nullptr); }
  bool boolean(bool value) override { return Add(value); }
  bool number_integer(number_integer_t value) override { return Add(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Add(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return Add(text); }
  bool string(string_t& value) override { return Add(value); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(json::object()); }
  bool key(string_t& name) override {
    key_ = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Only the last element of an open array is ever open itself, so the pointers
  // held stay valid while later elements are added.
  json* Place(json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    return &(container[key_] = std::move(value));
  }
  bool Add(json value) {
    Place(std::move(value));
    return true;
  }
  bool Open(json value) {
    open_.push_back(Place(std::move(value)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  std::vector<json*> open_;
  std::string key_;
};

json ParseKeepingNumberText(const std::string& text) {
  NumbersAsText dom;
  if (!json::sax_parse(text, &dom)) throw std::runtime_error("not JSON: " + text.substr(0, 80));
  return dom.root;
}

template <typename T>
std::optional<T> NumberOf(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

template <typename T>
std::string ShortestText(T value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// The units of a run: each 10^exponent of its SI unit, and the names the header
// row shows.
struct UnitsCase {
  const char* option;
  int forceExponent, lengthExponent;
  const char *force, *length, *area, *pressure;
};
const UnitsCase kUnits[] = {{"N,m", 0, 0, "N", "m", "m2", "Pa"},
                            {"kN,mm", 3, -3, "kN", "mm", "mm2", "GPa"}};

// A run's units by their option in the names gtest prints.
void PrintTo(const UnitsCase& units, std::ostream* out) {
  *out << units.option;
}

enum class Quantity { None, Length, Force, Area, Pressure };

// How a column's cell comes from the JSON: a whole number as it is; "fixed" as 1
// where the JSON's free flag is 0; an input (coordinates, loads, E, A) a float,
// converted and rounded to float again; a result the double, or in single
// precision the float, converted (and rounded to float).  A single-precision
// stress is the float force over the float A in double, which the JSON's float
// force and A give back exactly; a single-precision reaction is a double that the
// JSON holds only rounded to float.
enum class Kind { Whole, Fixed, Input, Result };

struct Column {
  const char* name;
  const char* key;  // in the JSON
  Kind kind;
  Quantity quantity;
};

const std::vector<Column> kNodeColumns = {
    {"node", "node", Kind::Whole, Quantity::None},
    {"x", "x", Kind::Input, Quantity::Length},
    {"y", "y", Kind::Input, Quantity::Length},
    {"fixed x", "freeX", Kind::Fixed, Quantity::None},
    {"fixed y", "freeY", Kind::Fixed, Quantity::None},
    {"load x", "loadX", Kind::Input, Quantity::Force},
    {"load y", "loadY", Kind::Input, Quantity::Force},
    {"ux", "ux", Kind::Result, Quantity::Length},
    {"uy", "uy", Kind::Result, Quantity::Length},
    {"rx", "rx", Kind::Result, Quantity::Force},
    {"ry", "ry", Kind::Result, Quantity::Force},
};
const std::vector<Column> kBarColumns = {
    {"bar", "bar", Kind::Whole, Quantity::None},
    {"from", "startNode", Kind::Whole, Quantity::None},
    {"to", "endNode", Kind::Whole, Quantity::None},
    {"E", "E", Kind::Input, Quantity::Pressure},
    {"A", "A", Kind::Input, Quantity::Area},
    {"length", "length", Kind::Result, Quantity::Length},
    {"force", "force", Kind::Result, Quantity::Force},
    {"u1", "u1", Kind::Result, Quantity::Length},
    {"u2", "u2", Kind::Result, Quantity::Length},
    {"stress", "stress", Kind::Result, Quantity::Pressure},
};

Record Header(const std::vector<Column>& columns, const UnitsCase& u) {
  Record header;
  for (const Column& c : columns) {
    const char* unit = c.quantity == Quantity::Length     ? u.length
                       : c.quantity == Quantity::Force    ? u.force
                       : c.quantity == Quantity::Area     ? u.area
                       : c.quantity == Quantity::Pressure ? u.pressure
                                                          : nullptr;
    header.push_back(unit == nullptr ? c.name : std::string(c.name) + " [" + unit + "]");
  }
  return header;
}

int Exponent(Quantity q, const UnitsCase& u) {
  switch (q) {
    case Quantity::Length:
      return u.lengthExponent;
    case Quantity::Force:
      return u.forceExponent;
    case Quantity::Area:
      return 2 * u.lengthExponent;
    case Quantity::Pressure:
      return u.forceExponent - 2 * u.lengthExponent;
    case Quantity::None:
      break;
  }
  return 0;
}

// An SI value in a unit of 10^exponent: divided by the exact power of ten for a
// bigger unit, multiplied by it for a smaller one.
double Scaled(double value, int exponent) {
  double power = 1;
  for (int k = 0; k < std::abs(exponent); ++k) power *= 10;
  return exponent >= 0 ? value / power : value * power;
}

::testing::AssertionResult Differs(const std::string& cell, const std::string& expected) {
  return ::testing::AssertionFailure() << "cell " << json(cell).dump() << ", expected " << expected;
}

// The cell as a number of type T (the whole text, as short as that number's
// shortest text) equal to `expected`.
template <typename T>
::testing::AssertionResult IsNumber(const std::string& cell, T expected) {
  const std::optional<T> value = NumberOf<T>(cell);
  if (!value || *value != expected || cell != ShortestText(*value)) {
    return Differs(cell, ShortestText(expected));
  }
  return ::testing::AssertionSuccess();
}

// The decimal of a JSON number's text with its point moved left by `exponent`
// places, as the nearest double: 0.001 in mm2 is 1000.
double ShiftedDecimal(const std::string& text, int exponent) {
  const std::size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  const int own = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  return std::strtod((mantissa + "e" + std::to_string(own - exponent)).c_str(), nullptr);
}

// The cell of `column` for the JSON node or bar `item` in the run's units.  A
// float (an input, or any single-precision result) is its JSON text, the
// shortest decimal of the float, in the unit; a double-precision result the
// JSON's double divided by the unit's power of ten.
::testing::AssertionResult CellMatches(const std::string& cell, const json& item,
                                       const Column& column, bool single, const UnitsCase& u) {
  const std::string text = item.at(column.key).get<std::string>();
  const int e = Exponent(column.quantity, u);
  switch (column.kind) {
    case Kind::Whole:
      return cell == text ? ::testing::AssertionSuccess() : Differs(cell, text);
    case Kind::Fixed: {
      const std::string fixed = text == "0" ? "1" : "0";
      return cell == fixed ? ::testing::AssertionSuccess() : Differs(cell, fixed);
    }
    case Kind::Input:
      if (!NumberOf<float>(text)) throw std::runtime_error("JSON number " + text + " is no float");
      return IsNumber(cell, ShiftedDecimal(text, e));
    default:
      break;
  }
  if (single) {
    if (!NumberOf<float>(text)) throw std::runtime_error("JSON number " + text + " is no float");
    return IsNumber(cell, ShiftedDecimal(text, e));
  }
  const std::optional<double> value = NumberOf<double>(text);
  if (!value) throw std::runtime_error("JSON number " + text + " is not a double");
  return IsNumber(cell, Scaled(*value, e));
}

// A CSV table against the JSON's nodes or bars: its header row, then one row for
// each item in order, every cell matching.
void ExpectTable(const std::string& text, const json& items, const std::vector<Column>& columns,
                 bool single, const UnitsCase& u) {
  const std::optional<Records> records = ReadCsv(text);
  ASSERT_TRUE(records) << "not RFC 4180: " << json(text.substr(0, 200)).dump();
  ASSERT_EQ(records->size(), items.size() + 1);
  EXPECT_EQ(records->front(), Header(columns, u));
  for (std::size_t r = 0; r < items.size(); ++r) {
    const Record& row = (*records)[r + 1];
    ASSERT_EQ(row.size(), columns.size()) << "row " << r + 1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      EXPECT_TRUE(CellMatches(row[c], items[r], columns[c], single, u))
          << columns[c].name << " of row " << r + 1;
    }
  }
}

// truss-solve with these arguments, its standard output and error kept in `dir`.
ToolRun TrussSolve(const std::vector<std::string>& arguments, const fs::path& dir) {
  return RunTool(fs::path(TRUSS_BINARY_DIR) / "truss-solve", arguments, dir);
}

struct Tables {
  std::string nodes, bars;
};

// The two files of --output, given with ".csv", which the names drop.
Tables CsvFiles(std::vector<std::string> arguments, const fs::path& dir) {
  arguments.insert(arguments.begin(), {"--format", "csv", "--output", (dir / "run.csv").string()});
  const ToolRun run = TrussSolve(arguments, dir);
  if (run.status != 0 || !run.out.empty()) {
    ADD_FAILURE() << "exit " << run.status << "\n" << run.err << run.out;
    return {};
  }
  return {ReadFile(dir / "run-nodes.csv"), ReadFile(dir / "run-bars.csv")};
}

std::vector<std::string> ExampleFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(TRUSS_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".kce") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

using ExampleRun = std::tuple<std::string, const char*, UnitsCase>;

class CsvOfExample : public ::testing::TestWithParam<ExampleRun> {};

TEST_P(CsvOfExample, ReadsBackToTheJsonInTheUnitsAsked) {
  const auto& [example, precision, units] = GetParam();
  const bool single = std::string(precision) == "single";
  const TestFolder dir("csv");

  const ToolRun j = TrussSolve({"--format", "json", "--precision", precision, example}, dir);
  ASSERT_EQ(j.status, 0) << j.err;
  const json report = ParseKeepingNumberText(j.out);
  ASSERT_EQ(report.at("precision"), precision);

  const std::vector<std::string> options = {"--precision", precision, "--units", units.option,
                                            example};
  const Tables files = CsvFiles(options, dir);
  ExpectTable(files.nodes, report.at("nodes"), kNodeColumns, single, units);
  ExpectTable(files.bars, report.at("bars"), kBarColumns, single, units);

  // Without --output: the same tables, one empty line between.
  std::vector<std::string> toStandardOutput = {"--format", "csv"};
  toStandardOutput.insert(toStandardOutput.end(), options.begin(), options.end());
  const ToolRun out = TrussSolve(toStandardOutput, dir);
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, files.nodes + "\r\n" + files.bars);
}

INSTANTIATE_TEST_SUITE_P(Examples, CsvOfExample,
                         ::testing::Combine(::testing::ValuesIn(ExampleFiles()),
                                            ::testing::Values("double", "single"),
                                            ::testing::ValuesIn(kUnits)),
                         [](const ::testing::TestParamInfo<ExampleRun>& run) {
                           std::string name = fs::path(std::get<0>(run.param)).stem().string() +
                                              "_" + std::get<1>(run.param) + "_" +
                                              std::get<2>(run.param).option;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// Several files: a first column "file" holding each file's name as given, then
// each file's own rows in the order of the files.  Two copies of examples have
// names that must be quoted: one with a comma and quotes, one with a line end.
TEST(CsvReport, SeveralFilesNameTheFileOfEachRow) {
  const TestFolder dir("several");
  const fs::path examples = fs::path(TRUSS_SOURCE_DIR) / "examples";
  const fs::path commaAndQuotes = dir / "three \"bar\", copy.kce";
  const fs::path lineEnd = dir / "warren\nsecond line.kce";
  fs::copy_file(examples / "three-bar.kce", commaAndQuotes);
  fs::copy_file(examples / "warren.kce", lineEnd);
  const std::vector<std::string> files = {commaAndQuotes.string(),
                                          (examples / "bracket.kce").string(), lineEnd.string()};

  const Tables several = CsvFiles(files, dir);
  const std::optional<Records> nodes = ReadCsv(several.nodes), bars = ReadCsv(several.bars);
  ASSERT_TRUE(nodes && bars) << several.nodes << several.bars;

  Records expectedNodes, expectedBars;
  for (const std::string& file : files) {
    const Tables one = CsvFiles({file}, dir);
    for (auto [table, expected] :
         {std::pair(&one.nodes, &expectedNodes), std::pair(&one.bars, &expectedBars)}) {
      const std::optional<Records> records = ReadCsv(*table);
      ASSERT_TRUE(records && !records->empty()) << *table;
      if (expected->empty()) {
        expected->push_back(records->front());
        expected->front().insert(expected->front().begin(), "file");
      }
      for (auto row = records->begin() + 1; row != records->end(); ++row) {
        expected->push_back(*row);
        expected->back().insert(expected->back().begin(), file);
      }
    }
  }
  EXPECT_EQ(*nodes, expectedNodes);
  EXPECT_EQ(*bars, expectedBars);

  // The quoting itself: the name in quotes with its quotes doubled, at the start
  // of the file's first row.
  const std::string quoted = "\r\n\"" + dir.Path().string() + "/three \"\"bar\"\", copy.kce\",1,";
  EXPECT_NE(several.nodes.find(quoted), std::string::npos) << several.nodes;
}

// A text cell as a spreadsheet reads it back: the quote that marks a text
// dropped.
std::string Undone(const std::string& cell) {
  return cell.rfind('\'', 0) == 0 ? cell.substr(1) : cell;
}

bool IsNumberCell(const std::string& cell) {
  return NumberOf<double>(cell).has_value();
}

// A cell a spreadsheet runs as a formula: one that begins with = + - @ (also
// after a tab or a line end) and is no number.
bool IsFormula(const std::string& cell) {
  const std::size_t start = cell.find_first_not_of("\t\r\n");
  return start != std::string::npos && std::string("=+-@").find(cell[start]) != std::string::npos &&
         !IsNumberCell(cell);
}

TEST(CsvField, QuotesWhatSplitsACellAndMarksAsTextWhatASpreadsheetWouldRun) {
  struct Case {
    std::string text, field;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=1+1", "'=1+1"},
      {"+A1", "'+A1"},
      {"-", "'-"},  // standard input in the file column: the one rule for every text
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"'quoted", "''quoted"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      // Where a spreadsheet splits at semicolons or tabs, a quoted cell stays one.
      {"a;=1+1", "\"a;=1+1\""},
      {"a\t=1+1", "\"a\t=1+1\""},
      {"a=1", "a=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << json(c.text).dump();
}

// A model whose names begin with what a spreadsheet runs (nodes, bars, cases,
// combinations) or with the quote that marks a text: in every table (the
// results, the envelopes, to files and to standard output with a column naming
// the file) each text cell is a name given, after a quote where it begins so,
// each other cell a number, and no cell a formula.  (A name cannot begin with a
// tab or CR, control characters the reader refuses; the field table has them.)
TEST(CsvReport, NoCellIsAFormulaAndEveryNameReadsBackAsGiven) {
  const std::vector<std::string> nodes = {"=1+1", "+A1", "-2", "@SUM(A1:A2)", "'quoted"};
  const std::vector<std::string> bars = {
      "=HYPERLINK(\"http://example.com\",\"x\")", "-1+2", "+", "@", "'", "=SUM(1)", "-"};
  const std::vector<std::string> results = {"=cmd|' /C calc'!A0", "-snow", "+uls", "@sls", "'q"};
  const std::pair<int, int> ends[] = {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {1, 3}, {1, 4}, {3, 4}};
  json model = {{"defaults", {{"E", 2.1e11}, {"A", 0.001}}}};
  const double places[][2] = {{0, 0}, {4, 0}, {2, 3}, {6, 3}, {8, 0}};
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    model["nodes"].push_back({{"name", nodes[k]}, {"x", places[k][0]}, {"y", places[k][1]}});
  }
  model["nodes"][0]["fix"] = "xy";
  model["nodes"][1]["fix"] = "y";
  for (std::size_t k = 0; k < bars.size(); ++k) {
    model["bars"].push_back(
        {{"name", bars[k]}, {"from", nodes[ends[k].first]}, {"to", nodes[ends[k].second]}});
  }
  model["loadCases"] = {{{"name", results[0]}, {"loads", {{{"node", nodes[2]}, {"y", -1000}}}}},
                        {{"name", results[1]}, {"loads", {{{"node", nodes[3]}, {"x", 500}}}}}};
  model["combinations"] = {
      {{"name", results[2]}, {"factors", {{results[0], 1.35}, {results[1], 1.5}}}},
      {{"name", results[3]}, {"factors", {{results[1], 1}}}},
      {{"name", results[4]}, {"factors", {{results[0], 1}}}}};
  const TestFolder dir("formulas");
  const fs::path file = dir / "model.json";
  std::ofstream(file, std::ios::binary) << model.dump();

  // The table's records, every text cell checked and read back.
  const std::vector<std::string> textColumns = {"file",           "case",   "name",  "tension by",
                                                "compression by", "|u| by", "rx by", "ry by"};
  auto check = [&](const std::string& table, const std::string& what) {
    SCOPED_TRACE(what);
    const std::optional<Records> records = ReadCsv(table);
    if (!records || records->empty()) {
      ADD_FAILURE() << "not RFC 4180: " << json(table.substr(0, 200)).dump();
      return Records{};
    }
    Records readBack;
    for (const Record& row : *records) {
      Record back;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string& cell = row[c];
        EXPECT_FALSE(IsFormula(cell)) << json(cell).dump();
        const std::string& heading = records->front().at(c);
        const bool text =
            &row == &records->front() ||
            std::find(textColumns.begin(), textColumns.end(), heading) != textColumns.end();
        if (!text) {
          EXPECT_TRUE(IsNumberCell(cell)) << heading << ": " << json(cell).dump();
          back.push_back(cell);
          continue;
        }
        // Marked as text exactly when it begins as a formula or a mark does.
        const std::string given = Undone(cell);
        if (!given.empty()) {
          const bool marked = std::string("=+-@\t\r\n'").find(given.front()) != std::string::npos;
          EXPECT_EQ(cell.front() == '\'', marked) << heading << ": " << json(cell).dump();
        }
        back.push_back(given);
      }
      readBack.push_back(std::move(back));
    }
    return readBack;
  };
  auto column = [](const Records& records, const std::string& name) {
    std::vector<std::string> cells;
    const Record& header = records.front();
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    for (auto row = records.begin() + 1; row != records.end(); ++row) {
      cells.push_back(row->at(static_cast<std::size_t>(at)));
    }
    return cells;
  };
  // Each result's rows in turn, each row of a result its node's or bar's.
  auto perResult = [&](const std::vector<std::string>& items) {
    std::vector<std::string> cases, names;
    for (const std::string& r : results) {
      for (const std::string& item : items) {
        cases.push_back(r);
        names.push_back(item);
      }
    }
    return std::pair(cases, names);
  };

  const ToolRun run =
      TrussSolve({"--format", "csv", "--output", (dir / "run").string(), file.string()}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const Records nodeRows = check(ReadFile(dir / "run-nodes.csv"), "nodes");
  const Records barRows = check(ReadFile(dir / "run-bars.csv"), "bars");
  const Records envelopeBars = check(ReadFile(dir / "run-envelope-bars.csv"), "envelope bars");
  const Records envelopeNodes = check(ReadFile(dir / "run-envelope-nodes.csv"), "envelope nodes");
  ASSERT_FALSE(nodeRows.empty() || barRows.empty() || envelopeBars.empty() ||
               envelopeNodes.empty());
  const auto [nodeCases, nodeNames] = perResult(nodes);
  EXPECT_EQ(column(nodeRows, "case"), nodeCases);
  EXPECT_EQ(column(nodeRows, "name"), nodeNames);
  const auto [barCases, barNames] = perResult(bars);
  EXPECT_EQ(column(barRows, "case"), barCases);
  EXPECT_EQ(column(barRows, "name"), barNames);
  EXPECT_EQ(column(envelopeBars, "name"), bars);
  EXPECT_EQ(column(envelopeNodes, "name"), nodes);
  std::vector<std::string> extremes;
  for (const char* by : {"tension by", "compression by"}) {
    for (const std::string& r : column(envelopeBars, by)) extremes.push_back(r);
  }
  for (const char* by : {"|u| by", "rx by", "ry by"}) {
    for (const std::string& r : column(envelopeNodes, by)) extremes.push_back(r);
  }
  for (const std::string& by : extremes) {
    EXPECT_TRUE(by.empty() || std::find(results.begin(), results.end(), by) != results.end())
        << json(by).dump();
  }

  // To standard output, read once from standard input ("-") and once from the
  // file: the column naming the file reads back as given too.
  const std::string command = ShellQuoted(std::string(TRUSS_BINARY_DIR) + "/truss-solve") +
                              " --format csv --input json - " + ShellQuoted(file.string()) + " <" +
                              ShellQuoted(file.string()) + " >" +
                              ShellQuoted((dir / "stdout").string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string out = ReadFile(dir / "stdout");
  const std::size_t split = out.find("\r\n\r\n");
  ASSERT_NE(split, std::string::npos) << out.substr(0, 200);
  const Records several = check(out.substr(0, split + 2), "nodes of two inputs");
  ASSERT_FALSE(several.empty());
  std::vector<std::string> files(nodes.size() * results.size(), "-");
  files.resize(2 * files.size(), file.string());
  EXPECT_EQ(column(several, "file"), files);
}

// The tables of one --output replace their files together or not at all: a
// second table that cannot be written (read-only, or a model's last envelope
// table) leaves the first as it was, and a missing folder leaves nothing made.
TEST(CsvReport, TheTablesReplaceTheirFilesTogetherOrNotAtAll) {
  const fs::path examples = fs::path(TRUSS_SOURCE_DIR) / "examples";
  const std::vector<std::string> structure = {"nodes", "bars"};
  const std::vector<std::string> model = {"nodes", "bars", "envelope-bars", "envelope-nodes"};
  struct Case {
    const char* name;
    fs::path input;
    std::vector<std::string> tables;  // all made, "old" each, before the run
    std::string readOnly;             // the table made read-only
  };
  const std::vector<Case> cases = {
      {"second table read-only", examples / "bracket.kce", structure, "bars"},
      {"last envelope table read-only", examples / "roof-cases.json", model, "envelope-nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder dir("together");
    for (const std::string& t : c.tables) std::ofstream(dir / ("p-" + t + ".csv")) << "old";
    fs::permissions(dir / ("p-" + c.readOnly + ".csv"), fs::perms(0444));
    const ToolRun run =
        TrussSolve({"--format", "csv", "--output", (dir / "p").string(), c.input.string()}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "cannot write " + (dir / ("p-" + c.readOnly + ".csv")).string() +
                           ": Permission denied (Permission denied)\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("p-", 0) != 0) continue;  // the run's own out and err
      names.push_back(name);
      EXPECT_EQ(ReadFile(entry.path()), "old") << name;
    }
    EXPECT_EQ(names.size(), c.tables.size());  // no temporary file
  }

  const TestFolder dir("missing");
  const ToolRun run = TrussSolve({"--format", "csv", "--output", (dir / "none" / "p").string(),
                                  (examples / "roof-cases.json").string()},
                                 dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(": Path not found (No such file or directory)"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

}  // namespace
}  // namespace truss::testing
