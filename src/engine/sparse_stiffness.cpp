#include "engine/sparse_stiffness.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/threads.h"
#include "model/key_sort.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The equation numbers of a bar's four element directions.
void CodeNumbers(const NodeTable& nodes, const SolverTables& numbering, int bar, int code[4]) {
  const int start = nodes.startNode[At(bar)];
  const int end = nodes.endNode[At(bar)];
  code[0] = numbering.dofX[At(start)];
  code[1] = numbering.dofY[At(start)];
  code[2] = numbering.dofX[At(end)];
  code[3] = numbering.dofY[At(end)];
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

// Places the equations 1..size node by node, x before y, the nodes in a
// fill-reducing order.  A long structure whose nodes by their places along x
// (or y) stay close along every bar (a girder, a lattice strip) keeps that
// order, and its matrix is factorized as a band (SparseStiffness::band).
// Otherwise approximate minimum degree on the graph of the nodes and their
// bars (half the size of the equations' graph, and a quarter of its edges),
// taken from the nodes in the order of their places.  Returns the nodes with
// equations in that order.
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
  links.reserve(At(bars.n));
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

bool Finite(double value) {
  return std::isfinite(value);
}

}  // namespace

bool MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                   int bar, const WrittenValues* written, DoubleBar& result) {
  const std::size_t i = At(bar);
  double x1 = bars.x1[i], y1 = bars.y1[i], x2 = bars.x2[i], y2 = bars.y2[i];
  double e = bars.E[i], a = bars.A[i];
  if (written != nullptr) {
    x1 = written->x1[i];
    y1 = written->y1[i];
    x2 = written->x2[i];
    y2 = written->y2[i];
    e = written->E[i];
    a = written->A[i];
  }
  result.length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  if (result.length == 0) return false;
  // Oriented from the left end to the right end; a vertical bar from end 1.
  const bool reversed = x2 < x1;
  result.reversed = reversed;
  const double dx = reversed ? x1 - x2 : x2 - x1;
  const double dy = reversed ? y1 - y2 : y2 - y1;
  result.cosine = dx / result.length;
  result.sine = dy / result.length;
  result.k = e * a / result.length;
  CodeNumbers(nodes, numbering, bar, result.code);
  return true;
}

DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar, const WrittenValues* written) {
  DoubleBar result;
  if (!MakeDoubleBar(bars, nodes, numbering, bar, written, result)) throw Fault("Division by zero");
  return result;
}

double ElementStiffness(const DoubleBar& bar, int row, int column) {
  // Direction terms of the element order x1, y1, x2, y2; end 2 with the other sign.
  const double d[4] = {bar.cosine, bar.sine, -bar.cosine, -bar.sine};
  return bar.k * d[row] * d[column];
}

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
  // "Division by zero"): the nodes' loop below reaches the bars in an order of
  // their own.
  std::vector<DoubleBar> elements(At(bars.n + 1));
  bool zeroLength = false;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (bars.n > 4096) reduction(|| : zeroLength)
