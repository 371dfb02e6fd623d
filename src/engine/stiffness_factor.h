// The factorization of the double-precision stiffness: LDL^T in its fill-reducing
// order (a band's own in a banded order, band_factor.h), the pivot test that tells
// a mechanism, the solve, and the rigidity check made of them.  Reads the tables
// only through the assembly (sparse_stiffness.h); never the float tables.
#pragma once

#include <memory>
#include <vector>

#include "base/fault.h"
#include "engine/factorization.h"
#include "engine/solver.h"
#include "engine/sparse_stiffness.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// From how many equations a sparse (not banded) stiffness is factorized as
// supernodes (LL^T with dense kernels) instead of column by column (LDL^T):
// below it the supernodes' set-up costs about as much as their dense work
// saves (a square lattice of 160 x 160 panels, 52,000 equations, takes the same
// time on two cores both ways; one of 220 x 220, 97,000 equations, a tenth less
// as supernodes on 15 threads and a twentieth less on two; one of 576 x 576 40%
// less).  The browser build has the column by column factorization alone.
inline constexpr int kSupernodalFrom = 100000;

// LDL^T of a SparseStiffness in a fill-reducing order (LL^T as supernodes for a
// large one, where the program is built with them).
class StiffnessFactor {
 public:
  StiffnessFactor();
  // A sparse stiffness of `supernodalFrom` equations or more as supernodes.
  explicit StiffnessFactor(int supernodalFrom);
  ~StiffnessFactor();
  StiffnessFactor(StiffnessFactor&&) noexcept;
  StiffnessFactor& operator=(StiffnessFactor&&) noexcept;

  // Mechanism names the equation of the first pivot that fails in the factor's
  // order.  The heartbeat is called before the factorization and, for a band,
  // every some thousand pivots.
  Factorization Factorize(const SparseStiffness& matrix, double pivotFraction = kPivotFraction,
                          const Heartbeat& heartbeat = {});

  // Solves K x = rhs in place after a Rigid factorization; rhs is per equation
  // 0..size (entry 0 unused).
  void Solve(std::vector<double>& rhs) const;
  // The same for several right-hand sides in one pass over the factor: a band's
  // and the column by column factor's give each the bits of its solve alone,
  // the supernodes' those of the block's dense kernels.
  void Solve(std::vector<std::vector<double>>& rhs) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The rigidity check of the free directions from the magnitudes of the bars'
// stiffness.  Rigid: `factor` holds the factorization (of BarStiffness::Magnitude).
// Mechanism: `equation` is the first equation that can move in the order of the
// equation numbers: the smallest j whose equations 1..j can move while every
// later one is held, found by halving over the leading blocks.  The heartbeat is
// called between the factorizations and within them (see Factorize).  Each
// factorization takes supernodes from `supernodalFrom` equations on.
struct RigidityResult {
  Factorization factorization;
  SparseStiffness matrix;
  StiffnessFactor factor;
  int factorizations = 0;  // how many the check made (more than 1 to name a mechanism)
};
RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat = {},
                             const WrittenValues* written = nullptr,
                             int supernodalFrom = kSupernodalFrom);

}  // namespace truss
