// truss-solve's JSON: the report of a solved structure or the failure of one,
// with its statics and warnings, always in N, m and Pa.  Written as it goes,
// since a structure of a million bars would take a document tree of gigabytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "report/solve_report.h"

namespace truss {

using TextSink = std::function<void(std::string_view)>;

// The outcome's document handed to `sink` in pieces, with a line end after it.
// A non-empty `file` is written first as the member "file", and then the line
// end is left to the list of several structures' documents it goes into.
void WriteJson(const SolveOutcome& outcome, const TextSink& sink, const std::string& file = "");

// The members "nodes" and "bars" of a report (with no braces around them).
void WriteReportItems(const SolveReport& report, const TextSink& sink);

// The members "statics" and "warnings" of a diagnosis, and those of a failure
// ("error", with "node" and "direction" for a mechanism), comma-separated.
std::string DiagnosisMembers(const Diagnosis& diagnosis);
std::string FailureMembers(const SolveFailure& failure);

// A member "key":value after `out`; the key is one of the program's own, which
// need no escapes.
void AppendMember(std::string& out, std::string_view key, double value);
void AppendMember(std::string& out, std::string_view key, const std::string& text);

// A JSON string of the text.
std::string JsonString(const std::string& text);

// The whole document as one text.
std::string JsonText(const SolveOutcome& outcome, const std::string& file = "");

}  // namespace truss
