// truss-solve's JSON: the document of an outcome, always in N, m and Pa.  A
// structure's results (a structure file, or one case of a model) as one set of
// nodes and bars; a model's as its cases, combinations and envelopes, each node
// and bar with its name; a failure with its statics and warnings.  Written as it
// goes, since a structure of a million bars would take a document tree of
// gigabytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/outcome.h"

namespace truss {

using TextSink = std::function<void(std::string_view)>;

// The version of the documents' format, their member "version": raised when a
// member changes its meaning or goes.
inline constexpr int kJsonDocumentVersion = 1;

// The outcome's document handed to `sink` in pieces, with a line end after it.
// A non-empty `file` is written first as the member "file", and then the line
// end is left to the list of several structures' documents it goes into.
void WriteJson(const Outcome& outcome, const TextSink& sink, const std::string& file = "");

// The whole document as one text.
std::string JsonText(const Outcome& outcome, const std::string& file = "");

// The pieces the documents are made of:
// - the members "nodes" and "bars" of a report (with no braces around them),
//   named as the outcome names them;
void WriteReportItems(const SolveReport& report, const Outcome& outcome, const TextSink& sink);
// - the members "statics" and "warnings" of a diagnosis, and those of a failure
//   ("error", with "node" and "direction" for a mechanism), comma-separated;
std::string DiagnosisMembers(const Diagnosis& diagnosis);
std::string FailureMembers(const Outcome& outcome);
// - a member "key":value after `out` (the key one of the program's own, which
//   need no escapes), and a JSON string.
void AppendMember(std::string& out, std::string_view key, double value);
void AppendMember(std::string& out, std::string_view key, const std::string& text);
std::string JsonString(const std::string& text);

// A model's document after its opening members in `out` (json_cases.cpp).
void WriteCasesJson(const Outcome& outcome, const TextSink& sink, std::string out, const char* end);

// The same made as the results come: from a solve that hands each one over as
// it is made (the cases in order, then the combinations), then the rest from
// the outcome at the end, which need not hold them.
class CasesJson {
 public:
  // `opening`: the document's opening members, as WriteJson makes them.
  CasesJson(TextSink sink, std::string opening)
      : sink_(std::move(sink)), opening_(std::move(opening)) {}
  // The next result, of the outcome so far.
  void Result(const Outcome& head, const NamedResult& r);
  // After the last result (at least one); `end` closes the document.
  void Finish(const Outcome& outcome, const char* end);

 private:
  TextSink sink_;
  std::string opening_;
  bool started_ = false, combinations_ = false, any_ = false;
};

// The opening members of an outcome's document ("{", the file's name when
// `file` is not empty, the version), and what closes it.
std::string JsonOpening(const std::string& file);
const char* JsonEnd(const std::string& file);

}  // namespace truss
