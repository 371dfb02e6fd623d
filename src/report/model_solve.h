// A JSON structure model solved: every load case with one factorization, every
// combination as the factored sum of its cases, and the envelopes over them,
// each case and combination as a report of its own for the table, CSV, JSON
// and picture writers; and the model's JSON and table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/csv_report.h"
#include "report/diagnostics.h"
#include "report/json_report.h"
#include "report/solve_report.h"
#include "report/units.h"

namespace truss {

struct NamedResult {
  std::string name;
  bool combination = false;
  std::vector<std::pair<std::string, double>> factors;  // of a combination: case, factor
  SolveReport report;
};

struct BarEnvelope {
  int bar = 0;
  double tension = 0, compression = 0;   // the largest of each (0 when none), compression < 0
  std::string tensionBy, compressionBy;  // the case or combination that governs, or empty
};

struct NodeEnvelope {
  int node = 0;
  double displacement = 0;  // the largest magnitude of (ux, uy)
  double rx = 0, ry = 0;    // the reactions of largest magnitude, with their signs
  std::string displacementBy, rxBy, ryBy;
};

struct Envelope {
  bool overCombinations = false;  // else over the cases
  std::vector<BarEnvelope> bars;
  std::vector<NodeEnvelope> nodes;
};

struct ModelOutcome {
  std::string title;
  std::vector<NamedResult> results;  // the cases in order, then the combinations
  Envelope envelope;
  // When there are no results: why (a model error's "where: why", or the
  // program's message as for a structure file, with the node of a mechanism).
  SolveFailure failure;
  bool modelError = false;  // the model could not be read: nothing goes to standard output
  std::optional<Diagnosis> diagnosis;
  int factorizations = 0;
  bool Solved() const { return !results.empty(); }
};

// The model in `text`.  Single precision takes a model of one case of nodal
// loads only and solves it with the program's own arithmetic.
ModelOutcome SolveModelText(const std::string& text, Precision precision);
// The same from a file (read as truss-solve reads structure files).
ModelOutcome SolveModelFile(const std::filesystem::path& path, Precision precision);

// The result named `name`, or nothing.
const NamedResult* FindResult(const ModelOutcome& outcome, const std::string& name);

// The model's JSON (in N, m and Pa): its cases and combinations each with the
// nodes and bars of a structure's report, and the envelopes.
void WriteModelJson(const ModelOutcome& outcome, const TextSink& sink,
                    const std::string& file = "");

// Every case and combination as the table format shows a structure, then the
// envelopes.
std::string ModelTableText(const ModelOutcome& outcome, const Units& units);

// The envelopes as CSV (see csv_report.h): the header row after the `leading`
// columns' names, and a row for each bar or node after the `leading` fields.
std::string EnvelopeCsvHeader(CsvTable table, const Units& units,
                              const std::vector<std::string>& leading);
std::string EnvelopeCsvRows(CsvTable table, const ModelOutcome& outcome, const Units& units,
                            const std::vector<std::string>& leading);

// The envelope tables alone.
std::string EnvelopeText(const ModelOutcome& outcome, const Units& units);

}  // namespace truss
