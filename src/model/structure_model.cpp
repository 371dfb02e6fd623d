#include "model/structure_model.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "model/node_numbering.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The notes of a structure file's load list, line by line, as
// ApplySupportsAndLoads takes the lines: as many as the two counts stand for,
// each on the node its number rounds to (WholeNumber) when there is one, in x
// or y, a later line of a node and direction putting its load in place of an
// earlier one's.
std::vector<LoadNote> LoadListNotes(const LoadList& loads, int nodeCount) {
  const double count = LoadEntryCount(loads);
  const std::size_t held = loads.entries.empty() ? 0 : loads.entries.size() - 1;
  const std::size_t lines =
      count >= static_cast<double>(held) ? held : static_cast<std::size_t>(count);
  std::vector<LoadNote> notes;
  // Each line that loads a node, by node and direction (2 q for x, 2 q + 1 for
  // y), then by line.
  std::vector<std::pair<std::size_t, std::size_t>> loaded;
  for (std::size_t k = 1; k <= lines; ++k) {
    const LoadEntry& entry = loads.entries[k];
    const double whole = WholeNumber(entry.loadNode);
    const int node = whole >= 1 && whole <= nodeCount ? static_cast<int>(whole) : 0;
    const bool known = entry.loadDirection == "x" || entry.loadDirection == "y";
    auto note = [&](LoadNote::Kind kind) {
      notes.push_back({kind, k, node, entry.loadDirection, entry.loadNode, entry.loadValue, {}});
    };
    if (node == 0) note(LoadNote::Kind::MissingNode);
    if (!known) note(LoadNote::Kind::UnknownDirection);
    if (node == 0 || !known) continue;
    if (whole != static_cast<double>(entry.loadNode)) note(LoadNote::Kind::NodeNotWhole);
    loaded.emplace_back(2 * At(node) + (entry.loadDirection == "y"), k);
  }
  std::sort(loaded.begin(), loaded.end());
  for (std::size_t g = 0; g < loaded.size();) {
    std::size_t next = g;
    while (next < loaded.size() && loaded[next].first == loaded[g].first) ++next;
    if (next - g > 1) {
      const LoadEntry& last = loads.entries[loaded[next - 1].second];
      LoadNote note{LoadNote::Kind::Repeated,
                    loaded[next - 1].second,
                    static_cast<int>(loaded[g].first / 2),
                    last.loadDirection,
                    last.loadNode,
                    last.loadValue,
                    {}};
      for (std::size_t h = g; h < next; ++h) note.entries.push_back(loaded[h].second);
      notes.push_back(std::move(note));
    }
    g = next;
  }
  // By line, a line's own notes before the repetition it ends.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const LoadNote& a, const LoadNote& b) { return a.entry < b.entry; });
  return notes;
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
  file.notes = LoadListNotes(m.structure.loads, m.nodes.nodeCount);
  m.cases.push_back(std::move(file));
  return m;
}

}  // namespace truss