#endif
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar& element = elements[At(bar)];
    if (!MakeDoubleBar(bars, nodes, numbering, bar, written, element)) zeroLength = true;
    if (stiffness == BarStiffness::Magnitude) element.k = std::abs(element.k);
  }
  if (zeroLength) throw Fault("Division by zero");  // outside the threads

  SparseStiffness matrix;
  const std::vector<int> sequence = PlaceEquations(bars, nodes, numbering, size, matrix);
  auto place = [&](int e) { return e == 0 || e > size ? -1 : matrix.position[At(e)]; };

  const BarsAtNodes atNodes = BarsAtEachNode(bars, nodes);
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
  const bool threaded = nodeCount > 4096;
  // Each thread's terms, with room for the node of most bars: the threads take
  // no memory of their own.
  int mostBars = 0;
  for (int node = 1; node <= nodes.nodeCount; ++node) {
    mostBars = std::max(mostBars, first[At(node + 1)] - first[At(node)]);
  }
  std::vector<std::vector<Term>> termsOfThread(2 * At(threaded ? ThreadCount() : 1));
  for (std::vector<Term>& terms : termsOfThread) terms.reserve(4 * At(mostBars) + 1);
  // Calls visit(column, terms) for each column of each node in `sequence` on
  // several threads, its terms made; returns the farthest any row stands from
  // its column.
  auto eachColumn = [&](auto visit) {
    int farthest = 0;
#ifdef _OPENMP
#pragma omp parallel if (threaded)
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

namespace {

// One pivot's updates of the band: each row s = 1..reach below the pivot row
// `own` (rows `width` apart) less own[s] times l[s..reach], l being the pivot
// row over its pivot.  In the widest vectors the processor has.
void EliminateBandPivotSse(double* own, std::size_t width, const double* l, int reach) {
  for (int s = 1; s <= reach; ++s) {
    const double f = own[s];
    if (f == 0) continue;
    const int count = reach - s + 1;
    Eigen::Map<Eigen::VectorXd>(own + static_cast<std::size_t>(s) * width, count).noalias() -=
        f * Eigen::Map<const Eigen::VectorXd>(l + s, count);
  }
}

#if defined(__x86_64__)
// row[0..count) -= f * from[0..count), the first whole fours in vectors.
__attribute__((target("avx2,fma"))) void SubtractAvx2(double* row, const double* from, double f,
                                                      int count) {
  const __m256d multiplier = _mm256_set1_pd(f);
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    _mm256_storeu_pd(
        row + t, _mm256_fnmadd_pd(multiplier, _mm256_loadu_pd(from + t), _mm256_loadu_pd(row + t)));
  }
  for (; t < count; ++t) row[t] -= f * from[t];
}

// over[0..count) = from[0..count) / d, four at a time (each quotient rounded
// as alone).
__attribute__((target("avx2,fma"))) void DivideAvx2(const double* from, double d, double* over,
                                                    int count) {
  const __m256d divisor = _mm256_set1_pd(d);
  int t = 0;
  for (; t + 4 <= count; t += 4) {
    _mm256_storeu_pd(over + t, _mm256_div_pd(_mm256_loadu_pd(from + t), divisor));
  }
  for (; t < count; ++t) over[t] = from[t] / d;
}

// The updates of two pivots in a row, own and own + width (whose row has taken
// the first pivot's update), on the rows after them: l and m are their rows
// over their pivots, reaching `reach` and `nextReach` entries beyond them.  A
// row takes both in one pass, each entry the first pivot's update, then the
// second's, each as SubtractAvx2 makes it: the same bits as the two pivots one
// after the other, with half the rows' loads and stores.
__attribute__((target("avx2,fma"))) void EliminateBandPairAvx2(double* own, std::size_t width,
                                                               const double* l, int reach,
                                                               const double* m, int nextReach) {
  const double* next = own + width;
  for (int s = 2; s <= nextReach + 1; ++s) {
    double* row = own + static_cast<std::size_t>(s) * width;
    const double f = s <= reach ? own[s] : 0;
    const double g = next[s - 1];
    const int firstCount = s <= reach ? reach - s + 1 : 0;
    const int secondCount = nextReach - s + 2;  // never fewer than firstCount
    const double* first = l + s;
    const double* second = m + (s - 1);
    if (f == 0 || g == 0) {
      if (f != 0) SubtractAvx2(row, first, f, firstCount);
      if (g != 0) SubtractAvx2(row, second, g, secondCount);
      continue;
    }
    const __m256d fs = _mm256_set1_pd(f), gs = _mm256_set1_pd(g);
    int t = 0;
    for (; t + 4 <= firstCount; t += 4) {
      __m256d x = _mm256_loadu_pd(row + t);
      x = _mm256_fnmadd_pd(fs, _mm256_loadu_pd(first + t), x);
      x = _mm256_fnmadd_pd(gs, _mm256_loadu_pd(second + t), x);
      _mm256_storeu_pd(row + t, x);
    }
    // The first pivot's last entries, then the second's from here on, in the
    // fours and the single entries the second's own pass would make.
    for (int u = t; u < firstCount; ++u) row[u] -= f * first[u];
    SubtractAvx2(row + t, second + t, g, secondCount - t);
  }
}
#endif

// What the processor can do does not change while the program runs.
bool HasAvx2() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2;
#else
  return false;
#endif
}

}  // namespace

