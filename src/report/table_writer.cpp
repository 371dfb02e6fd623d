// The table format: each input's tables under its name when there are several.
// A model's results are written as its solve makes them.

#include "report/solve_report.h"
#include "report/table_text.h"
#include "report/writer.h"

namespace truss {

namespace {

class TableWriter : public Writer {
 public:
  explicit TableWriter(const WriterContext& context) : context_(context) {}

  bool TakesResults() const override { return true; }

  void Result(const Outcome& head, const NamedResult& result, const std::string& file) override {
    if (!streaming_) {
      streaming_ = true;
      context_.destination.Hold();
      Heading(file);
    }
    context_.destination(ResultTableText(result, head, context_.settings.units));
  }

  bool Add(const Outcome& outcome, const std::string& file) override {
    const WriterSettings& settings = context_.settings;
    if (streaming_) {
      // A model's tables as they were made: the envelopes after them, or, when
      // its solve failed after all, its failure instead.
      streaming_ = false;
      if (outcome.Solved()) {
        context_.destination(EnvelopeText(outcome, settings.units));
        context_.destination.Release();
        return true;
      }
      context_.destination.Drop();
      --count_;
    }
    Heading(file);
    if (outcome.Solved()) {
      Outcome narrowed;
      context_.destination(
          OutcomeTableText(Chosen(outcome, settings.caseName, narrowed), settings.units));
    } else if (settings.several) {
      context_.destination(FailureLines(outcome));
    }
    return true;
  }

 private:
  // The input's name over its tables when there are several.
  void Heading(const std::string& file) {
    if (context_.settings.several) {
      context_.destination((count_ > 0 ? "\n" : "") + file + "\n" + std::string(file.size(), '=') +
                           "\n\n");
    }
    ++count_;
  }

  WriterContext context_;
  int count_ = 0;
  bool streaming_ = false;  // an input's tables are being written as its results come
};

}  // namespace

std::unique_ptr<Writer> MakeTableWriter(const WriterContext& context) {
  return std::make_unique<TableWriter>(context);
}

}  // namespace truss
