#include "engine/sparse_stiffness.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <numeric>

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

// Places the equations 1..size in the order of their nodes' places, x before y.
void PlaceEquations(const NodeTable& nodes, const SolverTables& numbering, int size,
                    SparseStiffness& matrix) {
  std::vector<int> order(At(nodes.nodeCount));
  std::iota(order.begin(), order.end(), 1);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const float xa = nodes.nodeX[At(a)], xb = nodes.nodeX[At(b)];
    if (xa != xb) return xa < xb;
    const float ya = nodes.nodeY[At(a)], yb = nodes.nodeY[At(b)];
    if (ya != yb) return ya < yb;
    return a < b;
  });
  matrix.position.assign(At(size + 1), -1);
  matrix.equation.clear();
  matrix.equation.reserve(At(size));
  for (const int node : order) {
    for (const int e : {numbering.dofX[At(node)], numbering.dofY[At(node)]}) {
      if (e == 0 || e > size) continue;
      matrix.position[At(e)] = static_cast<int>(matrix.equation.size());
      matrix.equation.push_back(e);
    }
  }
}

bool Finite(double value) {
  return std::isfinite(value);
}

}  // namespace

DoubleBar MakeDoubleBar(const BarTable& bars, const NodeTable& nodes, const SolverTables& numbering,
                        int bar) {
  const std::size_t i = At(bar);
  DoubleBar result;
  const double x1 = bars.x1[i], y1 = bars.y1[i], x2 = bars.x2[i], y2 = bars.y2[i];
  result.length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  if (result.length == 0) throw Fault("Division by zero");
  // Oriented from the left end to the right end; a vertical bar from end 1.
  const bool reversed = x2 < x1;
  const double dx = reversed ? x1 - x2 : x2 - x1;
  const double dy = reversed ? y1 - y2 : y2 - y1;
  result.cosine = dx / result.length;
  result.sine = dy / result.length;
  result.k = static_cast<double>(bars.E[i]) * static_cast<double>(bars.A[i]) / result.length;
  CodeNumbers(nodes, numbering, bar, result.code);
  return result;
}

double ElementStiffness(const DoubleBar& bar, int row, int column) {
  // Direction terms of the element order x1, y1, x2, y2; end 2 with the other sign.
  const double d[4] = {bar.cosine, bar.sine, -bar.cosine, -bar.sine};
  return bar.k * d[row] * d[column];
}

SparseStiffness AssembleSparseStiffness(const BarTable& bars, const NodeTable& nodes,
                                        const SolverTables& numbering, BarStiffness stiffness,
                                        int size) {
  if (size < 0 || size > numbering.dofCount) size = numbering.dofCount;
  SparseStiffness matrix;
  PlaceEquations(nodes, numbering, size, matrix);
  auto place = [&](int e) { return e == 0 || e > size ? -1 : matrix.position[At(e)]; };

  // Room in each column for every contribution, before equal places are summed.
  Eigen::Matrix<SparseStiffness::Index, Eigen::Dynamic, 1> room =
      Eigen::Matrix<SparseStiffness::Index, Eigen::Dynamic, 1>::Zero(size);
  for (int bar = 1; bar <= bars.n; ++bar) {
    int code[4];
    CodeNumbers(nodes, numbering, bar, code);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        const int row = place(code[a]), column = place(code[b]);
        if (row >= 0 && column >= 0 && row <= column) ++room[column];
      }
    }
  }
  SparseStiffness::Matrix& upper = matrix.upper;
  upper.resize(size, size);
  upper.reserve(room);
  for (int bar = 1; bar <= bars.n; ++bar) {
    DoubleBar element = MakeDoubleBar(bars, nodes, numbering, bar);
    if (stiffness == BarStiffness::Magnitude) element.k = std::abs(element.k);
    for (int a = 0; a < 4; ++a) {
      for (int b = 0; b < 4; ++b) {
        const int row = place(element.code[a]), column = place(element.code[b]);
        if (row < 0 || column < 0 || row > column) continue;
        upper.coeffRef(row, column) += ElementStiffness(element, a, b);
      }
    }
  }
  // A direction no bar reaches still has its (zero) diagonal, which the pivot
  // test reads.
  for (int j = 0; j < size; ++j) upper.coeffRef(j, j) += 0.0;
  upper.makeCompressed();
  return matrix;
}

struct StiffnessFactor::Impl {
  Eigen::SimplicialLDLT<SparseStiffness::Matrix, Eigen::Upper,
                        Eigen::AMDOrdering<SparseStiffness::Index>>
      ldlt;
  std::vector<int> position;
};

StiffnessFactor::StiffnessFactor() : impl_(std::make_unique<Impl>()) {}
StiffnessFactor::~StiffnessFactor() = default;
StiffnessFactor::StiffnessFactor(StiffnessFactor&&) noexcept = default;
StiffnessFactor& StiffnessFactor::operator=(StiffnessFactor&&) noexcept = default;

Factorization StiffnessFactor::Factorize(const SparseStiffness& matrix, double pivotFraction) {
  impl_->position = matrix.position;
  const int size = matrix.Size();
  if (size == 0) return {};
  auto& ldlt = impl_->ldlt;
  ldlt.compute(matrix.upper);
  // The factorization stops at a zero pivot; the pivots after it mean nothing,
  // and neither do those after a failing one, so they are read in order.
  const auto& pivot = ldlt.vectorD();
  const auto& original = ldlt.permutationPinv().indices();
  for (int k = 0; k < size; ++k) {
    const auto column = static_cast<SparseStiffness::Index>(original[k]);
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
  const Eigen::VectorXd x = impl_->ldlt.solve(b);
  for (int e = 1; e <= size; ++e) rhs[At(e)] = x[position[At(e)]];
}

RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat) {
  RigidityResult result;
  if (heartbeat) heartbeat();
  result.matrix = AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Magnitude);
  result.factorization = result.factor.Factorize(result.matrix, pivotFraction);
  if (result.factorization.status != Factorization::Status::Mechanism) return result;

  // Equations 1..hi can move with every later one held, 1..lo cannot.  A motion
  // of a leading block is one of every larger block (the later equations held),
  // so halving finds the smallest block that can move.
  int lo = 0, hi = numbering.dofCount;
  while (hi - lo > 1) {
    if (heartbeat) heartbeat();
    const int mid = lo + (hi - lo) / 2;
    StiffnessFactor block;
    const Factorization f = block.Factorize(
        AssembleSparseStiffness(bars, nodes, numbering, BarStiffness::Magnitude, mid),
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
