#include "engine/fill_reducing_order.h"

#include <Eigen/OrderingMethods>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "model/key_sort.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The banded factorization is taken for a structure of at least this many
// equations (below, either way takes milliseconds, and the results stay those
// of the minimum degree order), when its nodes in the order of their places
// along x or along y are never more than this many places apart along a bar.
constexpr int kBandedSize = 50000;
constexpr SparseStiffness::Index kBandedNodeWidth = 64;
// A wider band is taken when its multiply-adds are at most this many times the
// minimum degree order's (the band's dense rows, in vectors, take them some
// four to six times as fast as the sparse factorization's scattered columns),
// and its rows hold at most four times the sparse factor's entries (each of
// which takes an index besides its value): at most twice its memory.
constexpr double kBandSpeed = 4;

// The nodes, given in the order of their numbers, in the order of their places
// along x, then y (along y, then x when `alongY`); equal places by number.
void SortByPlace(std::vector<int>& order, const NodeTable& nodes, bool alongY) {
  const std::vector<float>& first = alongY ? nodes.nodeY : nodes.nodeX;
  const std::vector<float>& second = alongY ? nodes.nodeX : nodes.nodeY;
  std::vector<KeyedNumber> places(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto q = At(order[k]);
    places[k] = {std::uint64_t{OrderedKey(first[q])} << 32 | OrderedKey(second[q]), q};
  }
  SortByKey(places);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(places[k].second);
}

// Each node's place in `order` (-1 for a node not in it).
std::vector<SparseStiffness::Index> RankOf(const std::vector<int>& order, int nodeCount) {
  std::vector<SparseStiffness::Index> rank(At(nodeCount + 1), -1);
  for (std::size_t r = 0; r < order.size(); ++r) {
    rank[At(order[r])] = static_cast<SparseStiffness::Index>(r);
  }
  return rank;
}

// The largest distance in `rank` between the two ends of a bar.
SparseStiffness::Index NodeBandwidth(const BarTable& bars, const NodeTable& nodes,
                                     const std::vector<SparseStiffness::Index>& rank) {
  SparseStiffness::Index width = 0;
  for (int bar = 1; bar <= bars.n; ++bar) {
    const auto a = rank[At(nodes.startNode[At(bar)])], b = rank[At(nodes.endNode[At(bar)])];
    if (a >= 0 && b >= 0) width = std::max(width, a > b ? a - b : b - a);
  }
  return width;
}

using Index = SparseStiffness::Index;

// Approximate minimum degree on the graph of the nodes in `rank` and their
// bars: the ranks in the order of their elimination.
std::vector<Index> MinimumDegreeOrder(const BarTable& bars, const NodeTable& nodes,
                                      const std::vector<Index>& rank) {
  const auto placed =
      static_cast<Index>(std::count_if(rank.begin(), rank.end(), [](Index r) { return r >= 0; }));
  using Pattern = Eigen::SparseMatrix<double, Eigen::ColMajor, Index>;
  std::vector<Eigen::Triplet<double, Index>> links;
  links.reserve(At(bars.n) + static_cast<std::size_t>(placed));
  // Each node's own entry: Eigen's minimum degree leaves a node without a
  // diagonal entry where it stands, as a dense one.
  for (Index r = 0; r < placed; ++r) links.emplace_back(r, r, 1.0);
  for (int bar = 1; bar <= bars.n; ++bar) {
    const auto a = rank[At(nodes.startNode[At(bar)])], b = rank[At(nodes.endNode[At(bar)])];
    if (a >= 0 && b >= 0 && a != b) links.emplace_back(std::min(a, b), std::max(a, b), 1.0);
  }
  Pattern graph(placed, placed);
  graph.setFromTriplets(links.begin(), links.end());
  links = {};
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, Index> elimination;
  Eigen::AMDOrdering<Index>()(graph, elimination);
  // A node joined to very many others (the hub of a wheel) goes last, as the
  // minimum degree method means it to: before them it would fill every row.
  std::vector<Index> degree(static_cast<std::size_t>(placed), 0);
  for (Index column = 0; column < placed; ++column) {
    for (Pattern::InnerIterator it(graph, column); it; ++it) {
      if (it.row() == column) continue;
      ++degree[static_cast<std::size_t>(it.row())];
      ++degree[static_cast<std::size_t>(column)];
    }
  }
  const double dense = std::max(16.0, 10 * std::sqrt(static_cast<double>(placed)));
  std::vector<Index> sequence(static_cast<std::size_t>(placed));
  for (Index r = 0; r < placed; ++r)
    sequence[static_cast<std::size_t>(r)] = elimination.indices()[r];
  std::stable_partition(sequence.begin(), sequence.end(), [&](Index node) {
    return static_cast<double>(degree[static_cast<std::size_t>(node)]) <= dense;
  });
  return sequence;
}

