#include "engine/stiffness_factor.h"

#include <Eigen/SparseCholesky>
#include <cmath>
#include <cstddef>

#include "engine/band_factor.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

struct StiffnessFactor::Impl {
  // The equations are placed in a fill-reducing order already.
  Eigen::SimplicialLDLT<SparseStiffness::Matrix, Eigen::Upper,
                        Eigen::NaturalOrdering<SparseStiffness::Index>>
      ldlt;
  std::vector<int> position;
  // A matrix in a banded order is factorized as a band instead.
  bool banded = false;
  BandFactor band;
};

StiffnessFactor::StiffnessFactor() : impl_(std::make_unique<Impl>()) {}
StiffnessFactor::~StiffnessFactor() = default;
StiffnessFactor::StiffnessFactor(StiffnessFactor&&) noexcept = default;
StiffnessFactor& StiffnessFactor::operator=(StiffnessFactor&&) noexcept = default;

Factorization StiffnessFactor::Factorize(const SparseStiffness& matrix, double pivotFraction,
                                         const Heartbeat& heartbeat) {
  impl_->position = matrix.position;
  const int size = matrix.Size();
  if (size == 0) return {};
  if (heartbeat) heartbeat();
  if (matrix.band >= 0) {
    impl_->banded = true;
    return impl_->band.Factorize(matrix, pivotFraction, heartbeat);
  }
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
    if (!std::isfinite(d)) return {Factorization::Status::NotFinite, equation};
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
    impl_->band.Solve(b);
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
  result.factorization = result.factor.Factorize(result.matrix, pivotFraction, heartbeat);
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
        pivotFraction, heartbeat);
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
