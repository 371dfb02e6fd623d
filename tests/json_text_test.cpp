// truss-solve's JSON numbers: each reads back to the same double, in the JSON
// library's forms (positional or d.ddde+XX) and with its digits but for a few,
// where ours are fewer or nearer to the value; and the report's
// document, written as it goes, is the one the library writes for it.

#include "report/json_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "report/solve_report.h"

namespace truss {
namespace {

std::string Text(double value) {
  std::string out;
  AppendJsonNumber(out, value);
  return out;
}

std::size_t Digits(const std::string& text) {
  std::size_t count = 0;
  bool leading = true;
  for (const char c : text) {
    if (c == 'e') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++count;
  }
  return count;
}

std::vector<double> Numbers() {
  std::vector<double> numbers = {0.0,     -0.0,  1.0,    -1.0,   0.1,       1E-4,
                                 9.9E-5,  1E-5,  1.5E-4, 1E+14,  9.99E+14,  1E+15,
                                 1.5E+15, 1E+16, 123.45, 5E-324, 1.7E+308,  2.1E+11,
                                 6666.5,  100.0, 1E+21,  -3E-7,  0.00012345};
  std::mt19937_64 random(5);
  for (int k = 0; k < 20000; ++k) {
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) numbers.push_back(v);
    numbers.push_back(
        std::ldexp(static_cast<double>(random() % 100000), static_cast<int>(random() % 120) - 60));
    numbers.push_back(static_cast<double>(
        std::bit_cast<float>(static_cast<std::uint32_t>(0x3f800000u + random() % 0x01000000u))));
  }
  return numbers;
}

TEST(JsonNumber, ReadsBackInTheLibrarysForm) {
  int shorter = 0;
  for (const double v : Numbers()) {
    const std::string ours = Text(v);
    const std::string library = nlohmann::json(v).dump();
    ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(ours.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(v))
        << ours;
    if (ours == library) continue;
    // The library's digits were not the shortest or not the nearest of the
    // shortest: the same form, no more digits.
    ++shorter;
    EXPECT_LE(Digits(ours), Digits(library)) << ours << " / " << library;
    EXPECT_EQ(ours.find('e') == std::string::npos, library.find('e') == std::string::npos)
        << ours << " / " << library;
  }
  EXPECT_LT(shorter, 2000);
}

TEST(JsonText, IsTheDocumentOfTheReport) {
  SolveReport report;
  report.dofCount = 3;
  report.residual = 3E-15;
  NodeReport node;
  node.node = 1;
  node.x = 0.1f;
  node.ux = -1.25E-7;
  node.ry = 15000;
  report.nodes = {node, node};
  BarReport bar;
  bar.bar = 1;
  bar.startNode = 1;
  bar.endNode = 2;
  bar.E = 2.1E+11f;
  bar.A = 0.001f;
  bar.force = -6666.66748046875;
  report.bars = {bar};
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(JsonText(report));
  EXPECT_EQ(json.dump() + "\n", JsonText(report));
  EXPECT_EQ(json["nodes"].size(), 2u);
  EXPECT_EQ(json["nodes"][1]["x"].get<double>(), static_cast<double>(0.1f));
  EXPECT_EQ(json["bars"][0]["force"].get<double>(), -6666.66748046875);
  EXPECT_TRUE(json["accuracy"].is_null());
  report.accuracy = 0.5;
  EXPECT_EQ(nlohmann::ordered_json::parse(JsonText(report))["accuracy"].get<double>(), 0.5);
}

}  // namespace
}  // namespace truss
