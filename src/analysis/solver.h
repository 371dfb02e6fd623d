// The solution: equation numbers of the free directions, the assembled augmented
// global matrix (7-decimal rounding after every addition), the loads, Gauss-Jordan
// elimination with a row exchange whenever a pivot is exactly zero, and the bar
// forces.  Reads the BarTable, NodeTable and ElementTable; shows nothing itself.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "analysis/element_table.h"
#include "model/structure.h"
#include "nodes/node_table.h"

namespace truss {

// The dense augmented matrix: rows 0..dofCount, columns 0..dofCount + 1.  Row 0
// and column 0 take the terms of supported directions and are never read.
class GlobalMatrix {
 public:
  void Create(int dofCount);  // every entry 0
  int DofCount() const { return dofCount_; }
  float& operator()(int row, int column) { return data_[Index(row, column)]; }
  float operator()(int row, int column) const { return data_[Index(row, column)]; }

 private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(dofCount_ + 2) +
           static_cast<std::size_t>(column);
  }
  int dofCount_ = 0;
  std::vector<float> data_;
};

struct SolverTables {
  int dofCount = 0;
  std::vector<int> dofX, dofY;                  // node 0..nodeCount; 0 = supported
  std::vector<std::array<int, 5>> codeNumbers;  // bar 0..n, positions 1..4
  GlobalMatrix matrix;
  std::vector<float> axialU1, axialU2, barForce;  // bar 0..n

  // The displacement of equation `dof` (0 for a supported direction).
  float Displacement(int dof) const { return matrix(dof, dofCount + 1); }
};

// The five phases of the solution, run in this order.
void NumberDofs(const BarTable& bars, const NodeTable& nodes, SolverTables& solver);
void AssembleGlobalMatrix(const BarTable& bars, const ElementTable& elements,
                          SolverTables& solver);
void ApplyLoads(const NodeTable& nodes, SolverTables& solver);
// Gauss-Jordan elimination of the augmented matrix; throws SingularSystem.
void SolveEquations(SolverTables& solver);
void ComputeBarForces(const BarTable& bars, const NodeTable& nodes, const ElementTable& elements,
                      SolverTables& solver);

// The equations are singular: "Je to linearne zavisle".  At the first pivot no
// numbers follow; at pivot p of the forward sweep p and pivotRow follow.
struct SingularSystem {
  bool withNumbers = false;
  int pivot = 0;
  int pivotRow = 0;
};

}  // namespace truss
