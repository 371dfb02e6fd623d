// Element geometry and stiffness against the closed form k * [c^2, cs; cs, s^2];
// rigid-body motions of a bar at any angle giving no end forces; a bar turned to
// any angle keeping its axial stiffness E * A / L, its matrix T^T k T.

#include "engine/element_matrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/truss_models.h"

namespace truss {
namespace {

using testing::BarEnds;
using testing::BarTableOf;

::testing::AssertionResult Near(const std::string& what, double expected, double actual,
                                double tolerance) {
  if (std::fabs(expected - actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": expected " << expected << ", actual " << actual
                                       << " (tolerance " << tolerance << ")";
}

struct GeometryCase {
  std::string name;
  BarEnds bar;
  double length, cosine, sine;
};

TEST(ElementMatrices, GeometryAndStiffnessFollowTheClosedForm) {
  const std::vector<GeometryCase> cases = {
      {"3-4-5 bar", {0, 0, 3, 4}, 5, .6, .8},
      {"3-4-5 bar entered from its top end", {3, 4, 0, 0}, 5, .6, .8},
      {"falling bar", {-1, 2, 3, -1}, 5, .8, -.6},
      {"falling bar entered right to left", {3, -1, -1, 2}, 5, .8, -.6},
      {"horizontal left to right", {0, 0, 2, 0}, 2, 1, 0},
      {"horizontal right to left", {2, 0, 0, 0}, 2, 1, 0},
      {"vertical upwards", {1, 0, 1, 3}, 3, 0, 1},
      {"vertical downwards", {1, 3, 1, 0}, 3, 0, -1},
      {"steel tube",
       {0.5f, 0.25f, 4.75f, 2.5f, 2.0E+11f, 3.2E-4f},
       std::hypot(4.25, 2.25),
       4.25 / std::hypot(4.25, 2.25),
       2.25 / std::hypot(4.25, 2.25)},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BarTable bars = BarTableOf({c.bar});
    ElementTable elements;
    BuildElementMatrices(bars, elements);

    EXPECT_TRUE(Near("length", c.length, elements.barLength[1], 1E-6 * c.length));
    EXPECT_TRUE(Near("cosine", c.cosine, elements.cosine[1], 1E-7));
    EXPECT_TRUE(Near("sine", c.sine, elements.sine[1], 1E-7));
    EXPECT_GE(elements.cosine[1], 0.0) << "every bar points to the right or straight up/down";

    const auto& T = elements.transform[1];
    const double transform[3][5] = {{}, {0, c.cosine, c.sine, 0, 0}, {0, 0, 0, c.cosine, c.sine}};
    for (int r = 1; r <= 2; ++r) {
      for (int col = 1; col <= 4; ++col) {
        EXPECT_TRUE(Near("transform(" + std::to_string(r) + "," + std::to_string(col) + ")",
                         transform[r][col], T[r][col], 1E-7));
        EXPECT_EQ(elements.transformT[1][col][r], T[r][col]);
      }
    }

    const double k = double(c.bar.E) * c.bar.A / c.length;
    const double cc = c.cosine, ss = c.sine;
    const double pattern[4][4] = {{cc * cc, cc * ss, -cc * cc, -cc * ss},
                                  {cc * ss, ss * ss, -cc * ss, -ss * ss},
                                  {-cc * cc, -cc * ss, cc * cc, cc * ss},
                                  {-cc * ss, -ss * ss, cc * ss, ss * ss}};
    const auto& K = elements.elementStiffness[1];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        const std::string entry = "K(" + std::to_string(a) + "," + std::to_string(b) + ")";
        EXPECT_TRUE(Near(entry, k * pattern[a - 1][b - 1], K[a][b], 1E-6 * k));
        // Each entry is its own chain of roundings, so the mirror agrees to them.
        EXPECT_TRUE(Near(entry + " against its mirror", K[b][a], K[a][b], 0x1p-22 * k));
      }
    }
  }
}

TEST(ElementMatrices, TheThreeFourFiveBar) {
  const BarTable bars = BarTableOf({{0, 0, 3, 4, 2.1E+11f, 1}});
  ElementTable elements;
  BuildElementMatrices(bars, elements);
  EXPECT_EQ(elements.barLength[1], 5.0f);
  // E*A/L = 4.2E+10 is the axial stiffness seen through transformTK: k*c at (1,1).
  EXPECT_TRUE(
      Near("transformTK(1,1)", 4.2E+10 * .6, elements.transformTK[1][1][1], 4.2E+10 * 1E-6));
  EXPECT_TRUE(
      Near("transformTK(1,2)", -4.2E+10 * .6, elements.transformTK[1][1][2], 4.2E+10 * 1E-6));
  EXPECT_TRUE(Near("K(1,1)", 1.512E+10, elements.elementStiffness[1][1][1], 1.512E+10 * 1E-6));
  EXPECT_TRUE(Near("K(1,2)", 2.016E+10, elements.elementStiffness[1][1][2], 2.016E+10 * 1E-6));
}

TEST(ElementMatrices, ReversedBarsHaveIdenticalStiffnessAndTransform) {
  const std::vector<BarEnds> bars = {{0, 0, 3, 4},
                                     {2.5f, -1, -7, 3.25f, 7E+10f, 2.5E-3f},
                                     {0, 0, 5, 0},
                                     {1, 1, 1, -4},
                                     {-3, 0.125f, 9, 0.125f}};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    BarEnds reversed = bars[i];
    std::swap(reversed.x1, reversed.x2);
    std::swap(reversed.y1, reversed.y2);
    ElementTable elements;
    BuildElementMatrices(BarTableOf({bars[i], reversed}), elements);
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(elements.elementStiffness[1][a][b], elements.elementStiffness[2][a][b])
            << "bar " << i << " K(" << a << "," << b << ")";
      }
    }
    // Only a horizontal bar is flipped by the orientation rule; a vertical one keeps
    // its direction, so its transform changes sign.
    const bool vertical = bars[i].x1 == bars[i].x2;
    EXPECT_EQ(elements.cosine[1], elements.cosine[2]) << "bar " << i;
    EXPECT_EQ(elements.sine[1], vertical ? -elements.sine[2] : elements.sine[2]) << "bar " << i;
  }
}

