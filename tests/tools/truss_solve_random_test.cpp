// truss-solve in the program's own single-precision arithmetic on many random
// triangulated trusses (random bar order and end order, a pin and a roller, loads
// in x and y): its forces, displacements and reactions agree with a dense
// double-precision stiffness solution written in the tests, to single-precision
// accuracy, and the reactions balance the loads.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/play.h"
#include "support/reference_solution.h"
#include "support/truss_models.h"

namespace truss::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// truss-solve --format json on `file`; its standard output, or empty on failure.
json SolveJson(const fs::path& file, const fs::path& out) {
  const std::string command = std::string("'") + TRUSS_BINARY_DIR +
                              "/truss-solve' --format json '" + file.string() + "' >'" +
                              out.string() + "' 2>/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return json();
  return json::parse(ReadFile(out));
}

double Largest(const std::vector<double>& values) {
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::abs(v));
  return largest;
}

TEST(TrussSolveRandom, SingleSolveAgreesWithADoubleReferenceAndReactionsBalance) {
  const TestFolder dir("truss_solve_random");
  std::mt19937 random(1226);
  // Agreement relative to the largest value of its kind: single-precision
  // elimination on trusses of up to 15 nodes (seen: up to about 2E-5).
  constexpr double kTolerance = 1E-4;
  for (int trial = 0; trial < 40; ++trial) {
    const int points = 3 + trial % 13;
    SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(points) + " points");
    const Truss truss = RandomRigidTruss(random, points);
    const TrussTables t = MakeTables(truss);
    const ReferenceSolution ref = ReferenceSolve(t);
    const NodeTable& nodes = t.nodes;
    const int nodeCount = nodes.nodeCount;

    // The reference reactions: at each node the bars' pull on it, tension
    // positive along the bar away from the node, plus load and reaction, is 0.
    std::vector<double> rx(nodeCount + 1, 0), ry(nodeCount + 1, 0);
    for (int i = 1; i <= t.bars.n; ++i) {
      const int a = nodes.startNode[i], b = nodes.endNode[i];
      const double dx = double(nodes.nodeX[b]) - nodes.nodeX[a];
      const double dy = double(nodes.nodeY[b]) - nodes.nodeY[a];
      const double length = std::hypot(dx, dy);
      const double fx = ref.force[i] * dx / length, fy = ref.force[i] * dy / length;
      rx[a] -= fx, ry[a] -= fy, rx[b] += fx, ry[b] += fy;
    }
    for (int q = 1; q <= nodeCount; ++q) {
      rx[q] -= nodes.loadX[q];
      ry[q] -= nodes.loadY[q];
    }

    std::ofstream(dir / "random.kce", std::ios::binary) << StructureFileFor(truss);
    const json r = SolveJson(dir / "random.kce", dir / "out.json");
    ASSERT_TRUE(r.is_object()) << "truss-solve failed";
    ASSERT_EQ(r["nodes"].size(), static_cast<std::size_t>(nodeCount));
    ASSERT_EQ(r["bars"].size(), static_cast<std::size_t>(t.bars.n));

    const double force = Largest(ref.force);
    std::vector<double> all = ref.ux;
    all.insert(all.end(), ref.uy.begin(), ref.uy.end());
    const double displacement = Largest(all);
    all = rx;
    all.insert(all.end(), ry.begin(), ry.end());
    const double reaction = Largest(all);
    ASSERT_GT(reaction, 0);

    for (int i = 1; i <= t.bars.n; ++i) {
      const double got = r["bars"][i - 1]["force"].get<double>();
      EXPECT_LE(std::abs(got - ref.force[i]), kTolerance * force)
          << "bar " << i << ": " << got << " against " << ref.force[i];
    }
    double sumX = 0, sumY = 0, moment = 0, loadScale = 0;
    for (int q = 1; q <= nodeCount; ++q) {
      const json& n = r["nodes"][q - 1];
      const double x = nodes.nodeX[q], y = nodes.nodeY[q];
      EXPECT_LE(std::abs(n["ux"].get<double>() - ref.ux[q]), kTolerance * displacement)
          << "node " << q << " ux";
      EXPECT_LE(std::abs(n["uy"].get<double>() - ref.uy[q]), kTolerance * displacement)
          << "node " << q << " uy";
      const double gotRx = n["rx"].get<double>(), gotRy = n["ry"].get<double>();
      EXPECT_LE(std::abs(gotRx - rx[q]), kTolerance * reaction) << "node " << q << " rx";
      EXPECT_LE(std::abs(gotRy - ry[q]), kTolerance * reaction) << "node " << q << " ry";
      if (nodes.freeX[q] == 1) {
        EXPECT_EQ(gotRx, 0) << "node " << q << " is free in x";
      }
      if (nodes.freeY[q] == 1) {
        EXPECT_EQ(gotRy, 0) << "node " << q << " is free in y";
      }
      // Loads and reactions together: no resultant force and no moment.
      const double fx = gotRx + nodes.loadX[q], fy = gotRy + nodes.loadY[q];
      sumX += fx;
      sumY += fy;
      moment += x * fy - y * fx;
      loadScale = std::max({loadScale, std::abs(double(nodes.loadX[q])),
                            std::abs(double(nodes.loadY[q])), std::abs(gotRx), std::abs(gotRy)});
    }
    EXPECT_LE(std::abs(sumX), kTolerance * loadScale);
    EXPECT_LE(std::abs(sumY), kTolerance * loadScale);
    double size = 0;
    for (int q = 1; q <= nodeCount; ++q) {
      size = std::max({size, std::abs(double(nodes.nodeX[q])), std::abs(double(nodes.nodeY[q]))});
    }
    EXPECT_LE(std::abs(moment), kTolerance * loadScale * size);
  }
}

}  // namespace
}  // namespace truss::testing
