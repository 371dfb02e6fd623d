// The fast paths against their plain references, bit for bit: the banded
// Gauss-Jordan sweep against the sweep over whole rows, on random trusses (the
// matrix as Analyse assembles it) and on matrices made to need row exchanges,
// negative pivots and signed zeros; the sorted node numbering against the scans
// over earlier bars and nodes; and a structure too large for the machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/fault.h"
#include "engine/solver.h"
#include "model/node_numbering.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "support/analysed_truss.h"
#include "support/truss_models.h"

namespace truss {
namespace {

using testing::Analysed;
using testing::AnalysedTruss;
using testing::Assembled;
using testing::Free;
using testing::Lattice;
using testing::Truss;
using testing::TrussMember;
using testing::TrussPoint;

std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// What one sweep made of the equations: the failure, or every entry of rows
// 1..dofCount and columns 1..dofCount + 1 and the bar results.
struct Outcome {
  std::string failure;
  std::vector<std::uint32_t> matrix, forces;
  int negativeZeroDisplacements = 0;
};

using Sweep = std::function<void(SolverTables&)>;

// Runs `sweep` on a copy of the assembled tables; with `forces` also the bar
// results.
Outcome Run(const SolverTables& assembled, Sweep sweep,
            const std::function<void(SolverTables&)>& forces) {
  SolverTables solver = assembled;
  Outcome out;
  try {
    sweep(solver);
  } catch (const SingularSystem& s) {
    out.failure = "singular " + std::to_string(s.withNumbers) + " " + std::to_string(s.pivot) +
                  " " + std::to_string(s.pivotRow);
    return out;
  } catch (const Fault& fault) {
    out.failure = fault.what();
    return out;
  }
  const int n = solver.dofCount;
  const GlobalMatrix& m = solver.matrix;
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) out.matrix.push_back(Bits(m(r, c)));
    const float x = m(r, n + 1);
    if (x == 0 && std::signbit(x)) ++out.negativeZeroDisplacements;
  }
  if (forces) {
    try {
      forces(solver);
    } catch (const Fault& fault) {
      out.failure = std::string("forces: ") + fault.what();
      return out;
    }
    for (const auto* v : {&solver.barForce, &solver.axialU1, &solver.axialU2}) {
      for (float f : *v) out.forces.push_back(Bits(f));
    }
  }
  return out;
}

// Counts what the cases went through, so that a generator that stops reaching
// the hard paths is noticed.
struct Tally {
  int solved = 0, singular = 0, faults = 0, negativeZeros = 0;
};

// How the fast sweep is run against the plain one: as the program runs it, on
// one thread with panels of three pivots from the smallest reach, and on every
// thread from the first update with panels of four (for a share of the many
// small cases: a step's threads cost far more than its few updates).  The bits
// never differ.
struct Tuning {
  const char* name;
  SweepTuning tuning;
};
const Tuning kTunings[] = {
    {"as the program runs", {}},
    {"one thread, panels of 3", {1, 1LL << 62, 3, 2}},
    {"every thread, panels of 4", {0, 1, 4, 4}},
};

void ExpectSameBits(const SolverTables& assembled, const std::string& caseName, Tally& tally,
                    const std::function<void(SolverTables&)>& forces = {},
                    bool onEveryThread = true) {
  const Outcome plain = Run(assembled, SolveEquationsPlain, forces);
  if (plain.failure.empty()) {
    ++tally.solved;
    if (plain.negativeZeroDisplacements > 0) ++tally.negativeZeros;
  } else if (plain.failure.rfind("singular", 0) == 0) {
    ++tally.singular;
  } else {
    ++tally.faults;
  }
  for (const Tuning& t : kTunings) {
    if (t.tuning.threads == 0 && t.tuning.parallelUpdates == 1 && !onEveryThread) continue;
    const std::string name = caseName + " (" + t.name + ")";
    const Outcome fast = Run(
        assembled, [&t](SolverTables& s) { SolveEquations(s, {}, t.tuning); }, forces);
    EXPECT_EQ(fast.failure, plain.failure) << name;
    if (!fast.failure.empty() || !plain.failure.empty()) continue;
    ASSERT_EQ(fast.matrix.size(), plain.matrix.size()) << name;
    const int n = assembled.dofCount;
    for (std::size_t k = 0; k < plain.matrix.size(); ++k) {
      if (fast.matrix[k] != plain.matrix[k]) {
        const auto row = k / static_cast<std::size_t>(n + 1) + 1;
        const auto column = k % static_cast<std::size_t>(n + 1) + 1;
        ADD_FAILURE() << name << ": entry (" << row << ", " << column << ") fast "
                      << std::bit_cast<float>(fast.matrix[k]) << " plain "
                      << std::bit_cast<float>(plain.matrix[k]) << " (bits " << std::hex
                      << fast.matrix[k] << " / " << plain.matrix[k] << ")";
        break;
      }
    }
    EXPECT_TRUE(fast.forces == plain.forces) << name << ": bar results differ";
  }
}

