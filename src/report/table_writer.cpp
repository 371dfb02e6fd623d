// The table format: each input's tables under its name when there are several.

#include "report/solve_report.h"
#include "report/table_text.h"
#include "report/writer.h"

namespace truss {

namespace {

class TableWriter : public Writer {
 public:
  explicit TableWriter(const WriterContext& context) : context_(context) {}

  bool Add(const Outcome& outcome, const std::string& file) override {
    const WriterSettings& settings = context_.settings;
    if (settings.several) {
      context_.destination((count_ > 0 ? "\n" : "") + file + "\n" + std::string(file.size(), '=') +
                           "\n\n");
    }
    ++count_;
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
  WriterContext context_;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeTableWriter(const WriterContext& context) {
  return std::make_unique<TableWriter>(context);
}

}  // namespace truss
