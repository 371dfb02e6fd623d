// A model's JSON document: its cases and combinations, each with the nodes and
// bars of a structure's report, then the envelopes.

#include <string>

#include "base/json_number.h"
#include "report/json_report.h"

namespace truss {

namespace {

void WriteResult(const NamedResult& r, const Outcome& outcome, const TextSink& sink) {
  std::string out = "{";
  AppendMember(out, "name", r.name);
  if (r.combination) {
    out += ",\"factors\":{";
    for (std::size_t k = 0; k < r.factors.size(); ++k) {
      if (k > 0) out += ',';
      // The key is the case's name, as the model gave it.
      out += JsonString(r.factors[k].first) + ':';
      AppendJsonNumber(out, r.factors[k].second);
    }
    out += '}';
  }
  out += ',';
  // WriteReportItems writes straight to the sink, so the text gathered so far has to go out before
  // it, or the members would come in the wrong order.
  sink(out);
  WriteReportItems(r.report, outcome, sink);
  out = ",";
  AppendMember(out, "residual", r.report.residual);
  out += '}';
  sink(out);
}

// The item's number and, for a named outcome, its name (null for a bar without
// one).
void NumberAndName(std::string& out, const char* key, int number, const std::string& name,
                   bool named) {
  // Leaves the object open after a comma, so the caller must add a member next and close the
  // brace. Bar 3 without a name in a named outcome gives {"bar":3,"name":null, and an outcome
  // without names gives {"bar":3, alone.
  out += "{\"";
  out += key;
  out += "\":" + std::to_string(number);
  if (named) out += ",\"name\":" + (name.empty() ? std::string("null") : JsonString(name));
  out += ',';
}

std::string EnvelopeJson(const Outcome& outcome) {
  const Envelope& e = outcome.envelope;
  std::string out = "{\"over\":";
  // Tells the reader which results the extremes were taken from; each value below is followed by a
  // "By" member that goes with it.
  out += e.overCombinations ? "\"combinations\"" : "\"cases\"";
  out += ",\"bars\":[";
  for (std::size_t k = 0; k < e.bars.size(); ++k) {
    const BarEnvelope& b = e.bars[k];
    if (k > 0) out += ',';
    NumberAndName(out, "bar", b.bar, outcome.BarName(b.bar), outcome.Named());
    AppendMember(out, "tension", b.tension);
    out += ',';
    AppendMember(out, "tensionBy", b.tensionBy);
    out += ',';
    AppendMember(out, "compression", b.compression);
    out += ',';
    AppendMember(out, "compressionBy", b.compressionBy);
    out += '}';
  }
  out += "],\"nodes\":[";
  for (std::size_t k = 0; k < e.nodes.size(); ++k) {
    const NodeEnvelope& n = e.nodes[k];
    if (k > 0) out += ',';
    NumberAndName(out, "node", n.node, outcome.NodeName(n.node), outcome.Named());
    AppendMember(out, "displacement", n.displacement);
    out += ',';
    AppendMember(out, "displacementBy", n.displacementBy);
    out += ',';
    AppendMember(out, "rx", n.rx);
    out += ',';
    AppendMember(out, "rxBy", n.rxBy);
    out += ',';
    AppendMember(out, "ry", n.ry);
    out += ',';
    AppendMember(out, "ryBy", n.ryBy);
    out += '}';
  }
  return out + "]}";
}

}  // namespace

void CasesJson::Result(const Outcome& head, const NamedResult& r) {
  // The head waits for the first result because precision, dofCount and accuracy are read from its
  // report; they then stand for the whole document. The factorizations are those counted when that
  // result arrives. opening_ is moved out here, so this block can run only once.
  if (!started_) {
    started_ = true;
    std::string out = std::move(opening_);
    AppendMember(out, "precision",
                 std::string(r.report.precision == Precision::Single ? "single" : "double"));
    out += ",\"units\":{\"force\":\"N\",\"length\":\"m\",\"pressure\":\"Pa\"},";
    if (!head.title.empty()) {
      AppendMember(out, "title", head.title);
      out += ',';
    }
    out += "\"dofCount\":" + std::to_string(r.report.dofCount);
    out += ",\"factorizations\":" + std::to_string(head.factorizations);
    if (r.report.accuracy) {
      out += ',';
      AppendMember(out, "accuracy", *r.report.accuracy);
    }
    out += ",\"cases\":[";
    sink_(out);
  }
  // The first combination closes the list of cases and opens the next one, and any_ starts again
  // so that no comma comes before it. Cases A and B and a combination C give
  // [A,B],"combinations":[C. A case handed over after C would land among the combinations, so the
  // order of calls matters.
  if (r.combination && !combinations_) {
    // The cases come first, then the combinations.
    combinations_ = true;
    any_ = false;
    sink_("],\"combinations\":[");
  }
  if (any_) sink_(",");
  any_ = true;
  WriteResult(r, head, sink_);
}

void CasesJson::Finish(const Outcome& outcome, const char* end) {
  // One list is still open here. Without any combination it is the cases' list, and an empty
  // "combinations" is written after it so that the member is present in either case.
  std::string out = combinations_ ? "]" : "],\"combinations\":[]";
  out += ",\"envelope\":" + EnvelopeJson(outcome);
  if (outcome.diagnosis) out += "," + DiagnosisMembers(*outcome.diagnosis);
  out += end;
  sink_(out);
}

void WriteCasesJson(const Outcome& outcome, const TextSink& sink, std::string out,
                    const char* end) {
  // Results already held take the same path as results that come one by one, so both ways give the
  // same layout. They must stand in the same order, the cases before the combinations.
  CasesJson document(sink, std::move(out));
  for (const NamedResult& r : outcome.results) document.Result(outcome, r);
  document.Finish(outcome, end);
}

}  // namespace truss
