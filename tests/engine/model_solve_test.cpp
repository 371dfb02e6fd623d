// JSON structure models solved: a model converted from a structure file (each
// example and random ones) gives the file's numbers to the bit, a combination is the factored sum
// of its cases each solved as a model of its own, a hundred cases take one factorization, the self
// weight of a symmetric truss rests half on each support, and what a model cannot be solved as is
// told.

#include "engine/model_solve.h"
#include "base/threads.h"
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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report/solve_run.h"
#include "support/truss_models.h"

namespace truss {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kExamples = fs::path(TRUSS_SOURCE_DIR) / "examples";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The numbers of a file's JSON document and those of its model's one case,
// member by member and bit for bit (the model's documents add the names).
void ExpectSameNumbers(const std::string& structureText, Precision precision) {
  const json file =
      json::parse(JsonText(SolveInput(structureText, InputKind::StructureFile, precision)));
  const json model = json::parse(
      JsonText(SolveInput(StructureModelOfText(structureText), InputKind::Json, precision)));
  ASSERT_TRUE(file.contains("nodes")) << file.dump();
  ASSERT_EQ(model["cases"].size(), 1u) << model.dump();
  const json& only = model["cases"][0];
  EXPECT_EQ(only["name"], "file");
  EXPECT_EQ(only["residual"].dump(), file["residual"].dump());
  for (const char* table : {"nodes", "bars"}) {
    ASSERT_EQ(only[table].size(), file[table].size()) << table;
    for (std::size_t k = 0; k < file[table].size(); ++k) {
      json item = only[table][k];
      item.erase("name");
      // As text: the shortest text of each number tells its bits.
      EXPECT_EQ(item.dump(), file[table][k].dump()) << table << " " << k;
    }
  }
  if (precision == Precision::Single) {
    EXPECT_EQ(model["accuracy"], file["accuracy"]);
  }
}

TEST(ModelSolve, AStructureFileAndItsModelGiveTheSameBits) {
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".kce") continue;
    for (const Precision precision : {Precision::Double, Precision::Single}) {
      SCOPED_TRACE(entry.path().filename().string() +
                   (precision == Precision::Double ? " double" : " single"));
      ExpectSameNumbers(ReadFile(entry.path()), precision);
    }
  }
  // Random trusses with numbers that no decimal of few digits writes exactly.
  std::mt19937 random(2027);
  std::uniform_real_distribution<float> factor(0.5f, 2.0f), load(-5E4f, 5E4f);
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE("random truss " + std::to_string(trial));
    testing::Truss truss = testing::RandomRigidTruss(random, 3 + trial % 20);
    for (testing::TrussMember& m : truss.members) {
      m.E *= factor(random);
      m.A = 1E-3f * factor(random);
    }
    for (testing::TrussPoint& p : truss.points) {
      if (!p.fixedY) p.loadY = load(random);
      if (!p.fixedX && trial % 2 == 0) p.loadX = load(random);
    }
    ExpectSameNumbers(testing::StructureFileFor(truss),
                      trial % 5 == 0 ? Precision::Single : Precision::Double);
  }
}

// A hub joined to each of `spokes` rim points, the rim a ring; the hub fixed, a
// rim point held in y, a load on the far rim point.  The hub's row is full, so
// the single-precision sweep takes its wide steps and panels.
std::string WheelFile(int spokes) {
  std::vector<testing::BarEnds> bars;
  const double step = 2 * std::acos(-1.0) / spokes;
  auto rim = [&](int k) {
    return std::pair{static_cast<float>(10 * std::cos(k * step)),
                     static_cast<float>(10 * std::sin(k * step))};
  };
  for (int k = 0; k < spokes; ++k) bars.push_back({0, 0, rim(k).first, rim(k).second});
  for (int k = 0; k < spokes; ++k) {
    bars.push_back(
        {rim(k).first, rim(k).second, rim((k + 1) % spokes).first, rim((k + 1) % spokes).second});
  }
  testing::TrussPoint far = testing::Free(rim(spokes / 2).first, rim(spokes / 2).second);
  far.loadY = -1000;
  return testing::StructureFileFor(testing::TrussOfBars(
      bars, {testing::Pin(0, 0), testing::RollerY(rim(0).first, rim(0).second), far}));
}

