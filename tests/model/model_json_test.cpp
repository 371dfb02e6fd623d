// The JSON structure model: the refusal of malformed models with the path and
// reason of each fault, a hand model read to its tables, cases and combinations,
// and every example structure file written as a model and read back to the very
// same floats.

#include "model/model_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "model/json_document.h"
#include "model/node_numbering.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_file.h"

namespace truss {
namespace {

// ---- malformed models ----

// A triangle A (fixed in x and y), B (fixed in y), C, its bars with the default
// E and A; a model is it with `rest` (the cases and combinations) after it.
const std::string kTriangle =
    R"("defaults": {"E": 2.1e11, "A": 0.001},
       "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
                 {"name": "C", "x": 2, "y": 3}],
       "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}])";

std::string Triangle(const std::string& rest) {
  return "{" + kTriangle + (rest.empty() ? "" : ", " + rest) + "}";
}

// Two nodes and the bar between them, `bars` in place of the bar when given.
std::string TwoNodes(const std::string& bars) {
  return R"({"nodes": [{"name": "A", "x": 0, "y": 0}, {"name": "B", "x": 1, "y": 0}], "bars": )" +
         bars + "}";
}

struct Malformed {
  std::string text;
  std::string message;
};

TEST(StructureModelTest, RefusesMalformedModelsWithPathAndReason) {
  const std::vector<Malformed> cases = {
      {R"({"nodes": [)", "line 1, column 12: syntax error: unexpected end of input"},
      {"{\n  \"nodes\": [1 2]\n}", "line 2, column 15: syntax error: unexpected number literal"},
      {R"({"gravity": 1e999})", "line 1, column 13: 1e999 is beyond double precision"},
      {"[]", "the model must be a JSON object"},
      {R"({"nodes": [{"name": "A", "x": 0, "x": 1}]})", "nodes[0].x: given twice"},
      {TwoNodes(R"([{"from": "A", "to": "B", "E": 1, "A": 1, "Ee": 2}])"),
       "bars[0].Ee: unknown member"},
      {TwoNodes(R"([{"to": "B"}])"), "bars[0].from: missing"},
      {TwoNodes(R"([{"from": "A", "to": "B", "E": "2.1e11", "A": 1}])"),
       "bars[0].E: must be a number"},
      {TwoNodes(R"([{"from": "A", "to": "B7"}])"), R"(bars[0].to: no node "B7")"},
      {TwoNodes(R"([{"from": "A", "to": "A"}])"), "bars[0].to: the same node as from"},
      {TwoNodes("[]"), "bars: must hold at least one bar"},
      {TwoNodes(R"([{"from": "A", "to": "B", "E": 1}])"), "bars[0].A: missing, and no default"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0, "fix": "z"}]})",
       R"(nodes[0].fix: must be "x", "y" or "xy")"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0}, {"name": "A", "x": 1, "y": 0}]})",
       R"(nodes[1].name: "A" is already a node)"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0}, {"name": "B", "x": -0.0, "y": 0}]})",
       R"(nodes[1]: at the same place as node "A")"},
      {R"({"nodes": [{"name": "A", "x": 3.4028236e38, "y": 0}]})",
       "nodes[0].x: beyond single precision"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0}, {"name": "B", "x": 1, "y": 0},
                     {"name": "C", "x": 2, "y": 0}],
           "bars": [{"from": "A", "to": "B", "E": 1, "A": 1}]})",
       R"(nodes[2]: no bar ends at node "C")"},
      {Triangle(""), "loadCases: missing"},
      {Triangle(R"("loadCases": [])"), "loadCases: must hold at least one case"},
      {Triangle(R"("loadCases": [{"name": "dead"}, {"name": "dead"}])"),
       R"(loadCases[1].name: "dead" is already a case)"},
      {Triangle(R"("loadCases": [{"name": "dead"}, {"name": "snow", "loads": [{"node": "B7"}]}])"),
       R"(loadCases[1].loads[0].node: no node "B7")"},
      {Triangle(R"("loadCases": [{"name": "dead", "selfWeight": 1}])"),
       "loadCases[0].selfWeight: must be true or false"},
      {Triangle(R"("loadCases": [{"name": "dead", "settlements": [{"node": "B", "x": 0.01}]}])"),
       R"(loadCases[0].settlements[0].x: node "B" is not fixed in x)"},
      {Triangle(R"("loadCases": [{"name": "dead", "settlements": [{"node": "A", "y": 0.01},
                                                                 {"node": "A", "y": 0.02}]}])"),
       R"(loadCases[0].settlements[1].y: node "A" already settles in y in this case)"},
      {Triangle(R"("loadCases": [{"name": "dead", "temperature": [{"bar": 4, "change": 30}]}])"),
       "loadCases[0].temperature[0].bar: must be a bar number from 1 to 3"},
      {Triangle(R"("loadCases": [{"name": "dead", "temperature": [{"bar": 1.5, "change": 30}]}])"),
       "loadCases[0].temperature[0].bar: must be a bar number from 1 to 3"},
      {Triangle(R"("loadCases": [{"name": "heat", "temperature": [{"bar": 2, "change": 30}]}])"),
       "bars[1].alpha: missing, and no default, for the temperature change of loadCases[0]"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0}, {"name": "B", "x": 1, "y": 0},
                     {"name": "C", "x": 1, "y": 1}],
           "bars": [{"from": "A", "to": "B", "E": 1, "A": 1, "density": 7850},
                    {"from": "B", "to": "C", "E": 1, "A": 1}],
           "loadCases": [{"name": "dead", "selfWeight": true}]})",
       "bars[1].density: missing, and no default, for the self weight of loadCases[0]"},
      {Triangle(R"("loadCases": [{"name": "dead"}],
                   "combinations": [{"name": "dead", "factors": {"dead": 1}}])"),
       R"(combinations[0].name: "dead" is already a case)"},
      {Triangle(R"("loadCases": [{"name": "dead"}],
                   "combinations": [{"name": "ULS", "factors": {"dead": 1.35}},
                                    {"name": "ULS", "factors": {"dead": 1}}])"),
       R"(combinations[1].name: "ULS" is already a combination)"},
      {Triangle(R"("loadCases": [{"name": "dead"}, {"name": "wind"}],
                   "combinations": [{"name": "ULS", "factors": {"dead": 1.35, "wnd": 1.5}}])"),
       R"(combinations[0].factors: unknown case "wnd")"},
  };
  for (const Malformed& c : cases) {
    try {
      ReadStructureModel(c.text);
      ADD_FAILURE() << "read without a fault: " << c.text;
    } catch (const ModelFault& error) {
      EXPECT_EQ(error.what(), c.message) << c.text;
    }
  }
}

