/*
 * Turns a structure and its loads into a count of static determinacy and a list of worded
 * warnings, from the tables alone, without solving. Diagnose counts bars, nodes and fixed
 * directions, then lets helpers append to one Diagnosis, so the order of its calls is the order of
 * the warnings. LoadChecks marks once which node directions the bars stiffen; Diagnose uses those
 * marks for the nodes' own loads, and LoadChecks::Warnings for other lists of loads.
 * LoadNoteWarnings separately words the notes made while loads were read. ItemNames supplies the
 * names of bars and nodes in the messages, and bars and nodes are numbered from 1.
 */
#include "engine/diagnostics.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

#include "base/json_number.h"
#include "base/number_text.h"

namespace truss {

namespace {

std::size_t At(int index) {
  return static_cast<std::size_t>(index);
}

// Takes off spaces only, not tabs or line ends. Text that is empty or all spaces has no first
// non-space and comes back unchanged, which also keeps substr from being called with npos.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? text : text.substr(first, last - first + 1);
}

void LoadOnSupport(const NodeTable& nodes, int q, float loadX, float loadY, const ItemNames& names,
                   Diagnosis& d) {
  // A free value of 0 marks a fixed direction. A load that is not a number differs from 0 and so
  // is reported as well.
  auto check = [&](int free, float load, const char* direction) {
    if (free != 0 || load == 0) return;
    d.warnings.push_back({"load-on-support",
                          "node " + names.Node(q) + ": the load in " + direction +
                              " acts on a fixed direction and is ignored by the solve (the "
                              "support takes it)",
                          q,
                          direction,
                          {}});
  };
  check(nodes.freeX[At(q)], loadX, "x");
  check(nodes.freeY[At(q)], loadY, "y");
}

// Bars between the same two nodes, in either order: each later one named with
// the first.
void DuplicateBars(const NodeTable& nodes, int barCount, const ItemNames& names, Diagnosis& d) {
  struct Ends {
    int low, high, bar;
  };
  // In the order of (low, high, bar): counted out by the lower node in bar
  // order (linear time for a million bars), then each node's few bars by the
  // higher node.
  std::vector<std::size_t> start(At(nodes.nodeCount + 2), 0);
  // Each bar is counted one slot above its lower node, so that after the running sums start[q] is
  // the first place of node q's bars and start[q + 1] the place past its last. With bars 1 (2-1),
  // 2 (1-3) and 3 (1-2) on three nodes, start becomes 0, 0, 3, 3, 3.
  for (int i = 1; i <= barCount; ++i) {
    const int s = nodes.startNode[At(i)], e = nodes.endNode[At(i)];
    if (s != e) ++start[At(std::min(s, e) + 1)];
  }
  for (std::size_t q = 1; q < start.size(); ++q) start[q] += start[q - 1];
  std::vector<Ends> ends(start.back());
  {
    // A copy that moves on as places are filled; start itself must stay whole, since the sort
    // below takes its ranges from it.
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (int i = 1; i <= barCount; ++i) {
      const int s = nodes.startNode[At(i)], e = nodes.endNode[At(i)];
      // Must leave out the same bars as the counting pass, those with both ends at one node, or
      // the places would no longer match the counts.
      if (s != e) ends[next[At(std::min(s, e))]++] = {std::min(s, e), std::max(s, e), i};
    }
  }
  for (std::size_t q = 0; q + 1 < start.size(); ++q) {
    std::sort(ends.begin() + static_cast<std::ptrdiff_t>(start[q]),
              ends.begin() + static_cast<std::ptrdiff_t>(start[q + 1]),
              [](const Ends& a, const Ends& b) {
                // The lower node is equal throughout the range. The bar number breaks ties, so the
                // first of a group is its lowest bar: the three bars above sort to 1 (1-2), 3
                // (1-2), 2 (1-3).
                return std::tie(a.high, a.bar) < std::tie(b.high, b.bar);
              });
  }
  std::vector<Warning> found;
  std::size_t first = 0;  // the first bar of the group of equal ends
  // Every later bar is paired with the first of its group, not with its neighbour: bars 1, 4 and 7
  // between the same nodes give 1 and 4, then 1 and 7. With no bars or one the loop does not run.
  for (std::size_t k = 1; k < ends.size(); ++k) {
    if (ends[k].low != ends[first].low || ends[k].high != ends[first].high) {
      first = k;
      continue;
    }
    const Ends& a = ends[first];
    found.push_back({"duplicate-bar",
                     "bars " + names.Bar(a.bar) + " and " + names.Bar(ends[k].bar) +
                         " both join nodes " + names.Node(a.low) + " and " + names.Node(a.high),
                     0,
                     "",
                     {a.bar, ends[k].bar}});
  }
  // From the order of nodes back to that of the later bar. A bar is the later one of at most one
  // pair, so there are no ties for the unstable sort to shuffle.
  std::sort(found.begin(), found.end(),
            [](const Warning& a, const Warning& b) { return a.bars[1] < b.bars[1]; });
  for (Warning& w : found) d.warnings.push_back(std::move(w));
}

// A bar whose two ends are the same point: the program numbers each end as its
// own node, so its stiffness divides by a length of nothing.
void ZeroLengthBars(const BarTable& bars, const ItemNames& names, Diagnosis& d) {
  for (int i = 1; i <= bars.n; ++i) {
    const std::size_t k = At(i);
    // An exact comparison: ends that differ in the last bit still have a length here, and a
    // coordinate that is not a number never compares equal.
    if (bars.x1[k] != bars.x2[k] || bars.y1[k] != bars.y2[k]) continue;
    d.warnings.push_back({"zero-length-bar",
                          "bar " + names.Bar(i) + " has no length: both its ends are at (" +
                              Trimmed(NumberText(bars.x1[k])) + ", " +
                              Trimmed(NumberText(bars.y1[k])) + ")",
                          0,
                          "",
                          {i}});
  }
}

// A bar's modulus or area below 0: the solve takes it as it is.
void NegativeStiffness(const BarTable& bars, const ItemNames& names, Diagnosis& d) {
  for (int i = 1; i <= bars.n; ++i) {
    auto check = [&](float value, const char* kind, const char* what) {
      // Written so that a value that is not a number passes without a warning, as does a zero of
      // either sign.
      if (!(value < 0)) return;
      d.warnings.push_back({kind,
                            "bar " + names.Bar(i) + ": the " + what + " is negative (" +
                                Trimmed(NumberText(value)) + "): the solve takes it as given",
                            0,
                            "",
                            {i}});
    };
    check(bars.E[At(i)], "negative-modulus", "modulus E");
    check(bars.A[At(i)], "negative-area", "area A");
  }
}

// A free, loaded direction of a node that no bar at it resists: every bar there
// is square to it, or has no stiffness, or no length.
void LoadWithoutStiffness(const NodeTable& nodes, int q, float loadX, float loadY,
                          const std::vector<char>& resistsX, const std::vector<char>& resistsY,
                          const ItemNames& names, Diagnosis& d) {
  auto check = [&](int free, float load, char resists, const char* direction) {
    // Fixed directions are left to LoadOnSupport, so one load in one direction never draws both
    // warnings.
    if (free == 0 || load == 0 || resists != 0) return;
    d.warnings.push_back({"load-without-stiffness",
                          "node " + names.Node(q) + " is loaded in " + direction +
                              ", but no bar gives it stiffness in " + direction,
                          q,
                          direction,
                          {}});
  };
  check(nodes.freeX[At(q)], loadX, resistsX[At(q)], "x");
  check(nodes.freeY[At(q)], loadY, resistsY[At(q)], "y");
}

// A direction a file gave, in quotes, as its printable characters: a byte
// beyond them as \xNN, a long text cut short.
std::string ShownText(const std::string& text) {
  constexpr std::size_t kShown = 16;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  // The limit counts bytes of the input, not of the output: sixteen unprintable bytes show as 64
  // characters.
  for (std::size_t k = 0; k < text.size() && k < kShown; ++k) {
    // Unsigned, because a plain char may be negative from 0x80 up, and the shift below would then
    // index kHex out of range. The byte 0x0a becomes \x0a.
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[k];
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += text[k];
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (text.size() > kShown) out += "...";
  return out + '"';
}

// "1 and 4", "1, 3 and 4"; beyond a few, the first ones and the last with the count.
std::string LinesText(const std::vector<std::size_t>& lines) {
  constexpr std::size_t kListed = 5;
  std::string out;
  if (lines.size() > kListed) {
    for (std::size_t k = 0; k + 1 < kListed; ++k) out += std::to_string(lines[k]) + ", ";
    return out + "... " + std::to_string(lines.back()) + " (" + std::to_string(lines.size()) +
           " lines)";
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += k + 1 == lines.size() ? " and " : ", ";
    out += std::to_string(lines[k]);
  }
  return out;
}

// Keeps the direction field of a warning to x, y or empty, whatever text the note carries.
std::string KnownDirection(const std::string& direction) {
  return direction == "x" || direction == "y" ? direction : "";
}

Warning NoteWarning(const LoadNote& note, int nodeCount, const ItemNames& names) {
  const std::string line = "load line " + std::to_string(note.entry) + ": ";
  const std::string number = Trimmed(NumberText(note.number));
  const std::string load = "its load of " + Trimmed(NumberText(note.value));
  switch (note.kind) {
    case LoadNote::Kind::MissingNode:
      return {"load-on-missing-node",
              line + "there is no node " + number + " (the nodes are 1 to " +
                  std::to_string(nodeCount) + "): " + load + " is applied to nothing",
              0,
              KnownDirection(note.direction),
              {}};
    case LoadNote::Kind::NodeNotWhole:
      return {"load-on-missing-node",
              line + "the node number " + number + " is no whole number: " + load + " in " +
                  note.direction + " goes to node " + std::to_string(note.node) +
                  ", the nearest (a half to the even one)",
              note.node,
              note.direction,
              {}};
    case LoadNote::Kind::UnknownDirection:
      return {"load-direction-unknown",
              line + "the direction " + ShownText(note.direction) + " is neither x nor y: " + load +
                  " at node " + number + " is applied to nothing",
              note.node,
              "",
              {}};
    case LoadNote::Kind::Repeated:
      return {"load-repeated",
              "node " + names.Node(note.node) + ": load lines " + LinesText(note.entries) +
                  " load it in " + note.direction + ": only the last counts, " +
                  Trimmed(NumberText(note.value)) + " (the loads are not added)",
              note.node,
              note.direction,
              {}};
    case LoadNote::Kind::NoDirection:
    case LoadNote::Kind::SettlementNoDirection: {
      const bool isLoad = note.kind == LoadNote::Kind::NoDirection;
      return {"load-without-direction",
              "node " + names.Node(note.node) + ": " + (isLoad ? "loads[" : "settlements[") +
                  std::to_string(note.entry) + "] has neither x nor y and " +
                  (isLoad ? "loads" : "settles") + " nothing",
              note.node,
              "",
              {}};
    }
  }
  // Reached only by a kind without a case above, which yields an empty warning.
  return {};
}

}  // namespace

std::vector<Warning> LoadNoteWarnings(const std::vector<LoadNote>& notes, int nodeCount,
                                      const ItemNames& names) {
  std::vector<Warning> warnings;
  warnings.reserve(notes.size());
  for (const LoadNote& note : notes) warnings.push_back(NoteWarning(note, nodeCount, names));
  return warnings;
}

// Without a table of names the number itself is shown. The table is indexed by node number, so it
// needs an entry for every node up to the highest one named.
std::string ItemNames::Node(int node) const {
  if (nodes == nullptr) return std::to_string(node);
  return JsonQuoted((*nodes)[At(node)]);
}

// Unlike a node, a bar with an empty name falls back to its number.
std::string ItemNames::Bar(int bar) const {
  if (bars == nullptr || (*bars)[At(bar)].empty()) return std::to_string(bar);
  return JsonQuoted((*bars)[At(bar)]);
}

Diagnosis Diagnose(const Structure& structure, const NodeTable& nodes, const ItemNames& names) {
  Diagnosis d;
  d.barCount = structure.bars.n;
  d.nodeCount = nodes.nodeCount;
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    // Each fixed direction is one reaction: a node held in both x and y adds 2, one held in y
    // alone adds 1.
    d.reactionCount += (nodes.freeX[At(q)] == 0) + (nodes.freeY[At(q)] == 0);
    LoadOnSupport(nodes, q, nodes.loadX[At(q)], nodes.loadY[At(q)], names, d);
  }
  ZeroLengthBars(structure.bars, names, d);
  NegativeStiffness(structure.bars, names, d);
  DuplicateBars(nodes, structure.bars.n, names, d);
  const LoadChecks loads(structure, nodes);
  for (int q = 1; q <= nodes.nodeCount; ++q) {
    LoadWithoutStiffness(nodes, q, nodes.loadX[At(q)], nodes.loadY[At(q)], loads.resistsX_,
                         loads.resistsY_, names, d);
  }
  return d;
}

