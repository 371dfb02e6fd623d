// The picture formats (SVG, PDF, PNG): one input drawn, a model's chosen case
// or combination (the first combination, else the first case), or its envelope.

#include <filesystem>
#include <new>
#include <ostream>
#include <stdexcept>

#include "report/truss_picture.h"
#include "report/writer.h"

namespace truss {

namespace {

// Draws one picture for each solved outcome it is given, choosing the result, title and options
// here and leaving the drawing to PictureFile. The format is fixed at construction, which lets one
// class serve all three factories.
class PictureWriter : public Writer {
 public:
  PictureWriter(const WriterContext& context, PictureFormat format)
      : context_(context), format_(format) {}

  bool Add(const Outcome& outcome, const std::string& file) override {
    // An outcome without a solution has no picture, but that is not a failure of the writer: false
    // is kept for drawings that went wrong.
    if (!outcome.Solved()) return true;
    const WriterSettings& settings = context_.settings;
    // A case name counts only for an outcome with cases. The result of Find is dereferenced
    // directly, so the name must exist in the outcome by now.
    const NamedResult& shown = settings.caseName.empty() || outcome.shape != OutcomeShape::Cases
                                   ? outcome.Shown()
                                   : *outcome.Find(settings.caseName);
    PictureOptions options;
    // A title in the settings wins even when it is empty, then the outcome's own, then the file's
    // name without its folders.
    options.title = settings.title           ? *settings.title
                    : !outcome.title.empty() ? outcome.title
                                             : std::filesystem::path(file).filename().string();
    options.units = settings.units;
    options.digits = settings.digits;
    if (settings.envelopePicture && outcome.shape == OutcomeShape::Cases) {
      for (const BarEnvelope& b : outcome.envelope.bars) {
        // The layout looks extremes up by bar number minus one, so the envelope's bars must come
        // in bar order, starting with bar 1.
        options.extremes.emplace_back(b.tension, b.compression);
      }
      options.extremesOver = outcome.envelope.overCombinations ? "combinations" : "cases";
    } else if (outcome.shape == OutcomeShape::Cases) {
      // A model's picture says which of its results it shows.
      options.title += std::string(options.title.empty() ? "" : ": ") +
                       (shown.combination ? "combination " : "case ") + shown.name;
    }
    // PictureFile finishes before the destination is called, so a drawing that throws passes
    // nothing on. Running out of memory needs its own handler because bad_alloc is not a
    // runtime_error; both handlers report the file and return false.
    try {
      context_.destination(
          PictureFile(shown.report, *outcome.diagnosis, options, format_, settings.tablePages));
    } catch (const std::bad_alloc&) {
      context_.err << NamedLines("Out of memory\n", file, settings.several);
      return false;
    } catch (const std::runtime_error& error) {
      context_.err << NamedLines(std::string("cannot draw the picture: ") + error.what() + "\n",
                                 file, settings.several);
      return false;
    }
    return true;
  }

 private:
  WriterContext context_;
  PictureFormat format_;
};

}  // namespace

std::unique_ptr<Writer> MakeSvgWriter(const WriterContext& context) {
  return std::make_unique<PictureWriter>(context, PictureFormat::Svg);
}

std::unique_ptr<Writer> MakePdfWriter(const WriterContext& context) {
  return std::make_unique<PictureWriter>(context, PictureFormat::Pdf);
}

std::unique_ptr<Writer> MakePngWriter(const WriterContext& context) {
  return std::make_unique<PictureWriter>(context, PictureFormat::Png);
}

}  // namespace truss