// The numbers that go into the single-precision tables as well: a coordinate,
// E or A beyond single precision is refused (see above); a first case's load
// beyond it, or a number not 0 that is 0 as a float, is read as written and
// noted, with its place, for the single-precision solve to refuse.
TEST(StructureModelTest, NotesTheFirstNumberSinglePrecisionCannotHold) {
  struct Case {
    std::string text;
    std::string noted;  // empty: nothing
  };
  const std::vector<Case> cases = {
      {Triangle(R"("loadCases": [{"name": "dead", "loads": [{"node": "C", "y": -1e39}]}])"),
       "loadCases[0].loads[0].y: beyond single precision"},
      {Triangle(R"("loadCases": [{"name": "dead", "loads": [{"node": "C", "y": -3e38},
                                                           {"node": "C", "y": -3e38}]}])"),
       R"(loadCases[0].loads[1].y: the loads on node "C" in y add up to beyond single precision)"},
      {Triangle(R"("loadCases": [{"name": "dead", "loads": [{"node": "C", "x": 1e-50},
                                                           {"node": "C", "y": -1e39}]}])"),
       "loadCases[0].loads[0].x: not 0, but 0 in single precision"},
      {Triangle(R"("loadCases": [{"name": "dead", "loads": [{"node": "C", "y": 1e-40},
                                                           {"node": "C", "y": -0.99999999e-40}]}])"),
       R"(loadCases[0].loads[1].y: the loads on node "C" in y add up to a number not 0, but 0 in single precision)"},
      {Triangle(R"("loadCases": [{"name": "dead"}, {"name": "snow", "loads": [{"node": "C",
                                                                      "y": -1e39}]}])"),
       ""},
      {TwoNodes(R"([{"from": "A", "to": "B", "E": 1, "A": 1e-50}], "loadCases": [{"name": "a"}])"),
       "bars[0].A: not 0, but 0 in single precision"},
      {TwoNodes(R"([{"from": "A", "to": "B", "E": 1, "A": 1}], "loadCases": [{"name": "a"}])"), ""},
  };
  for (const Case& c : cases) {
    const StructureModel m = ReadStructureModel(c.text);
    EXPECT_EQ(m.notSingle ? std::string(m.notSingle->what()) : "", c.noted) << c.text;
  }
  // The double-precision numbers are the model's own.
  const StructureModel big = ReadStructureModel(cases[0].text);
  EXPECT_EQ(big.cases[0].loads[0].y, -1e39);
  EXPECT_EQ(big.values.loadY[3], -1e39);
}

