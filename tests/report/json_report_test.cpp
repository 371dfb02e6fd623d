// truss-solve's JSON numbers: each the shortest text that reads back to the value
// held, a float's to the float and a double's to the double; and the report's
// document, written as it goes, parses to the members a script reads, a model's
// loads with all their digits.

#include "base/json_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/model_solve.h"
#include "report/json_report.h"
#include "report/solve_report.h"

namespace truss {
namespace {

namespace fs = std::filesystem;

template <typename Real>
std::string Text(Real value) {
  std::string out;
  AppendJsonNumber(out, value);
  return out;
}

int SignificantDigits(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c == 'e') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;
  const std::size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

double ReadBack(const std::string& text, double) {
  return std::strtod(text.c_str(), nullptr);
}
float ReadBack(const std::string& text, float) {
  return std::strtof(text.c_str(), nullptr);
}

// The text reads back to the very value, and is no longer than the value in the
// fewest significant digits that read back to it: those digits themselves, or a
// whole number as long as their exponent form.
template <typename Real>
void ExpectShortestRoundTrip(Real value) {
  const std::string text = Text(value);
  ASSERT_EQ(std::signbit(ReadBack(text, value)), std::signbit(value)) << text;
  ASSERT_EQ(ReadBack(text, value), value) << text;
  int fewest = 1;
  char shortest[64];
  for (;; ++fewest) {
    std::snprintf(shortest, sizeof shortest, "%.*e", fewest - 1, static_cast<double>(value));
    if (ReadBack(shortest, value) == value) break;
  }
  const std::string exponentForm = shortest;
  const bool whole = text.find_first_of(".e") == std::string::npos;
  if (whole) {
    EXPECT_LE(text.size(), exponentForm.size()) << text << " / " << shortest;
  } else {
    EXPECT_EQ(SignificantDigits(text), fewest) << text << " / " << shortest;
  }
}

TEST(JsonNumber, ShortestTextThatReadsBackToTheValueHeld) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {Text(2.1E+11f), "2.1e+11"},
      {Text(0.001f), "0.001"},
      {Text(6666.6675f), "6666.6675"},
      {Text(1.0f / 3), "0.33333334"},
      {Text(1.0 / 3), "0.3333333333333333"},
      {Text(FLT_MAX), "3.4028235e+38"},
      {Text(std::nextafter(0.0f, 1.0f)), "1e-45"},
      {Text(FLT_MIN), "1.1754944e-38"},
      {Text(-0.0f), "-0"},
      {Text(-0.0), "-0"},
      {Text(15000.0), "15000"},
      {Text(static_cast<double>(2.1E+11f)), "210000003072"},
      {Text(INFINITY), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);

  std::vector<double> doubles = {0.001, 1.0 / 3, DBL_MAX, DBL_MIN, 5E-324, -0.0, 2.1E+11, 1E+22};
  std::vector<float> floats = {2.1E+11f, 0.001f, 1.0f / 3, FLT_MAX, FLT_MIN, -0.0f, 6666.6675f};
  std::mt19937_64 random(5);
  for (int k = 0; k < 20000; ++k) {
    const double d = std::bit_cast<double>(random());
    if (std::isfinite(d)) doubles.push_back(d);
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(f)) floats.push_back(f);
  }
  for (const double d : doubles) ExpectShortestRoundTrip(d);
  for (const float f : floats) ExpectShortestRoundTrip(f);
}

Outcome SmallOutcome(Precision precision) {
  SolveReport report;
  report.precision = precision;
  report.dofCount = 3;
  report.residual = 3E-15;
  NodeReport node;
  node.node = 1;
  node.x = 0.1f;
  node.ux = -1.25E-7;
  node.ry = 15000.000000001;
  report.nodes = {node, node};
  BarReport bar;
  bar.bar = 1;
  bar.startNode = 1;
  bar.endNode = 2;
  bar.E = 2.1E+11f;
  bar.A = 0.001f;
  bar.force = -6666.66748046875;
  bar.stress = bar.force / static_cast<double>(bar.A);
  report.bars = {bar};
  Outcome outcome;
  outcome.results.push_back({"file", false, {}, report});
  outcome.diagnosis = Diagnosis{1, 3, 2, {{"load-on-support", "node 1: ...", 1, "x", {}}}};
  return outcome;
}

