/*
 * Writes a solved Results as JSON, as a table or as a picture file. Each function takes the
 * Outcome inside through ResultsImpl and leaves the layout to the report code; what is settled
 * here is the units, the picture's format and the result drawn. Arguments that do not fit are
 * refused with Error before any output is made.
 */
#include "truss/report.h"

#include <filesystem>
#include <new>
#include <ostream>

#include "api/results_impl.h"
#include "model/whole_file.h"
#include "report/json_report.h"
#include "report/table_text.h"
#include "report/truss_picture.h"
#include "report/units.h"

namespace truss {

void WriteJson(const Results& results, std::ostream& out) {
  WriteJson(ResultsImpl(results).outcome, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

void WriteTable(const Results& results, std::ostream& out, const std::string& units) {
  const std::optional<Units> parsed = ParseUnits(units);
  if (!parsed) throw Error("units are FORCE,LENGTH (N, kN, MN; m, cm, mm), not \"" + units + "\"");
  out << OutcomeTableText(ResultsImpl(results).outcome, *parsed);
}

void WritePicture(const Results& results, const std::string& path, const std::string& caseName) {
  const Outcome& outcome = ResultsImpl(results).outcome;
  const std::filesystem::path file(path);
  PictureFormat format = PictureFormat::Svg;
  if (HasExtension(path, ".pdf")) {
    format = PictureFormat::Pdf;
  } else if (HasExtension(path, ".png")) {
    format = PictureFormat::Png;
  } else if (!HasExtension(path, ".svg")) {
    throw Error("a picture is a .svg, .pdf or .png file, not \"" + path + "\"");
  }
  // An empty name asks for the default result; a name that is not found comes back as null.
  const NamedResult* shown = caseName.empty() ? &outcome.Shown() : outcome.Find(caseName);
  if (shown == nullptr) throw Error("no case or combination \"" + caseName + "\"");
  PictureOptions options;
  options.title = outcome.title.empty() ? file.stem().string() : outcome.title;
  // With the title "roof" and a case "dead" the picture is headed "roof: case dead".
  if (outcome.shape == OutcomeShape::Cases) {
    options.title +=
        std::string(": ") + (shown->combination ? "combination " : "case ") + shown->name;
  }
  // The picture is drawn in full before WriteFileSafely is entered, so a failed drawing leaves the
  // file untouched. std::bad_alloc is no std::runtime_error and needs its own clause.
  try {
    WriteFileSafely(file, PictureFile(shown->report, *outcome.diagnosis, options, format));
  } catch (const WriteFault& fault) {
    throw Error("cannot write " + path + ": " + fault.what() + " (" + fault.Reason() + ")");
  } catch (const std::bad_alloc&) {
    throw Error("Out of memory");
  } catch (const std::runtime_error& error) {
    throw Error(std::string("cannot draw the picture: ") + error.what());
  }
}

}  // namespace truss