// ---- random trusses ----

// A lattice of random panel sizes with random diagonals (some panels crossed, some
// open), some bars given twice, listed in random order with random end order;
// random supports and loads by place; stiffness from ordinary steel down to a few
// units of the 7th decimal, where the rounded matrix is full of exact zeros.
Truss MakeRandomTruss(std::mt19937& random, int columns, int rows) {
  auto pick = [&random](auto const& options) {
    return options[std::uniform_int_distribution<std::size_t>(0, std::size(options) - 1)(random)];
  };
  auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
  const float widths[] = {1, 0.5f, 1.5f, 2.25f, 0.3f, 3};
  std::vector<float> xs{0}, ys{0};
  for (int i = 0; i < columns; ++i) xs.push_back(xs.back() + pick(widths));
  for (int j = 0; j < rows; ++j) ys.push_back(ys.back() + pick(widths));

  Truss t;
  auto point = [rows](int i, int j) { return i * (rows + 1) + j; };
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j <= rows; ++j) t.points.push_back(Free(xs[i], ys[j]));
  }
  const double missing = pick(std::vector<double>{0, 0, 0.05, 0.2});
  auto add = [&](int i1, int j1, int i2, int j2) {
    if (chance(missing)) return;
    t.members.push_back({point(i1, j1), point(i2, j2)});
    if (chance(0.05)) t.members.push_back(t.members.back());
  };
  for (int i = 0; i <= columns; ++i) {
    for (int j = 0; j <= rows; ++j) {
      if (j < rows) add(i, j, i, j + 1);
      if (i < columns) add(i, j, i + 1, j);
      if (i < columns && j < rows) {
        const int kind = std::uniform_int_distribution<int>(0, 3)(random);
        if (kind == 0 || kind == 2) add(i, j, i + 1, j + 1);
        if (kind == 1 || kind == 2) add(i + 1, j, i, j + 1);
      }
    }
  }
  if (t.members.empty()) t.members.push_back({point(0, 0), point(1, 0)});
  std::shuffle(t.members.begin(), t.members.end(), random);

  const float moduli[] = {2.1E+11f, 2.1E+11f, 7E+10f, 1.0f, 3E-3f, 1E-2f};
  const float areas[] = {1E-3f, 0.01f, 1, 2E-4f};
  const bool tiny = chance(0.3);
  for (TrussMember& m : t.members) {
    if (chance(0.5)) std::swap(m.a, m.b);
    m.E = tiny ? pick(std::vector<float>{1E-6f, 3E-6f, 1E-5f}) : pick(moduli);
    m.A = tiny ? pick(std::vector<float>{0.1f, 0.05f, 0.02f}) : pick(areas);
  }

  // Supports and loads drawn node by node, in the order the nodes are numbered:
  // the order in which the points first appear in the bars.
  std::vector<int> nodeOrder;
  std::vector<bool> seen(t.points.size(), false);
  for (const TrussMember& m : t.members) {
    for (const int p : {m.a, m.b}) {
      if (!seen[static_cast<std::size_t>(p)]) nodeOrder.push_back(p);
      seen[static_cast<std::size_t>(p)] = true;
    }
  }
  const int supports = std::uniform_int_distribution<int>(0, 3)(random);
  const float loads[] = {1000, -1000, 1E-3f, 123.456f, -7, 5E+6f};
  const double loaded = pick(std::vector<double>{0, 0.1, 0.3, 1});
  for (const int p : nodeOrder) {
    TrussPoint& node = t.points[static_cast<std::size_t>(p)];
    const float x = node.x, y = node.y;
    if (supports <= 1 && x == 0) node.fixedX = node.fixedY = true;            // the left edge
    if (supports == 2 && x == 0 && y == 0) node.fixedX = node.fixedY = true;  // pin,
    if (supports == 2 && x == xs.back() && y == 0) node.fixedY = true;        // roller
    if (supports == 3) {
      node.fixedX = chance(0.2);
      node.fixedY = chance(0.2);
    }
    if (chance(loaded)) node.loadX = pick(loads);
    if (chance(loaded)) node.loadY = pick(loads);
  }
  return t;
}

