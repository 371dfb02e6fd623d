// The factorization of the double-precision stiffness: LDL^T in its fill-reducing
// order (a band's own in a banded order, band_factor.h), the pivot test that tells
// a mechanism, the solve, and the rigidity check made of them.  Reads the tables
// only through the assembly (sparse_stiffness.h); never the float tables.
#pragma once

#include <memory>
#include <vector>

#include "base/fault.h"
#include "engine/solver.h"
#include "engine/sparse_stiffness.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/written_values.h"

namespace truss {

// How a factorization ended.
struct Factorization {
  enum class Status {
    Rigid,      // every pivot passed
    Mechanism,  // `equation` can move (see FirstMovingEquation for which)
    NotFinite,  // a pivot came out infinite or not a number
    Singular,   // rigid, but the stiffnesses of bars of negative modulus cancel
  };
  Status status = Status::Rigid;
  int equation = 0;
};

// A pivot fails when it is negative, when its equation's diagonal was 0, or when
// it is at most a fraction of that diagonal: the equation then has (next to) no
// stiffness of its own once the equations eliminated before it move with it.
// Before the single-precision solve the fraction is 1E-9: below it the float
// results would mean nothing.  The double-precision solve resolves far less
// stiffness than that (a long slender truss, whose last pivots in a
// fill-reducing order are its bending stiffness as a whole, comes below 1E-9),
// and fails a pivot only where it is no more than the round-off of a mechanism.
inline constexpr double kPivotFraction = 1E-9;
inline constexpr double kDoublePivotFraction = 1E-12;

// LDL^T of a SparseStiffness in a fill-reducing order.
class StiffnessFactor {
 public:
  StiffnessFactor();
  ~StiffnessFactor();
  StiffnessFactor(StiffnessFactor&&) noexcept;
  StiffnessFactor& operator=(StiffnessFactor&&) noexcept;

  // Mechanism names the equation of the first pivot that fails in the factor's
  // order.
  Factorization Factorize(const SparseStiffness& matrix, double pivotFraction = kPivotFraction);

  // Solves K x = rhs in place after a Rigid factorization; rhs is per equation
  // 0..size (entry 0 unused).
  void Solve(std::vector<double>& rhs) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The rigidity check of the free directions from the magnitudes of the bars'
// stiffness.  Rigid: `factor` holds the factorization (of BarStiffness::Magnitude).
// Mechanism: `equation` is the first equation that can move in the order of the
// equation numbers: the smallest j whose equations 1..j can move while every
// later one is held, found by halving over the leading blocks.  The heartbeat is
// called between the factorizations.
struct RigidityResult {
  Factorization factorization;
  SparseStiffness matrix;
  StiffnessFactor factor;
  int factorizations = 0;  // how many the check made (more than 1 to name a mechanism)
};
RigidityResult CheckRigidity(const BarTable& bars, const NodeTable& nodes,
                             const SolverTables& numbering, double pivotFraction,
                             const Heartbeat& heartbeat = {},
                             const WrittenValues* written = nullptr);

}  // namespace truss
