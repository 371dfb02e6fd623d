#include "model/structure.h"

namespace truss {

void BarTable::Create(int newCapacity) {
  capacity = newCapacity;
  for (auto* column : {&x1, &y1, &x2, &y2, &E, &A}) column->assign(capacity + 1, 0.0f);
}

}  // namespace truss
