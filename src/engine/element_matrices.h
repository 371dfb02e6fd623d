// Element geometry and stiffness: every bar's length, direction, transformation
// matrix and 4 x 4 global element stiffness matrix.
#pragma once

#include "engine/element_table.h"
#include "model/structure.h"

namespace truss {

void BuildElementMatrices(const BarTable& bars, ElementTable& elements);

}  // namespace truss
