// The ElementTable: every bar's length, direction, transformation matrix and 4 x 4
// element stiffness matrix in global coordinates.  Bars and matrix rows and
// columns count from 1; slot 0, row 0 and column 0 exist and stay 0.
#pragma once

#include <array>
#include <vector>

namespace truss {

struct ElementTable {
  using Matrix2x4 = std::array<std::array<float, 5>, 3>;  // [row 0..2][column 0..4]
  using Matrix4x2 = std::array<std::array<float, 3>, 5>;  // [row 0..4][column 0..2]
  using Matrix4x4 = std::array<std::array<float, 5>, 5>;  // [row 0..4][column 0..4]

  std::vector<float> barLength;  // bar 0..n
  std::vector<double> cosine, sine;
  std::vector<Matrix2x4> transform;
  std::vector<Matrix4x2> transformT;
  std::vector<Matrix4x2> transformTK;
  std::vector<Matrix4x4> elementStiffness;
};

}  // namespace truss
