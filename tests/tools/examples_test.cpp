// The example structures of examples/ solved by truss-solve and checked against
// values worked out independently of the program, by hand, as noted per case.
// All examples use steel, E = 2.1E+11 Pa, and A = .001 m^2, so EA = 2.1E+08 N.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

struct Expected {
  int node;
  const char* field;  // "ux", "uy", "rx", "ry"
  double value;
};

struct Example {
  const char* file;
  const char* source;          // where the reference values come from
  std::vector<double> forces;  // bar 1..n, tension positive
  std::vector<Expected> nodeValues;
};

nlohmann::json SolveJson(const std::string& file) {
  const std::string command = std::string(TRUSS_BINARY_DIR) + "/truss-solve --format json " +
                              TRUSS_SOURCE_DIR + "/examples/" + file;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return nlohmann::json::parse(out, nullptr, false);
}

const double kSqrt5 = std::sqrt(5.0);
const double kSqrt13 = std::sqrt(13.0);

// Three-bar system: the vertical bar of length 4 and two bars inclined at cos = 4/5
// to the vertical (length 5), all with the same EA, joined at the loaded node.
// Compatibility (each inclined bar lengthens by delta * cos) with Hooke's law gives
// the textbook result (e.g. S. Timoshenko, Strength of Materials, vol. I, the
// statically indeterminate three-bar system): F_vertical = P / (1 + 2 cos^3),
// F_inclined = F_vertical cos^2, delta = F_vertical L_vertical / EA.
const double kThreeBarVertical = 30000 / (1 + 2 * 0.512);

const std::vector<Example> kExamples = {
    {"bracket.kce",
     "method of joints at the tip: 2/sqrt13 F_BC = P, F_AC = -3/sqrt13 F_BC; tip deflection "
     "by virtual work, sum F^2 L / (P EA)",
     {-15000, 5000 * kSqrt13},
     {{2, "ux", -15000 * 3 / 2.1e8},
      {2, "uy", -(15000.0 * 15000 * 3 + 25e6 * 13 * kSqrt13) / (10000 * 2.1e8)},
      {1, "ry", 0},
      {3, "ry", 10000},
      {3, "rx", -15000},
      {1, "rx", 15000}}},
    {"warren.kce",
     "method of joints, three-panel Warren truss, 10 kN at the two inner bottom joints",
     {20000.0 / 3, 40000.0 / 3, 20000.0 / 3, -10000 * kSqrt13 / 3, 10000 * kSqrt13 / 3, 0, 0,
      10000 * kSqrt13 / 3, -10000 * kSqrt13 / 3, -40000.0 / 3, -40000.0 / 3},
     {{1, "ry", 10000}, {4, "ry", 10000}, {1, "rx", 0}}},
    {"howe.kce",
     "method of joints, four-panel Howe roof truss (pitch 1:2), 10 kN at each top joint",
     {30000, 30000, 30000, 30000, -15000 * kSqrt5, -10000 * kSqrt5, -10000 * kSqrt5,
      -15000 * kSqrt5, 0, 10000, 0, -5000 * kSqrt5, -5000 * kSqrt5},
     {{1, "ry", 15000}, {5, "ry", 15000}}},
    {"three-bar.kce",
     "statically indeterminate three-bar system, compatibility and Hooke's law",
     {kThreeBarVertical * 0.64, kThreeBarVertical, kThreeBarVertical * 0.64},
     {{2, "uy", -kThreeBarVertical * 4 / 2.1e8}, {2, "ux", 0}}},
};

TEST(Examples, ForcesAndDisplacementsMatchHandCalculations) {
  for (const Example& example : kExamples) {
    SCOPED_TRACE(std::string(example.file) + ": " + example.source);
    const nlohmann::json result = SolveJson(example.file);
    ASSERT_TRUE(result.is_object() && result.contains("bars")) << result.dump();
    const auto& bars = result["bars"];
    ASSERT_EQ(bars.size(), example.forces.size());

    double largest = 0;
    for (double f : example.forces) largest = std::max(largest, std::abs(f));
    for (std::size_t i = 0; i < example.forces.size(); ++i) {
      const double actual = bars[i]["force"].get<double>();
      EXPECT_NEAR(actual, example.forces[i], 1e-4 * largest)
          << "bar " << i + 1 << ": expected " << example.forces[i] << ", got " << actual;
    }
    double largestU = 0;
    for (const Expected& e : example.nodeValues)
      if (e.field[0] == 'u') largestU = std::max(largestU, std::abs(e.value));
    for (const Expected& e : example.nodeValues) {
      const auto& node = result["nodes"][e.node - 1];
      ASSERT_EQ(node["node"].get<int>(), e.node);
      const double actual = node[e.field].get<double>();
      const double scale = e.field[0] == 'u' ? largestU : largest;
      EXPECT_NEAR(actual, e.value, 1e-4 * scale)
          << "node " << e.node << " " << e.field << ": expected " << e.value << ", got " << actual;
    }
  }
}

}  // namespace