TEST(JsonText, IsTheDocumentOfTheReport) {
  Outcome outcome = SmallOutcome(Precision::Double);
  const std::string text = JsonText(outcome);
  ASSERT_EQ(text.back(), '\n');
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text);
  EXPECT_EQ(json["precision"], "double");
  EXPECT_EQ(json["units"], nlohmann::json::parse(R"({"force":"N","length":"m","pressure":"Pa"})"));
  EXPECT_EQ(json["statics"]["degree"], 0);
  EXPECT_EQ(json["statics"]["text"], "statically determinate");
  EXPECT_EQ(json["nodes"].size(), 2u);
  EXPECT_EQ(json["nodes"][1]["x"].get<float>(), 0.1f);
  EXPECT_EQ(json["nodes"][1]["ry"].get<double>(), 15000.000000001);
  EXPECT_EQ(json["bars"][0]["force"].get<double>(), -6666.66748046875);
  EXPECT_EQ(json["bars"][0]["stress"].get<double>(), outcome.results.front().report.bars[0].stress);
  EXPECT_TRUE(json["accuracy"].is_null());
  EXPECT_EQ(json["warnings"][0]["kind"], "load-on-support");
  EXPECT_EQ(json["warnings"][0]["direction"], "x");
  // The floats the file held as their own shortest texts.
  EXPECT_NE(text.find("\"E\":2.1e+11,\"A\":0.001,"), std::string::npos) << text;

  // A single-precision report holds floats: what is made from them is rounded.
  outcome = SmallOutcome(Precision::Single);
  outcome.results.front().report.accuracy = 0.5;
  const nlohmann::ordered_json single = nlohmann::ordered_json::parse(JsonText(outcome));
  EXPECT_EQ(single["precision"], "single");
  EXPECT_EQ(single["accuracy"].get<double>(), 0.5);
  EXPECT_EQ(single["nodes"][0]["ry"].get<double>(), 15000.0);
  EXPECT_NE(JsonText(outcome).find("\"force\":-6666.6675,"), std::string::npos);

  // In a list of several the document names its file and leaves the line end.
  const std::string listed = JsonText(outcome, "a \"b\".kce");
  EXPECT_EQ(nlohmann::json::parse(listed)["file"], "a \"b\".kce");
  EXPECT_EQ(listed.back(), '}');
}

// A report of more items than the writer takes on at once (it writes a long
// list in pieces on several threads, some batches of them): every item once, in
// order, each as it is alone.
TEST(JsonText, ALongListIsWrittenInOrder) {
  Outcome outcome = SmallOutcome(Precision::Double);
  SolveReport& report = outcome.results.front().report;
  const BarReport model = report.bars.front();
  constexpr int kBars = 150001;
  report.bars.assign(kBars, model);
  for (int i = 0; i < kBars; ++i) {
    report.bars[static_cast<std::size_t>(i)].bar = i + 1;
    report.bars[static_cast<std::size_t>(i)].force = -1.0 / (i + 1);
  }
  const nlohmann::json json = nlohmann::json::parse(JsonText(outcome));
  ASSERT_EQ(json["bars"].size(), static_cast<std::size_t>(kBars));
  for (int i = 0; i < kBars; ++i) {
    const nlohmann::json& bar = json["bars"][static_cast<std::size_t>(i)];
    ASSERT_EQ(bar["bar"], i + 1);
    ASSERT_EQ(bar["force"].get<double>(), -1.0 / (i + 1));
  }
  EXPECT_EQ(json["nodes"].size(), 2u);
  EXPECT_EQ(json["warnings"][0]["kind"], "load-on-support");
}

TEST(JsonText, AFailureNamesTheNodeAndKeepsTheDiagnosis) {
  Outcome outcome;
  outcome.failure = {"Je to linearne zavisle", 3, "x"};
  outcome.diagnosis = Diagnosis{2, 3, 3, {}};
  const nlohmann::json json = nlohmann::json::parse(JsonText(outcome));
  EXPECT_EQ(json["error"], "Je to linearne zavisle");
  EXPECT_EQ(json["node"], 3);
  EXPECT_EQ(json["direction"], "x");
  EXPECT_EQ(json["statics"]["text"], "a mechanism by count");
  EXPECT_FALSE(json.contains("nodes"));
}

// A model's document holds the loads its double solve took with all their
// digits (the roof's self weight is not a float), so that in each case and
// combination the loads and the reactions balance to the last digits.
TEST(JsonText, AModelsLoadsAndReactionsBalance) {
  const Outcome outcome = SolveInputFile(fs::path(TRUSS_SOURCE_DIR) / "examples/roof-cases.json",
                                         InputKind::Json, Precision::Double);
  ASSERT_TRUE(outcome.Solved()) << outcome.failure.message;
  const nlohmann::json json = nlohmann::json::parse(JsonText(outcome));
  for (const char* list : {"cases", "combinations"}) {
    ASSERT_FALSE(json[list].empty());
    for (const nlohmann::json& result : json[list]) {
      double x = 0, y = 0, scale = 0;
      for (const nlohmann::json& node : result["nodes"]) {
        x += node["loadX"].get<double>() + node["rx"].get<double>();
        y += node["loadY"].get<double>() + node["ry"].get<double>();
        scale += std::abs(node["loadX"].get<double>()) + std::abs(node["loadY"].get<double>());
      }
      EXPECT_LT(std::abs(x), 1e-14 * scale) << result["name"];
      EXPECT_LT(std::abs(y), 1e-14 * scale) << result["name"];
    }
  }
}

}  // namespace
}  // namespace truss
