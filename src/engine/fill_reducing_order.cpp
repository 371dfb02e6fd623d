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
  const auto placed = static_cast<SparseStiffness::Index>(order.size());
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
  if (size >= kBandedSize) {
    bool narrow = NodeBandwidth(bars, nodes, rank) <= kBandedNodeWidth;
    if (!narrow) {
      std::vector<int> byY = numbers;
      SortByPlace(byY, nodes, true);
      if (NodeBandwidth(bars, nodes, RankOf(byY, nodes.nodeCount)) <= kBandedNodeWidth) {
        order.swap(byY);
        narrow = true;
      }
    }
    if (narrow) {
      for (const int node : order) place(node);
      matrix.band = 0;  // measured once the matrix is assembled
      return sequence;
    }
  }

  using Pattern = Eigen::SparseMatrix<double, Eigen::ColMajor, SparseStiffness::Index>;
  std::vector<Eigen::Triplet<double, SparseStiffness::Index>> links;
  links.reserve(At(bars.n) + static_cast<std::size_t>(placed));
  // Each node's own entry: Eigen's minimum degree leaves a node without a
  // diagonal entry where it stands, as a dense one.
  for (SparseStiffness::Index r = 0; r < placed; ++r) links.emplace_back(r, r, 1.0);
  for (int bar = 1; bar <= bars.n; ++bar) {
    const auto a = rank[At(nodes.startNode[At(bar)])], b = rank[At(nodes.endNode[At(bar)])];
    if (a >= 0 && b >= 0 && a != b) links.emplace_back(std::min(a, b), std::max(a, b), 1.0);
  }
  Pattern graph(placed, placed);
  graph.setFromTriplets(links.begin(), links.end());
  links = {};
  Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, SparseStiffness::Index> elimination;
  Eigen::AMDOrdering<SparseStiffness::Index>()(graph, elimination);
  // A node joined to very many others (the hub of a wheel) goes last, as the
  // minimum degree method means it to: before them it would fill every row.
  std::vector<SparseStiffness::Index> degree(static_cast<std::size_t>(placed), 0);
  for (SparseStiffness::Index column = 0; column < placed; ++column) {
    for (Pattern::InnerIterator it(graph, column); it; ++it) {
      if (it.row() == column) continue;
      ++degree[static_cast<std::size_t>(it.row())];
      ++degree[static_cast<std::size_t>(column)];
    }
  }
  const double dense = std::max(16.0, 10 * std::sqrt(static_cast<double>(placed)));
  auto* indices = elimination.indices().data();
  std::stable_partition(indices, indices + placed, [&](SparseStiffness::Index node) {
    return static_cast<double>(degree[static_cast<std::size_t>(node)]) <= dense;
  });

  for (SparseStiffness::Index k = 0; k < placed; ++k) {
    place(order[static_cast<std::size_t>(elimination.indices()[k])]);
  }
  return sequence;
}

}  // namespace truss