TEST(ElementMatrices, SlotZeroRowZeroAndColumnZeroStayZero) {
  ElementTable elements;
  BuildElementMatrices(BarTableOf({{0, 0, 3, 4}, {3, 4, 6, 0, 1E+9f, 2}, {6, 0, 0, 0}}), elements);
  ASSERT_EQ(elements.barLength.size(), 4u);
  EXPECT_EQ(elements.barLength[0], 0.0f);
  EXPECT_EQ(elements.cosine[0], 0.0);
  EXPECT_EQ(elements.sine[0], 0.0);
  for (int i = 0; i <= 3; ++i) {
    for (int a = 0; a <= 4; ++a) {
      for (int b = 0; b <= 4; ++b) {
        if (i != 0 && a != 0 && b != 0) continue;
        EXPECT_EQ(elements.elementStiffness[i][a][b], 0.0f) << i << a << b;
        if (b <= 2) {
          EXPECT_EQ(elements.transformTK[i][a][b], 0.0f) << i << a << b;
          EXPECT_EQ(elements.transformT[i][a][b], 0.0f) << i << a << b;
        }
        if (a <= 2) {
          EXPECT_EQ(elements.transform[i][a][b], 0.0f) << i << a << b;
        }
      }
    }
  }
}

// ---- bars turned to any angle ----

// The angles (degrees from the x axis) the bars are turned to: every quadrant,
// the axes and just off them, both end orders of the same line.
const double kAngles[] = {0,   0.001, 5,   30,  45,      60,  85,  89.999,  90,   90.001,
                          95,  120,   135, 150, 179.999, 180, 185, 210,     225,  240,
                          265, 270,   275, 300, 315,     330, 355, 359.999, 17.3, 203.7};

