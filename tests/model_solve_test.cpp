// JSON structure models solved: a model converted from each example structure
// file gives the file's numbers, a combination is the factored sum of its cases
// each solved as a model of its own, a hundred cases take one factorization, the
// self weight of a symmetric truss rests half on each support, and what a model
// cannot be solved as is told.

#include "engine/model_solve.h"
#include "model/model_json.h"
#include "report/json_report.h"
#include "report/table_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report/solve_run.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Largest(const SolveReport& r, double BarReport::*member) {
  double largest = 0;
  for (const BarReport& b : r.bars) largest = std::max(largest, std::abs(b.*member));
  return largest;
}

TEST(ModelSolve, AModelOfEachExampleGivesTheFilesNumbers) {
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".kce") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Outcome file = SolveInputFile(entry.path(), InputKind::StructureFile, Precision::Double);
    ASSERT_TRUE(file.Solved());
    const Outcome model = SolveInput(StructureModelOfText(ReadFile(entry.path())), InputKind::Json,
                                     Precision::Double);
    ASSERT_TRUE(model.Solved()) << model.failure.message;
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].name, "file");
    const SolveReport& a = file.results.front().report;
    const SolveReport& b = model.results[0].report;
    ASSERT_EQ(a.bars.size(), b.bars.size());
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    const double force = Largest(a, &BarReport::force);
    for (std::size_t i = 0; i < a.bars.size(); ++i) {
      EXPECT_NEAR(b.bars[i].force, a.bars[i].force, 1E-12 * force) << "bar " << i + 1;
      EXPECT_EQ(b.bars[i].startNode, a.bars[i].startNode);
      EXPECT_EQ(b.bars[i].length, a.bars[i].length);
    }
    double u = 0;
    for (const NodeReport& n : a.nodes) u = std::max({u, std::abs(n.ux), std::abs(n.uy)});
    for (std::size_t q = 0; q < a.nodes.size(); ++q) {
      EXPECT_NEAR(b.nodes[q].ux, a.nodes[q].ux, 1E-12 * u);
      EXPECT_NEAR(b.nodes[q].uy, a.nodes[q].uy, 1E-12 * u);
      EXPECT_NEAR(b.nodes[q].ry, a.nodes[q].ry, 1E-9 * force);
      EXPECT_EQ(b.nodes[q].loadY, a.nodes[q].loadY);
    }
  }
}

// The roof truss example: each combination against its cases, each case solved
// as a model that holds it alone.
TEST(ModelSolve, ACombinationIsTheFactoredSumOfItsCasesSolvedAlone) {
  const std::string text = ReadFile(kExamples / "roof-cases.json");
  const Outcome all = SolveInput(text, InputKind::Json, Precision::Double);
  ASSERT_TRUE(all.Solved()) << all.failure.message;
  EXPECT_EQ(all.factorizations, 1);
  const json model = json::parse(text);
  for (const NamedResult& combination : all.results) {
    if (!combination.combination) continue;
    SCOPED_TRACE(combination.name);
    std::vector<double> force(combination.report.bars.size(), 0.0);
    std::vector<double> uy(combination.report.nodes.size(), 0.0);
    for (const auto& [name, factor] : combination.factors) {
      json alone = model;
      alone.erase("combinations");
      json cases = json::array();
      for (const json& c : model["loadCases"]) {
        if (c["name"] == name) cases.push_back(c);
      }
      alone["loadCases"] = cases;
      const Outcome solved = SolveInput(alone.dump(), InputKind::Json, Precision::Double);
      ASSERT_TRUE(solved.Solved()) << solved.failure.message;
      for (std::size_t i = 0; i < force.size(); ++i) {
        force[i] += factor * solved.results[0].report.bars[i].force;
      }
      for (std::size_t q = 0; q < uy.size(); ++q) {
        uy[q] += factor * solved.results[0].report.nodes[q].uy;
      }
    }
    double largest = 0, largestU = 0;
    for (const double f : force) largest = std::max(largest, std::abs(f));
    for (const double u : uy) largestU = std::max(largestU, std::abs(u));
    for (std::size_t i = 0; i < force.size(); ++i) {
      EXPECT_NEAR(combination.report.bars[i].force, force[i], 1E-12 * largest) << "bar " << i + 1;
    }
    for (std::size_t q = 0; q < uy.size(); ++q) {
      EXPECT_NEAR(combination.report.nodes[q].uy, uy[q], 1E-12 * largestU) << "node " << q + 1;
    }
  }
  // The envelope: bar 8, the right end of the top chord, in compression under
  // the snow combination most, as the table of each combination tells.
  const BarEnvelope& bar8 = all.envelope.bars[7];
  EXPECT_TRUE(all.envelope.overCombinations);
  double most = 0;
  std::string by;
  for (const NamedResult& r : all.results) {
    if (r.combination && r.report.bars[7].force < most) {
      most = r.report.bars[7].force;
      by = r.name;
    }
  }
  EXPECT_EQ(bar8.compression, most);
  EXPECT_EQ(bar8.compressionBy, by);
}

// A truss symmetric about x = 6 with only its own weight: each support carries
// half of sum rho g A L.
TEST(ModelSolve, SelfWeightOfASymmetricTrussRestsHalfOnEachSupport) {
  json model = json::parse(ReadFile(kExamples / "roof-cases.json"));
  model.erase("combinations");
  model["gravity"] = 9.81;
  model["loadCases"] = json::parse(R"([{"name": "own weight", "selfWeight": true}])");
  const Outcome solved = SolveInput(model.dump(), InputKind::Json, Precision::Double);
  ASSERT_TRUE(solved.Solved()) << solved.failure.message;
  const SolveReport& r = solved.results[0].report;
  double weight = 0;
  for (const BarReport& b : r.bars) weight += 7850 * 9.81 * 0.001 * b.length;
  EXPECT_NEAR(r.nodes[0].ry, weight / 2, 1E-9 * weight);
  EXPECT_NEAR(r.nodes[4].ry, weight / 2, 1E-9 * weight);
  EXPECT_NEAR(r.nodes[0].rx, 0, 1E-9 * weight);
}