// The path and reason of the fault that `text` is refused with, or "read".
std::string Refusal(const std::string& text) {
  try {
    ReadStructureModel(text);
    return "read";
  } catch (const ModelFault& error) {
    return error.what();
  }
}

// The triangle with one load case: `cases` and `combinations` in place of it and
// of none, `title` given when not empty.
std::string TriangleWith(const std::string& title, const std::string& cases,
                         const std::string& combinations = "") {
  return "{" + (title.empty() ? "" : R"("title": )" + title + ", ") + kTriangle +
         R"(, "loadCases": )" + cases +
         (combinations.empty() ? "" : R"(, "combinations": )" + combinations) + "}";
}

// `levels` arrays, one in the other, around a 1.
std::string Nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + "1" +
         std::string(static_cast<std::size_t>(levels), ']');
}

// A temperature change's bar is the one value a model may nest in (the reader
// refuses it with the number of bars): five levels of the model around it, so
// that 59 arrays there are the deepest nesting let through.
TEST(StructureModelTest, RefusesNestingBeyondTheLimitWhereItOpens) {
  ASSERT_EQ(kDepthLimit, 64);
  auto deepBar = [](int levels) {
    return TriangleWith("", R"([{"name": "heat", "temperature": [{"change": 30, "bar": )" +
                                Nested(levels) + "}]}]");
  };
  const std::string prefix = deepBar(0).substr(0, deepBar(0).find("\"bar\": ") + 7);
  const std::size_t lastLine = prefix.rfind('\n') + 1;
  // The column of the 60th bracket after the member's name.
  const std::string column = std::to_string(prefix.size() - lastLine + 60);
  struct Deep {
    std::string name, text, message;
  };
  const std::vector<Deep> cases = {
      {"64 levels are read to the reader's own fault", deepBar(59),
       "loadCases[0].temperature[0].bar: must be a bar number from 1 to 3"},
      {"the 65th is refused at its bracket", deepBar(60),
       "line 4, column " + column + ": nested deeper than 64 levels"},
      {"60,000 levels of objects",
       [] {
         std::string text;
         for (int k = 0; k < 60000; ++k) text += R"({"a":)";
         return text + "1" + std::string(60000, '}');
       }(),
       "line 1, column 321: nested deeper than 64 levels"},
  };
  for (const Deep& c : cases) EXPECT_EQ(Refusal(c.text), c.message) << c.name;
}

// A member given twice is refused where it is given again, among the few members
// a model's object has and among the many cases a combination may take.
TEST(StructureModelTest, RefusesAMemberGivenTwiceWithItsPath) {
  std::string cases = "[", factors = "{";
  for (int k = 0; k < 2000; ++k) {
    const std::string name = "c" + std::to_string(k);
    cases += (k > 0 ? ", " : "") + (R"({"name": ")" + name + R"("})");
    factors += (k > 0 ? ", \"" : "\"") + name + "\": 1";
  }
  cases += "]";
  struct Twice {
    std::string text, message;
  };
  const std::vector<Twice> twice = {
      {TriangleWith("", R"([{"name": "dead", "selfWeight": false, "selfWeight": true}])"),
       "loadCases[0].selfWeight: given twice"},
      {TriangleWith("", cases, R"([{"name": "ULS", "factors": )" + factors + R"(, "c1234": 2}}])"),
       "combinations[0].factors.c1234: given twice"},
  };
  for (const Twice& c : twice) EXPECT_EQ(Refusal(c.text), c.message) << c.text.substr(0, 200);
}