TEST(PerformanceOracle, FastSweepGivesThePlainBitsOnRandomTrusses) {
  std::mt19937 random(20261222);
  Tally tally;
  for (int k = 0; k < 400; ++k) {
    const bool large = k % 100 == 0;
    const int columns = large ? 24 : std::uniform_int_distribution<int>(1, 8)(random);
    const int rows = large ? 4 : std::uniform_int_distribution<int>(1, 4)(random);
    const AnalysedTruss t = Assembled(MakeRandomTruss(random, columns, rows));
    const std::string name = "truss " + std::to_string(k) + " (" + std::to_string(t.bars.n) +
                             " bars, " + std::to_string(t.solver.dofCount) + " equations)";
    ExpectSameBits(
        t.solver, name, tally,
        [&t](SolverTables& solver) { ComputeBarForces(t.bars, t.nodes, t.elements, solver); },
        k % 8 == 0);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.solved, 100);
  EXPECT_GT(tally.singular, 10);
}

// Lattices with their bars in random order: a wide band, where the elimination
// shares the rows of each step among threads and where round-off residue of the
// fill-in underflows to -0 below the pivot.
TEST(PerformanceOracle, FastSweepGivesThePlainBitsOnShuffledLattices) {
  std::mt19937 random(11);
  Tally tally;
  for (const auto& [columns, rows] : {std::pair{24, 8}, std::pair{40, 10}, std::pair{60, 12}}) {
    Truss lattice = Lattice(columns, rows);
    std::shuffle(lattice.members.begin(), lattice.members.end(), random);
    for (TrussMember& member : lattice.members) {
      if (random() % 2 == 0) std::swap(member.a, member.b);
    }
    const AnalysedTruss t = Assembled(lattice);
    const std::string name = std::to_string(columns) + " x " + std::to_string(rows) + " lattice (" +
                             std::to_string(t.solver.dofCount) + " equations)";
    ExpectSameBits(t.solver, name, tally, [&t](SolverTables& solver) {
      ComputeBarForces(t.bars, t.nodes, t.elements, solver);
    });
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(tally.solved, 3);
}

// ---- matrices made for the hard paths ----

// A banded matrix of small values (exact zeros after elimination are common),
// with zero diagonals, both signs, a few loads: row exchanges, negative pivots,
// zero displacements of either sign, singular systems.
void FillSmallValues(std::mt19937& random, GlobalMatrix& m, int n) {
  const float values[] = {0, 0, 0, 1, -1, 2, -2, 0.5f, 3, -0.25f};
  std::uniform_int_distribution<std::size_t> value(0, std::size(values) - 1);
  const int band = std::uniform_int_distribution<int>(1, n)(random);
  const double density = std::uniform_real_distribution<double>(0.2, 1)(random);
  for (int r = 1; r <= n; ++r) {
    for (int c = std::max(1, r - band); c <= std::min(n, r + band); ++c) {
      if (!std::bernoulli_distribution(density)(random)) continue;
      // A zero written widens the row's span like a nonzero; some are left out.
      const float v = values[value(random)];
      if (v != 0 || std::bernoulli_distribution(0.5)(random)) m(r, c) = v;
    }
    if (std::bernoulli_distribution(0.3)(random)) m(r, n + 1) = values[value(random)];
  }
}

// A positive, diagonally dominant band with 2 x 2 blocks [0 a; a b] on the
// diagonal: each block's first pivot is exactly zero with a nonzero below it.
void FillSaddles(std::mt19937& random, GlobalMatrix& m, int n) {
  const float values[] = {1, 2, 3, 0.5f};
  std::uniform_int_distribution<std::size_t> value(0, std::size(values) - 1);
  for (int r = 1; r <= n; ++r) {
    m(r, r) = 8 + values[value(random)];
    if (r + 2 <= n && std::bernoulli_distribution(0.5)(random)) {
      m(r, r + 2) = m(r + 2, r) = 0.125f * values[value(random)];
    }
    if (std::bernoulli_distribution(0.5)(random)) m(r, n + 1) = values[value(random)] - 1.5f;
  }
  for (int r = 1; r + 1 <= n; r += 2 + std::uniform_int_distribution<int>(0, 2)(random)) {
    m(r, r) = 0;
    m(r, r + 1) = m(r + 1, r) = values[value(random)];
  }
}

// Magnitudes at the ends of the float range: results too small for a float
// (zeros of either sign) and results too large (the fault).
void FillExtremes(std::mt19937& random, GlobalMatrix& m, int n) {
  const float values[] = {0, 1, -1, 1E-25f, -1E-25f, 1E-38f, 3E+38f, -2E+38f, 1E+20f, 7};
  std::uniform_int_distribution<std::size_t> value(0, std::size(values) - 1);
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= n + 1; ++c) {
      if (std::bernoulli_distribution(0.5)(random)) m(r, c) = values[value(random)];
    }
  }
}