// Names are the model's own: a case named with a quote is still a key of the
// combination's factors in the JSON.
TEST(ModelSolve, TheJsonNamesCasesAsTheModelDoes) {
  json model = json::parse(ReadFile(kExamples / "roof-cases.json"));
  model["loadCases"][1]["name"] = "snow \"heavy\"";
  model["combinations"] =
      json::array({{{"name", "ULS"}, {"factors", {{"dead", 1.35}, {"snow \"heavy\"", 1.5}}}}});
  const Outcome solved = SolveInput(model.dump(), InputKind::Json, Precision::Double);
  ASSERT_TRUE(solved.Solved()) << solved.failure.message;
  std::string text;
  WriteJson(solved, [&text](std::string_view piece) { text += piece; });
  const json written = json::parse(text);
  EXPECT_EQ(written["cases"][1]["name"], "snow \"heavy\"");
  EXPECT_EQ(written["combinations"][0]["factors"]["snow \"heavy\""], 1.5);
}

TEST(ModelSolve, AHundredCasesTakeOneFactorization) {
  json model = json::parse(ReadFile(kExamples / "roof-cases.json"));
  model.erase("combinations");
  json cases = json::array();
  for (int c = 0; c < 100; ++c) {
    cases.push_back({{"name", "case " + std::to_string(c)},
                     {"loads", json::array({{{"node", "G"}, {"y", -100.0 * (c + 1)}}})}});
  }
  model["loadCases"] = cases;
  const Outcome solved = SolveInput(model.dump(), InputKind::Json, Precision::Double);
  ASSERT_TRUE(solved.Solved()) << solved.failure.message;
  EXPECT_EQ(solved.results.size(), 100u);
  EXPECT_EQ(solved.factorizations, 1);
  // Linear: case c is c + 1 times case 0.
  EXPECT_NEAR(solved.results[99].report.bars[4].force, 100 * solved.results[0].report.bars[4].force,
              1E-9 * std::abs(solved.results[99].report.bars[4].force));
}

// A hanger whose ends are one x as floats and two as the model writes them: the
// bar leans by 1E-8 m in the double solve, and its force keeps its sign.
TEST(ModelSolve, ABarVerticalAsFloatsButLeaningAsWrittenKeepsItsForce) {
  const Outcome solved = SolveInput(R"({
    "defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "T", "x": 1.00000001, "y": 1, "fix": "xy"}, {"name": "B", "x": 1, "y": 0},
              {"name": "C", "x": 0, "y": 0, "fix": "xy"}],
    "bars": [{"from": "T", "to": "B"}, {"from": "C", "to": "B"}],
    "loadCases": [{"name": "hung", "loads": [{"node": "B", "y": -1000}]}]})",
                                    InputKind::Json, Precision::Double);
  ASSERT_TRUE(solved.Solved()) << solved.failure.message;
  EXPECT_NEAR(solved.results[0].report.bars[0].force, 1000, 1E-3);
  EXPECT_NEAR(solved.results[0].report.bars[1].force, 0, 1E-3);
}

struct RunResult {
  int status;
  std::string out, err;
};

RunResult RunWith(SolveRequest request) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = RunSolve(request, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(ModelSolve, WhatAModelCannotBeSolvedAsIsTold) {
  const std::string roof = (kExamples / "roof-cases.json").string();
  SolveRequest request;
  request.files = {roof};
  request.caseName = "snw";
  const RunResult unknown = RunWith(request);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("no case or combination \"snw\""), std::string::npos) << unknown.err;

  request.caseName = "";
  request.precision = Precision::Single;
  const RunResult single = RunWith(request);
  EXPECT_EQ(single.status, 1);
  EXPECT_NE(single.err.find("single precision solves a model of one case of nodal loads only"),
            std::string::npos)
      << single.err;

  // A model that cannot be read: the place and the reason, nothing on standard
  // output, even in JSON.
  const fs::path bad = fs::temp_directory_path() / "truss-model-test-bad.json";
  std::ofstream(bad)
      << R"({"nodes": [{"name": "A", "x": 0, "y": 0}], "bars": [{"from": "A", "to": "B"}],
                           "loadCases": [{"name": "a"}]})";
  request = SolveRequest{};
  request.format = "json";
  request.files = {bad.string()};
  const RunResult unreadable = RunWith(request);
  // Among several, the list holds the documents of the others.
  request.files = {bad.string(), (kExamples / "bracket.kce").string()};
  const RunResult several = RunWith(request);
  EXPECT_EQ(several.status, 1);
  const json list = json::parse(several.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["file"], request.files[1]);
  fs::remove(bad);
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err, "bars[0].to: no node \"B\"\n");

  // One case of a model for the table, and --input json for a name without .json.
  request = SolveRequest{};
  request.files = {roof};
  request.caseName = "ULS-wind";
  const RunResult one = RunWith(request);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.rfind("Equations: 13", 0), 0u) << one.out;
  const fs::path renamed = fs::temp_directory_path() / "truss-model-test.model";
  fs::copy_file(roof, renamed, fs::copy_options::overwrite_existing);
  request.files = {renamed.string()};
  EXPECT_EQ(RunWith(request).status, 1);  // read as a structure file
  request.modelInput = true;
  EXPECT_EQ(RunWith(request).out, one.out);
  fs::remove(renamed);
}

}  // namespace
}  // namespace truss