// No name or text of a model holds a control character, which would reach the
// terminal, the tables and the CSV files: each is refused with its path.
TEST(StructureModelTest, RefusesControlCharactersInNamesWithThePath) {
  struct Control {
    std::string where, text, message;
  };
  const std::string dead = R"([{"name": "dead"}])";
  const std::vector<Control> cases = {
      {"a node", R"({"nodes": [{"name": "A\u001b[31m", "x": 0, "y": 0}]})",
       "nodes[0].name: control character U+001B"},
      {"a bar", TwoNodes(R"([{"from": "A", "to": "B", "E": 1, "A": 1},
                             {"name": "chord\u0000", "from": "B", "to": "A", "E": 1, "A": 1}])"),
       "bars[1].name: control character U+0000"},
      {"a case", TriangleWith("", R"([{"name": "dead"}, {"name": "snow\nwarning: forged"}])"),
       "loadCases[1].name: control character U+000A"},
      {"a combination",
       TriangleWith("", dead, R"([{"name": "ULS\u009b31m", "factors": {"dead": 1}}])"),
       "combinations[0].name: control character U+009B"},
      {"the title", TriangleWith(R"("Roof \u007f")", dead), "title: control character U+007F"},
      {"the title, the first C1 character", TriangleWith(R"("Roof \u0080")", dead),
       "title: control character U+0080"},
      {"a node named by a bar", TwoNodes(R"([{"from": "A\t", "to": "B"}])"),
       "bars[0].from: control character U+0009"},
      {"a case named by a factor",
       TriangleWith("", dead, R"([{"name": "ULS", "factors": {"de\u001fad": 1}}])"),
       "combinations[0].factors: control character U+001F in the name of a member"},
      {"an unknown member's name", R"({"nodes": [], "\u001b]0;title\u0007": 1})",
       "control character U+001B in the name of a member"},
  };
  for (const Control& c : cases) EXPECT_EQ(Refusal(c.text), c.message) << c.where;
  // Beyond U+009F and the other marks of the C1 range's lead byte are names.
  EXPECT_EQ(Refusal(TriangleWith(R"("Roof \u00a0\u00c0 \u2014")", dead)), "read");
}

// The gravity is one of the defaults; the top of the model, where models gave
// it before, still takes it, but not beside the default.
TEST(StructureModelTest, TakesTheGravityFromTheDefaults) {
  const std::string cases = R"(, "loadCases": [{"name": "dead"}]})";
  const std::string nodesAndBars = kTriangle.substr(kTriangle.find("\"nodes\""));
  auto model = [&](const std::string& before) { return "{" + before + nodesAndBars + cases; };
  EXPECT_EQ(ReadStructureModel(model(R"("defaults": {"E": 2.1e11, "A": 0.001, "gravity": 1.62},)"))
                .gravity,
            1.62);
  EXPECT_EQ(ReadStructureModel(model(R"("gravity": 3.71, "defaults": {"E": 2.1e11, "A": 0.001},)"))
                .gravity,
            3.71);
  EXPECT_EQ(ReadStructureModel(model(R"("defaults": {"E": 2.1e11, "A": 0.001},)")).gravity, 9.81);
  EXPECT_EQ(
      Refusal(model(R"("gravity": 9.81, "defaults": {"E": 2.1e11, "A": 0.001, "gravity": 9.81},)")),
      "gravity: given in defaults as well");
}

// A number that is not 0 but is nearer 0 than the smallest double is refused
// where it stands, as one beyond the largest is; a 0 written any way and the
// smallest doubles are read.
TEST(StructureModelTest, RefusesANumberThatWouldReadAsZero) {
  struct Tiny {
    std::string number;
    bool refused;
  };
  const std::vector<Tiny> cases = {
      {"1e-400", true},  {"-2e-324", true},    {"0.000001e-320", true},
      {"0e-400", false}, {"-0.000E+9", false}, {"5e-324", false},
  };
  for (const Tiny& c : cases) {
    const std::string text = R"({"nodes": [{"name": "A", "x": 0, "y": )" + c.number +
                             R"(}, {"name": "B", "x": 1, "y": 0}],
        "bars": [{"from": "A", "to": "B", "E": 1, "A": 1}], "loadCases": [{"name": "dead"}]})";
    const std::string column = std::to_string(text.find(c.number) + 1);
    EXPECT_EQ(Refusal(text), c.refused ? "line 1, column " + column + ": " + c.number +
                                             " is too close to zero for double precision"
                                       : "read")
        << c.number;
  }
}

