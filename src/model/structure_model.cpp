#include "model/structure_model.h"

#include <cstddef>
#include <utility>

#include "base/number_text.h"
#include "model/node_numbering.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

bool NodalLoadsOnly(const StructureModel& m) {
  if (m.cases.size() != 1) return false;
  const ModelCase& c = m.cases.front();
  return !c.selfWeight && c.temperature.empty() && c.settlements.empty();
}

StructureModel ModelOfStructure(Structure structure) {
  StructureModel m;
  m.source = ModelSource::StructureFile;
  m.structure = std::move(structure);
  NumberNodes(m.structure.bars, m.nodes);
  ApplySupportsAndLoads(m.structure, m.nodes);
  m.values = ValuesAsWritten(m.structure.bars, m.nodes);
  ModelCase file;
  file.name = "file";
  for (int q = 1; q <= m.nodes.nodeCount; ++q) {
    const double x = m.values.loadX[At(q)], y = m.values.loadY[At(q)];
    if (x != 0 || y != 0) file.loads.push_back({q, x, y});
  }
  m.cases.push_back(std::move(file));
  return m;
}

}  // namespace truss
