// The table of a long result: its rows, made in pieces on several threads, are
// each row as a table of that one node or bar alone shows it, in order.
#include "report/table_text.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace truss {
namespace {

// The lines of `text` after the line beginning with `heading`, up to the next
// empty line.
std::vector<std::string> Rows(const std::string& text, const std::string& heading) {
  std::istringstream in(text);
  std::vector<std::string> rows;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (inside && line.empty()) break;
    if (inside) rows.push_back(line);
    if (line.starts_with(heading)) inside = true;
  }
  return rows;
}

SolveReport RandomReport(Precision precision, int count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> value(-1E+6, 1E+6);
  SolveReport report;
  report.precision = precision;
  for (int k = 1; k <= count; ++k) {
    NodeReport n;
    n.node = k;
    n.x = static_cast<float>(value(random));
    n.y = static_cast<float>(value(random) * 1E-9);
    n.freeX = k % 3 == 0 ? 0 : 1;
    n.ux = value(random) * 1E-12;
    n.uy = value(random);
    n.rx = n.freeX == 0 ? value(random) : 0;
    report.nodes.push_back(n);
    BarReport b;
    b.bar = k;
    b.startNode = k;
    b.endNode = k % count + 1;
    b.E = 2.1E+11f;
    b.A = static_cast<float>(value(random) * 1E-10);
    b.length = value(random);
    b.force = value(random) * 1E+20;
    b.u1 = value(random);
    b.u2 = value(random);
    b.stress = b.force / b.A;
    report.bars.push_back(b);
  }
  return report;
}

TEST(TableText, ALongTablesRowsAreTheRowsOfEachAloneInOrder) {
  struct Case {
    const char* name;
    Precision precision;
    bool named;
  };
  const Case cases[] = {{"double", Precision::Double, false},
                        {"single", Precision::Single, false},
                        {"named", Precision::Double, true}};
  std::mt19937_64 random(5);
  constexpr int kCount = 20000;  // more rows than one thread makes
  for (const Case& c : cases) {
    const SolveReport report = RandomReport(c.precision, kCount, random);
    Outcome names;
    if (c.named) {
      names.nodeNames.resize(kCount + 1);
      names.barNames.resize(kCount + 1);
      for (int k = 1; k <= kCount; ++k) {
        names.nodeNames[static_cast<std::size_t>(k)] = "N" + std::to_string(k * 7 % 1000);
        names.barNames[static_cast<std::size_t>(k)] =
            k % 2 == 0 ? "" : "B" + std::to_string(k % 1000);
      }
    }
    const Outcome* named = c.named ? &names : nullptr;
    const Diagnosis diagnosis;
    const std::string whole = TableText(report, diagnosis, Units{}, named);
    const std::vector<std::string> nodeRows = Rows(whole, "  node");
    const std::vector<std::string> barRows = Rows(whole, "   bar");
    ASSERT_EQ(nodeRows.size(), static_cast<std::size_t>(kCount)) << c.name;
    ASSERT_EQ(barRows.size(), static_cast<std::size_t>(kCount)) << c.name;
    // One in a hundred, alone (the names are short: their columns have the
    // least width whatever the rows).
    for (std::size_t k = 0; k < static_cast<std::size_t>(kCount); k += 97) {
      SolveReport alone = report;
      alone.nodes = {report.nodes[k]};
      alone.bars = {report.bars[k]};
      const std::string text = TableText(alone, diagnosis, Units{}, named);
      const std::vector<std::string> nodeRow = Rows(text, "  node");
      const std::vector<std::string> barRow = Rows(text, "   bar");
      ASSERT_FALSE(nodeRow.empty());
      ASSERT_FALSE(barRow.empty());
      EXPECT_EQ(nodeRows[k], nodeRow[0]) << c.name << ", node row " << k + 1;
      EXPECT_EQ(barRows[k], barRow[0]) << c.name << ", bar row " << k + 1;
    }
  }
}

}  // namespace
}  // namespace truss
