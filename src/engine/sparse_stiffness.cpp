#include "engine/sparse_stiffness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/threads.h"
#include "engine/bar_forces.h"
#include "engine/double_bar.h"
#include "engine/fill_reducing_order.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

BarsAtNodes BarsAtEachNode(const BarTable& bars, const NodeTable& nodes) {
  BarsAtNodes at;
  std::vector<int>& first = at.first;
  first.assign(At(nodes.nodeCount + 2), 0);
  for (int bar = 1; bar <= bars.n; ++bar) {
    ++first[At(nodes.startNode[At(bar)] + 1)];
    ++first[At(nodes.endNode[At(bar)] + 1)];
  }
  for (std::size_t q = 1; q < first.size(); ++q) first[q] += first[q - 1];
  at.incident.resize(At(2 * bars.n));
  std::vector<int> next(first.begin(), first.end() - 1);
  for (int bar = 1; bar <= bars.n; ++bar) {
    at.incident[At(next[At(nodes.startNode[At(bar)])]++)] = bar;
    at.incident[At(next[At(nodes.endNode[At(bar)])]++)] = bar;
  }
  return at;
}

SparseStiffness AssembleSparseStiffness(const BarTable& bars, const NodeTable& nodes,
                                        const SolverTables& numbering, BarStiffness stiffness,
                                        int size, const WrittenValues* written) {
  if (size < 0 || size > numbering.dofCount) size = numbering.dofCount;
  // Each bar's geometry once, in bar order (a bar of zero length is the fault
  // "Division by zero"), and each node's bars: the nodes' loop below reaches the
  // bars in an order of their own.
  DoubleBarTable made = MakeDoubleBars(bars, nodes, numbering, written);
  if (made.zeroLength) throw Fault("Division by zero");
  std::vector<DoubleBar>& elements = made.bars;
  if (stiffness == BarStiffness::Magnitude) {
    for (DoubleBar& element : elements) element.k = std::abs(element.k);
  }

  SparseStiffness matrix;
  const std::vector<int> sequence = PlaceEquations(bars, nodes, numbering, size, matrix);
  auto place = [&](int e) { return e == 0 || e > size ? -1 : matrix.position[At(e)]; };

  const BarsAtNodes& atNodes = made.atNodes;
  const std::vector<int>& first = atNodes.first;
  const std::vector<int>& incident = atNodes.incident;

  // Column by column in order, node by node: each column's entries are its
  // node's bars' terms, summed row by row in the order of their values, so that
  // the sums do not depend on the order of the bars either.
  using Index = SparseStiffness::Index;
  using Term = std::pair<Index, double>;  // row, value
  // The node's x and y columns' terms, each sorted by row, then value.
  auto termsOf = [&](int node, const int own[2], std::vector<Term> terms[2]) {
    terms[0].clear();
    terms[1].clear();
    for (int k = first[At(node)]; k < first[At(node + 1)]; ++k) {
      const int bar = incident[At(k)];
      const DoubleBar& element = elements[At(bar)];
      const int end = nodes.startNode[At(bar)] == node ? 0 : 2;  // the node's x term
      for (int d = 0; d < 2; ++d) {
        const int column = own[d];
        if (column < 0) continue;
        for (int b = 0; b < 4; ++b) {
          const int row = place(element.code[b]);
          if (row < 0 || row > column) continue;
          terms[d].push_back({row, ElementStiffness(element, end + d, b)});
        }
      }
    }
    for (int d = 0; d < 2; ++d) {
      // A direction no bar reaches still has its (zero) diagonal, which the
      // pivot test reads.
      if (own[d] >= 0) terms[d].push_back({own[d], 0.0});
      std::sort(terms[d].begin(), terms[d].end());
    }
  };
  // The nodes in `sequence` own the columns 0, 1, ... in turn: a first pass
  // counts each column's rows, a second writes them in place; both on several
  // threads, node by node.
  SparseStiffness::Matrix& upper = matrix.upper;
  upper.resize(size, size);
  Index* const outer = upper.outerIndexPtr();
  const auto nodeCount = static_cast<std::ptrdiff_t>(sequence.size());
  const int threads = ThreadsFor(nodeCount, kLeastAssembledNodes);
  // Each thread's terms, with room for the node of most bars: the threads take
  // no memory of their own.
  int mostBars = 0;
  for (int node = 1; node <= nodes.nodeCount; ++node) {
    mostBars = std::max(mostBars, first[At(node + 1)] - first[At(node)]);
  }
  std::vector<std::vector<Term>> termsOfThread(2 * At(threads));
  for (std::vector<Term>& terms : termsOfThread) terms.reserve(4 * At(mostBars) + 1);
  // Calls visit(column, terms) for each column of each node in `sequence` on
  // several threads, its terms made; returns the farthest any row stands from
  // its column.
  auto eachColumn = [&](auto visit) {
    int farthest = 0;
#ifdef _OPENMP
#pragma omp parallel num_threads(threads)
#endif
    {
      std::vector<Term>* const terms = &termsOfThread[2 * At(ThreadNumber())];
#ifdef _OPENMP
#pragma omp for schedule(static, 1024) reduction(max : farthest)
#endif
      for (std::ptrdiff_t j = 0; j < nodeCount; ++j) {
        const int node = sequence[static_cast<std::size_t>(j)];
        const int own[2] = {place(numbering.dofX[At(node)]), place(numbering.dofY[At(node)])};
        termsOf(node, own, terms);
        for (int d = 0; d < 2; ++d) {
          if (own[d] < 0) continue;
          farthest = std::max(farthest, own[d] - static_cast<int>(terms[d].front().first));
          visit(own[d], terms[d]);
        }
      }
    }
    return farthest;
  };
  const int band = eachColumn([&](int column, const std::vector<Term>& terms) {
    Index rows = 0;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      if (t == 0 || terms[t].first != terms[t - 1].first) ++rows;
    }
    outer[column + 1] = rows;
  });
  for (int column = 0; column < size; ++column) outer[column + 1] += outer[column];
  // Raw access to the compressed storage: each column's place is known before
  // its entries are.
  upper.resizeNonZeros(outer[size]);
  Index* const inner = upper.innerIndexPtr();
  double* const value = upper.valuePtr();
  eachColumn([&](int column, const std::vector<Term>& terms) {
    Index at = outer[column];
    for (std::size_t t = 0; t < terms.size(); ++at) {
      const Index row = terms[t].first;
      double sum = 0;
      for (; t < terms.size() && terms[t].first == row; ++t) sum += terms[t].second;
      inner[at] = row;
      value[at] = sum;
    }
  });
  if (matrix.band >= 0) matrix.band = band;
  return matrix;
}

}  // namespace truss
