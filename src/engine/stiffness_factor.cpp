#include "engine/stiffness_factor.h"

#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "base/threads.h"
#include "engine/band_factor.h"

#ifdef TRUSS_CHOLMOD
#include <cholmod.h>
#endif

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
  int supernodalFrom = kSupernodalFrom;
#ifdef TRUSS_CHOLMOD
  // A large one in supernodal LL^T, its columns in the matrix's own order.
  cholmod_common common{};
  cholmod_factor* supernodal = nullptr;

  Impl() {
    cholmod_l_start(&common);
  }
  ~Impl() {
    if (supernodal) cholmod_l_free_factor(&supernodal, &common);
    cholmod_l_finish(&common);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Factorization FactorizeSupernodal(const SparseStiffness& matrix, double pivotFraction);
#endif
};

#ifdef TRUSS_CHOLMOD
Factorization StiffnessFactor::Impl::FactorizeSupernodal(const SparseStiffness& matrix,
                                                         double pivotFraction) {
  SparseStiffness::Matrix compressed;
  const SparseStiffness::Matrix* upper = &matrix.upper;
  if (!upper->isCompressed()) {
    compressed = matrix.upper;
    compressed.makeCompressed();
    upper = &compressed;
  }
  const int size = matrix.Size();
  // The matrix as CHOLMOD reads it, over Eigen's own arrays (read only).
  cholmod_sparse a{};
  a.nrow = a.ncol = At(size);
  a.nzmax = static_cast<std::size_t>(upper->nonZeros());
  a.p = const_cast<SparseStiffness::Index*>(upper->outerIndexPtr());
  a.i = const_cast<SparseStiffness::Index*>(upper->innerIndexPtr());
  a.x = const_cast<double*>(upper->valuePtr());
  a.stype = 1;
  a.itype = CHOLMOD_LONG;
  a.xtype = CHOLMOD_REAL;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = 1;
  a.packed = 1;

  // The equations stand in their fill-reducing order already, a function of the
  // nodes' places: it is given as it is, and the elimination tree's postorder
  // (which changes no entry's count) is not taken, so that the factor's columns
  // are the matrix's and its first failing pivot is the LDL^T's.
  common.nmethods = 1;
  common.method[0].ordering = CHOLMOD_NATURAL;
  common.postorder = 0;
  common.supernodal = CHOLMOD_SUPERNODAL;
  common.print = 0;
  common.error_handler = nullptr;
  supernodal = cholmod_l_analyze(&a, &common);
  if (!supernodal) throw std::bad_alloc();
  {
    const RegionsOnOneThread alone;
    cholmod_l_factorize(&a, supernodal, &common);
  }
  // The matrix is well formed, so an error of CHOLMOD's own (not the warning of
  // a pivot that is not positive) is one of memory.
  if (common.status < CHOLMOD_OK) throw std::bad_alloc();
  // The factorization stops at a supernode whose pivot is not positive (L->minor
  // is then its column); a pivot L_jj^2 that is positive fails as the LDL^T's
  // D_jj does, at most the fraction of its diagonal.  They are read in order,
  // for those after a failing one mean nothing.
  const auto lastFactored = static_cast<int>(supernodal->minor);
  const auto* super = static_cast<const SparseStiffness::Index*>(supernodal->super);
  const auto* columnStart = static_cast<const SparseStiffness::Index*>(supernodal->pi);
  const auto* valueStart = static_cast<const SparseStiffness::Index*>(supernodal->px);
  const auto* values = static_cast<const double*>(supernodal->x);
  for (std::size_t s = 0; s < supernodal->nsuper; ++s) {
    const SparseStiffness::Index rows = columnStart[s + 1] - columnStart[s];
    for (SparseStiffness::Index k = super[s]; k < super[s + 1]; ++k) {
      const int column = static_cast<int>(k);
      const int equation = matrix.equation[At(column)];
      if (column >= lastFactored) return {Factorization::Status::Mechanism, equation};
      const SparseStiffness::Index local = k - super[s];
      const double l = values[valueStart[s] + local * rows + local];
      const double d = l * l;
      const double diagonal = upper->coeff(k, k);
      if (!std::isfinite(d)) return {Factorization::Status::NotFinite, equation};
      if (diagonal == 0 || d <= pivotFraction * diagonal) {
        return {Factorization::Status::Mechanism, equation};
      }
    }
  }
  return {};
}
#endif

StiffnessFactor::StiffnessFactor() : impl_(std::make_unique<Impl>()) {}
StiffnessFactor::StiffnessFactor(int supernodalFrom) : impl_(std::make_unique<Impl>()) {
  impl_->supernodalFrom = supernodalFrom;
}
StiffnessFactor::~StiffnessFactor() = default;
StiffnessFactor::StiffnessFactor(StiffnessFactor&&) noexcept = default;
StiffnessFactor& StiffnessFactor::operator=(StiffnessFactor&&) noexcept = default;

