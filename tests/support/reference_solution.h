// The analysis worked out again in double precision, independently of the
// program's solvers: the dense stiffness of the free directions, Gaussian
// elimination with partial pivoting, the bar forces from the displacements, and
// the motions that strain no bar, against which the program's answers are read.
#pragma once

#include <vector>

#include "support/truss_models.h"

namespace truss::testing {

// How the reference takes the tables' floats: as they are held, or as the
// shortest decimals that read back to them (the numbers a file wrote), which the
// double-precision solve of truss-solve takes.
enum class Numbers { AsHeld, AsWritten };

// The dense stiffness of the free directions, equations numbered as in
// MakeTables (index 0..dofCount-1 for equation 1..dofCount).
std::vector<std::vector<double>> DenseStiffness(const TrussTables& tables,
                                                Numbers numbers = Numbers::AsHeld);

// Solves a dense system by Gaussian elimination with partial pivoting; empty when
// a pivot is (next to) zero.
std::vector<double> DenseSolve(std::vector<std::vector<double>> matrix, std::vector<double> rhs);

struct ReferenceSolution {
  std::vector<double> ux, uy;  // per node 1..nodeCount (slot 0 unused)
  std::vector<double> force;   // per bar 1..n, tension positive
};
ReferenceSolution ReferenceSolve(const TrussTables& tables, Numbers numbers = Numbers::AsHeld);

// u^T K u of a displacement of the free equations (index 0 = equation 1), over
// u^T D u with D the diagonal of K: 0 for a motion that strains no bar (also when
// only directions without stiffness move).
double RelativeEnergy(const std::vector<std::vector<double>>& k, const std::vector<double>& u);

// A motion of the truss that moves equation `equation` (1..) by 1 and strains as
// little as possible: equations before it follow from the leading block, later
// ones stay.  When that block is singular the result is empty.
std::vector<double> MotionOfEquation(const std::vector<std::vector<double>>& k, int equation);

}  // namespace truss::testing
