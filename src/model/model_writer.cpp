/*
 * Turns a structure and its node table into the text of a JSON structure model. One pass over the
 * nodes gathers the node items and the load items together, a second pass gathers the bars, and
 * the lists are then joined in a fixed order under the defaults. Nodes are named by their numbers,
 * which is how bars and loads refer to them. The entry that starts from structure file text reads
 * it, builds the model and passes its two tables to the same writer.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/fault.h"
#include "base/json_number.h"
#include "model/model_json.h"
#include "model/structure_file.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// The shortest text that reads back to the float; -0 as "-0.0", since "-0"
// reads back as the whole number 0.
void AppendFloat(std::string& out, float value) {
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
  } else {
    AppendJsonNumber(out, value);
  }
}

template <typename T>
T NodeValue(const std::vector<T>& values, int k, T absent) {
  // A table with no slot for k yields `absent`, so a node table without support lists writes its
  // nodes as free and unloaded.
  return k >= 0 && At(k) < values.size() ? values[At(k)] : absent;
}

std::string NodeName(int number) {
  return "\"" + std::to_string(number) + "\"";
}

// Items one to a line at `indent`, in brackets that open at the end of the line
// before and close on a line of their own at `indent` less two.
void AppendItems(std::string& out, const std::vector<std::string>& items,
                 const std::string& indent) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += "[\n";
  for (std::size_t k = 0; k < items.size(); ++k) {
    out += indent;
    out += items[k];
    out += k + 1 < items.size() ? ",\n" : "\n";
  }
  // The subtraction is unsigned, so `indent` must hold at least two spaces: four put the closing
  // bracket at two.
  out.append(indent.size() - 2, ' ');
  out += ']';
}

}  // namespace

std::string StructureModelText(const Structure& structure, const NodeTable& nodes) {
  std::vector<std::string> nodeItems, barItems, loadItems;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    std::string item = "{\"name\": " + NodeName(q) + ", \"x\": ";
    AppendFloat(item, NodeValue(nodes.nodeX, q, 0.0f));
    item += ", \"y\": ";
    AppendFloat(item, NodeValue(nodes.nodeY, q, 0.0f));
    const bool fixX = NodeValue(nodes.freeX, q, 1) == 0;
    const bool fixY = NodeValue(nodes.freeY, q, 1) == 0;
    if (fixX || fixY) {
      item += ", \"fix\": ";
      item += fixX && fixY ? "\"xy\"" : fixX ? "\"x\"" : "\"y\"";
    }
    item += '}';
    nodeItems.push_back(std::move(item));

    const float loadX = NodeValue(nodes.loadX, q, 0.0f);
    const float loadY = NodeValue(nodes.loadY, q, 0.0f);
    // The node itself is already listed by now; only its load item is skipped. -0 compares equal
    // to 0 and counts as no load.
    if (loadX == 0 && loadY == 0) continue;
    std::string load = "{\"node\": " + NodeName(q);
    if (loadX != 0) {
      load += ", \"x\": ";
      AppendFloat(load, loadX);
    }
    if (loadY != 0) {
      load += ", \"y\": ";
      AppendFloat(load, loadY);
    }
    load += '}';
    loadItems.push_back(std::move(load));
  }
  const BarTable& bars = structure.bars;
  for (int i = 1; i <= bars.n; ++i) {
    std::string item = "{\"from\": " + NodeName(NodeValue(nodes.startNode, i, 0)) +
                       ", \"to\": " + NodeName(NodeValue(nodes.endNode, i, 0)) + ", \"E\": ";
    // E and A are indexed without a fallback, so both arrays must reach slot n.
    AppendFloat(item, bars.E[At(i)]);
    item += ", \"A\": ";
    AppendFloat(item, bars.A[At(i)]);
    item += '}';
    barItems.push_back(std::move(item));
  }

  std::string out = "{\n  \"defaults\": {\"E\": ";
  AppendFloat(out, structure.defaultE);
  out += ", \"A\": ";
  AppendFloat(out, structure.defaultA);
  out += "},\n  \"nodes\": ";
  AppendItems(out, nodeItems, "    ");
  out += ",\n  \"bars\": ";
  AppendItems(out, barItems, "    ");
  // All loads go into this one case, which is written with an empty list when no node is loaded.
  out += ",\n  \"loadCases\": [\n    {\n      \"name\": \"file\",\n      \"loads\": ";
  AppendItems(out, loadItems, "        ");
  out += "\n    }\n  ]\n}\n";
  return out;
}

std::string StructureModelOfText(const std::string& content) {
  Structure structure = ReadStructure(content);
  // The reader accepts a bar count of 0, so an empty structure is refused here, before a model is
  // built.
  if (structure.bars.n < 1) throw Fault(kNoBarsMessage);
  const StructureModel m = ModelOfStructure(std::move(structure));
  return StructureModelText(m.structure, m.nodes);
}

}  // namespace truss
