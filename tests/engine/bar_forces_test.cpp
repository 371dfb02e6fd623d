// The residual ||K u - f|| / ||f|| of a double solve, through the one model
// solve: finite for every finite solution, however large or small its numbers.

#include "engine/bar_forces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/model_solve.h"

namespace truss {
namespace {

// A triangle of 4 m span and 2 m rise (pin A, roller B, apex C) with E and the
// loads times `stiffness` and `load`.
std::string Triangle(double stiffness, double load) {
  nlohmann::json m = nlohmann::json::parse(R"({"defaults": {"E": 2.1e11, "A": 0.001},
    "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, {"name": "B", "x": 4, "y": 0, "fix": "y"},
              {"name": "C", "x": 2, "y": 2}],
    "bars": [{"from": "A", "to": "B"}, {"from": "B", "to": "C"}, {"from": "C", "to": "A"}],
    "loadCases": [{"name": "push", "loads": [{"node": "C", "y": -1000}]}]})");
  m["defaults"]["E"] = 2.1e11 * stiffness;
  m["loadCases"][0]["loads"][0]["y"] = -1000 * load;
  return m.dump();
}

// Scaled by powers of two, the loads and results are the same numbers but for
// their exponents, and so is every term of the residual: the residual is the
// unscaled one's, also where the squares of its terms overflow (loads near
// 1E+200) or lose their digits (loads near 1E-200).
TEST(Residual, IsTheSameForLoadsAndStiffnessScaledByPowersOfTwo) {
  const Outcome unit = SolveInput(Triangle(1, 1), InputKind::Json, Precision::Double);
  ASSERT_TRUE(unit.Solved()) << unit.failure.message;
  const double expected = unit.results[0].report.residual;
  ASSERT_GT(expected, 0);  // a rounding residual, not an exact solve
  ASSERT_LT(expected, 1e-14);
  struct Case {
    const char* what;
    double stiffness, load;
  };
  const Case cases[] = {
      {"loads near 1E+200", 1, std::ldexp(1.0, 660)},
      {"loads near 1E+200 on E near 1E+37", std::ldexp(1.0, 88), std::ldexp(1.0, 700)},
      {"loads near 1E-200", 1, std::ldexp(1.0, -700)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome scaled =
        SolveInput(Triangle(c.stiffness, c.load), InputKind::Json, Precision::Double);
    ASSERT_TRUE(scaled.Solved()) << scaled.failure.message;
    EXPECT_NEAR(scaled.results[0].report.residual, expected, 1e-12 * expected);
    EXPECT_EQ(scaled.results[0].report.bars[1].force,
              unit.results[0].report.bars[1].force * c.load);
  }
}

}  // namespace
}  // namespace truss