// A bar of stiffness E * A / L of a few kinds.
struct BarKind {
  const char* name;
  float length, E, A;
};
const BarKind kKinds[] = {
    {"steel 2.5 m", 2.5f, 2.1E+11f, 1E-3f},
    {"aluminium 0.75 m", 0.75f, 7E+10f, 2.5E-4f},
    {"long tie 12 m", 12, 2.1E+11f, 0.01f},
};

// The bar from (1.25, 0.5) at `degrees` to the x axis, as the program holds it:
// its end coordinates are floats.
BarEnds Turned(const BarKind& kind, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  const float x1 = 1.25f, y1 = 0.5f;
  return {x1,
          y1,
          static_cast<float>(x1 + kind.length * std::cos(radians)),
          static_cast<float>(y1 + kind.length * std::sin(radians)),
          kind.E,
          kind.A};
}

// The geometry of the stored bar in double: its length, the direction from end 1
// to end 2 and k = E * A / L.
struct Geometry {
  double length, c, s, k;
};
Geometry GeometryOf(const BarEnds& bar) {
  const double dx = double(bar.x2) - bar.x1, dy = double(bar.y2) - bar.y1;
  const double length = std::hypot(dx, dy);
  return {length, dx / length, dy / length, double(bar.E) * bar.A / length};
}

std::string CaseName(const BarKind& kind, double degrees) {
  char angle[32];
  std::snprintf(angle, sizeof angle, "%g", degrees);
  return std::string(kind.name) + " at " + angle + " degrees";
}

// K * u, in the element order x1, y1, x2, y2.
std::vector<double> EndForces(const ElementTable::Matrix4x4& K, const std::vector<double>& u) {
  std::vector<double> f(4, 0.0);
  for (int a = 1; a <= 4; ++a) {
    for (int b = 1; b <= 4; ++b) f[a - 1] += double(K[a][b]) * u[b - 1];
  }
  return f;
}

// A motion that moves the bar without straining it gives no end forces: each of
// K * u at most this fraction of k * max|u|.  The entries of K are floats, each
// a few units of 2^-24 of k from the exact value; a wrong sign, a swapped
// cosine and sine or a missing term is of the order of 1.
constexpr double kRigidRelative = 1E-6;

TEST(ElementMatrices, RigidBodyMotionsOfABarGiveNoEndForces) {
  // Translations by a few millimetres, and small rotations (the linear motion
  // u = w x r, with w = 1E-3 rad, of the small-displacement theory) about either
  // end, the middle and a point off the bar.
  struct Motion {
    const char* name;
    double tx, ty;  // translation
    double w;       // rotation
    double centre;  // along the bar from end 1, in lengths
    double aside;   // off the bar, in lengths
  };
  const Motion motions[] = {
      {"translation in x", 2E-3, 0, 0, 0, 0},
      {"translation in y", 0, -3E-3, 0, 0, 0},
      {"translation (1, 2.5) mm", 1E-3, 2.5E-3, 0, 0, 0},
      {"rotation about end 1", 0, 0, 1E-3, 0, 0},
      {"rotation about end 2", 0, 0, -1E-3, 1, 0},
      {"rotation about the middle", 0, 0, 1E-3, 0.5, 0},
      {"rotation about a point beside the bar", 0, 0, 1E-3, 0.3, 0.8},
      {"translation and rotation", 1E-3, -1E-3, 1E-3, 0.5, -0.5},
  };
  for (const BarKind& kind : kKinds) {
    for (const double degrees : kAngles) {
      const BarEnds bar = Turned(kind, degrees);
      const Geometry g = GeometryOf(bar);
      ElementTable elements;
      BuildElementMatrices(BarTableOf({bar}), elements);
      for (const Motion& m : motions) {
        const double xc = bar.x1 + m.centre * (bar.x2 - bar.x1) - m.aside * (bar.y2 - bar.y1);
        const double yc = bar.y1 + m.centre * (bar.y2 - bar.y1) + m.aside * (bar.x2 - bar.x1);
        const std::vector<double> u = {m.tx - m.w * (bar.y1 - yc), m.ty + m.w * (bar.x1 - xc),
                                       m.tx - m.w * (bar.y2 - yc), m.ty + m.w * (bar.x2 - xc)};
        double largest = 0;
        for (double v : u) largest = std::max(largest, std::abs(v));
        const double limit = kRigidRelative * g.k * largest;
        const std::vector<double> f = EndForces(elements.elementStiffness[1], u);
        for (std::size_t a = 0; a < 4; ++a) {
          EXPECT_TRUE(
              Near(CaseName(kind, degrees) + ", " + m.name + ": end force " + std::to_string(a + 1),
                   0, f[a], limit));
        }
      }
    }
  }
}

