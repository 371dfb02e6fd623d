// What a load case does to the numbered structure, as the solve takes it: its
// nodal loads, the self weight of the bars (half of rho g A L to each end node),
// the free strains of heated bars (alpha dT) and the settlements of supports.
#pragma once

#include "engine/load_cases.h"
#include "model/structure_model.h"

namespace truss {

CaseActions ActionsOf(const StructureModel& model, const ModelCase& loadCase);

}  // namespace truss
