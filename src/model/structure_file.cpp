#include "model/structure_file.h"

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "model/item_file.h"

namespace truss {

namespace {

// A count that announces `itemsEach` items per entry.  Every item of a file takes
// at least one character (a lone comma is an item that reads as 0), so a count
// the rest of the file cannot hold is refused before any table is made for it:
// a damaged file must never make the program reserve memory it cannot fill.
int CheckedCount(double count, std::size_t itemsEach, const ItemReader& reader) {
  if (count < 0) throw Fault("Bad file format");
  if (count * static_cast<double>(itemsEach) > static_cast<double>(reader.Remaining()) ||
      count > std::numeric_limits<int>::max()) {
    throw Fault("Input past end of file");
  }
  return static_cast<int>(count);
}

// A support list: its count as read, then as many node numbers as it stands for.
void ReadNodeList(ItemReader& reader, float& count, std::vector<float>& nodes) {
  count = reader.ReadNumber();
  const int entries = CheckedCount(WholeNumber(count), 1, reader);
  nodes.assign(static_cast<std::size_t>(entries) + 1, 0.0f);
  for (int k = 1; k <= entries; ++k) nodes[static_cast<std::size_t>(k)] = reader.ReadNumber();
}

void ReadLoads(ItemReader& reader, LoadList& loads) {
  loads.xLoadCount = reader.ReadNumber();
  loads.yLoadCount = reader.ReadNumber();
  // Each entry is three items: the direction letter, the node and the value.
  const int entryCount = CheckedCount(LoadEntryCount(loads), 3, reader);
  loads.entries.clear();
  if (entryCount < 1) return;
  loads.entries.resize(static_cast<std::size_t>(entryCount) + 1);
  for (int j = 1; j <= entryCount; ++j) {
    LoadEntry& entry = loads.entries[static_cast<std::size_t>(j)];
    entry.loadDirection = reader.ReadText();
    entry.loadNode = reader.ReadNumber();
    entry.loadValue = reader.ReadNumber();
  }
}

// ---- writing ----

void WriteCount(ItemWriter& writer, float count) {
  writer.Number(count, Sep::EndLine);
}

void WriteLoadLine(ItemWriter& writer, std::string_view direction, float node, float value) {
  writer.Text(direction, Sep::Join);
  writer.Text(",", Sep::Join);
  writer.Number(node, Sep::Join);
  writer.Text(",", Sep::Join);
  writer.Number(value, Sep::EndLine);
}

// The count as held, then as many node numbers as it stands for.
void WriteNodeList(ItemWriter& writer, float count, const std::vector<float>& nodes) {
  WriteCount(writer, count);
  const double entries = WholeNumber(count);
  for (std::size_t k = 1; static_cast<double>(k) <= entries; ++k) {
    writer.Number(k < nodes.size() ? nodes[k] : 0.0f, Sep::EndLine);
  }
}

// The load counts and entries exactly as a file delivered them.
void WriteHeldLoads(ItemWriter& writer, const LoadList& loads) {
  WriteCount(writer, loads.xLoadCount);
  WriteCount(writer, loads.yLoadCount);
  const double entryCount = LoadEntryCount(loads);
  for (std::size_t j = 1; static_cast<double>(j) <= entryCount; ++j) {
    if (j < loads.entries.size()) {
      const LoadEntry& entry = loads.entries[j];
      WriteLoadLine(writer, entry.loadDirection, entry.loadNode, entry.loadValue);
    } else {
      // Counts without entries cannot come from the reader; an entry that names
      // no node keeps the file readable and changes no load.
      WriteLoadLine(writer, "x", 0, 0);
    }
  }
}

template <typename T>
T NodeValue(const std::vector<T>& values, int k, T absent) {
  return k < static_cast<int>(values.size()) ? values[k] : absent;
}

// Supports and loads as the node editor holds them, in the form a file with the
// flag 1 holds them; a load of 0 is no load at all.
void WriteNodeTableLists(ItemWriter& writer, const NodeTable& nodes) {
  std::vector<float> fixedX{0}, fixedY{0};
  int xLoads = 0, yLoads = 0;
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    if (NodeValue(nodes.freeX, k, 1) == 0) fixedX.push_back(static_cast<float>(k));
    if (NodeValue(nodes.freeY, k, 1) == 0) fixedY.push_back(static_cast<float>(k));
    if (NodeValue(nodes.loadX, k, 0.0f) != 0) ++xLoads;
    if (NodeValue(nodes.loadY, k, 0.0f) != 0) ++yLoads;
  }
  WriteNodeList(writer, static_cast<float>(fixedX.size() - 1), fixedX);
  WriteNodeList(writer, static_cast<float>(fixedY.size() - 1), fixedY);
  WriteCount(writer, static_cast<float>(xLoads));
  WriteCount(writer, static_cast<float>(yLoads));
  for (int k = 1; k <= nodes.nodeCount; ++k) {
    const float loadX = NodeValue(nodes.loadX, k, 0.0f);
    const float loadY = NodeValue(nodes.loadY, k, 0.0f);
    if (loadX != 0) WriteLoadLine(writer, "x", static_cast<float>(k), loadX);
    if (loadY != 0) WriteLoadLine(writer, "y", static_cast<float>(k), loadY);
  }
}

}  // namespace

