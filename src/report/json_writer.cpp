// The JSON format: one document, or a list of one for each input.

#include "report/json_report.h"
#include "report/writer.h"

namespace truss {

namespace {

class JsonWriter : public Writer {
 public:
  explicit JsonWriter(const WriterContext& context) : context_(context) {
    if (context_.settings.several) context_.destination("[");
  }

  bool Add(const Outcome& outcome, const std::string& file) override {
    // A model that cannot be read has nothing to show; a failed solve is told
    // in a document of its own.
    if (!outcome.Solved() && outcome.modelError) return true;
    const bool several = context_.settings.several;
    if (several) context_.destination(count_++ > 0 ? ",\n" : "\n");
    Destination& destination = context_.destination;
    const TextSink sink = [&destination](std::string_view piece) { destination(piece); };
    if (!outcome.Solved()) {
      WriteJson(outcome, sink, several ? file : "");
      return true;
    }
    Outcome narrowed;
    WriteJson(Chosen(outcome, context_.settings.caseName, narrowed), sink, several ? file : "");
    return true;
  }

  bool Finish() override {
    if (context_.settings.several) context_.destination("\n]\n");
    return true;
  }

 private:
  WriterContext context_;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeJsonWriter(const WriterContext& context) {
  return std::make_unique<JsonWriter>(context);
}

}  // namespace truss
