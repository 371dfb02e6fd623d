#include "engine/element_matrices.h"

#include <cmath>
#include <utility>

#include "base/real.h"

namespace truss {

void BuildElementMatrices(const BarTable& bars, ElementTable& elements) {
  // Every table fresh and zero-filled, slot 0 included.
  const int count = bars.n;
  const auto slots = static_cast<std::size_t>(count) + 1;
  elements = ElementTable{};
  elements.barLength.assign(slots, 0.0f);
  elements.cosine.assign(slots, 0.0);
  elements.sine.assign(slots, 0.0);
  elements.transform.assign(slots, ElementTable::Matrix2x4{});
  elements.transformT.assign(slots, ElementTable::Matrix4x2{});
  elements.transformTK.assign(slots, ElementTable::Matrix4x2{});
  elements.elementStiffness.assign(slots, ElementTable::Matrix4x4{});

  // First pass: length, local stiffness, direction, transformation and the
  // product transformT x localStiffness.
  for (int i = 1; i <= count; ++i) {
    const Extended x1 = bars.x1[i], y1 = bars.y1[i], x2 = bars.x2[i], y2 = bars.y2[i];
    const Extended E = bars.E[i], A = bars.A[i];

    const float length = Store(SquareRoot((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)));
    elements.barLength[i] = length;

    // [[s, -s], [-s, s]]; the off-diagonal entries are their own quotient (-E)*A/L.
    float localStiffness[3][3] = {};
    const float s = Store(Quotient(E * A, length));
    const float minusS = Store(Quotient((-E) * A, length));
    localStiffness[1][1] = s;
    localStiffness[2][2] = s;
    localStiffness[1][2] = minusS;
    localStiffness[2][1] = minusS;

    // Every bar is oriented from its left end to its right end; a vertical bar
    // keeps its entered direction.  The element's end order does not change.
    Extended xa = x1, ya = y1, xb = x2, yb = y2;
    if (bars.x2[i] < bars.x1[i]) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    const double cosine = static_cast<double>(Quotient(xb - xa, length));
    const double sine = static_cast<double>(Quotient(yb - ya, length));
    elements.cosine[i] = cosine;
    elements.sine[i] = sine;

    auto& T = elements.transform[i];
    T[1][1] = static_cast<float>(cosine);
    T[1][2] = static_cast<float>(sine);
    T[2][3] = static_cast<float>(cosine);
    T[2][4] = static_cast<float>(sine);

    auto& TT = elements.transformT[i];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 2; ++b) TT[a][b] = T[b][a];
    }

    auto& TK = elements.transformTK[i];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 2; ++b) {
        for (int c = 1; c <= 2; ++c) {
          TK[a][b] = Store(static_cast<Extended>(localStiffness[c][b]) * TT[a][c] + TK[a][b]);
        }
      }
    }
  }

  // Second pass: elementStiffness = transformTK x transform, stored after each term.
  for (int i = 1; i <= count; ++i) {
    const auto& T = elements.transform[i];
    const auto& TK = elements.transformTK[i];
    auto& K = elements.elementStiffness[i];
    for (int a = 1; a <= 4; ++a) {
      for (int b = 1; b <= 4; ++b) {
        for (int c = 1; c <= 2; ++c) {
          K[a][b] = Store(static_cast<Extended>(TK[a][c]) * T[c][b] + K[a][b]);
        }
      }
    }
  }
}

}  // namespace truss