// What does not fit a model is told by the reader's own path and reason as
// soon as it is read, before what stands after it (here an unknown member the
// reader would have told first), except a fault of the text itself, which is
// told wherever it stands.
TEST(StructureModelTest, RefusesTheFirstValueOfTheWrongKindAtOnce) {
  struct Misfit {
    std::string text, message;
  };
  std::string manyZeros = "[";
  for (int k = 0; k < 100000; ++k) manyZeros += k > 0 ? ",0" : "0";
  manyZeros += "]";
  const std::string brokenAtTheEnd = R"({"nodes": )" + manyZeros + R"(, "bogus": })";
  const std::vector<Misfit> cases = {
      {R"({"nodes": )" + manyZeros + R"(, "bogus": 1})", "nodes[0]: must be an object"},
      {R"({"nodes": {"A": 1}, "bogus": 1})", "nodes: must be an array"},
      {R"({"title": ["Roof"], "bogus": 1})", "title: must be a string"},
      {R"({"bogus": 1, "nodes": []})", "bogus: unknown member"},
      {R"({"nodes": [{"name": "A", "x": 0, "y": 0, "fix": ["x"]}], "bogus": 1})",
       R"(nodes[0].fix: must be "x", "y" or "xy")"},
      {R"({"nodes": [{"x": 0, "y": 0}], "bogus": 1})", "nodes[0].name: missing"},
      {TriangleWith("", R"([{"name": "ULS", "selfWeight": "yes"}], "bogus": 1)"),
       "loadCases[0].selfWeight: must be true or false"},
      {TriangleWith("", R"([{"name": "dead"}])", R"({"ULS": {"dead": 1}}, "bogus": 1)"),
       "combinations: must be an array"},
      {TriangleWith("", R"([{"name": "dead"}])", R"([{"name": "ULS", "factors": [["dead", 1]]}])"),
       "combinations[0].factors: must be an object"},
      {TriangleWith("",
                    R"([{"name": "dead", "temperature": [{"bar": {"number": 1}, "change": 1}]}])"),
       "loadCases[0].temperature[0].bar: must be a bar number from 1 to 3"},
      {"[" + manyZeros + "]", "the model must be a JSON object"},
      {brokenAtTheEnd, "line 1, column " + std::to_string(brokenAtTheEnd.size()) +
                           ": syntax error: unexpected '}'"},
      {R"({"nodes": [0], "bogus": 1e999})", "line 1, column 25: 1e999 is beyond double precision"},
  };
  for (const Misfit& c : cases) EXPECT_EQ(Refusal(c.text), c.message) << c.text.substr(0, 100);
}

// ---- a hand model ----

const char* const kRoof = R"({
  "title": "Roof",
  "defaults": {"E": 2.1e11, "A": 0.001, "density": 7850},
  "gravity": 9.8,
  "nodes": [
    {"name": "A", "x": 0, "y": 0, "fix": "xy"},
    {"name": "B", "x": 4, "y": 0, "fix": "y"},
    {"name": "C", "x": 2, "y": 3}
  ],
  "bars": [
    {"from": "C", "to": "A", "E": 7e10},
    {"from": "A", "to": "B", "alpha": 1.2e-5, "density": 2500},
    {"from": "B", "to": "C", "A": 0.002}
  ],
  "loadCases": [
    {"name": "dead", "selfWeight": true,
     "loads": [{"node": "C", "y": -10000}, {"node": "B", "x": 2000}, {"node": "C", "y": -5000}]},
    {"name": "snow", "loads": [{"node": "C", "y": -3000}],
     "temperature": [{"bar": 2, "change": 30}],
     "settlements": [{"node": "A", "y": -0.01}]}
  ],
  "combinations": [{"name": "ULS", "factors": {"snow": 1.5, "dead": 1.35}}]
})";

