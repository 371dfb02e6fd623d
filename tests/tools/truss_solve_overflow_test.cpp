// truss-solve on inputs whose numbers grow beyond double precision (or, in a
// single-precision solve, beyond single precision) somewhere between the input
// and the outputs: each is the error "Overflow" with the place it was met, exit
// status 1, and no output but the error document in JSON.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_folder.h"
#include "support/tool_run.h"

namespace truss::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A triangle of 4 m span and 2 m rise: pin A, roller B, apex C, with a small
// first case; `edit` changes it.
template <typename Edit>
std::string Triangle(Edit edit) {
  json m = json::parse(R"({"defaults": {"E": 2.1e11, "A": 0.001, "density": 7850},
    "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
              {"name": "C", "x": 2, "y": 2}],
    "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}],
    "loadCases": [{"name": "small", "loads": [{"node": "C", "y": -1000}]}]})");
  edit(m);
  return m.dump();
}

json Load(const char* node, const char* direction, double value) {
  return {{"node", node}, {direction, value}};
}

struct Case {
  const char* what;
  std::string model;    // a JSON model, or a structure file when `file`
  const char* place;    // the second line after "overflow: "
  json members;         // the error document's members besides "error"
  bool single = false;  // solved with --precision single
  bool file = false;
};

std::vector<Case> Cases() {
  std::string stressBeyondFloat;  // a load that fits a float, its stress does not
  std::getline(std::ifstream(fs::path(TRUSS_SOURCE_DIR) / "examples/three-bar.kce"),
               stressBeyondFloat, '\0');
  stressBeyondFloat.replace(stressBeyondFloat.find("-30000"), 6, "-3E+38");
  return {
      {"a combination's factor of 1e308",
       Triangle([](json& m) {
         m["combinations"] = {{{"name", "ULS"}, {"factors", {{"small", 1e308}}}}};
       }),
       R"(combination "ULS": node "C": load in y beyond double precision)",
       {{"combination", "ULS"},
        {"node", 3},
        {"nodeName", "C"},
        {"direction", "y"},
        {"quantity", "load"}}},
      {"two loads of 1e308 at one node",
       Triangle([](json& m) {
         m["loadCases"].push_back(
             {{"name", "wind"}, {"loads", {Load("C", "x", 1e308), Load("C", "x", 1e308)}}});
       }),
       R"(case "wind": node "C": load in x beyond double precision)",
       {{"case", "wind"},
        {"node", 3},
        {"nodeName", "C"},
        {"direction", "x"},
        {"quantity", "load"}}},
      {"a second case's load of 1.7e308",
       Triangle([](json& m) {
         m["loadCases"].push_back({{"name", "wind"}, {"loads", {Load("C", "x", 1.7e308)}}});
       }),
       R"(case "wind": bar 1: stress beyond double precision)",
       {{"case", "wind"}, {"bar", 1}, {"barName", nullptr}, {"quantity", "stress"}}},
      {"alpha x dT",
       Triangle([](json& m) {
         m["bars"][1]["alpha"] = 1e10;
         m["bars"][1]["name"] = "rafter";
         m["loadCases"].push_back(
             {{"name", "heat"}, {"temperature", {{{"bar", 2}, {"change", 1e300}}}}});
       }),
       R"(case "heat": bar "rafter": free strain beyond double precision)",
       {{"case", "heat"}, {"bar", 2}, {"barName", "rafter"}, {"quantity", "free strain"}}},
      {"rho g A L",
       Triangle([](json& m) {
         m["gravity"] = 1e10;
         m["bars"][1]["density"] = 1e300;
         m["loadCases"].push_back({{"name", "weight"}, {"selfWeight", true}});
       }),
       R"(case "weight": node "B": load in y beyond double precision)",
       {{"case", "weight"},
        {"node", 2},
        {"nodeName", "B"},
        {"direction", "y"},
        {"quantity", "load"}}},
      {"a settlement of a held bar",
       Triangle([](json& m) {
         m["nodes"][1]["fix"] = "xy";
         m["loadCases"].push_back(
             {{"name", "settle"}, {"settlements", {{{"node", "B"}, {"x", 1e302}}}}});
       }),
       R"(case "settle": node "C": displacement in x beyond double precision)",
       {{"case", "settle"},
        {"node", 3},
        {"nodeName", "C"},
        {"direction", "x"},
        {"quantity", "displacement"}}},
      {"a tiny E under a huge load",
       Triangle([](json& m) {
         m["defaults"]["E"] = 1e-30;
         m["loadCases"].push_back({{"name", "huge"}, {"loads", {Load("C", "x", 1e300)}}});
       }),
       R"(case "huge": node "B": displacement in x beyond double precision)",
       {{"case", "huge"},
        {"node", 2},
        {"nodeName", "B"},
        {"direction", "x"},
        {"quantity", "displacement"}}},
      // Each component of C's displacement and its length along each bar fit a
      // double; the length of the displacement does not.
      {"the envelope's largest displacement",
       Triangle([](json& m) {
         m["defaults"]["E"] = 1e-30;
         m["loadCases"][0]["loads"] = {{{"node", "C"}, {"x", 5.3e274}, {"y", 3.2e274}}};
       }),
       R"(envelope: node "C": largest displacement beyond double precision)",
       {{"envelope", true}, {"node", 3}, {"nodeName", "C"}, {"quantity", "largest displacement"}}},
      {"a single-precision stress",
       stressBeyondFloat,
       "bar 1: stress beyond single precision",
       {{"bar", 1}, {"quantity", "stress"}},
       true,
       true},
  };
}

TEST(TrussSolveOverflow, IsAnErrorWithItsPlaceAndNoOutput) {
  const TestFolder dir("truss_solve_overflow");
  int run = 0;
  for (const Case& c : Cases()) {
    const fs::path input = dir / (std::to_string(++run) + (c.file ? ".kce" : ".json"));
    std::ofstream(input, std::ios::binary) << c.model;
    const std::string precision = c.single ? "single" : "double";
    for (const char* format : {"table", "json", "csv", "svg"}) {
      SCOPED_TRACE(std::string(c.what) + ", --format " + format);
      std::vector<std::string> arguments = {"--format", format, "--precision", precision};
      const fs::path picture = dir / (std::to_string(run) + ".svg");
      if (std::string(format) == "svg") {
        arguments.insert(arguments.end(), {"--output", picture.string()});
      }
      arguments.push_back(input.string());
      const ToolRun r = RunTool(fs::path(TRUSS_BINARY_DIR) / "truss-solve", arguments, dir,
                                std::to_string(run) + format);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Overflow\noverflow: " + std::string(c.place) + "\n");
      EXPECT_FALSE(fs::exists(picture));
      if (std::string(format) != "json") {
        EXPECT_EQ(r.out, "");
        continue;
      }
      const json document = json::parse(r.out);
      EXPECT_EQ(document["error"], "Overflow");
      EXPECT_FALSE(document.contains("nodes") || document.contains("cases")) << r.out;
      for (const auto& [key, value] : c.members.items()) {
        EXPECT_EQ(document[key], value) << key << " in " << r.out;
      }
      // Nothing else names a place: a node without a direction has none.
      for (const char* key : {"case", "combination", "envelope", "node", "direction", "bar"}) {
        EXPECT_EQ(document.contains(key), c.members.contains(key)) << key << " in " << r.out;
      }
    }
  }
}

}  // namespace
}  // namespace truss::testing
