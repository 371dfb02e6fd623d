// A model's double-precision solve (model_cases.cpp), and the pieces of a
// report that both precisions' solves make.  Inside the engine only.
#pragma once

#include <string>

#include "engine/model_solve.h"
#include "engine/outcome.h"
#include "engine/solver.h"
#include "model/node_table.h"
#include "model/structure_model.h"

namespace truss {

// The node and direction whose equation number is `equation`.
SolveFailure NamedFailure(const NodeTable& nodes, const SolverTables& numbering, int equation);

// The node and bar rows without their results, which the caller fills in; the
// loads those of the node table.
SolveReport Described(const StructureModel& m, Precision precision, int dofCount);

// Where the numbers of the case or combination `name` are: a structure file's
// are its one set of results, named by nothing.
OverflowPlace PlaceIn(const StructureModel& m, const std::string& name, bool combination);

// Every case of `m` in double precision with one factorization of its
// stiffness, in blocks; each combination the factored sum of its cases, summed
// as they come; the envelopes kept as the results go (to the caller when
// SolveOptions::onResult takes them), all into `outcome`.
void SolveInDouble(const StructureModel& m, const SolveOptions& options, Outcome& outcome);

}  // namespace truss