Factorization StiffnessFactor::Factorize(const SparseStiffness& matrix, double pivotFraction,
                                         const Heartbeat& heartbeat) {
  impl_->position = matrix.position;
#ifdef TRUSS_CHOLMOD
  if (impl_->supernodal) cholmod_l_free_factor(&impl_->supernodal, &impl_->common);
#endif
  const int size = matrix.Size();
  if (size == 0) return {};
  if (heartbeat) heartbeat();
  if (matrix.band >= 0) {
    impl_->banded = true;
    return impl_->band.Factorize(matrix, pivotFraction, heartbeat);
  }
#ifdef TRUSS_CHOLMOD
  if (size >= impl_->supernodalFrom) return impl_->FactorizeSupernodal(matrix, pivotFraction);
#endif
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
  std::vector<std::vector<double>> one(1);
  one.front().swap(rhs);
  Solve(one);
  rhs.swap(one.front());
}

void StiffnessFactor::Solve(std::vector<std::vector<double>>& rhs) const {
  const std::vector<int>& position = impl_->position;
  const int size = static_cast<int>(position.size()) - 1;
  if (size <= 0 || rhs.empty()) return;
  const auto columns = static_cast<Eigen::Index>(rhs.size());
  if (impl_->banded) {
    // Row by row, each equation's entries of a group of sides together, a group
    // of four (a vector's worth) to each thread, in a block of its own.
    constexpr Eigen::Index kGroup = 4;
    const Eigen::Index groups = (columns + kGroup - 1) / kGroup;
    std::vector<BandFactor::Block> blocks(static_cast<std::size_t>(groups));
    const long long work = static_cast<long long>(size) * impl_->band.Band() * columns;
    const int threads =
        std::min<int>(static_cast<int>(groups), ThreadsFor(work, kLeastBandSolveUpdates));
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (Eigen::Index g = 0; g < groups; ++g) {
      const Eigen::Index first = g * kGroup, count = std::min(kGroup, columns - first);
      BandFactor::Block& b = blocks[static_cast<std::size_t>(g)];
      b.resize(size, count);
      for (Eigen::Index c = 0; c < count; ++c) {
        const std::vector<double>& side = rhs[static_cast<std::size_t>(first + c)];
        for (int e = 1; e <= size; ++e) b(position[At(e)], c) = side[At(e)];
      }
      impl_->band.Solve(b);
      for (Eigen::Index c = 0; c < count; ++c) {
        std::vector<double>& side = rhs[static_cast<std::size_t>(first + c)];
        for (int e = 1; e <= size; ++e) side[At(e)] = b(position[At(e)], c);
      }
    }
    return;
  }
  Eigen::MatrixXd b(size, columns);
  for (Eigen::Index c = 0; c < columns; ++c) {
    const std::vector<double>& side = rhs[static_cast<std::size_t>(c)];
    for (int e = 1; e <= size; ++e) b(position[At(e)], c) = side[At(e)];
  }
  auto scatter = [&](const double* x) {
    for (Eigen::Index c = 0; c < columns; ++c) {
      std::vector<double>& side = rhs[static_cast<std::size_t>(c)];
      const double* column = x + c * size;
      for (int e = 1; e <= size; ++e) side[At(e)] = column[position[At(e)]];
    }
  };
#ifdef TRUSS_CHOLMOD
  if (impl_->supernodal) {
    cholmod_common& common = impl_->common;
    cholmod_dense bDense{};
    bDense.nrow = bDense.d = At(size);
    bDense.ncol = static_cast<std::size_t>(columns);
    bDense.nzmax = bDense.nrow * bDense.ncol;
    bDense.x = b.data();
    bDense.xtype = CHOLMOD_REAL;
    bDense.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* x = nullptr;
    {
      const RegionsOnOneThread alone;
      x = cholmod_l_solve(CHOLMOD_A, impl_->supernodal, &bDense, &common);
    }
    if (!x) throw std::bad_alloc();
    scatter(static_cast<const double*>(x->x));
    cholmod_l_free_dense(&x, &common);
    return;
  }
#endif
  // Eigen's triangular solves go column by column.
  const Eigen::MatrixXd x = impl_->ldlt.solve(b);
  scatter(x.data());
}

RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat, const WrittenValues* written,
                             int supernodalFrom) {
  RigidityResult result;
  result.factor = StiffnessFactor(supernodalFrom);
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
    StiffnessFactor block(supernodalFrom);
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
