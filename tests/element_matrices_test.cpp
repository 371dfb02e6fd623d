// Element geometry and stiffness against the closed form k * [c^2, cs; cs, s^2].

#include "engine/element_matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fault.h"
#include "support/engine_fixture.h"

namespace truss {
namespace {

using testing::MakeBarTable;
using testing::TrussBar;

::testing::AssertionResult Near(const std::string& what, double expected, double actual,
                                double tolerance) {
  // An absolute comparison, limit included, so expected values of 0 work too. A NaN makes the test
  // false and is reported as a failure.
  if (std::fabs(expected - actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": expected " << expected << ", actual " << actual
                                       << " (tolerance " << tolerance << ")";
}

// The cosine and sine expected are those after the bar has been oriented, not those of the ends as
// entered: the bar from (3, -1) to (-1, 2) runs 4 left and 3 up, yet is listed with .8 and -.6.
struct GeometryCase {
  std::string name;
  TrussBar bar;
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
    // The only bar lands in slot 1, because slot 0 of each table is unused.
    const BarTable bars = MakeBarTable({c.bar});
    ElementTable elements;
    BuildElementMatrices(bars, elements);

    EXPECT_TRUE(Near("length", c.length, elements.barLength[1], 1E-6 * c.length));
    EXPECT_TRUE(Near("cosine", c.cosine, elements.cosine[1], 1E-7));
    EXPECT_TRUE(Near("sine", c.sine, elements.sine[1], 1E-7));
    EXPECT_GE(elements.cosine[1], 0.0) << "every bar points to the right or straight up/down";

    const auto& T = elements.transform[1];
    // Row 1 projects the first end's x and y on the bar axis, row 2 the second end's. Row 0 and
    // column 0 are padding, so the indices match the 1-based table.
    const double transform[3][5] = {{}, {0, c.cosine, c.sine, 0, 0}, {0, 0, 0, c.cosine, c.sine}};
    for (int r = 1; r <= 2; ++r) {
      for (int col = 1; col <= 4; ++col) {
        EXPECT_TRUE(Near("transform(" + std::to_string(r) + "," + std::to_string(col) + ")",
                         transform[r][col], T[r][col], 1E-7));
        // The transpose must hold the very same floats, so no tolerance is allowed here.
        EXPECT_EQ(elements.transformT[1][col][r], T[r][col]);
      }
    }

    // E is widened before the multiplication, so the reference value is not rounded to single
    // precision. For the steel tube E * A is 6.4E+7 and k about 1.33E+7.
    const double k = double(c.bar.E) * c.bar.A / c.length;
    const double cc = c.cosine, ss = c.sine;
    // Rows and columns run x1, y1, x2, y2. This array is 0-based, hence the a - 1 and b - 1 below.
    const double pattern[4][4] = {{cc * cc, cc * ss, -cc * cc, -cc * ss},
                                  {cc * ss, ss * ss, -cc * ss, -ss * ss},
                                  {-cc * cc, -cc * ss, cc * cc, cc * ss},
                                  {-cc * ss, -ss * ss, cc * ss, ss * ss}};
    const auto& K = elements.elementStiffness[1];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        const std::string entry = "K(" + std::to_string(a) + "," + std::to_string(b) + ")";
        // The tolerance scales with k rather than with the entry, since entries of level and
        // vertical bars can be 0.
        EXPECT_TRUE(Near(entry, k * pattern[a - 1][b - 1], K[a][b], 1E-6 * k));
        // Each entry is its own chain of roundings, so the mirror agrees to them.
        EXPECT_TRUE(Near(entry + " against its mirror", K[b][a], K[a][b], 0x1p-22 * k));
      }
    }
  }
}

TEST(ElementMatrices, TheThreeFourFiveBar) {
  const BarTable bars = MakeBarTable({{0, 0, 3, 4, 2.1E+11f, 1}});
  ElementTable elements;
  BuildElementMatrices(bars, elements);
  // Exact, since 9 + 16 = 25 and its root are whole numbers that a float holds.
  EXPECT_EQ(elements.barLength[1], 5.0f);
  // E*A/L = 4.2E+10 is the axial stiffness seen through transformTK: k*c at (1,1).
  EXPECT_TRUE(
      Near("transformTK(1,1)", 4.2E+10 * .6, elements.transformTK[1][1][1], 4.2E+10 * 1E-6));
  // Column 2 belongs to the second end, whose axial term enters the first end's row with a minus
  // sign.
  EXPECT_TRUE(
      Near("transformTK(1,2)", -4.2E+10 * .6, elements.transformTK[1][1][2], 4.2E+10 * 1E-6));
  // 4.2E+10 * .36 for c^2, and 4.2E+10 * .48 for cs in the next line.
  EXPECT_TRUE(Near("K(1,1)", 1.512E+10, elements.elementStiffness[1][1][1], 1.512E+10 * 1E-6));
  EXPECT_TRUE(Near("K(1,2)", 2.016E+10, elements.elementStiffness[1][1][2], 2.016E+10 * 1E-6));
}

TEST(ElementMatrices, ReversedBarsHaveIdenticalStiffnessAndTransform) {
  const std::vector<TrussBar> bars = {{0, 0, 3, 4},
                                      {2.5f, -1, -7, 3.25f, 7E+10f, 2.5E-3f},
                                      {0, 0, 5, 0},
                                      {1, 1, 1, -4},
                                      {-3, 0.125f, 9, 0.125f}};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // Only the ends are exchanged; E and A stay, so any difference can come from the direction
    // alone.
    TrussBar reversed = bars[i];
    std::swap(reversed.x1, reversed.x2);
    std::swap(reversed.y1, reversed.y2);
    ElementTable elements;
    BuildElementMatrices(MakeBarTable({bars[i], reversed}), elements);
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        // Exact even for the vertical bar, whose sine changes sign: it enters squared or
        // multiplied by a zero cosine, and 0 equals -0 in the comparison.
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
  BuildElementMatrices(MakeBarTable({{0, 0, 3, 4}, {3, 4, 6, 0, 1E+9f, 2}, {6, 0, 0, 0}}),
                       elements);
  // Fatal on failure, because the loops below index slots 0 to 3: three bars and the unused slot.
  ASSERT_EQ(elements.barLength.size(), 4u);
  EXPECT_EQ(elements.barLength[0], 0.0f);
  EXPECT_EQ(elements.cosine[0], 0.0);
  EXPECT_EQ(elements.sine[0], 0.0);
  for (int i = 0; i <= 3; ++i) {
    for (int a = 0; a <= 4; ++a) {
      for (int b = 0; b <= 4; ++b) {
        // Real entries are skipped: slot 0 is checked whole, slots 1 to 3 only in row 0 and column
        // 0.
        if (i != 0 && a != 0 && b != 0) continue;
        EXPECT_EQ(elements.elementStiffness[i][a][b], 0.0f) << i << a << b;
        // The transposed tables have columns up to 2 and the transform has rows up to 2, so the
        // bounds keep each access inside its array.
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

TEST(ElementMatrices, ArithmeticFaultsStopTheStage) {
  struct Case {
    std::string name;
    TrussBar bar;
    std::string message;
  };
  // In the second case E * A = 2.1E+21 still fits a float, but divided by 1E-30 it gives 2.1E+51,
  // beyond the limit of about 3.4E+38. In the third the ends lie 6E+38 apart.
  const std::vector<Case> cases = {
      {"zero length", {1, 2, 1, 2}, "Division by zero"},
      {"stiffness beyond single precision", {0, 0, 1E-30f, 0, 2.1E+11f, 1E+10f}, "Overflow"},
      {"length beyond single precision", {-3E+38f, 0, 3E+38f, 0}, "Overflow"},
  };
  for (const Case& c : cases) {
    ElementTable elements;
    try {
      // A sound bar comes first, so the fault has to arise at the second bar and still end the
      // whole call.
      BuildElementMatrices(MakeBarTable({{0, 0, 1, 1}, c.bar}), elements);
      ADD_FAILURE() << c.name << ": expected the fault " << c.message;
    } catch (const Fault& fault) {
      EXPECT_EQ(fault.what(), c.message) << c.name;
    }
  }
}

}  // namespace
}  // namespace truss