// The options' thread count is what the solve's parallel loops have, and the
// results are the same bits on one thread, on two and on more than the loops'
// pieces divide evenly among.
TEST(ModelSolve, TheOptionsThreadsRunTheSolveAndChangeNoBit) {
  struct Case {
    const char* name;
    std::string text;
    Precision precision;
  };
  const Case cases[] = {
      {"600-spoke wheel in single precision", WheelFile(600), Precision::Single},
      {"18,000-bar lattice in double precision",
       testing::StructureFileFor(testing::Lattice(200, 30)), Precision::Double},
  };
  for (const Case& c : cases) {
    std::string oneThread;
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
      SolveOptions options;
      options.threads = threads;
      const Outcome outcome = SolveInput(c.text, InputKind::StructureFile, c.precision, options);
      ASSERT_TRUE(outcome.Solved()) << outcome.failure.message;
      EXPECT_EQ(ThreadCount(), threads);
      const std::string document = JsonText(outcome);
      if (threads == 1) {
        oneThread = document;
      } else {
        EXPECT_EQ(document, oneThread);
      }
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

namespace truss {
namespace {

// A model's nodes and bars keep their names in every document and message; a
// structure file's documents name nothing.
TEST(ModelSolve, ResultsAndMessagesNameTheModelsNodesAndBars) {
  const fs::path dir = fs::temp_directory_path() / "truss-model-names";
  fs::create_directories(dir);
  const fs::path named = dir / "named.json";
  std::ofstream(named) << R"({"defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "left", "x": 0, "y": 0, "fix": "xy"}, {"name": "right", "x": 4, "y": 0, "fix": "y"},
              {"name": "top", "x": 2, "y": 2}],
    "bars": [{"name": "chord", "from": "left", "to": "right"}, {"from": "right", "to": "top"},
             {"name": "rafter, \"west\"", "from": "top", "to": "left"}],
    "loadCases": [{"name": "snow", "loads": [{"node": "top", "y": -1000}, {"node": "left", "x": 5}]}]})";
  SolveRequest request;
  request.files = {named.string()};
  request.format = "json";
  const RunResult solved = RunWith(request);
  ASSERT_EQ(solved.status, 0) << solved.err;
  const json document = json::parse(solved.out);
  EXPECT_EQ(document["version"], 1);
  const json& snow = document["cases"][0];
  EXPECT_EQ(snow["nodes"][2]["name"], "top");
  EXPECT_EQ(snow["bars"][0]["name"], "chord");
  EXPECT_TRUE(snow["bars"][1]["name"].is_null());
  EXPECT_EQ(document["envelope"]["bars"][2]["name"], "rafter, \"west\"");
  // The load on the pin's fixed x: the warning names the case and the node.
  EXPECT_EQ(solved.err,
            "warning: case \"snow\": node \"left\": the load in x acts on a fixed direction and "
            "is ignored by the solve (the support takes it)\n");

  request.format = "csv";
  const RunResult csv = RunWith(request);
  EXPECT_NE(csv.out.find("case,node,name,x [m]"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("snow,3,top,2,2,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("snow,3,\"rafter, \"\"west\"\"\",3,1,"), std::string::npos) << csv.out;
  request.format = "table";
  const RunResult table = RunWith(request);
  EXPECT_NE(table.out.find("     3  top   "), std::string::npos) << table.out;

  // Two bars in a chain from the pin: the top swings about the right end.
  const fs::path loose = dir / "loose.json";
  std::ofstream(loose) << R"({"defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "left", "x": 0, "y": 0, "fix": "xy"}, {"name": "right", "x": 4, "y": 0},
              {"name": "top", "x": 2, "y": 2}],
    "bars": [{"from": "left", "to": "right"}, {"from": "right", "to": "top"}],
    "loadCases": [{"name": "snow", "loads": [{"node": "top", "y": -1000}]}]})";
  request.files = {loose.string()};
  const RunResult mechanism = RunWith(request);
  EXPECT_EQ(mechanism.status, 1);
  EXPECT_NE(mechanism.err.find("mechanism: node \"top\" can move in x without resistance"),
            std::string::npos)
      << mechanism.err;
  request.format = "json";
  const json failure = json::parse(RunWith(request).out);
  EXPECT_EQ(failure["nodeName"], "top");
  EXPECT_EQ(failure["node"], 3);

  // A structure file's documents stay as they were: numbers only.
  request.files = {(kExamples / "bracket.kce").string()};
  const json file = json::parse(RunWith(request).out);
  EXPECT_FALSE(file["nodes"][0].contains("name"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace truss

namespace truss {
namespace {

// Only the single-precision solve is limited to floats.  A double solve takes
// every case's loads, the first case's as well as a later one's and a
// combination's, as the doubles they are, and its documents write them so; a
// single-precision solve refuses a number its tables cannot hold, with its
// place, and its results beyond single precision are an overflow.
TEST(ModelSolve, OnlyTheSinglePrecisionSolveIsLimitedToFloats) {
  const std::string triangle = R"({"defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
              {"name": "C", "x": 2, "y": 2}],
    "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}],
    "loadCases": [{"name": "small", "loads": [{"node": "C", "y": FIRST}]})";
  // The triangle with a first case, and a second one with a combination of both.
  auto triangleWith = [&](const std::string& first, const std::string& later = "",
                          const std::string& factor = "1") {
    std::string text = triangle;
    text.replace(text.find("FIRST"), 5, first);
    if (later.empty()) return text + "]}";
    return text + R"(, {"name": "huge", "loads": [{"node": "C", "y": )" + later +
           R"(}]}], "combinations": [{"name": "both", "factors": {"small": )" + factor +
           R"(, "huge": 1}}]})";
  };
  struct Case {
    const char* what;
    std::string text;
    InputKind kind;
    Precision precision;
    std::string failure;     // empty: solved
    std::size_t result = 0;  // solved in double: this result's load on C in y
    double load = 0;
  };
  std::string bigStress = ReadFile(kExamples / "three-bar.kce");
  bigStress.replace(bigStress.find("-30000"), 6, "-3E+38");
  const InputKind model = InputKind::Json;
  const Case cases[] = {
      {"a first case's load beyond single precision", triangleWith("-1e39"), model,
       Precision::Double, "", 0, -1e39},
      {"a later case's load", triangleWith("-1000", "-1e39"), model, Precision::Double, "", 1,
       -1e39},
      {"a combination's load", triangleWith("-1000", "-3e38", "-3e38"), model, Precision::Double,
       "", 2, (0.0 + -3e38 * -1000.0) + 1.0 * -3e38},
      {"a load that is 0 as a float", triangleWith("-1e-50"), model, Precision::Double, "", 0,
       -1e-50},
      {"in single precision, a load beyond it", triangleWith("-1e39"), model, Precision::Single,
       "loadCases[0].loads[0].y: beyond single precision"},
      {"in single precision, a load that is 0 as a float", triangleWith("-1e-50"), model,
       Precision::Single, "loadCases[0].loads[0].y: not 0, but 0 in single precision"},
      {"in single precision, a load within floats", triangleWith("-3e30"), model, Precision::Single,
       ""},
      {"in single precision, a stress beyond it", bigStress, InputKind::StructureFile,
       Precision::Single, "Overflow"},
  };
  ASSERT_NE(ReadFile(kExamples / "three-bar.kce").find("-30000"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = SolveInput(c.text, c.kind, c.precision);
    EXPECT_EQ(outcome.failure.message, c.failure);
    EXPECT_EQ(outcome.Solved(), c.failure.empty());
    if (c.failure == "Overflow") {
      EXPECT_TRUE(outcome.diagnosis.has_value());  // the statics and warnings are still told
    }
    if (outcome.Solved() && c.precision == Precision::Double) {
      ASSERT_LT(c.result, outcome.results.size());
      EXPECT_EQ(outcome.results[c.result].report.nodes[2].loadY, c.load);
    }
  }
  // The warnings see a later case's load on a support that is 0 as a float.
  std::string onSupport = triangleWith("-1000", "-1000");
  const std::string later = R"({"node": "C", "y": -1000}]}])";
  onSupport.replace(onSupport.rfind(later), later.size(), R"({"node": "A", "x": 1e-50}]}])");
  const Outcome warned = SolveInput(onSupport, model, Precision::Double);
  ASSERT_TRUE(warned.diagnosis.has_value());
  ASSERT_EQ(warned.diagnosis->warnings.size(), 1u);
  EXPECT_EQ(warned.diagnosis->warnings[0].text.rfind(R"(case "huge": node "A": the load in x)", 0),
            0u)
      << warned.diagnosis->warnings[0].text;
}

// A heartbeat that throws at its k-th beat stops the solve with what it threw,
// whichever beat that is: the reading's (the JSON text's values, a model's
// lists), the phases', each case's, the band factorization's; under the
// sanitizers, nothing is left behind.  One that does not throw leaves the
// outcome as it is without it.
TEST(ModelSolve, AHeartbeatStopsTheSolveWithWhatItThrowsAtAnyOfItsBeats) {
  struct Case {
    const char* what;
    std::string text;
    InputKind kind;
    Precision precision;
  };
  // Of more than 50,000 equations: factorized as a band.
  const std::string band = testing::StructureFileFor(testing::Lattice(2000, 12));
  const Case cases[] = {
      {"a model of cases and combinations", ReadFile(kExamples / "roof-cases.json"),
       InputKind::Json, Precision::Double},
      {"a structure file in single precision", ReadFile(kExamples / "howe.kce"),
       InputKind::StructureFile, Precision::Single},
      {"a band", band, InputKind::StructureFile, Precision::Double},
      {"a model of 17,000 bars",
       StructureModelOfText(testing::StructureFileFor(testing::Lattice(460, 12))), InputKind::Json,
       Precision::Double},
  };
  struct Stop {
    int beat;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int beats = 0;
    SolveOptions counted;
    counted.heartbeat = [&] { ++beats; };
    const Outcome outcome = SolveInput(c.text, c.kind, c.precision, counted);
    ASSERT_TRUE(outcome.Solved()) << outcome.failure.message;
    EXPECT_EQ(JsonText(outcome), JsonText(SolveInput(c.text, c.kind, c.precision)));
    ASSERT_GT(beats, 3);
    for (int k = 1; k <= beats; ++k) {
      int beat = 0;
      SolveOptions stopped;
      stopped.heartbeat = [&] {
        if (++beat == k) throw Stop{k};
      };
      try {
        SolveInput(c.text, c.kind, c.precision, stopped);
        ADD_FAILURE() << "not stopped at beat " << k << " of " << beats;
      } catch (const Stop& stop) {
        EXPECT_EQ(stop.beat, k);
      }
    }
  }
}

}  // namespace
}  // namespace truss