// Zeros of either sign given in the matrix itself.
void FillSignedZeros(std::mt19937& random, GlobalMatrix& m, int n) {
  FillSmallValues(random, m, n);
  for (int k = 0; k < 3; ++k) {
    const int r = std::uniform_int_distribution<int>(1, n)(random);
    const int c = std::uniform_int_distribution<int>(1, n + 1)(random);
    m(r, c) = -0.0f;
  }
}

TEST(PerformanceOracle, FastSweepGivesThePlainBitsOnHardMatrices) {
  struct Kind {
    const char* name;
    void (*fill)(std::mt19937&, GlobalMatrix&, int);
    int cases, largest;
    int solved, singular, faults, negativeZeros;  // at least
  };
  const Kind kinds[] = {
      {"small values", FillSmallValues, 3000, 40, 300, 300, 0, 30},
      {"saddles", FillSaddles, 300, 60, 250, 0, 0, 0},
      {"extremes", FillExtremes, 600, 8, 50, 10, 50, 0},
      {"signed zeros", FillSignedZeros, 300, 30, 30, 30, 0, 0},
  };
  std::mt19937 random(7);
  for (const Kind& kind : kinds) {
    Tally tally;
    for (int k = 0; k < kind.cases; ++k) {
      const int n = std::uniform_int_distribution<int>(1, kind.largest)(random);
      SolverTables t;
      t.dofCount = n;
      t.matrix.Create(n);
      kind.fill(random, t.matrix, n);
      ExpectSameBits(t,
                     std::string(kind.name) + " " + std::to_string(k) + " (" + std::to_string(n) +
                         " equations)",
                     tally, {}, k % 8 == 0);
      if (HasFatalFailure()) return;
    }
    EXPECT_GE(tally.solved, kind.solved) << kind.name;
    EXPECT_GE(tally.singular, kind.singular) << kind.name;
    EXPECT_GE(tally.faults, kind.faults) << kind.name;
    EXPECT_GE(tally.negativeZeros, kind.negativeZeros) << kind.name;
  }
}

// A zero pivot whose candidate lies several rows down, the rows passed over keeping
// their order; and a column that is zero from the pivot down.
TEST(PerformanceOracle, FastSweepExchangesLikeThePlainSweep) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> rows;  // columns 1..n + 1
  };
  const std::vector<Case> cases = {
      {"first pivot three rows down",
       {{0, 1, 0, 0, 1}, {0, 0, 1, 0, 2}, {0, 0, 0, 1, 3}, {4, 1, 1, 1, 4}}},
      {"zero pivot after elimination, candidate two rows down",
       {{1, 1, 0, 0, 1}, {1, 1, 2, 0, 0}, {1, 1, 0, 3, 0}, {0, 5, 1, 1, -1}}},
      {"zero column below the pivot", {{1, 1, 1, 1}, {1, 1, 2, 0}, {1, 1, 3, 0}}},
      {"zero first column", {{0, 1, 1}, {0, 2, 1}}},
      {"negative pivot over zero loads", {{-2, 1, 0, 0}, {1, -3, 1, 0}, {0, 1, 2, 0}}},
      // Row 1's zeros become -0; below it 0 - 1E-60 becomes -0 and the plain sweep
      // takes over; the -0 of row 1 beyond its span keep x1 = -0.
      {"negative pivot, then a result too small for a float",
       {{-1, 1E-30f, 0, 0, 0}, {-1E-30f, 0, 1, -1, 0}, {0, -1, 0, 0, 0}, {0, 0, 1, 1, -1}}},
  };
  Tally tally;
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.rows.size());
    SolverTables t;
    t.dofCount = n;
    t.matrix.Create(n);
    for (int r = 1; r <= n; ++r) {
      // Only the nonzeros are written, so that the rows' spans are as narrow as
      // an assembly would leave them.
      for (int j = 1; j <= n + 1; ++j) {
        if (c.rows[r - 1][j - 1] != 0) t.matrix(r, j) = c.rows[r - 1][j - 1];
      }
    }
    ExpectSameBits(t, c.name, tally);
  }
  EXPECT_EQ(tally.solved, 4);
  EXPECT_EQ(tally.singular, 2);
}

