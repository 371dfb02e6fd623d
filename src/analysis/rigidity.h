// The rigidity check: before the single-precision solve, the stiffness of the free
// directions is assembled again in double precision from the bar table and
// factorized by LDL^T in equation order.  A pivot at most 1E-9 times its
// equation's diagonal entry before the factorization (or negative) means the
// structure is a mechanism, whose single-precision results would mean nothing.
#pragma once

#include <optional>

#include "analysis/solver.h"
#include "model/structure.h"
#include "nodes/node_table.h"

namespace truss {

// The number (1..dofCount) of the first equation whose pivot fails, or nothing
// for a rigid structure.  Needs NumberDofs to have run; changes nothing.
std::optional<int> FindMechanism(const BarTable& bars, const NodeTable& nodes,
                                 const SolverTables& solver);

}  // namespace truss