std::string StructureFileName(std::string_view typed) {
  std::string name = typed.empty() ? std::string("input") : std::string(typed);
  name += ".kce";
  return name;
}

Structure ReadStructure(std::string content) {
  ItemReader reader(std::move(content));
  Structure structure;
  structure.defaultE = reader.ReadNumber();
  structure.defaultA = reader.ReadNumber();
  BarTable& bars = structure.bars;
  bars.n = CheckedCount(WholeNumber(reader.ReadNumber()), 6, reader);
  bars.Create(bars.n + 10);
  const std::vector<float> items = reader.ReadNumbers(6 * static_cast<std::size_t>(bars.n));
  for (int i = 1; i <= bars.n; ++i) {
    const float* bar = &items[6 * static_cast<std::size_t>(i - 1)];
    bars.x1[i] = bar[0];
    bars.y1[i] = bar[1];
    bars.x2[i] = bar[2];
    bars.y2[i] = bar[3];
    bars.E[i] = bar[4];
    bars.A[i] = bar[5];
  }
  structure.structureState = reader.ReadNumber();
  if (structure.structureState == 1) {
    ReadNodeList(reader, structure.supports.fixedXCount, structure.supports.fixedXNodes);
    ReadNodeList(reader, structure.supports.fixedYCount, structure.supports.fixedYNodes);
  }
  ReadLoads(reader, structure.loads);
  return structure;
}

void StructureExtent(const BarTable& bars, float& largestX, float& largestY) {
  largestX = 0;
  largestY = 0;
  for (int i = 1; i <= bars.n; ++i) {
    if (bars.x1[i] > largestX) largestX = bars.x1[i];
    if (bars.x2[i] > largestX) largestX = bars.x2[i];
    if (bars.y1[i] > largestY) largestY = bars.y1[i];
    if (bars.y2[i] > largestY) largestY = bars.y2[i];
  }
}

std::string StructureFileText(const Structure& structure, const NodeTable& nodes) {
  ItemWriter writer;
  const BarTable& bars = structure.bars;
  writer.Number(structure.defaultE, Sep::EndLine);
  writer.Number(structure.defaultA, Sep::EndLine);
  WriteCount(writer, static_cast<float>(bars.n));
  for (int i = 1; i <= bars.n; ++i) {
    for (const float value : {bars.x1[i], bars.y1[i], bars.x2[i], bars.y2[i], bars.E[i]}) {
      writer.Number(value, Sep::Join);
      writer.Text(",", Sep::Join);
    }
    writer.Number(bars.A[i], Sep::EndLine);
  }

  const float state = structure.structureState;
  // The flag 2 means the node editor holds the supports and loads, unless a file
  // brought it before any node table was built.
  const bool nodeTableBuilt = nodes.nodeCount > 0 || !nodes.freeX.empty();
  if (state == 2 && nodeTableBuilt) {
    writer.Number(1, Sep::EndLine);
    WriteNodeTableLists(writer, nodes);
  } else if (state == 1) {
    writer.Number(1, Sep::EndLine);
    const SupportList& supports = structure.supports;
    WriteNodeList(writer, supports.fixedXCount, supports.fixedXNodes);
    WriteNodeList(writer, supports.fixedYCount, supports.fixedYNodes);
    WriteHeldLoads(writer, structure.loads);
  } else {
    // Any other flag held no support lists; the loads read after it still apply,
    // so they are written back as read (for a new structure: two counts of 0).
    writer.Number(0, Sep::EndLine);
    WriteHeldLoads(writer, structure.loads);
  }
  return writer.Content();
}

}  // namespace truss
