/*
 * Sizes the bar columns with zeroed slots and turns counts held as reals into whole numbers.
 */
#include "model/structure.h"

#include <cmath>

#include "base/real.h"

namespace truss {

void BarTable::Create(int newCapacity) {
  capacity = newCapacity;
  for (auto* column : {&x1, &y1, &x2, &y2, &E, &A}) column->assign(capacity + 1, 0.0f);
}

double WholeNumber(float value) {
  return std::nearbyint(static_cast<double>(value));
}

double LoadEntryCount(const LoadList& loads) {
  const float sum =
      Store(static_cast<Extended>(loads.xLoadCount) + static_cast<Extended>(loads.yLoadCount));
  // A sum of 0.7 gives 0 here, although rounding alone would make it 1.
  return sum >= 1 ? WholeNumber(sum) : 0;
}

}  // namespace truss
