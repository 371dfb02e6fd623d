// A structure model in JSON (see structure_model.h): named nodes with their
// places and supports, bars between named nodes, named load cases (nodal loads, self weight,
// temperature changes of bars, settlements of supports) and combinations of the cases with a factor
// each.  In N, m, Pa, kg/m3, 1/K and K.
//
//   {
//     "title": "Roof truss",                      (optional)
//     "defaults": {"E": 2.1e11, "A": 0.001,        (optional, each: a bar's value
//                  "density": 7850,                  when it gives none; E and A
//                  "alpha": 1.2e-5,                  must come from one or the other)
//                  "gravity": 9.81},               (optional, m/s2, default 9.81; or at
//                                                   the top of the model, where models
//                                                   gave it before, but not in both)
//     "nodes": [{"name": "A", "x": 0, "y": 0, "fix": "xy"}, ...],
//                                                  (fix: "x", "y" or "xy"; optional)
//     "bars": [{"name": "chord-1",                 (optional)
//               "from": "A", "to": "B", "E": ..., "A": ..., "density": ..., "alpha": ...}, ...],
//     "loadCases": [{"name": "dead",
//                    "loads": [{"node": "C", "x": 0, "y": -10000}, ...],   (x, y optional)
//                    "selfWeight": true,                                   (optional)
//                    "temperature": [{"bar": 3, "change": 30}, ...],       (bar: 1-based)
//                    "settlements": [{"node": "A", "y": -0.01}, ...]}],    (fixed directions)
//     "combinations": [{"name": "ULS", "factors": {"dead": 1.35, "snow": 1.5}}]  (optional)
//   }
//
// The bars in the order listed number the nodes as a structure file's bars do
// (the distinct end places in order of first appearance), so a model converted
// from a structure file gives the same node numbers and the same results.
//
// What a model must be, or it is refused with the path of the member at fault:
// - every object holds only the members shown, each at most once ("bars[0].Ee:
//   unknown member", "bars[0].E: given twice"); "nodes", "bars" and "loadCases"
//   and each entry's "name", "from", "to", "node", "bar" and "change" are
//   required ("bars[0].from: missing"); each value of the kind shown
//   ("nodes[0]: must be an object"), refused as soon as it is read, so that a
//   text of any size that is not a model costs no more than its own size to
//   refuse; nothing nested deeper than kDepthLimit (64) arrays and objects,
//   refused by line and column where the first one too deep opens;
// - numbers are numbers, finite (a text beyond double precision, or one not 0
//   that would read as 0 in double, 1e-400, is refused where it stands, by line
//   and column); the coordinates, E, A and the loads of the
//   first case go into the single-precision tables as well, each as the float
//   nearest to its text, and are refused where that would be infinite ("beyond
//   single precision"), the first case's loads also where their sum on one node
//   and direction would.  Any E and A is taken, 0 and negative ones too: the
//   solve tells what they make of the structure;
// - names are non-empty texts, unique among the nodes, among the bars, among
//   the cases, and among the combinations and the cases together; no text of
//   the model and no member's name holds a control character (U+0000 to
//   U+001F, U+007F, U+0080 to U+009F), which would reach the terminal, the
//   tables and the CSV files ("nodes[3].name: control character U+001B");
// - no two nodes at one place (as floats, -0 and +0 alike; they would become
//   one node), every node the end of a bar (one that is not would be lost), a
//   bar between two different nodes, at least one bar;
// - each bar's E and A its own or the default's ("bars[2].A: missing, and no
//   default"); a density for every bar when a case takes the self weight, an
//   alpha for every bar with a temperature change;
// - at least one load case; a temperature entry names a bar by its number
//   1..n, at most once in a case; a settlement only in a fixed direction, at
//   most once per node and direction in a case;
// - a combination's factors name cases, at least one.
// A syntax error is placed at the character where the text stopped making sense
// ("line 1, column 12: syntax error: unexpected end of input"); a fault of the
// text itself (a syntax error, a number, the nesting) is told before what does
// not fit the model, wherever the two stand.
#pragma once

#include <string>

#include "base/fault.h"
#include "model/node_table.h"
#include "model/structure.h"
#include "model/structure_model.h"

namespace truss {

// The model in `text`; ModelFault for anything wrong with it.  The heartbeat is
// called every some ten thousand values of the text and between the steps of
// the reading, so that a caller can stop a long read by throwing from it.
StructureModel ReadStructureModel(const std::string& text, const Heartbeat& heartbeat = {});

// The JSON model of a structure file's structure, numbered and with its supports
// and loads applied: nodes named by their numbers ("1", "2", ...) at their
// places, each bar with its own E and A, the default E and A, the supports, and
// the loads of the node table as one case named "file" (no combinations).
// Every number is the shortest text that reads back to the float held ("-0.0"
// for -0), so ReadStructureModel gives back the very floats.  A structure with
// two nodes at one place (a bar of no length) or without bars gives a model
// that ReadStructureModel refuses.
std::string StructureModelText(const Structure& structure, const NodeTable& nodes);

// The JSON model of a structure file's text, as StructureModelText writes it;
// Fault with the reader's message when it cannot be read, or kNoBarsMessage.
std::string StructureModelOfText(const std::string& content);

}  // namespace truss
