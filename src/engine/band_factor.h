// LDL^T of a stiffness whose equations stand in a banded order, in the band's own
// dense rows, with AVX2 where the processor has it: the factorization of a long
// narrow structure.  Reads the assembled matrix only; nothing of bars or nodes.
#pragma once

#include <Eigen/Core>
#include <memory>
#include <vector>

#include "engine/sparse_stiffness.h"
#include "engine/stiffness_factor.h"

namespace truss {

class BandFactor {
 public:
  // With the same pivot test, pivot by pivot in order, as the minimum degree
  // order's factorization (see stiffness_factor.h); matrix.band >= 0.  The
  // heartbeat is called every some thousand pivots.
  Factorization Factorize(const SparseStiffness& matrix, double pivotFraction,
                          const Heartbeat& heartbeat = {});
  // Right-hand sides side by side, a row for each equation in the matrix's
  // order: each column's arithmetic is that of a solve of it alone.
  using Block = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  // Solves in place after a Rigid factorization, every column in one pass over
  // the factor's rows.
  void Solve(Block& x) const;
  // The entries beside the diagonal in each row of the band.
  int Band() const { return band_; }

 private:
  // Row k holds the entries (k, k..k + band) of the upper triangle, then of L^T
  // beside the pivot.
  int size_ = 0;
  int band_ = 0;
  std::unique_ptr<double[]> rows_;
  std::vector<double> pivot_;
};

}  // namespace truss
