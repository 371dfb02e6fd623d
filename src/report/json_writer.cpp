// The JSON format: one document, or a list of one for each input.  A model's
// results are written as its solve makes them.

#include <optional>

#include "report/json_report.h"
#include "report/writer.h"

namespace truss {

namespace {

class JsonWriter : public Writer {
 public:
  explicit JsonWriter(const WriterContext& context) : context_(context) {
    if (context_.settings.several) context_.destination("[");
  }

  bool TakesResults() const override { return true; }

  void Result(const Outcome& head, const NamedResult& result, const std::string& file) override {
    if (!cases_) {
      context_.destination.Hold();
      Separate();
      Destination& destination = context_.destination;
      cases_.emplace([&destination](std::string_view piece) { destination(piece); },
                     JsonOpening(Named(file)));
    }
    cases_->Result(head, result);
  }

  bool Add(const Outcome& outcome, const std::string& file) override {
    Destination& destination = context_.destination;
    if (cases_) {
      // A model's results as they were made: the rest of its document, or,
      // when its solve failed after all, its failure instead.
      std::optional<CasesJson> streamed = std::move(cases_);
      cases_.reset();
      if (outcome.Solved()) {
        streamed->Finish(outcome, JsonEnd(Named(file)));
        destination.Release();
        return true;
      }
      destination.Drop();
      --count_;
    }
    // A model that cannot be read has nothing to show; a failed solve is told
    // in a document of its own.
    if (!outcome.Solved() && outcome.modelError) return true;
    Separate();
    const TextSink sink = [&destination](std::string_view piece) { destination(piece); };
    if (!outcome.Solved()) {
      WriteJson(outcome, sink, Named(file));
      return true;
    }
    Outcome narrowed;
    WriteJson(Chosen(outcome, context_.settings.caseName, narrowed), sink, Named(file));
    return true;
  }

  bool Finish() override {
    if (context_.settings.several) context_.destination("\n]\n");
    return true;
  }

 private:
  // Each document of a list after the one before.
  void Separate() {
    if (context_.settings.several) context_.destination(count_++ > 0 ? ",\n" : "\n");
  }
  // The file's name in its document, in a list of several.
  std::string Named(const std::string& file) const { return context_.settings.several ? file : ""; }

  WriterContext context_;
  int count_ = 0;
  std::optional<CasesJson> cases_;  // the document of the results so far
};

}  // namespace

std::unique_ptr<Writer> MakeJsonWriter(const WriterContext& context) {
  return std::make_unique<JsonWriter>(context);
}

}  // namespace truss