TEST(StructureModelTest, ReadsAHandModelNumberedByItsBars) {
  const StructureModel m = ReadStructureModel(kRoof);
  EXPECT_EQ(m.title, "Roof");
  EXPECT_EQ(m.gravity, 9.8);
  // C, A and B in the order the bars reach them.
  EXPECT_EQ(m.nodeNames, (std::vector<std::string>{"", "C", "A", "B"}));

  const BarTable& bars = m.structure.bars;
  ASSERT_EQ(bars.n, 3);
  EXPECT_EQ(bars.capacity, 13);
  EXPECT_EQ(bars.x1, (std::vector<float>{0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bars.y2, (std::vector<float>{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bars.E[1], 7e10f);
  EXPECT_EQ(bars.E[2], 2.1e11f);
  EXPECT_EQ(bars.A[3], 0.002f);
  EXPECT_EQ(m.structure.defaultE, 2.1e11f);
  EXPECT_EQ(m.structure.defaultA, 0.001f);

  // The supports and the first case's loads, summed per node and direction, as
  // a file's lists, and applied.
  const Structure& s = m.structure;
  EXPECT_EQ(s.structureState, 2);
  EXPECT_EQ(s.supports.fixedXCount, 1);
  EXPECT_EQ(s.supports.fixedXNodes, (std::vector<float>{0, 2}));
  EXPECT_EQ(s.supports.fixedYCount, 2);
  EXPECT_EQ(s.supports.fixedYNodes, (std::vector<float>{0, 2, 3}));
  EXPECT_EQ(s.loads.xLoadCount, 1);
  EXPECT_EQ(s.loads.yLoadCount, 1);
  ASSERT_EQ(s.loads.entries.size(), 3u);
  EXPECT_EQ(s.loads.entries[1].loadDirection, "y");
  EXPECT_EQ(s.loads.entries[1].loadNode, 1);
  EXPECT_EQ(s.loads.entries[1].loadValue, -15000);
  EXPECT_EQ(s.loads.entries[2].loadDirection, "x");
  EXPECT_EQ(s.loads.entries[2].loadNode, 3);
  EXPECT_EQ(s.loads.entries[2].loadValue, 2000);

  const NodeTable& nodes = m.nodes;
  ASSERT_EQ(nodes.nodeCount, 3);
  EXPECT_EQ(nodes.nodeX, (std::vector<float>{0, 2, 0, 4}));
  EXPECT_EQ(nodes.nodeY, (std::vector<float>{0, 3, 0, 0}));
  EXPECT_EQ(nodes.startNode, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(nodes.endNode, (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(nodes.freeX, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(nodes.freeY, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(nodes.loadX, (std::vector<float>{0, 0, 0, 2000}));
  EXPECT_EQ(nodes.loadY, (std::vector<float>{0, -15000, 0, 0}));

  // The doubles as written, not the floats beside them.
  EXPECT_EQ(m.values.x1, (std::vector<double>{0, 2, 0, 4}));
  EXPECT_EQ(m.values.E, (std::vector<double>{0, 7e10, 2.1e11, 2.1e11}));
  EXPECT_EQ(m.values.A, (std::vector<double>{0, 0.001, 0.001, 0.002}));
  EXPECT_EQ(m.values.loadX, (std::vector<double>{0, 0, 0, 2000}));
  EXPECT_EQ(m.values.loadY, (std::vector<double>{0, -15000, 0, 0}));
  EXPECT_EQ(m.density, (std::vector<double>{0, 7850, 2500, 7850}));
  EXPECT_EQ(m.alpha, (std::vector<double>{0, 0, 1.2e-5, 0}));

  ASSERT_EQ(m.cases.size(), 2u);
  const ModelCase& dead = m.cases[0];
  EXPECT_EQ(dead.name, "dead");
  EXPECT_TRUE(dead.selfWeight);
  ASSERT_EQ(dead.loads.size(), 3u);
  EXPECT_EQ(dead.loads[1].node, 3);
  EXPECT_EQ(dead.loads[1].x, 2000);
  EXPECT_EQ(dead.loads[2].node, 1);
  EXPECT_EQ(dead.loads[2].y, -5000);
  EXPECT_TRUE(dead.temperature.empty());
  const ModelCase& snow = m.cases[1];
  EXPECT_FALSE(snow.selfWeight);
  ASSERT_EQ(snow.loads.size(), 1u);
  EXPECT_EQ(snow.loads[0].node, 1);
  EXPECT_EQ(snow.loads[0].y, -3000);
  ASSERT_EQ(snow.temperature.size(), 1u);
  EXPECT_EQ(snow.temperature[0].bar, 2);
  EXPECT_EQ(snow.temperature[0].change, 30);
  ASSERT_EQ(snow.settlements.size(), 1u);
  EXPECT_EQ(snow.settlements[0].node, 2);
  EXPECT_FALSE(snow.settlements[0].hasX);
  EXPECT_TRUE(snow.settlements[0].hasY);
  EXPECT_EQ(snow.settlements[0].y, -0.01);

  // The factors in the order listed, by case index.
  ASSERT_EQ(m.combinations.size(), 1u);
  EXPECT_EQ(m.combinations[0].name, "ULS");
  EXPECT_EQ(m.combinations[0].factors, (std::vector<std::pair<int, double>>{{1, 1.5}, {0, 1.35}}));
}

// ---- structure files as models ----

std::vector<std::uint32_t> Bits(const std::vector<float>& values, std::size_t count) {
  std::vector<std::uint32_t> bits;
  for (std::size_t k = 0; k < count && k < values.size(); ++k) {
    bits.push_back(std::bit_cast<std::uint32_t>(values[k]));
  }
  return bits;
}

// A structure as a file gives it, numbered and with its lists applied.
struct FileModel {
  Structure structure;
  NodeTable nodes;
};

FileModel Numbered(Structure structure) {
  FileModel m{std::move(structure), {}};
  NumberNodes(m.structure.bars, CountNodes(m.structure.bars), m.nodes);
  ApplySupportsAndLoads(m.structure, m.nodes);
  return m;
}

// The structure's model read back: the same floats bit for bit, the same node
// table, its numbers in double as written, one case.
void ExpectReadBack(const FileModel& file, const std::string& name) {
  SCOPED_TRACE(name);
  const StructureModel m = ReadStructureModel(StructureModelText(file.structure, file.nodes));
  const BarTable& in = file.structure.bars;
  const BarTable& out = m.structure.bars;
  ASSERT_EQ(out.n, in.n);
  const std::size_t slots = static_cast<std::size_t>(in.n) + 1;
  EXPECT_EQ(Bits(out.x1, slots), Bits(in.x1, slots));
  EXPECT_EQ(Bits(out.y1, slots), Bits(in.y1, slots));
  EXPECT_EQ(Bits(out.x2, slots), Bits(in.x2, slots));
  EXPECT_EQ(Bits(out.y2, slots), Bits(in.y2, slots));
  EXPECT_EQ(Bits(out.E, slots), Bits(in.E, slots));
  EXPECT_EQ(Bits(out.A, slots), Bits(in.A, slots));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(m.structure.defaultE),
            std::bit_cast<std::uint32_t>(file.structure.defaultE));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(m.structure.defaultA),
            std::bit_cast<std::uint32_t>(file.structure.defaultA));

  const NodeTable& a = file.nodes;
  const NodeTable& b = m.nodes;
  ASSERT_EQ(b.nodeCount, a.nodeCount);
  const std::size_t nodeSlots = static_cast<std::size_t>(a.nodeCount) + 1;
  EXPECT_EQ(Bits(b.nodeX, nodeSlots), Bits(a.nodeX, nodeSlots));
  EXPECT_EQ(Bits(b.nodeY, nodeSlots), Bits(a.nodeY, nodeSlots));
  EXPECT_EQ(b.startNode, a.startNode);
  EXPECT_EQ(b.endNode, a.endNode);
  EXPECT_EQ(b.freeX, a.freeX);
  EXPECT_EQ(b.freeY, a.freeY);
  EXPECT_EQ(b.loadX, a.loadX);
  EXPECT_EQ(b.loadY, a.loadY);

  for (int i = 1; i <= in.n; ++i) {
    EXPECT_EQ(m.values.x1[i], WrittenValue(in.x1[i])) << "bar " << i;
    EXPECT_EQ(m.values.y1[i], WrittenValue(in.y1[i])) << "bar " << i;
    EXPECT_EQ(m.values.x2[i], WrittenValue(in.x2[i])) << "bar " << i;
    EXPECT_EQ(m.values.y2[i], WrittenValue(in.y2[i])) << "bar " << i;
    EXPECT_EQ(m.values.E[i], WrittenValue(in.E[i])) << "bar " << i;
    EXPECT_EQ(m.values.A[i], WrittenValue(in.A[i])) << "bar " << i;
  }
  for (int q = 1; q <= a.nodeCount; ++q) {
    EXPECT_EQ(m.values.loadX[q], WrittenValue(a.loadX[q])) << "node " << q;
    EXPECT_EQ(m.values.loadY[q], WrittenValue(a.loadY[q])) << "node " << q;
  }
  ASSERT_EQ(m.cases.size(), 1u);
  EXPECT_EQ(m.cases[0].name, "file");
  EXPECT_TRUE(m.combinations.empty());
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(StructureModelTest, EveryExampleReadsBackToTheSameFloats) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TRUSS_SOURCE_DIR "/examples")) {
    if (entry.path().extension() != ".kce") continue;
    ++examples;
    ExpectReadBack(Numbered(ReadStructure(FileText(entry.path()))), entry.path().string());
  }
  EXPECT_GE(examples, 4);
}

// Floats whose shortest texts are long, tiny or huge, and -0.
TEST(StructureModelTest, AwkwardFloatsReadBackBitForBit) {
  Structure s;
  BarTable& bars = s.bars;
  bars.n = 3;
  bars.Create(13);
  const float x[] = {-0.0f, 0.1f, FLT_MAX};  // 3.4028235e+38 is beyond it
  const float y[] = {0.0f, 1.0000001f, -FLT_TRUE_MIN};
  const float E[] = {2.1e11f, -3.5e-20f, 16777216.0f};
  const float A[] = {0.001f, 7.038531e-26f, 1e-10f};
  for (int i = 1; i <= 3; ++i) {
    bars.x1[i] = x[i - 1];
    bars.y1[i] = y[i - 1];
    bars.x2[i] = x[i % 3];
    bars.y2[i] = y[i % 3];
    bars.E[i] = E[i - 1];
    bars.A[i] = A[i - 1];
  }
  s.defaultE = 1.17549435e-38f;
  s.defaultA = 123456.79f;
  s.structureState = 1;
  s.supports.fixedXCount = 1;
  s.supports.fixedXNodes = {0, 1};
  s.supports.fixedYCount = 1;
  s.supports.fixedYNodes = {0, 3};
  s.loads.xLoadCount = 1;
  s.loads.yLoadCount = 1;
  s.loads.entries = {{}, {"x", 2, -7.038531e-26f}, {"y", 2, -FLT_MAX}};
  ExpectReadBack(Numbered(s), "awkward floats");
}

// The float of a number is the one nearest to its text, not to the double
// nearest to it: 7.038531e-26 through a double misses its float, and so does a
// whole number between two doubles.
TEST(StructureModelTest, ReadsEachFloatNearestToItsText) {
  const StructureModel m = ReadStructureModel(R"({
    "nodes": [{"name": "A", "x": 7.038531e-26, "y": 9007199791611905}, {"name": "B", "x": 1, "y": 0}],
    "bars": [{"from": "A", "to": "B", "E": -7.038531e-26, "A": 1}],
    "loadCases": [{"name": "dead", "loads": [{"node": "B", "x": 7.038531e-26}]}]})");
  EXPECT_EQ(m.structure.bars.x1[1], 7.038531e-26f);
  EXPECT_EQ(m.structure.bars.y1[1], 9007200328482816.0f);  // 2^53 + 2^30
  EXPECT_EQ(m.structure.bars.E[1], -7.038531e-26f);
  EXPECT_EQ(m.nodes.loadX[2], 7.038531e-26f);
  EXPECT_EQ(m.values.x1[1], 7.038531e-26);
  EXPECT_EQ(m.values.y1[1], 9007199791611904.0);  // the double nearest
}

TEST(StructureModelTest, WritesAStructureFileAsAModel) {
  const FileModel file =
      Numbered(ReadStructure(FileText(TRUSS_SOURCE_DIR "/examples/bracket.kce")));
  EXPECT_EQ(StructureModelText(file.structure, file.nodes), R"({
  "defaults": {"E": 2.1e+11, "A": 0.001},
  "nodes": [
    {"name": "1", "x": 0, "y": 0, "fix": "xy"},
    {"name": "2", "x": 3, "y": 0},
    {"name": "3", "x": 0, "y": 2, "fix": "xy"}
  ],
  "bars": [
    {"from": "1", "to": "2", "E": 2.1e+11, "A": 0.001},
    {"from": "3", "to": "2", "E": 2.1e+11, "A": 0.001}
  ],
  "loadCases": [
    {
      "name": "file",
      "loads": [
        {"node": "2", "y": -10000}
      ]
    }
  ]
}
)");
}

}  // namespace
}  // namespace truss