struct StiffnessFactor::Impl {
  // The equations are placed in a fill-reducing order already.
  Eigen::SimplicialLDLT<SparseStiffness::Matrix, Eigen::Upper,
                        Eigen::NaturalOrdering<SparseStiffness::Index>>
      ldlt;
  std::vector<int> position;

  // LDL^T of a band, for a matrix in a banded order: row k holds the entries
  // (k, k..k + band) of the upper triangle, then of L^T beside the pivot.
  bool banded = false;
  int size = 0;
  int band = 0;
  std::unique_ptr<double[]> rows;
  std::vector<double> pivot;

  Factorization FactorizeBand(const SparseStiffness& matrix, double pivotFraction);
  void SolveBand(Eigen::VectorXd& x) const;
};

Factorization StiffnessFactor::Impl::FactorizeBand(const SparseStiffness& matrix,
                                                   double pivotFraction) {
  banded = true;
  size = matrix.Size();
  band = matrix.band;
  const auto width = At(band + 1);
  // Zeroed by all threads at once: the first touch of a large band's pages
  // costs as much as its factorization.
  const std::size_t count = At(size) * width;
  rows.reset(new double[count]);
  constexpr std::size_t kZeroed = std::size_t{1} << 16;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (count > 4 * kZeroed)
#endif
  for (std::size_t from = 0; from < count; from += kZeroed) {
    std::fill(rows.get() + from, rows.get() + std::min(count, from + kZeroed), 0.0);
  }
  pivot.assign(At(size), 0.0);
  const SparseStiffness::Matrix& upper = matrix.upper;
  for (SparseStiffness::Index column = 0; column < upper.outerSize(); ++column) {
    for (SparseStiffness::Matrix::InnerIterator it(upper, column); it; ++it) {
      rows[At(static_cast<int>(it.row())) * width + At(static_cast<int>(column - it.row()))] =
          it.value();
    }
  }
  std::vector<double> diagonal(At(size));
  for (int k = 0; k < size; ++k) diagonal[At(k)] = rows[At(k) * width];
  std::vector<double> l(width), m(width);
  [[maybe_unused]] const bool avx2 = HasAvx2();  // read only on x86-64
  // The same test as the minimum degree order's, pivot by pivot in order; then
  // the row over its pivot into `over`.
  auto take = [&](int k, std::vector<double>& over) -> std::optional<Factorization> {
    const double* own = &rows[At(k) * width];
    const double d = own[0];
    const int equation = matrix.equation[At(k)];
    if (!Finite(d)) return Factorization{Factorization::Status::NotFinite, equation};
    if (diagonal[At(k)] == 0 || d < 0 || d <= pivotFraction * diagonal[At(k)]) {
      return Factorization{Factorization::Status::Mechanism, equation};
    }
    pivot[At(k)] = d;
    const int reach = std::min(band, size - 1 - k);
#if defined(__x86_64__)
    if (avx2) {
      DivideAvx2(own + 1, d, &over[1], reach);
      return std::nullopt;
    }
#endif
    for (int t = 1; t <= reach; ++t) over[At(t)] = own[t] / d;
    return std::nullopt;
  };
  for (int k = 0; k < size;) {
    double* own = &rows[At(k) * width];
    if (const auto failed = take(k, l)) return *failed;
    const int reach = std::min(band, size - 1 - k);
#if defined(__x86_64__)
    if (avx2 && k + 1 < size) {
      // Two pivots at a time: the next row takes this pivot's update and
      // becomes the next pivot, and the rows after them take both.  (The last
      // pivot alone reaches no row.)
      double* next = own + width;
      if (own[1] != 0) SubtractAvx2(next, &l[1], own[1], reach);
      if (const auto failed = take(k + 1, m)) return *failed;
      const int nextReach = std::min(band, size - 2 - k);
      EliminateBandPairAvx2(own, width, l.data(), reach, m.data(), nextReach);
      for (int t = 1; t <= reach; ++t) own[t] = l[At(t)];
      for (int t = 1; t <= nextReach; ++t) next[t] = m[At(t)];
      k += 2;
      continue;
    }
#endif
    EliminateBandPivotSse(own, width, l.data(), reach);
    for (int t = 1; t <= reach; ++t) own[t] = l[At(t)];
    ++k;
  }
  return {};
}

