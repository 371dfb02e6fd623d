// The rigidity check: before the single-precision solve, the stiffness of the free
// directions is assembled again in double precision from the bar table, from the
// magnitudes of the bars' E * A (so that the geometry alone decides), and
// factorized by sparse LDL^T (see stiffness_factor.h).  A pivot at most 1E-9 times
// its equation's diagonal entry before the factorization means the structure is a
// mechanism, whose single-precision results would mean nothing; the equation
// named is the first in the order of the equation numbers that can move.
#pragma once

#include <memory>
#include <optional>

#include "base/fault.h"
#include "engine/factorization.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure.h"

namespace truss {

// The number (1..dofCount) of the first equation whose pivot fails, or nothing
// for a rigid structure.  Needs NumberDofs to have run; changes nothing.
std::optional<int> FindMechanism(const BarTable& bars, const NodeTable& nodes,
                                 const SolverTables& solver, const Heartbeat& heartbeat = {});

// How the check and the elimination ended together.
struct CheckedSolve {
  // The singular outcome the screen shows: the elimination's own pivot numbers
  // when it meets a column with no nonzero at or below the pivot; the check's
  // equation when the elimination would go through (or overflow) and the check
  // refuses the structure as a mechanism.  Nothing when the system is solved.
  std::optional<SingularSystem> singular;
  // The check's first failing equation, whatever the elimination did.
  std::optional<int> mechanism;
  // The check's factorization, which a double-precision solve of a rigid
  // structure can use as it is.
  std::shared_ptr<const RigidityResult> rigidity;
};

// The rigidity check, then the elimination of the assembled matrix (loads
// applied).  A fault of the elimination (an overflow) is thrown on, unless the
// check found a mechanism.  The heartbeat is called between pivots of both.
CheckedSolve CheckAndSolve(const BarTable& bars, const NodeTable& nodes, SolverTables& solver,
                           const Heartbeat& heartbeat = {});

}  // namespace truss
