/*
 * Writes an outcome as JSON text without building a document tree. WriteJson makes the opening
 * members and then takes one of three ways: a failure's members, a structure's single result, or
 * the cases and combinations of a model. Short members gather in a string, while nodes and bars go
 * to the sink in pieces through WriteItems, so the string must be handed over before each such
 * list. AppendMember sets no comma, which leaves the separators to its callers. WriteReportItems
 * and DiagnosisMembers lend the same pieces to the document of cases.
 */
#include "report/json_report.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "base/json_number.h"
#include "report/text_pieces.h"

namespace truss {

namespace {

// With the overloads below for the program's whole numbers and floats.
using truss::AppendMember;

// The program's own keys need no escapes.
void Key(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

// Overloads in this unnamed namespace hide those of the enclosing one, which is why the using
// declaration above is needed for doubles and texts.
void AppendMember(std::string& out, std::string_view key, float value) {
  Key(out, key);
  AppendJsonNumber(out, value);
}

void AppendMember(std::string& out, std::string_view key, long long value) {
  Key(out, key);
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

// Without this overload an int would fit float, double and long long equally well, and the call
// would be ambiguous.
void AppendMember(std::string& out, std::string_view key, int value) {
  AppendMember(out, key, static_cast<long long>(value));
}

// A result, or a load the solve took, as held: the single-precision solve's are
// floats (a reaction or a stress made from them is rounded to one), the double
// solve's doubles.
struct Results {
  bool single;
  // Not owned, and read for each item, so the outcome must live until the last piece is written.
  const Outcome* names;  // the nodes and bars are named when the outcome's are
  void operator()(std::string& out, std::string_view key, double value) const {
    if (single) {
      // The report hands its values over as doubles; the cast brings a single-precision result
      // back to the float it stands for.
      AppendMember(out, key, static_cast<float>(value));
    } else {
      AppendMember(out, key, value);
    }
  }
};

void NodeJson(std::string& out, const NodeReport& r, Results result) {
  out += '{';
  AppendMember(out, "node", r.node);
  if (result.names->Named()) {
    out += ",\"name\":";
    out += JsonString(result.names->NodeName(r.node));
  }
  out += ',';
  // The coordinates do not go through `result`: they are written in the type that the report
  // holds, whatever the precision of the solve.
  AppendMember(out, "x", r.x);
  out += ',';
  AppendMember(out, "y", r.y);
  out += ',';
  AppendMember(out, "freeX", r.freeX);
  out += ',';
  AppendMember(out, "freeY", r.freeY);
  out += ',';
  result(out, "loadX", r.loadX);
  out += ',';
  result(out, "loadY", r.loadY);
  out += ',';
  result(out, "ux", r.ux);
  out += ',';
  result(out, "uy", r.uy);
  out += ',';
  result(out, "rx", r.rx);
  out += ',';
  result(out, "ry", r.ry);
  out += '}';
}

void BarJson(std::string& out, const BarReport& r, Results result) {
  out += '{';
  AppendMember(out, "bar", r.bar);
  if (result.names->Named()) {
    const std::string name = result.names->BarName(r.bar);
    out += ",\"name\":";
    // A model may leave a bar unnamed; the member is then null and not left out, so every bar of a
    // named outcome has the same members.
    out += name.empty() ? "null" : JsonString(name);
  }
  out += ',';
  AppendMember(out, "startNode", r.startNode);
  out += ',';
  AppendMember(out, "endNode", r.endNode);
  out += ',';
  // E and A are written in the report's own type, like a node's coordinates; the values from
  // `length` on follow the precision of the solve.
  AppendMember(out, "E", r.E);
  out += ',';
  AppendMember(out, "A", r.A);
  out += ',';
  result(out, "length", r.length);
  out += ',';
  result(out, "force", r.force);
  out += ',';
  result(out, "u1", r.u1);
  out += ',';
  result(out, "u2", r.u2);
  out += ',';
  result(out, "stress", r.stress);
  out += '}';
}

// The items separated by commas, handed to `sink` piece by piece (see
// WriteInPieces).
template <typename Item>
void WriteItems(const TextSink& sink, const std::vector<Item>& items, Results result,
                void (*write)(std::string&, const Item&, Results)) {
  // The longest text of an item with its comma: the longest node and bar
  // objects take 265 characters.
  constexpr std::size_t kItemText = 272;
  WriteInPieces(
      items.size(), kItemText,
      [&](std::string& piece, std::size_t i) {
        // The comma depends on the item's place in the whole list and not in its piece, so a piece
        // that starts with a later item opens with the comma and the seam between two pieces is
        // still valid JSON.
        if (i > 0) piece += ',';
        write(piece, items[i], result);
      },
      [&](const std::string& piece) { sink(piece); });
}

void StaticsJson(std::string& out, const Diagnosis& d) {
  Key(out, "statics");
  out += '{';
  AppendMember(out, "bars", d.barCount);
  out += ',';
  AppendMember(out, "reactions", d.reactionCount);
  out += ',';
  AppendMember(out, "nodes", d.nodeCount);
  out += ',';
  AppendMember(out, "degree", d.Degree());
  out += ',';
  AppendMember(out, "text", StaticsText(d.Degree()));
  out += '}';
}

void WarningsJson(std::string& out, const Diagnosis& d) {
  Key(out, "warnings");
  out += '[';
  bool first = true;
  for (const Warning& w : d.warnings) {
    if (!first) out += ',';
    first = false;
    out += '{';
    AppendMember(out, "kind", w.kind);
    out += ',';
    AppendMember(out, "text", w.text);
    // Node 0 stands for no node, and an empty direction or list of bars for none; such members are
    // left out, not written as null.
    if (w.node != 0) {
      out += ',';
      AppendMember(out, "node", w.node);
    }
    if (!w.direction.empty()) {
      out += ',';
      AppendMember(out, "direction", w.direction);
    }
    if (!w.bars.empty()) {
      out += ',';
      Key(out, "bars");
      out += '[';
      for (std::size_t k = 0; k < w.bars.size(); ++k) {
        if (k > 0) out += ',';
        out += std::to_string(w.bars[k]);
      }
      out += ']';
    }
    out += '}';
  }
  out += ']';
}

// Where an overflow was met: the case or combination (or the envelope), the node
// with its direction or the bar, each by number and for a model by name, and
// what the number is.
void OverflowJson(std::string& out, const OverflowPlace& place, const Outcome& outcome) {
  // Each member here brings its comma in front, since the text follows "error". An overflow in the
  // unnamed bar 4 of a model's combination C1 gives ,"combination":"C1","bar":4,"barName":null and
  // then the quantity.
  if (place.envelope) out += ",\"envelope\":true";
  if (!place.result.empty()) {
    out += ',';
    AppendMember(out, place.combination ? "combination" : "case", place.result);
  }
  if (place.node != 0) {
    out += ',';
    AppendMember(out, "node", place.node);
    if (outcome.Named()) {
      out += ',';
      AppendMember(out, "nodeName", outcome.NodeName(place.node));
    }
  }
  if (!place.direction.empty()) {
    out += ',';
    AppendMember(out, "direction", place.direction);
  }
  if (place.bar != 0) {
    out += ',';
    AppendMember(out, "bar", place.bar);
    if (outcome.Named()) {
      const std::string name = outcome.BarName(place.bar);
      out += ",\"barName\":";
      out += name.empty() ? "null" : JsonString(name);
    }
  }
  out += ',';
  AppendMember(out, "quantity", place.quantity);
}

void FailureJson(std::string& out, const Outcome& outcome) {
  const SolveFailure& failure = outcome.failure;
  // This member comes first and has no comma before it; what follows brings its own, so any of the
  // later parts can be absent.
  AppendMember(out, "error", failure.message);
  if (failure.overflow) OverflowJson(out, *failure.overflow, outcome);
  if (failure.node != 0) {
    out += ',';
    AppendMember(out, "node", failure.node);
    if (outcome.Named()) {
      out += ',';
      AppendMember(out, "nodeName", outcome.NodeName(failure.node));
    }
    out += ',';
    AppendMember(out, "direction", failure.direction);
  }
  if (outcome.diagnosis) {
    out += ',';
    StaticsJson(out, *outcome.diagnosis);
    out += ',';
    WarningsJson(out, *outcome.diagnosis);
  }
}

// A structure's document: the one result's nodes and bars.
void WriteStructureJson(const Outcome& outcome, const TextSink& sink, std::string out,
                        const char* end) {
  // The first result is taken without a test, so the outcome must hold one; WriteJson comes here
  // only for a solved outcome.
  const SolveReport& report = outcome.results.front().report;
  const Results result{report.precision == Precision::Single, &outcome};
  AppendMember(out, "precision", std::string(result.single ? "single" : "double"));
  out += ",\"units\":{\"force\":\"N\",\"length\":\"m\",\"pressure\":\"Pa\"},";
  if (outcome.Named() && !outcome.title.empty()) {
    AppendMember(out, "title", outcome.title);
    out += ',';
  }
  if (outcome.Named()) {
    AppendMember(out, "case", outcome.results.front().name);
    out += ',';
  }
  AppendMember(out, "dofCount", report.dofCount);
  if (outcome.diagnosis) {
    out += ',';
    StaticsJson(out, *outcome.diagnosis);
  }
  out += ",\"nodes\":[";
  // Hands over the head before the nodes, which go directly to the sink; `out` is then filled
  // afresh for the members after the bars.
  sink(out);
  WriteItems(sink, report.nodes, result, NodeJson);
  sink("],\"bars\":[");
  WriteItems(sink, report.bars, result, BarJson);
  out = "],\"accuracy\":";
  // The member is present even without an estimate, as null; the document of cases leaves it out
  // instead.
  if (report.accuracy) {
    AppendJsonNumber(out, *report.accuracy);
  } else {
    out += "null";
  }
  out += ',';
  AppendMember(out, "residual", report.residual);
  if (outcome.diagnosis) {
    out += ',';
    WarningsJson(out, *outcome.diagnosis);
  }
  out += end;
  sink(out);
}

}  // namespace

void AppendMember(std::string& out, std::string_view key, double value) {
  Key(out, key);
  AppendJsonNumber(out, value);
}

void AppendMember(std::string& out, std::string_view key, const std::string& text) {
  Key(out, key);
  out += JsonString(text);
}

void WriteReportItems(const SolveReport& report, const Outcome& outcome, const TextSink& sink) {
  // The precision is read from this report, not from the outcome, so each case or combination is
  // written by its own.
  const Results result{report.precision == Precision::Single, &outcome};
  sink("\"nodes\":[");
  WriteItems(sink, report.nodes, result, NodeJson);
  sink("],\"bars\":[");
  WriteItems(sink, report.bars, result, BarJson);
  sink("]");
}

std::string DiagnosisMembers(const Diagnosis& diagnosis) {
  std::string out;
  StaticsJson(out, diagnosis);
  out += ',';
  WarningsJson(out, diagnosis);
  return out;
}

std::string FailureMembers(const Outcome& outcome) {
  std::string out;
  FailureJson(out, outcome);
  return out;
}

std::string JsonString(const std::string& text) {
  // The library adds the quotes and the escapes. It throws a type_error for text that is not valid
  // UTF-8, so that must not reach this point unless the caller handles it.
  return nlohmann::json(text).dump();
}

std::string JsonOpening(const std::string& file) {
  std::string out = "{";
  if (!file.empty()) {
    AppendMember(out, "file", file);
    out += ',';
  }
  // Ends with a comma, as in {"version":1, so the next writer must begin with a member and no
  // comma of its own.
  out += "\"version\":" + std::to_string(kJsonDocumentVersion) + ",";
  return out;
}

const char* JsonEnd(const std::string& file) {
  // Both texts are literals, so the pointer stays good however long the document takes. Opening
  // and end must be made for the same `file`.
  return file.empty() ? "}\n" : "}";
}

void WriteJson(const Outcome& outcome, const TextSink& sink, const std::string& file) {
  std::string out = JsonOpening(file);
  const char* end = JsonEnd(file);
  // Tested first because the other two ways read the results. A failure has no long lists and goes
  // out as one piece.
  if (!outcome.Solved()) {
    FailureJson(out, outcome);
    sink(out + end);
  } else if (outcome.shape == OutcomeShape::Structure) {
    WriteStructureJson(outcome, sink, std::move(out), end);
  } else {
    // Any shape but a structure is written as cases, so a new OutcomeShape would need a branch of
    // its own before this one.
    WriteCasesJson(outcome, sink, std::move(out), end);
  }
}

std::string JsonText(const Outcome& outcome, const std::string& file) {
  std::string text;
  if (outcome.Solved()) {
    const SolveReport& first = outcome.results.front().report;
    // A guess that saves copying while the text grows, not a limit: 10 nodes and 20 bars in 2
    // results reserve 220 * 30 * 2 + 300 = 13500 characters. The first result's counts stand for
    // those of the others.
    text.reserve(220 * (first.nodes.size() + first.bars.size()) * outcome.results.size() + 300);
  }
  WriteJson(
      outcome, [&text](std::string_view piece) { text += piece; }, file);
  return text;
}

}  // namespace truss
