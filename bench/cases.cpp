#include "cases.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lattice.h"
#include "model/node_numbering.h"

namespace truss::bench {

namespace {

using Place = std::pair<float, float>;

std::size_t Slot(int i) {
  return static_cast<std::size_t>(i);
}

// The key and the hash of a place in the node numbering before it sorted the
// places: both coordinates' bits, -0 taken as +0, mixed by a 64-bit finalizer.
std::uint64_t OldKey(float x, float y) {
  if (x == 0) x = 0;
  if (y == 0) y = 0;
  return (std::uint64_t{std::bit_cast<std::uint32_t>(x)} << 32) | std::bit_cast<std::uint32_t>(y);
}

struct OldPlaceHash {
  std::size_t operator()(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
  }
};

// The buckets of the old numbering's table of nodes, which reserved room for
// every node: a place goes to bucket hash % buckets.
std::size_t OldBucketCount(std::size_t nodes) {
  std::unordered_map<std::uint64_t, int, OldPlaceHash> table;
  table.reserve(nodes);
  return table.bucket_count();
}

std::size_t OldBucket(float x, float y, std::size_t buckets) {
  return OldPlaceHash{}(OldKey(x, y)) % buckets;
}

constexpr int kHashLatticeRows = 8;
// The grid points move up in steps of 1E-6 m (the last of the 7 digits a file
// holds of a place between 1 and 10 m) and right in steps of 0.01 m.
constexpr int kUpSteps = 300000;
constexpr int kRightSteps = 10;

// The places of the grid points (i, j), index i * (rows + 1) + j: the lattice
// rows lie 1 m higher than Lattice's, so that every y holds 7 digits.
std::vector<Place> HashLatticePlaces(int columns, Places places) {
  const int rows = kHashLatticeRows;
  const std::size_t points = Slot(columns + 1) * Slot(rows + 1);
  const std::size_t buckets = OldBucketCount(points);
  // Every place a row can take, in the order they are tried.
  std::vector<std::vector<float>> up(Slot(rows + 1));
  for (int j = 0; j <= rows; ++j) {
    for (int k = 0; k < kUpSteps; ++k) {
      up[Slot(j)].push_back(static_cast<float>(j + 1 + k * 1E-6));
    }
  }
  auto right = [](int i, int m) { return static_cast<float>(i + m * 0.01); };
  const std::size_t target = OldBucket(right(0, 0), up[0][0], buckets);
  std::vector<Place> result(points);

  if (places == Places::Random) {
    // Up by as much as a search for the bucket moves a point on average.
    std::mt19937_64 random(4242);
    const auto range = std::min<std::uint64_t>(2 * buckets, kUpSteps);
    for (std::size_t p = 0; p < points; ++p) {
      const int i = static_cast<int>(p / Slot(rows + 1)), j = static_cast<int>(p % Slot(rows + 1));
      result[p] = {AsWritten(right(i, 0)), AsWritten(up[Slot(j)][random() % range])};
    }
    return result;
  }

  // About `buckets` tries per point: shared among the cores.
  auto search = [&](std::size_t first, std::size_t step) {
    for (std::size_t p = first; p < points; p += step) {
      const int i = static_cast<int>(p / Slot(rows + 1)), j = static_cast<int>(p % Slot(rows + 1));
      bool found = false;
      for (int m = 0; m < kRightSteps && !found; ++m) {
        const float x = right(i, m);
        for (const float y : up[Slot(j)]) {
          if (OldBucket(x, y, buckets) != target || AsWritten(x) != x || AsWritten(y) != y) {
            continue;
          }
          result[p] = {x, y};
          found = true;
          break;
        }
      }
      if (!found) throw std::runtime_error("no place in the bucket near a grid point");
    }
  };
  const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> failures(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      try {
        search(t, threads);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return result;
}

}  // namespace

Structure Wheel(int spokes) {
  constexpr double kRadius = 100;
  std::vector<Place> rim;
  for (int k = 0; k < spokes; ++k) {
    const double angle = 2 * std::numbers::pi * k / spokes;
    rim.push_back({AsWritten(static_cast<float>(kRadius * std::cos(angle))),
                   AsWritten(static_cast<float>(kRadius * std::sin(angle)))});
  }
  const Place hub{0, 0};
  std::vector<std::pair<Place, Place>> bars;
  for (int k = 0; k < spokes; ++k) bars.push_back({hub, rim[Slot(k)]});
  for (int k = 0; k < spokes; ++k) bars.push_back({rim[Slot(k)], rim[Slot((k + 1) % spokes)]});

  Structure s;
  s.bars.n = static_cast<int>(bars.size());
  s.bars.Create(s.bars.n + 10);
  for (int b = 1; b <= s.bars.n; ++b) {
    const auto& [start, end] = bars[Slot(b - 1)];
    s.bars.x1[Slot(b)] = start.first;
    s.bars.y1[Slot(b)] = start.second;
    s.bars.x2[Slot(b)] = end.first;
    s.bars.y2[Slot(b)] = end.second;
    s.bars.E[Slot(b)] = 2.1E+11f;
    s.bars.A[Slot(b)] = 0.001f;
  }
  s.defaultE = 2.1E+11f;
  s.defaultA = 0.001f;

  NodeTable nodes;
  NumberNodes(s.bars, CountNodes(s.bars), nodes);
  std::map<Place, int> nodeAt;
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    nodeAt[{nodes.nodeX[Slot(k)], nodes.nodeY[Slot(k)]}] = k;
  }
  auto node = [&](int k) { return static_cast<float>(nodeAt.at(rim[Slot(k)])); };
  s.structureState = 1;
  s.supports.fixedXNodes.push_back(0);  // slot 0
  s.supports.fixedYNodes.push_back(0);
  for (const int k : {0, spokes / 3, 2 * spokes / 3}) {
    s.supports.fixedXNodes.push_back(node(k));
    s.supports.fixedYNodes.push_back(node(k));
  }
  s.supports.fixedXCount = static_cast<float>(s.supports.fixedXNodes.size() - 1);
  s.supports.fixedYCount = static_cast<float>(s.supports.fixedYNodes.size() - 1);
  s.loads.entries.push_back({});
  int xLoads = 0, yLoads = 0;
  for (int k = 25; k < spokes; k += 50) {
    s.loads.entries.push_back({"y", node(k), -1000});
    s.loads.entries.push_back({"x", node(k), 500});
    ++xLoads;
    ++yLoads;
  }
  s.loads.xLoadCount = static_cast<float>(xLoads);
  s.loads.yLoadCount = static_cast<float>(yLoads);
  return s;
}

Structure HashLattice(int columns, Places places) {
  const std::vector<Place> placed = HashLatticePlaces(columns, places);
  return PlacedLattice(
      columns, kHashLatticeRows, {.crossBraced = true, .verticalsFirst = true},
      [&placed](int i, int j) { return placed[Slot(i) * Slot(kHashLatticeRows + 1) + Slot(j)]; });
}

OldHashBuckets OldNumberingBuckets(const BarTable& bars) {
  NodeTable nodes;
  NumberNodes(bars, CountNodes(bars), nodes);
  OldHashBuckets result;
  result.places = Slot(nodes.nodeCount);
  result.buckets = OldBucketCount(result.places);
  std::vector<std::size_t> held(result.buckets, 0);
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    const std::size_t b = OldBucket(nodes.nodeX[Slot(k)], nodes.nodeY[Slot(k)], result.buckets);
    result.largest = std::max(result.largest, ++held[b]);
  }
  return result;
}

}  // namespace truss::bench