// The work of LDL^T with the nodes eliminated in the order `sequence` (ranks
// as in `rank`), a node of rank r bringing equations[r] equations.
struct FactorCost {
  double entries = 0;  // of L, its diagonal among them
  double flops = 0;    // over the columns, the square of their entries below the diagonal
};
FactorCost CostOfOrder(const BarTable& bars, const NodeTable& nodes, const std::vector<Index>& rank,
                       const std::vector<Index>& sequence, const std::vector<int>& equations) {
  const std::size_t count = sequence.size();
  std::vector<Index> step(count);  // each rank's place in the sequence
  for (std::size_t k = 0; k < count; ++k) {
    step[static_cast<std::size_t>(sequence[k])] = static_cast<Index>(k);
  }
  // Each node's neighbours eliminated before it.
  std::vector<Index> first(count + 1, 0);
  auto ends = [&](int bar, Index& a, Index& b) {
    a = rank[At(nodes.startNode[At(bar)])];
    b = rank[At(nodes.endNode[At(bar)])];
    if (a < 0 || b < 0 || a == b) return false;
    a = step[static_cast<std::size_t>(a)];
    b = step[static_cast<std::size_t>(b)];
    if (a > b) std::swap(a, b);
    return true;
  };
  Index a = 0, b = 0;
  for (int bar = 1; bar <= bars.n; ++bar) {
    if (ends(bar, a, b)) ++first[static_cast<std::size_t>(b) + 1];
  }
  for (std::size_t k = 0; k < count; ++k) first[k + 1] += first[k];
  std::vector<Index> earlier(static_cast<std::size_t>(first[count]));
  std::vector<Index> next(first.begin(), first.end() - 1);
  for (int bar = 1; bar <= bars.n; ++bar) {
    if (ends(bar, a, b)) earlier[static_cast<std::size_t>(next[static_cast<std::size_t>(b)]++)] = a;
  }
  // Row by row, the columns of L a row reaches are those on the paths of the
  // elimination tree from its earlier neighbours up to it; each column counts
  // the equations of the rows it reaches.
  std::vector<Index> parent(count, -1), mark(count, -1);
  std::vector<double> below(count, 0);  // equations below each node's in its columns
  auto equationsAt = [&](Index k) {
    return static_cast<double>(
        equations[static_cast<std::size_t>(sequence[static_cast<std::size_t>(k)])]);
  };
  for (std::size_t row = 0; row < count; ++row) {
    const auto i = static_cast<Index>(row);
    mark[row] = i;
    for (Index p = first[row]; p < first[row + 1]; ++p) {
      for (Index k = earlier[static_cast<std::size_t>(p)]; mark[static_cast<std::size_t>(k)] != i;
           k = parent[static_cast<std::size_t>(k)]) {
        if (parent[static_cast<std::size_t>(k)] < 0) parent[static_cast<std::size_t>(k)] = i;
        below[static_cast<std::size_t>(k)] += equationsAt(i);
        mark[static_cast<std::size_t>(k)] = i;
      }
    }
  }
  FactorCost cost;
  for (std::size_t k = 0; k < count; ++k) {
    // The node's own equations: each has the later ones of the node below it.
    const double own = equationsAt(static_cast<Index>(k));
    for (double e = 0; e < own; ++e) {
      const double reach = below[k] + own - 1 - e;
      cost.entries += reach + 1;
      cost.flops += reach * reach;
    }
  }
  return cost;
}

}  // namespace