// Turned to any angle, a bar is as stiff along itself: u^T K u of a stretch by
// delta is E A / L delta^2, and K is T^T k T with T = [c s 0 0; 0 0 c s] of the
// bar's direction and k = E A / L [1 -1; -1 1], to this fraction of k.
constexpr double kAxialRelative = 1E-6;

TEST(ElementMatrices, ATurnedBarKeepsItsAxialStiffness) {
  for (const BarKind& kind : kKinds) {
    for (const double degrees : kAngles) {
      const std::string name = CaseName(kind, degrees);
      const BarEnds bar = Turned(kind, degrees);
      const Geometry g = GeometryOf(bar);
      ElementTable elements;
      BuildElementMatrices(BarTableOf({bar}), elements);
      const auto& K = elements.elementStiffness[1];

      // A stretch by delta = L / 1000: end 2 moved along the bar, or both ends
      // moved apart by half of it each.
      const double delta = g.length * 1E-3;
      const double energy = g.k * delta * delta;
      const std::vector<std::vector<double>> stretches = {
          {0, 0, delta * g.c, delta * g.s},
          {-delta * g.c / 2, -delta * g.s / 2, delta * g.c / 2, delta * g.s / 2}};
      for (std::size_t i = 0; i < stretches.size(); ++i) {
        const std::vector<double>& u = stretches[i];
        const std::vector<double> f = EndForces(K, u);
        double uKu = 0;
        for (std::size_t a = 0; a < 4; ++a) uKu += u[a] * f[a];
        EXPECT_TRUE(Near(name + (i == 0 ? ", end 2 stretched" : ", both ends stretched") +
                             ": u^T K u against E A / L delta^2",
                         energy, uKu, kAxialRelative * energy));
      }

      const double T[2][4] = {{g.c, g.s, 0, 0}, {0, 0, g.c, g.s}};
      const double local[2][2] = {{g.k, -g.k}, {-g.k, g.k}};
      for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
          double expected = 0;
          for (int p = 0; p < 2; ++p) {
            for (int q = 0; q < 2; ++q) expected += T[p][a] * local[p][q] * T[q][b];
          }
          EXPECT_TRUE(Near(name + ": K(" + std::to_string(a + 1) + "," + std::to_string(b + 1) +
                               ") against T^T k T",
                           expected, K[a + 1][b + 1], kAxialRelative * g.k));
        }
      }
    }
  }
}

TEST(ElementMatrices, ArithmeticFaultsStopTheStage) {
  struct Case {
    std::string name;
    BarEnds bar;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"zero length", {1, 2, 1, 2}, "Division by zero"},
      {"stiffness beyond single precision", {0, 0, 1E-30f, 0, 2.1E+11f, 1E+10f}, "Overflow"},
      {"length beyond single precision", {-3E+38f, 0, 3E+38f, 0}, "Overflow"},
  };
  for (const Case& c : cases) {
    ElementTable elements;
    try {
      BuildElementMatrices(BarTableOf({{0, 0, 1, 1}, c.bar}), elements);
      ADD_FAILURE() << c.name << ": expected the fault " << c.message;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace truss