// ---- node numbering ----

TEST(PerformanceOracle, SortedNumberingGivesThePlainNodes) {
  const float kOnePlus = std::nextafter(1.0f, 2.0f);
  const float pool[] = {0,
                        -0.0f,
                        1,
                        kOnePlus,
                        2,
                        0.5f,
                        -1,
                        std::numeric_limits<float>::denorm_min(),
                        -std::numeric_limits<float>::denorm_min(),
                        3E+38f,
                        std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(5);
  for (int k = 0; k < 600; ++k) {
    const int n = k % 100 == 0 ? 3000 : std::uniform_int_distribution<int>(1, 60)(random);
    // Few places (many coincident points) in most tables, the whole pool in some.
    const auto places = std::uniform_int_distribution<std::size_t>(1, std::size(pool))(random);
    const bool withNaN = k % 10 == 0;
    auto coordinate = [&] {
      for (;;) {
        const float v = pool[std::uniform_int_distribution<std::size_t>(0, places - 1)(random)];
        if (withNaN || !std::isnan(v)) return v;
      }
    };
    BarTable bars;
    bars.Create(n);
    bars.n = n;
    for (int i = 1; i <= n; ++i) {
      const int copy = std::uniform_int_distribution<int>(0, 9)(random);
      if (i > 1 && copy <= 1) {
        // A bar given again, as it was or with its ends swapped.
        const int j = std::uniform_int_distribution<int>(1, i - 1)(random);
        bars.x1[i] = copy == 0 ? bars.x1[j] : bars.x2[j];
        bars.y1[i] = copy == 0 ? bars.y1[j] : bars.y2[j];
        bars.x2[i] = copy == 0 ? bars.x2[j] : bars.x1[j];
        bars.y2[i] = copy == 0 ? bars.y2[j] : bars.y1[j];
      } else if (copy == 2) {
        bars.x1[i] = bars.x2[i] = coordinate();  // zero length
        bars.y1[i] = bars.y2[i] = coordinate();
      } else {
        bars.x1[i] = coordinate();
        bars.y1[i] = coordinate();
        bars.x2[i] = coordinate();
        bars.y2[i] = coordinate();
      }
    }
    const std::string name = "table " + std::to_string(k) + " (" + std::to_string(n) + " bars)";
    const int count = CountNodes(bars);
    ASSERT_EQ(count, CountNodesPlain(bars)) << name;
    NodeTable fast, plain;
    NumberNodes(bars, count, fast);
    NumberNodesPlain(bars, count, plain);
    ASSERT_EQ(fast.nodeCount, plain.nodeCount) << name;
    ASSERT_EQ(fast.nodeX.size(), plain.nodeX.size()) << name;
    for (std::size_t q = 0; q < plain.nodeX.size(); ++q) {
      ASSERT_EQ(Bits(fast.nodeX[q]), Bits(plain.nodeX[q])) << name << ": x of node " << q;
      ASSERT_EQ(Bits(fast.nodeY[q]), Bits(plain.nodeY[q])) << name << ": y of node " << q;
    }
    ASSERT_EQ(fast.startNode, plain.startNode) << name;
    ASSERT_EQ(fast.endNode, plain.endNode) << name;
  }
}

// ---- memory ----

// A structure whose equations need more memory than the machine has: the analysis
// ends with "Out of memory" before anything is built in that size.
TEST(PerformanceOracle, EquationsBeyondTheMachineAreOutOfMemory) {
  const double bytes = testing::MachineMemory();
  ASSERT_GT(bytes, 0);
  if (bytes > 512E+9) GTEST_SKIP() << "the machine's memory is too large for this structure";
  try {
    Analysed(testing::SeparateBarsBeyond(bytes));
    ADD_FAILURE() << "expected the fault Out of memory";
  } catch (const Fault& fault) {
    EXPECT_STREQ(fault.what(), "Out of memory");
  }
}

}  // namespace
}  // namespace truss