void StiffnessFactor::Impl::SolveBand(Eigen::VectorXd& x) const {
  const auto width = At(band + 1);
  for (int k = 0; k < size; ++k) {
    const double* own = &rows[At(k) * width];
    const double xk = x[k];
    const int reach = std::min(band, size - 1 - k);
    for (int t = 1; t <= reach; ++t) x[k + t] -= own[t] * xk;
  }
  for (int k = 0; k < size; ++k) x[k] /= pivot[At(k)];
  for (int k = size - 1; k >= 0; --k) {
    const double* own = &rows[At(k) * width];
    const int reach = std::min(band, size - 1 - k);
    double sum = x[k];
    for (int t = 1; t <= reach; ++t) sum -= own[t] * x[k + t];
    x[k] = sum;
  }
}

StiffnessFactor::StiffnessFactor() : impl_(std::make_unique<Impl>()) {}
StiffnessFactor::~StiffnessFactor() = default;
StiffnessFactor::StiffnessFactor(StiffnessFactor&&) noexcept = default;
StiffnessFactor& StiffnessFactor::operator=(StiffnessFactor&&) noexcept = default;

Factorization StiffnessFactor::Factorize(const SparseStiffness& matrix, double pivotFraction) {
  impl_->position = matrix.position;
  const int size = matrix.Size();
  if (size == 0) return {};
  if (matrix.band >= 0) return impl_->FactorizeBand(matrix, pivotFraction);
  auto& ldlt = impl_->ldlt;
  ldlt.compute(matrix.upper);
  // The factorization stops at a zero pivot; the pivots after it mean nothing,
  // and neither do those after a failing one, so they are read in order.
  const auto& pivot = ldlt.vectorD();
  for (int k = 0; k < size; ++k) {
    const auto column = static_cast<SparseStiffness::Index>(k);
    const double diagonal = matrix.upper.coeff(column, column);
    const double d = pivot[k];
    const int equation = matrix.equation[At(static_cast<int>(column))];
    if (!Finite(d)) return {Factorization::Status::NotFinite, equation};
    if (diagonal == 0 || d < 0 || d <= pivotFraction * diagonal) {
      return {Factorization::Status::Mechanism, equation};
    }
  }
  if (ldlt.info() != Eigen::Success) return {Factorization::Status::NotFinite, 0};
  return {};
}

void StiffnessFactor::Solve(std::vector<double>& rhs) const {
  const std::vector<int>& position = impl_->position;
  const int size = static_cast<int>(position.size()) - 1;
  if (size <= 0) return;
  Eigen::VectorXd b(size);
  for (int e = 1; e <= size; ++e) b[position[At(e)]] = rhs[At(e)];
  if (impl_->banded) {
    impl_->SolveBand(b);
    for (int e = 1; e <= size; ++e) rhs[At(e)] = b[position[At(e)]];
    return;
  }
  const Eigen::VectorXd x = impl_->ldlt.solve(b);
  for (int e = 1; e <= size; ++e) rhs[At(e)] = x[position[At(e)]];
}

RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat, const WrittenValues* written) {
  RigidityResult result;
  if (heartbeat) heartbeat();
  result.matrix =
      AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Magnitude, -1, written);
  result.factorization = result.factor.Factorize(result.matrix, pivotFraction);
  result.factorizations = 1;
  if (result.factorization.status != Factorization::Status::Mechanism) return result;

  // Equations 1..hi can move with every later one held, 1..lo cannot.  A motion
  // of a leading block is one of every larger block (the later equations held),
  // so halving finds the smallest block that can move.
  int lo = 0, hi = numbering.dofCount;
  while (hi - lo > 1) {
    if (heartbeat) heartbeat();
    const int mid = lo + (hi - lo) / 2;
    StiffnessFactor block;
    ++result.factorizations;
    const Factorization f = block.Factorize(
        AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Magnitude, mid, written),
        pivotFraction);
    if (f.status == Factorization::Status::Mechanism) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  result.factorization.equation = hi;
  return result;
}

}  // namespace truss