LoadChecks::LoadChecks(const Structure& structure, const NodeTable& nodes) {
  const BarTable& bars = structure.bars;
  const std::size_t slots = At(nodes.nodeCount) + 1;
  resistsX_.assign(slots, 0);
  resistsY_.assign(slots, 0);
  for (int i = 1; i <= bars.n; ++i) {
    const std::size_t k = At(i);
    // Multiplied in double, since a float product of two tiny factors could underflow to 0: 1E-30
    // times 1E-20 is below the smallest float but not the smallest double. A negative product
    // counts as stiffness too.
    if (!(static_cast<double>(bars.E[k]) * bars.A[k] != 0)) continue;
    // A direction is resisted if the bar has any extent along it, however small. An upright bar
    // marks only y, a sloping one both, and one of zero length neither.
    const bool alongX = bars.x2[k] != bars.x1[k];
    const bool alongY = bars.y2[k] != bars.y1[k];
    for (const int q : {nodes.startNode[k], nodes.endNode[k]}) {
      if (alongX) resistsX_[At(q)] = 1;
      if (alongY) resistsY_[At(q)] = 1;
    }
  }
}

std::vector<Warning> LoadChecks::Warnings(const NodeTable& nodes,
                                          const std::vector<NodeLoad>& loads,
                                          const ItemNames& names) const {
  Diagnosis d;
  // Two passes, so that all warnings about supports come before those about stiffness, as in
  // Diagnose. The loads are those passed in, not the ones in the node table; the nodes must be
  // numbered as when the marks were made.
  for (const NodeLoad& l : loads) LoadOnSupport(nodes, l.node, l.x, l.y, names, d);
  for (const NodeLoad& l : loads) {
    LoadWithoutStiffness(nodes, l.node, l.x, l.y, resistsX_, resistsY_, names, d);
  }
  return d.warnings;
}

// Judges by the sign of the count alone; how the bars are arranged plays no part.
std::string StaticsText(long long degree) {
  if (degree == 0) return "statically determinate";
  if (degree > 0) return "indeterminate to degree " + std::to_string(degree);
  return "a mechanism by count";
}

// A triangle of 3 bars on 3 nodes with 3 reactions reads "3 bars + 3 reactions - 2 x 3 nodes = 0:
// statically determinate".
std::string StaticsLine(const Diagnosis& d) {
  return std::to_string(d.barCount) + " bars + " + std::to_string(d.reactionCount) +
         " reactions - 2 x " + std::to_string(d.nodeCount) +
         " nodes = " + std::to_string(d.Degree()) + ": " + StaticsText(d.Degree());
}

}  // namespace truss
