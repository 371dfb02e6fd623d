// The CSV format: the nodes and the bars as two tables (and a model's envelopes
// as two more), the rows of every input in one table each; written when the
// last input is in, to standard output one after another or each to a file of
// its own.

#include <ostream>
#include <vector>

#include "model/whole_file.h"
#include "report/csv_report.h"
#include "report/writer.h"

namespace truss {

namespace {

class CsvWriter : public Writer {
 public:
  explicit CsvWriter(const WriterContext& context)
      : context_(context),
        caseColumn_(context.settings.anyModel && context.settings.caseName.empty()),
        nameColumn_(context.settings.anyModel) {}

  bool TakesResults() const override { return true; }

  void Result(const Outcome& head, const NamedResult& result, const std::string& file) override {
    if (!streamed_) {
      streamed_ = true;
      nodeRowsBefore_ = nodeRows_.size();
      barRowsBefore_ = barRows_.size();
    }
    AddRows(head, result, file);
  }

  bool Add(const Outcome& outcome, const std::string& file) override {
    if (streamed_) {
      streamed_ = false;
      // A model's rows as they were made, none when its solve failed after all.
      if (!outcome.Solved()) {
        nodeRows_.resize(nodeRowsBefore_);
        barRows_.resize(barRowsBefore_);
      }
    }
    if (!outcome.Solved()) return true;
    const WriterSettings& settings = context_.settings;
    std::vector<std::string> leading;
    if (settings.several) leading.push_back(file);
    Outcome narrowed;
    const Outcome& shown = Chosen(outcome, settings.caseName, narrowed);
    for (const NamedResult& r : shown.results) AddRows(shown, r, file);
    if (shown.shape == OutcomeShape::Cases) {
      envelopeBars_ += EnvelopeCsvRows(CsvTable::Bars, shown, settings.units, leading);
      envelopeNodes_ += EnvelopeCsvRows(CsvTable::Nodes, shown, settings.units, leading);
    }
    return true;
  }

  // Every case and combination, named in a column of their own.
  void AddRows(const Outcome& shown, const NamedResult& r, const std::string& file) {
    const WriterSettings& settings = context_.settings;
    std::vector<std::string> fields;
    if (settings.several) fields.push_back(file);
    if (caseColumn_) fields.push_back(r.name);
    nodeRows_ += CsvRows(CsvTable::Nodes, r.report, settings.units, fields, &shown, nameColumn_);
    barRows_ += CsvRows(CsvTable::Bars, r.report, settings.units, fields, &shown, nameColumn_);
  }

  bool Finish() override {
    const WriterSettings& settings = context_.settings;
    std::vector<std::string> names;
    if (settings.several) names.push_back("file");
    if (caseColumn_) names.push_back("case");
    const std::string nodes =
        CsvHeader(CsvTable::Nodes, settings.units, names, nameColumn_) + nodeRows_;
    const std::string bars =
        CsvHeader(CsvTable::Bars, settings.units, names, nameColumn_) + barRows_;
    std::vector<std::string> fileName;
    if (settings.several) fileName.push_back("file");
    const std::string envelopes =
        envelopeBars_.empty()
            ? ""
            : EnvelopeCsvHeader(CsvTable::Bars, settings.units, fileName, nameColumn_) +
                  envelopeBars_;
    const std::string nodeEnvelopes =
        envelopeNodes_.empty()
            ? ""
            : EnvelopeCsvHeader(CsvTable::Nodes, settings.units, fileName, nameColumn_) +
                  envelopeNodes_;
    const bool any = !nodeRows_.empty() || !barRows_.empty();
    if (settings.output.empty()) {
      if (!any) return true;
      std::string tables = nodes + "\r\n" + bars;
      if (!envelopes.empty()) tables += "\r\n" + envelopes + "\r\n" + nodeEnvelopes;
      context_.destination(tables);
      return true;
    }
    // The tables replace their files together or not at all, so that new nodes
    // never stand beside old bars.
    std::vector<FileToWrite> files;
    if (any) {
      files.push_back({CsvOutputName(settings.output, "nodes"), nodes});
      files.push_back({CsvOutputName(settings.output, "bars"), bars});
    }
    if (!envelopes.empty()) {
      files.push_back({CsvOutputName(settings.output, "envelope-bars"), envelopes});
      files.push_back({CsvOutputName(settings.output, "envelope-nodes"), nodeEnvelopes});
    }
    return files.empty() || WriteOutputs(files, context_.err);
  }

 private:
  WriterContext context_;
  bool caseColumn_, nameColumn_;
  std::string nodeRows_, barRows_, envelopeBars_, envelopeNodes_;
  // An input's rows are being made as its results come, after these lengths.
  bool streamed_ = false;
  std::size_t nodeRowsBefore_ = 0, barRowsBefore_ = 0;
};

}  // namespace

std::string CsvOutputName(const std::string& output, const char* table) {
  std::string prefix = output;
  if (HasExtension(prefix, ".csv")) prefix.resize(prefix.size() - 4);
  return prefix + "-" + table + ".csv";
}

std::unique_ptr<Writer> MakeCsvWriter(const WriterContext& context) {
  return std::make_unique<CsvWriter>(context);
}

}  // namespace truss