std::vector<int> PlaceEquations(const BarTable& bars, const NodeTable& nodes,
                                const SolverTables& numbering, int size, SparseStiffness& matrix) {
  auto counted = [&](int node) {
    const int x = numbering.dofX[At(node)], y = numbering.dofY[At(node)];
    return (x != 0 && x <= size) || (y != 0 && y <= size);
  };
  std::vector<int> numbers;  // of the nodes counted
  numbers.reserve(At(nodes.nodeCount));
  for (int node = 1; node <= nodes.nodeCount; ++node) {
    if (counted(node)) numbers.push_back(node);
  }
  std::vector<int> order = numbers;
  SortByPlace(order, nodes, false);
  const std::vector<SparseStiffness::Index> rank = RankOf(order, nodes.nodeCount);

  matrix.position.assign(At(size + 1), -1);
  matrix.equation.clear();
  matrix.equation.reserve(At(size));
  std::vector<int> sequence;
  sequence.reserve(order.size());
  auto place = [&](int node) {
    sequence.push_back(node);
    for (const int e : {numbering.dofX[At(node)], numbering.dofY[At(node)]}) {
      if (e == 0 || e > size) continue;
      matrix.position[At(e)] = static_cast<int>(matrix.equation.size());
      matrix.equation.push_back(e);
    }
  };
  if (size < kBandedSize) {
    for (const SparseStiffness::Index r : MinimumDegreeOrder(bars, nodes, rank)) {
      place(order[static_cast<std::size_t>(r)]);
    }
    return sequence;
  }

  // The band's order: the nodes by their places along x or along y, whichever
  // keeps the ends of every bar closer.
  SparseStiffness::Index width = NodeBandwidth(bars, nodes, rank);
  std::vector<int> byY;
  if (width > kBandedNodeWidth) {
    byY = numbers;
    SortByPlace(byY, nodes, true);
    const SparseStiffness::Index widthByY =
        NodeBandwidth(bars, nodes, RankOf(byY, nodes.nodeCount));
    if (widthByY < width) {
      width = widthByY;
    } else {
      byY.clear();
    }
  }
  auto placeAsBand = [&] {
    for (const int node : byY.empty() ? order : byY) place(node);
    matrix.band = 0;  // measured once the matrix is assembled
    return sequence;
  };
  if (width <= kBandedNodeWidth) return placeAsBand();

  // A wider band against the minimum degree order, by the work of each.
  const std::vector<SparseStiffness::Index> elimination = MinimumDegreeOrder(bars, nodes, rank);
  std::vector<int> equations(order.size(), 0);  // of each node in `order`
  for (std::size_t r = 0; r < order.size(); ++r) {
    for (const int e : {numbering.dofX[At(order[r])], numbering.dofY[At(order[r])]}) {
      if (e != 0 && e <= size) ++equations[r];
    }
  }
  const FactorCost sparse = CostOfOrder(bars, nodes, rank, elimination, equations);
  const double band = 2 * static_cast<double>(width) + 1;  // the farthest entry from the diagonal
  const auto equationCount = static_cast<double>(size);
  if (equationCount * band * band <= kBandSpeed * sparse.flops &&
      equationCount * (band + 1) <= 4 * sparse.entries) {
    return placeAsBand();
  }
  for (const SparseStiffness::Index r : elimination) place(order[static_cast<std::size_t>(r)]);
  return sequence;
}

}  // namespace truss
